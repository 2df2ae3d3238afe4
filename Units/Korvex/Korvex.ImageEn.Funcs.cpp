// SPDX-License-Identifier: MIT
#include "Korvex.ImageEn.Funcs.h"

#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.SysFuncs.h"
#include "rtl/Exceptions.h"
#include "win/DebugOutput.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QImageReader>

namespace Korvex {

namespace {

constexpr int kLoadAttempts = 3;
constexpr int kGiveUpAfterMs = 1000;
constexpr int kPauseBetweenAttemptsMs = 200;

int codeOfReaderFormat(const QByteArray& format)
{
    const QByteArray name = format.toLower();
    if (name == "tif" || name == "tiff")
        return ifTIFF;
    if (name == "gif")
        return ifGIF;
    if (name == "jpg" || name == "jpeg")
        return ifJPEG;
    if (name == "bmp")
        return ifBMP;
    if (name == "png")
        return ifPNG;
    if (name == "svg" || name == "svgz")
        return ifSVG;
    if (name == "webp")
        return ifWebP;
    return ifUnknown;
}

} // namespace

int ImageFormat(const QString& fileName)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return ifUnknown;
    return codeOfReaderFormat(QImageReader::imageFormat(fileName));
}

int ImageFormatOfExtension(const QString& extension)
{
    const QString ext = extension.toUpper();
    if (ext == QLatin1String("BMP"))
        return ifBMP;
    if (ext == QLatin1String("GIF"))
        return ifGIF;
    if (ext == QLatin1String("PNG"))
        return ifPNG;
    if (ext == QLatin1String("JPG") || ext == QLatin1String("JPEG"))
        return ifJPEG;
    if (ext == QLatin1String("TIF") || ext == QLatin1String("TIFF"))
        return ifTIFF;
    return ifUnknown;
}

TImageEnView& Load(TImageEnView& image, const QString& fileName, bool /*reSize*/)
{
    QElapsedTimer started;
    started.start();
    for (int attempt = 1; attempt <= kLoadAttempts; ++attempt) {
        try {
            image.IO().LoadFromFile(fileName);
            break;
        } catch (const Platform::Exception& e) {
            Platform::OutputDebugStringW(QStringLiteral("Exception %1: %2 when loading \"%3\"")
                                             .arg(e.ClassName(), e.Message(), fileName));
            if (started.elapsed() > kGiveUpAfterMs || attempt == kLoadAttempts) {
                Clear(image);
                break;
            }
            ProcessMessages(kPauseBetweenAttemptsMs);
        }
    }
    image.SetHelpKeyword(fileName);
    return image;
}

TImageEnView& Load(TImageEnView& image, const Platform::TIEBitmap* bitmap, bool /*reSize*/)
{
    if (!bitmap) {
        Clear(image);
    } else {
        try {
            image.Platform::TImageEnView::Assign(*bitmap);
        } catch (const Platform::Exception&) {
            // Clearing assigns a 1 x 1 bitmap, which cannot fail the same way.
            Clear(image);
        }
    }
    image.SetHelpKeyword(QString());
    return image;
}

void Clear(TImageEnView& image)
{
    QImage dot(1, 1, QImage::Format_Mono);
    dot.fill(0);
    const Platform::TIEBitmap blank(dot);
    Load(image, &blank, false);
    const Platform::TIEBitmap& shown = image.IEBitmap();
    if (!shown.IsEmpty() && (shown.Width() > 1 || shown.Height() > 1)) {
        const QString name
            = image.objectName().isEmpty() ? QStringLiteral("[TImageEnView]") : image.objectName();
        throw Platform::EAssertionFailed(QStringLiteral("Clear(%1) failed. BitMap is %2x%3")
                                             .arg(name)
                                             .arg(shown.Width())
                                             .arg(shown.Height()));
    }
    image.SetHint(QString());
    image.SetHelpKeyword(QString());
}

} // namespace Korvex
