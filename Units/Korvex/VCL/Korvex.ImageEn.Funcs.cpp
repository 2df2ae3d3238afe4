// SPDX-License-Identifier: MIT
// Loading views from files, streams and bitmaps, and the views' cleared state.
#include "Korvex.ImageEn.Funcs.h"

#include "Korvex.Debugging.h"
#include "Korvex.ImageEn.Base.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.SVG.Funcs.h"
#include "Korvex.SysFuncs.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QElapsedTimer>

namespace Korvex {

namespace {

constexpr int kLoadAttempts = 3;
constexpr int kGiveUpAfterMs = 1000;
constexpr int kPauseBetweenAttemptsMs = 200;

void reportError(const QString& text)
{
    OutputDebugString(text, dlError);
}

QString loadFailure(const Platform::Exception& e, const QString& what)
{
    return QStringLiteral("Exception %1: %2 when loading \"%3\"").arg(e.ClassName(), e.Message(), what);
}

TImageEnView& loadFileAsIs(TImageEnView& image, const QString& fileName)
{
    QElapsedTimer started;
    started.start();
    for (int attempt = 1; attempt <= kLoadAttempts; ++attempt) {
        try {
            // Names are already in the system's own form here.
            image.IO().LoadFromFile(fileName);
            return image;
        } catch (const Platform::Exception& e) {
            reportError(loadFailure(e, fileName));
            if (started.elapsed() > kGiveUpAfterMs || attempt == kLoadAttempts)
                break;
            // A file still being written often becomes readable a moment later.
            ProcessMessages(kPauseBetweenAttemptsMs);
        }
    }
    Clear(image);
    return image;
}

} // namespace

TImageEnView& Load(TImageEnView& image, const QString& fileName, bool reSize)
{
    if (!reSize) {
        loadFileAsIs(image, fileName);
    } else {
        std::unique_ptr<Platform::TFileStream> file;
        try {
            file = std::make_unique<Platform::TFileStream>(
                fileName, Platform::fmOpenRead | Platform::fmShareDenyWrite);
        } catch (const Platform::Exception&) {
            Clear(image);
        }
        if (file)
            Load(image, file.get(), true);
    }
    image.SetHelpKeyword(fileName);
    return image;
}

TImageEnView& Load(TImageEnView& image, Platform::TStream* s, bool reSize)
{
    if (!s || s->Position() >= s->Size()) {
        Clear(image);
    } else if (!reSize) {
        bool loaded = false;
        if (ImageFormat(s) == ifSVG) {
            loaded = RenderSVG2IMG(s, image, clNone, SVGKeyColor);
        } else {
            try {
                image.IO().LoadFromStream(*s);
                loaded = true;
            } catch (const Platform::Exception& e) {
                reportError(loadFailure(e, s->ClassName()));
            }
        }
        // A failed load never leaves the previous picture showing.
        if (!loaded)
            Clear(image);
    } else {
        const std::unique_ptr<QImage> bitmap = Load(s);
        Load(image, bitmap.get(), true);
    }
    image.SetHelpKeyword(QString());
    return image;
}

TImageEnView& Load(TImageEnView& image, QIODevice* device, bool reSize)
{
    if (!device) {
        Load(image, static_cast<Platform::TStream*>(nullptr), reSize);
        return image;
    }
    Platform::TDeviceStream stream(*device);
    return Load(image, &stream, reSize);
}

TImageEnView& Load(TImageEnView& image, const Platform::TIEBitmap* bitmap, bool reSize)
{
    if (!bitmap) {
        Clear(image);
    } else if (!reSize) {
        try {
            image.Platform::TImageEnView::Assign(*bitmap);
        } catch (const Platform::Exception&) {
            // Clearing assigns a 1 x 1 bitmap, which cannot fail the same way.
            Clear(image);
        }
    } else {
        Platform::TIEBitmap copy(*bitmap);
        const QSize box = image.ClientSize();
        if (ResizeImage(&copy, box.width(), box.height(), false, clNone, false, Platform::rfBicubic))
            Load(image, &copy, false);
        else
            Clear(image);
    }
    image.SetHelpKeyword(QString());
    return image;
}

TImageEnView& Load(TImageEnView& image, const QImage* bitmap, bool reSize)
{
    if (!bitmap) {
        Load(image, static_cast<const Platform::TIEBitmap*>(nullptr), reSize);
        return image;
    }
    const Platform::TIEBitmap copy(*bitmap);
    return Load(image, &copy, reSize);
}

void Clear(TImageEnView& image)
{
    QImage dot(1, 1, QImage::Format_Mono);
    dot.fill(0);
    image.Clear();
    Load(image, &dot, false);
    const Platform::TIEBitmap& shown = image.IEBitmap();
    if (!shown.IsEmpty() && (shown.Width() > 1 || shown.Height() > 1)) {
        const QString name = image.objectName().isEmpty()
            ? QStringLiteral("[%1]").arg(
                QString::fromLatin1(image.metaObject()->className()).section(QLatin1String("::"), -1))
            : image.objectName();
        throw Platform::EAssertionFailed(QStringLiteral("Clear(%1) failed. BitMap is %2x%3")
                                             .arg(name)
                                             .arg(shown.Width())
                                             .arg(shown.Height()));
    }
    image.SetHint(QString());
    image.SetHelpKeyword(QString());
}

std::unique_ptr<Platform::TIEBitmap> Load(const Platform::TIEBitmap* bitmap)
{
    return bitmap ? std::make_unique<Platform::TIEBitmap>(*bitmap) : nullptr;
}

QImage* Load(const QImage* bitmap, QImage* target)
{
    if (!bitmap || !target)
        return nullptr;
    *target = bitmap->copy();
    return target;
}

std::unique_ptr<QImage> Load(const QImage* bitmap)
{
    if (!bitmap)
        return nullptr;
    auto copy = std::make_unique<QImage>(bitmap->copy());
    if (copy->isNull() && !bitmap->isNull())
        throw Platform::Exception(QStringLiteral("Out of memory copying a %1x%2 bitmap")
                                      .arg(bitmap->width())
                                      .arg(bitmap->height()));
    return copy;
}

QImage* Load(Platform::TStream* s, QImage* bitmap)
{
    if (!s || !bitmap)
        return nullptr;
    try {
        Platform::TImageEnIO& io = TImageEnIOHelper::SetBMP(IO(), bitmap);
        io.LoadFromStream(*s);
        io.DetachBitmap();
        return bitmap;
    } catch (const Platform::Exception& e) {
        const auto* file = dynamic_cast<const Platform::TFileStream*>(s);
        reportError(file ? e.Message() + QStringLiteral(" when loading BitMap from ") + file->FileName()
                         : e.Message() + QStringLiteral(" when loading BitMap from stream"));
        IO().DetachBitmap();
        return nullptr;
    }
}

std::unique_ptr<QImage> Load(Platform::TStream* s)
{
    auto bitmap = std::make_unique<QImage>();
    if (!Load(s, bitmap.get()))
        return nullptr;
    return bitmap;
}

} // namespace Korvex
