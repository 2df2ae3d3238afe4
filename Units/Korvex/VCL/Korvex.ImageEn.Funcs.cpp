// SPDX-License-Identifier: MIT
// Loading views from files, streams and bitmaps, and the views' cleared state.
#include "Korvex.ImageEn.Funcs.h"

#include "Korvex.Debugging.h"
#include "Korvex.ImageEn.Base.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.SVG.Funcs.h"
#include "ImageEnIO.h"
#include "PictureStore.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace Korvex {

namespace {

constexpr int kLoadAttempts = 3;
constexpr int kGiveUpAfterMs = 1000;
constexpr int kPauseBetweenAttemptsMs = 200;
// A file changed this recently may still be being written.
constexpr int kStillWritingMs = 2000;

thread_local QString lastLoadError;

void reportError(const QString& text)
{
    OutputDebugString(text, dlError);
}

QString loadFailure(const Platform::Exception& e, const QString& what)
{
    return QStringLiteral("Exception %1: %2 when loading \"%3\"").arg(e.ClassName(), e.Message(), what);
}

// The rule every view loader follows: the view shows the new picture or its cleared state,
// never the previous one after a failure, and the help keyword is set in every outcome.
// load answers the failure's text, empty on success.
TImageEnView& loadView(TImageEnView& image, const QString& helpKeyword, const std::function<QString()>& load)
{
    const QString failure = load();
    // Clearing loads a bitmap itself, so the failure is kept only afterwards.
    if (!failure.isEmpty())
        Clear(image);
    lastLoadError = failure;
    image.SetHelpKeyword(helpKeyword);
    return image;
}

// The view's own reader loads the file, tried again while it is missing or was changed a
// moment ago (it may still be being written). The pause is a plain one: an event loop here
// would run the user's clicks (another load, closing the window) in the middle of this one.
QString loadFileAsIs(TImageEnView& image, const QString& fileName)
{
    Platform::TReadOptions options;
    options.attempts = kLoadAttempts;
    options.pauseMs = kPauseBetweenAttemptsMs;
    options.giveUpAfterMs = kGiveUpAfterMs;
    options.stillWritingMs = kStillWritingMs;
    options.retryMissing = true;
    options.failedAttempt = [&](const Platform::TStoreOutcome& failed) {
        try {
            Platform::RaiseReadFailure(failed);
        } catch (const Platform::Exception& e) {
            reportError(loadFailure(e, fileName));
        }
    };
    try {
        // Names are already in the system's own form here.
        image.IO().LoadFromFile(fileName, options);
        return QString();
    } catch (const Platform::Exception& e) {
        return e.Message();
    }
}

QString loadStream(TImageEnView& image, Platform::TStream* s)
{
    if (!s || s->Position() >= s->Size())
        return QStringLiteral("There is no picture to read");
    if (ImageFormat(s) == ifSVG)
        return RenderSVG2IMG(s, image, clNone, SVGKeyColor) ? QString() : QStringLiteral("The SVG picture cannot be drawn");
    try {
        image.IO().LoadFromStream(*s);
        return QString();
    } catch (const Platform::Exception& e) {
        reportError(loadFailure(e, s->ClassName()));
        return e.Message();
    }
}

QString assignBitmap(TImageEnView& image, const Platform::TIEBitmap& bitmap)
{
    try {
        image.Platform::TImageEnView::Assign(bitmap);
        return QString();
    } catch (const Platform::Exception& e) {
        return e.Message();
    }
}

QString assignFitted(TImageEnView& image, const Platform::TIEBitmap& bitmap)
{
    Platform::TIEBitmap copy(bitmap);
    const QSize box = image.ClientSize();
    if (!ResizeImage(&copy, box.width(), box.height(), false, clNone, false, Platform::rfBicubic))
        return QStringLiteral("The picture cannot be fitted into the view");
    return assignBitmap(image, copy);
}

} // namespace

const QString& LastLoadError()
{
    return lastLoadError;
}

TImageEnView& Load(TImageEnView& image, const QString& fileName, bool reSize)
{
    return loadView(image, fileName, [&] {
        if (!reSize)
            return loadFileAsIs(image, fileName);
        const Platform::TReadPicture read = Platform::ReadPicture(fileName);
        // A file that cannot be opened clears the view quietly; one that cannot be decoded is
        // reported as a bitmap read from it is.
        if (read.outcome.kind == Platform::TStoreOutcome::Failed)
            reportError(read.outcome.reason + QStringLiteral(" when loading BitMap from ") + fileName);
        if (!read.outcome.succeeded())
            return read.outcome.message();
        return assignFitted(image, Platform::TIEBitmap(read.image));
    });
}

TImageEnView& Load(TImageEnView& image, Platform::TStream* s, bool reSize)
{
    return loadView(image, QString(), [&] {
        if (!reSize)
            return loadStream(image, s);
        const std::unique_ptr<QImage> bitmap = s && s->Position() < s->Size() ? Load(s) : nullptr;
        return bitmap ? assignFitted(image, Platform::TIEBitmap(*bitmap)) : QStringLiteral("There is no picture to read");
    });
}

TImageEnView& Load(TImageEnView& image, QIODevice* device, bool reSize)
{
    if (!device)
        return Load(image, static_cast<Platform::TStream*>(nullptr), reSize);
    Platform::TDeviceStream stream(*device);
    return Load(image, &stream, reSize);
}

TImageEnView& Load(TImageEnView& image, const Platform::TIEBitmap* bitmap, bool reSize)
{
    return loadView(image, QString(), [&] {
        if (!bitmap)
            return QStringLiteral("There is no picture");
        return reSize ? assignFitted(image, *bitmap) : assignBitmap(image, *bitmap);
    });
}

TImageEnView& Load(TImageEnView& image, const QImage* bitmap, bool reSize)
{
    if (!bitmap)
        return Load(image, static_cast<const Platform::TIEBitmap*>(nullptr), reSize);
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
