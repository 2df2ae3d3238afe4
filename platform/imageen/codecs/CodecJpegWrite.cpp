// Stands in for the image library's JPEG writer with its quality and subsampling parameters.
// SPDX-License-Identifier: MIT
#include "CodecJpegWrite.h"

#include <turbojpeg.h>

#include <memory>

namespace Platform {

namespace {

int tjSubsampling(TJpegSubsampling subsampling)
{
    switch (subsampling) {
    case TJpegSubsampling::S444: return TJSAMP_444;
    case TJpegSubsampling::S422: return TJSAMP_422;
    case TJpegSubsampling::Grey: return TJSAMP_GRAY;
    case TJpegSubsampling::S440: return TJSAMP_440;
    case TJpegSubsampling::S411: return TJSAMP_411;
    case TJpegSubsampling::S420:
    case TJpegSubsampling::Unknown: break;
    }
    return TJSAMP_420;
}

struct TjDeleter
{
    void operator()(void* handle) const { tjDestroy(handle); }
};

} // namespace

int WriteQuality(const TPictureInfo& info, int fallback)
{
    return info.qualityOverride >= 1 && info.qualityOverride <= 100 ? info.qualityOverride : fallback;
}

int JpegWriteQuality(const TPictureInfo& info)
{
    const int source = info.jpegQuality >= 1 && info.jpegQuality <= 100 ? info.jpegQuality : kDefaultJpegQuality;
    return WriteQuality(info, source);
}

QByteArray JpegEncode(const QImage& image, const TPictureInfo& info, QString& error)
{
    // A grey picture stays a grey JPEG, a third of the data.
    const bool grey = image.format() == QImage::Format_Grayscale8;
    const QImage rgb = grey ? image : image.convertToFormat(QImage::Format_RGB888);
    if (rgb.isNull()) {
        error = QStringLiteral("Not enough memory to encode the picture");
        return {};
    }
    const std::unique_ptr<void, TjDeleter> handle(tjInitCompress());
    if (!handle) {
        error = QString::fromUtf8(tjGetErrorStr2(nullptr));
        return {};
    }
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int result = tjCompress2(handle.get(), rgb.constBits(), rgb.width(), int(rgb.bytesPerLine()),
        rgb.height(), grey ? TJPF_GRAY : TJPF_RGB, &jpeg, &size, grey ? TJSAMP_GRAY : tjSubsampling(info.jpegSubsampling),
        JpegWriteQuality(info), TJFLAG_ACCURATEDCT);
    const std::unique_ptr<unsigned char, decltype(&tjFree)> owned(jpeg, &tjFree);
    if (result != 0) {
        error = QString::fromUtf8(tjGetErrorStr2(handle.get()));
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(jpeg), qsizetype(size));
}

} // namespace Platform
