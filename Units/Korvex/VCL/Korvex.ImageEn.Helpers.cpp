// SPDX-License-Identifier: MIT
#include "Korvex.ImageEn.Helpers.h"

#include "Korvex.ImageEn.Base.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Exceptions.h"
#include "Streams.h"
#include "DebugOutput.h"

#include <QBuffer>
#include <QFile>

namespace Korvex {

std::atomic<int> TImageEnView::Nest { 0 };

TImageEnView::TImageEnView(QWidget* parent)
    : Platform::TImageEnView(parent)
{
}

void TImageEnView::Assign(const Platform::TIEBitmap& source, const QString& fileName)
{
    FImgFormat = fileName.isEmpty() ? 0 : Korvex::ImageFormat(fileName);
    m_fileName = FImgFormat != 0 ? fileName : QString();
    Platform::TImageEnView::Assign(source);
}

void TImageEnView::Assign(const QImage& source, const QString& fileName)
{
    Assign(Platform::TIEBitmap(source), fileName);
}

void TImageEnView::AssignDeferred(QSize size, TShownPart shown, std::function<QImage()> make)
{
    FImgFormat = 0;
    m_fileName.clear();
    Platform::TImageEnView::AssignDeferred(size, std::move(shown), std::move(make));
}

int TImageEnView::ImageFormat() const
{
    if (FImgFormat != 0)
        return FImgFormat;
    return ImageFormatOfExtension(m_fileName.section(QLatin1Char('.'), -1));
}

void TImageEnView::SetImageFitMode(TImageFitMode mode)
{
    FFitMode = mode;
    ReZoom();
}

void TImageEnView::ReZoom()
{
    struct NestGuard
    {
        int level = ++Nest;
        ~NestGuard() { --Nest; }
    } guard;
    if (guard.level != 1)
        return;
    switch (FFitMode) {
    case TImageFitMode::Fit:
        ZoomToFit();
        break;
    case TImageFitMode::Crop:
        ZoomToCrop();
        break;
    default:
        SetAutoFit(true);
        break;
    }
}

void TImageEnView::FitImage(bool cropping)
{
    SetFitCropping(cropping ? 1.0 : 0.0);
    SetAutoShrink(true);
    SetAutoStretch(cropping);
    SetAutoFit(true);
    Update();
}

void TImageEnView::ZoomToFit()
{
    FitImage(false);
}

void TImageEnView::ZoomToCrop()
{
    FitImage(true);
}

void TImageEnView::ImageLoaded()
{
    ReZoom();
}

void TImageEnView::DoIONotify(int event)
{
    if (event == 1)
        ImageLoaded();
    Platform::TImageEnView::DoIONotify(event);
}

void TImageEnView::Resize()
{
    Platform::TImageEnView::Resize();
    ReZoom();
}

void TImageEnView::Update()
{
    // A failing repaint must not take the window down: the error goes to the debugger output.
    try {
        Platform::TImageEnView::Update();
    } catch (const Platform::Exception& e) {
        Platform::OutputDebugStringW(e.Message());
    }
    try {
        ReZoom();
    } catch (const Platform::Exception& e) {
        Platform::OutputDebugStringW(e.Message());
    }
}

namespace TImageEnViewHelper {

Platform::TRect GetSel(const Platform::TImageEnView& view)
{
    return view.HasSelection() ? view.Selection() : Platform::TRect();
}

void SetSel(Platform::TImageEnView& view, const Platform::TRect& value)
{
    view.Select(value.Left, value.Top, value.Right, value.Bottom);
}

namespace {

// A 10 x 10 picture, white and fully transparent, as PNG.
const QByteArray& transparentPng()
{
    static const QByteArray bytes = [] {
        QImage image(10, 10, QImage::Format_ARGB32);
        image.fill(qRgba(255, 255, 255, 0));
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return png;
    }();
    return bytes;
}

} // namespace

void Clear(TImageEnView& view, quint32 color)
{
    if (color == clNone) {
        QByteArray png = transparentPng();
        QBuffer buffer(&png);
        buffer.open(QIODevice::ReadOnly);
        view.IO().LoadFromDevice(&buffer, "PNG");
        return;
    }
    // A colour value keeps red in its lowest byte, then green, then blue.
    Platform::TIEBitmap dot(1, 1, Platform::ie32RGB);
    dot.Fill(qRgba(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF), 255));
    view.Assign(dot);
    // What the library's clearing leaves besides the picture: no selection, no file name.
    view.Deselect();
    // The view has one zoom for both directions: back to 1:1, then one step out about the
    // centre. A zoom chosen this way holds until the view is fitted again.
    view.Zoom100();
    view.ZoomOut();
}

} // namespace TImageEnViewHelper

namespace TIEBitMapHelper {

std::unique_ptr<Platform::TIEBitmap> Create(Platform::TStream& s, int imageFormat)
{
    auto bitmap = std::make_unique<Platform::TIEBitmap>();
    Load(*bitmap, s, imageFormat);
    return bitmap;
}

std::unique_ptr<Platform::TIEBitmap> Create(const QByteArray& data, int imageFormat)
{
    Platform::TBytesStream s(data);
    return Create(s, imageFormat);
}

void Load(Platform::TIEBitmap& bitmap, Platform::TStream& s, int imageFormat)
{
    Platform::TImageEnIO& io = TImageEnIOHelper::SetBMP(IO(), &bitmap);
    struct Detacher
    {
        Platform::TImageEnIO& io;
        ~Detacher() { io.Detach(); }
    } detach { io };
    io.LoadFromStream(s, imageFormat);
    if (const auto* file = dynamic_cast<const Platform::TFileStream*>(&s)) {
        bitmap.FileName = file->FileName();
    } else if (const auto* handle = dynamic_cast<const Platform::THandleStream*>(&s)) {
        // The descriptor's final path, as the system knows it.
        const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/fd/%1").arg(handle->Handle()));
        if (!path.trimmed().isEmpty())
            bitmap.FileName = path;
    }
}

void SaveToFile(const Platform::TIEBitmap& bitmap, const QString& fileName)
{
    SaveToFile(bitmap, fileName, bitmap.Info);
}

void SaveToFile(const Platform::TIEBitmap& bitmap, const QString& fileName, const Platform::TPictureInfo& info)
{
    // The writer only reads the bitmap it is attached to.
    Platform::TImageEnIO& io = TImageEnIOHelper::SetBMP(IO(), const_cast<Platform::TIEBitmap*>(&bitmap));
    struct Detacher
    {
        Platform::TImageEnIO& io;
        ~Detacher() { io.Detach(); }
    } detach { io };
    io.SaveToFile(fileName, info);
}

void Paste(Platform::TIEBitmap& bitmap, const Platform::TIEBitmap& source, int x, int y)
{
    source.CopyToEx(bitmap, 0, 0, x, y, source.Width(), source.Height());
}

void SetSize(Platform::TIEBitmap& bitmap, int width, int height)
{
    QImage& image = bitmap.Image();
    image = image.isNull() ? QImage(width, height, QImage::Format_RGB888) : image.copy(0, 0, width, height);
}

QSize GetSize(const Platform::TIEBitmap& bitmap)
{
    return { bitmap.Width(), bitmap.Height() };
}

} // namespace TIEBitMapHelper

} // namespace Korvex
