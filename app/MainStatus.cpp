// SPDX-License-Identifier: MIT
// The status bar: the picture's size and kind, the band's rows, the result's size, the views'
// zoom and whether the work is written; and the note in the Final view when the band keeps no
// row at its scale.
#include "Main.h"

#include "BandRowsInput.h"
#include "CodecFormats.h"
#include "Guarded.h"

#include <QLabel>
#include <QStatusBar>

namespace {

QString sizeText(QSize size)
{
    return QStringLiteral("%1 \u00D7 %2").arg(size.width()).arg(size.height());
}

// What a picture's pixels hold, as read: the bits per channel and the channels.
QString pixelText(const QImage& image)
{
    if (image.isGrayscale() && image.depth() <= 8)
        return image.depth() == 1 ? QStringLiteral("1-bit grey") : QStringLiteral("8-bit grey");
    switch (image.format()) {
    case QImage::Format_Grayscale16:
        return QStringLiteral("16-bit grey");
    case QImage::Format_RGBX64:
        return QStringLiteral("16-bit RGB");
    case QImage::Format_RGBA64:
    case QImage::Format_RGBA64_Premultiplied:
        return QStringLiteral("16-bit RGBA");
    case QImage::Format_RGBX16FPx4:
    case QImage::Format_RGBX32FPx4:
        return QStringLiteral("floating-point RGB");
    case QImage::Format_RGBA16FPx4:
    case QImage::Format_RGBA16FPx4_Premultiplied:
    case QImage::Format_RGBA32FPx4:
    case QImage::Format_RGBA32FPx4_Premultiplied:
        return QStringLiteral("floating-point RGBA");
    default:
        return image.hasAlphaChannel() ? QStringLiteral("8-bit RGBA") : QStringLiteral("8-bit RGB");
    }
}

QString kindText(int fileType)
{
    const Platform::TCodecFormat* format = Platform::CodecOfFileType(fileType);
    if (!format)
        return {};
    if (!format->magickName.isEmpty())
        return QString::fromLatin1(format->magickName);
    if (!format->qtName.isEmpty())
        return QString::fromLatin1(format->qtName).toUpper();
    return format->extensions.value(0).toUpper();
}

QLabel* statusPart(const char* name, const QString& accessibleName, QStatusBar* bar)
{
    auto* part = new QLabel(bar);
    part->setObjectName(QLatin1String(name));
    part->setAccessibleName(accessibleName);
    part->setContentsMargins(2, 0, 2, 0);
    bar->addPermanentWidget(part);
    return part;
}

} // namespace

void TMainForm::createStatusBar()
{
    QStatusBar* bar = statusBar();
    bar->setObjectName(QStringLiteral("StatusBar"));
    bar->setAccessibleName(QStringLiteral("Status"));
    PictureStatus = statusPart("PictureStatus", QStringLiteral("Picture"), bar);
    BandStatus = statusPart("BandStatus", QStringLiteral("Band rows"), bar);
    ResultStatus = statusPart("ResultStatus", QStringLiteral("Result size"), bar);
    ZoomStatus = statusPart("ZoomStatus", QStringLiteral("Zoom"), bar);
    EditedStatus = statusPart("EditedStatus", QStringLiteral("Saved state"), bar);

    NoRowNote = new QLabel(Final);
    NoRowNote->setObjectName(QStringLiteral("NoRowNote"));
    NoRowNote->setAccessibleName(QStringLiteral("Band note"));
    NoRowNote->setWordWrap(true);
    NoRowNote->setAlignment(Qt::AlignCenter);
    NoRowNote->setAttribute(Qt::WA_TransparentForMouseEvents);
    NoRowNote->setStyleSheet(QStringLiteral("QLabel { background: rgba(255, 255, 255, 215); color: #202020; "
                                            "border-radius: 6px; padding: 8px; }"));
    NoRowNote->hide();

    using Quorrel::BandDocument;
    using Quorrel::Guarded;
    for (auto signal : { &BandDocument::masterChanged, &BandDocument::resultChanged })
        connect(Document, signal, this, Guarded([this] { showStatus(); }));
    connect(Document, &BandDocument::bandChanged, this, Guarded([this] { showStatus(); }));
    connect(Document, &BandDocument::scaleChanged, this, Guarded([this] { showStatus(); }));
    connect(Document, &BandDocument::editedChanged, this, Guarded([this] { showStatus(); }));
    for (Korvex::TImageEnView* view : { Master, Final })
        connect(view, &Platform::TImageEnView::ZoomChanged, this, Guarded([this] { showStatus(); }));
    showStatus();
}

void TMainForm::showStatus()
{
    const QImage& master = Document->master();
    if (master.isNull()) {
        PictureStatus->setText(QStringLiteral("No picture"));
    } else {
        QString text = sizeText(master.size()) + QStringLiteral(", ") + pixelText(master);
        if (const QString kind = kindText(Document->masterFileType()); !kind.isEmpty())
            text += QStringLiteral(", ") + kind;
        PictureStatus->setText(text);
    }
    const Platform::TRect band = Document->band();
    BandStatus->setText(band.IsEmpty() ? QStringLiteral("no band")
            : band.Height() == 1          ? QStringLiteral("row %1, 1 row").arg(band.Top)
                                          : QStringLiteral("rows %1\u2013%2, %3 rows")
                                    .arg(band.Top)
                                    .arg(band.Bottom - 1)
                                    .arg(band.Height()));
    const QSize result = Document->resultSize();
    ResultStatus->setText(result.isEmpty() ? QStringLiteral("no result") : QStringLiteral("result ") + sizeText(result));
    auto percent = [](const Korvex::TImageEnView* view) {
        const double zoom = view->Zoom() * 100.0;
        return zoom >= 10 ? QString::number(qRound(zoom)) : QString::number(zoom, 'g', 2);
    };
    // The Master view's zoom, and the result view's beside it while there is a result.
    ZoomStatus->setText(Document->hasResult()
            ? QStringLiteral("zoom %1 % / %2 %").arg(percent(Master), percent(Final))
            : QStringLiteral("zoom %1 %").arg(percent(Master)));
    ZoomStatus->setToolTip(QStringLiteral("The zoom of the picture on the left and of the result"));
    EditedStatus->setText(Document->isEdited() ? QStringLiteral("unsaved") : QString());
    EditedStatus->setVisible(Document->isEdited());
    showNoRowNote();
}

void TMainForm::showNoRowNote()
{
    const Platform::TRect band = Document->band();
    const bool noRow = Document->operation().leavesNoBandRow(Document->master().height());
    NoRowNote->setVisible(noRow);
    if (!noRow)
        return;
    NoRowNote->setText(QStringLiteral("The band of %1: %2")
                           .arg(band.Height() == 1 ? QStringLiteral("1 row") : QStringLiteral("%1 rows").arg(band.Height()),
                               Quorrel::NoRowLeft(Document->scale())));
    const int width = std::max(40, std::min(Final->width() - 16, 300));
    NoRowNote->resize(width, NoRowNote->heightForWidth(width));
    NoRowNote->move((Final->width() - NoRowNote->width()) / 2, (Final->height() - NoRowNote->height()) / 2);
    NoRowNote->raise();
}
