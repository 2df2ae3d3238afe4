// Stands in for the image library's colour management of what the view shows.
// SPDX-License-Identifier: MIT
#include "PictureColour.h"

#include "CodecLog.h"

#include <QColorSpace>
#include <QHash>

#include <lcms2.h>

#include <memory>
#include <mutex>

namespace Platform {

namespace {

struct TransformDeleter
{
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Transform = std::shared_ptr<void>;

struct ProfileCloser
{
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;

Profile openProfile(const QByteArray& icc)
{
    return Profile(icc.isEmpty() ? cmsCreate_sRGBProfile() : cmsOpenProfileFromMem(icc.constData(), cmsUInt32Number(icc.size())));
}

// Transforms are made once per pair of profiles and pixel layout: a picture is shown many times.
Transform transformFor(const QByteArray& source, const QByteArray& screen, cmsUInt32Number layout)
{
    static std::mutex mutex;
    static QHash<QByteArray, Transform> cache;
    const QByteArray key = source + '\0' + screen + QByteArray::number(layout);
    const std::lock_guard lock(mutex);
    if (const auto found = cache.constFind(key); found != cache.constEnd())
        return *found;
    Transform transform;
    const Profile in = openProfile(source);
    const Profile out = openProfile(screen);
    if (!in || !out || cmsGetColorSpace(in.get()) != cmsSigRgbData || cmsGetColorSpace(out.get()) != cmsSigRgbData) {
        qCWarning(codecLog, "The picture's colour profile cannot be used for the screen; it is shown unconverted");
    } else if (void* made = cmsCreateTransform(in.get(), layout, out.get(), layout, INTENT_PERCEPTUAL, cmsFLAGS_COPY_ALPHA)) {
        transform = Transform(made, TransformDeleter());
    } else {
        qCWarning(codecLog, "No colour conversion from the picture's profile to the screen's; it is shown unconverted");
    }
    if (cache.size() > 16)
        cache.clear();
    cache.insert(key, transform);
    return transform;
}

} // namespace

QImage ToScreenColours(const QImage& image, const QByteArray& screenIcc)
{
    const QColorSpace space = image.colorSpace();
    if (image.isNull() || !space.isValid() || (screenIcc.isEmpty() && space == QColorSpace(QColorSpace::SRgb)))
        return image;
    const QByteArray icc = space.iccProfile();
    if (icc.isEmpty())
        return image;
    // Colour transforms act on straight colour; premultiplied and other layouts are brought to
    // one of the three 8-bit straight ones first.
    QImage::Format format = image.format();
    if (format != QImage::Format_RGB888 && format != QImage::Format_RGBA8888 && format != QImage::Format_ARGB32
        && format != QImage::Format_RGB32)
        format = image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB888;
    QImage out = image.convertToFormat(format);
    if (out.isNull())
        return image;
    out.detach();
    // 32-bit Qt pixels lie in memory as B, G, R, A on little-endian machines.
    const cmsUInt32Number bgra = Q_BYTE_ORDER == Q_LITTLE_ENDIAN ? TYPE_BGRA_8 : TYPE_ARGB_8;
    const cmsUInt32Number layout = format == QImage::Format_RGB888 ? TYPE_RGB_8 : (format == QImage::Format_RGBA8888 ? TYPE_RGBA_8 : bgra);
    const Transform transform = transformFor(icc, screenIcc, layout);
    if (!transform)
        return image;
    uchar* bits = out.bits();
    cmsDoTransformLineStride(transform.get(), bits, bits, cmsUInt32Number(out.width()), cmsUInt32Number(out.height()),
        cmsUInt32Number(out.bytesPerLine()), cmsUInt32Number(out.bytesPerLine()), 0, 0);
    out.setColorSpace(screenIcc.isEmpty() ? QColorSpace(QColorSpace::SRgb) : QColorSpace::fromIccProfile(screenIcc));
    return out;
}

} // namespace Platform
