// SPDX-License-Identifier: MIT
// Colour profiles made by lcms2 itself, for pictures that carry one.
#pragma once

#include <QByteArray>

#include <lcms2.h>

namespace IccProfiles {

// An RGB profile of the given primaries, with the D65 white and the sRGB tone curve, as
// lcms2 writes it. Its header holds the time it was made: two calls give other bytes.
inline QByteArray rgbProfile(const cmsCIExyYTRIPLE& primaries)
{
    const cmsCIExyY white { 0.3127, 0.3290, 1.0 };
    const double parameters[5] = { 2.4, 1.0 / 1.055, 0.055 / 1.055, 1.0 / 12.92, 0.04045 };
    cmsToneCurve* curve = cmsBuildParametricToneCurve(nullptr, 4, parameters);
    cmsToneCurve* curves[3] = { curve, curve, curve };
    cmsHPROFILE profile = cmsCreateRGBProfile(&white, &primaries, curves);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    QByteArray bytes(qsizetype(size), '\0');
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    cmsFreeToneCurve(curve);
    return bytes;
}

// Display P3's primaries.
inline constexpr cmsCIExyYTRIPLE kDisplayP3 { { 0.680, 0.320, 1.0 }, { 0.265, 0.690, 1.0 }, { 0.150, 0.060, 1.0 } };

} // namespace IccProfiles
