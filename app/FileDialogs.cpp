// SPDX-License-Identifier: MIT
#include "FileDialogs.h"

#include "CodecFormats.h"

#include <QDir>
#include <QFileDialog>

namespace Quorrel {

const QStringList& SavePictureFilters()
{
    static const QStringList filters {
        QStringLiteral("Portable Network Graphics (*.png) (*.png)"),
        QStringLiteral("JPEG Image (*.jpeg;*.jpg) (*.jpeg *.jpg *.jpe *.jif *.jfif)"),
        QStringLiteral("Windows Bitmap (*.bmp) (*.bmp *.dib *.rle)"),
        QStringLiteral("TIFF Image (*.tif;*.tiff;*.fax) (*.tif *.tiff *.fax *.g3f *.g3n)"),
        QStringLiteral("GIF Image (*.gif) (*.gif)"),
        QStringLiteral("DICOM Medical Image (*.dicom;*.dcm) (*.dicom *.dcm *.dic *.v2)"),
        QStringLiteral("ImageEn Layers (*.ien;*.imageen) (*.ien *.imageen *.lyr)"),
        QStringLiteral("Photoshop PSD (*.psd;*.psb) (*.psd *.psb)"),
        QStringLiteral("Scalable Vector Graphics (*.svg) (*.svg)"),
        QStringLiteral("Adobe PDF (*.pdf;*.pdfa;*.epdf) (*.pdf *.pdfa *.epdf)"),
        QStringLiteral("PostScript (*.ps;*.eps) (*.ps *.eps)"),
        QStringLiteral("JPEG2000 (*.jp2) (*.jp2)"),
        QStringLiteral("JPEG2000 Code Stream (*.j2k;*.jpc;*.j2c) (*.j2k *.jpc *.j2c)"),
        QStringLiteral("Microsoft HD Photo (*.hdp;*.wdp) (*.hdp *.wdp *.jxr)"),
        QStringLiteral("Windows Icon (*.ico) (*.ico)"),
        QStringLiteral("PaintBrush (*.pcx) (*.pcx)"),
        QStringLiteral("Targa Image (*.targa;*.tga) (*.targa *.tga *.vda *.icb *.vst)"),
        QStringLiteral("Portable Pixmap (*.pxm;*.pbm;*.pgm;*.ppm) (*.pxm *.pbm *.pgm *.ppm)"),
        QStringLiteral("Wireless Bitmap (*.wbmp) (*.wbmp)"),
        QStringLiteral("Multipage PCX (*.dcx) (*.dcx)"),
        QStringLiteral("DirectDraw Surface (*.dds) (*.dds)"),
        QStringLiteral("AVI Video (*.avi) (*.avi)"),
        // Today's web formats, after the classic list.
        QStringLiteral("AVIF Image (*.avif) (*.avif)"),
        QStringLiteral("JPEG XL Image (*.jxl) (*.jxl)"),
    };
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
    // The chosen name's extension decides the format: the dialog adds none of its own.
    // Each filter's name already lists its extensions, so the dialog does not repeat them.
    dialog.setOption(QFileDialog::HideNameFilterDetails);
    dialog.setNameFilters(SavePictureFilters());
    return execute(dialog, folder, fileName);
}

} // namespace Quorrel
