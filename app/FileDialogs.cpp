// SPDX-License-Identifier: MIT
#include "FileDialogs.h"

#include "CodecFormats.h"

#include <QDir>
#include <QFileDialog>

namespace Quorrel {

const QStringList& SavePictureFilters()
{
    static const QStringList filters = [] {
        QStringList list;
        for (const Platform::TCodecFormat& format : Platform::CodecFormats())
            if (Platform::CanWrite(format))
                list << format.filter;
        return list;
    }();
    return filters;
}

QStringList OpenPictureFilters()
{
    QStringList masks;
    for (const Platform::TCodecFormat& format : Platform::CodecFormats()) {
        if (format.reader == Platform::TCodecLibrary::None)
            continue;
        for (const QString& extension : format.extensions)
            masks << QStringLiteral("*.") + extension;
    }
    masks.removeDuplicates();
    return { QStringLiteral("All pictures (%1)").arg(masks.join(QLatin1Char(' '))),
        QStringLiteral("All files (*)") };
}

namespace {

QString execute(QFileDialog& dialog, const QString& folder, const QString& fileName)
{
    // Qt's own dialog: the same on every desktop, and reachable by the tests.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setDirectory(folder);
    dialog.selectFile(fileName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return QDir::cleanPath(dialog.selectedFiles().first());
}

} // namespace

QString ExecuteOpenDialog(QWidget* parent, const QString& folder, const QString& fileName)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("OpenDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setNameFilters(OpenPictureFilters());
    return execute(dialog, folder, fileName);
}

QString ExecuteSaveDialog(QWidget* parent, const QString& folder, const QString& fileName)
{
    QFileDialog dialog(parent);
    dialog.setObjectName(QStringLiteral("SaveDialog"));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // The chosen name's extension decides the format; a name without one gets the chosen
    // filter's usual extension, before the dialog asks about replacing an existing file.
    // Each filter's name already lists its extensions, so the dialog does not repeat them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(SavePictureFilters());
    // The dialog names a filter without its masks, as it shows it.
    const auto suffixOf = [](const QString& filter) {
        for (const Platform::TCodecFormat& format : Platform::CodecFormats())
            if (format.filter == filter || format.filter.startsWith(filter + QLatin1String(" (")))
                return format.extensions.first();
        return QString();
    };
    dialog.setDefaultSuffix(suffixOf(dialog.selectedNameFilter()));
    QObject::connect(&dialog, &QFileDialog::filterSelected, &dialog,
        [&dialog, suffixOf](const QString& filter) { dialog.setDefaultSuffix(suffixOf(filter)); });
    return execute(dialog, folder, fileName);
}

} // namespace Quorrel
