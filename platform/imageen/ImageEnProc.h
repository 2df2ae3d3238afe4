// Stands in for the image library's processor object.
// SPDX-License-Identifier: MIT
#pragma once

#include "IEBitmap.h"
#include "Resampler.h"

namespace Platform {

// Works on the bitmap attached to it: the library's (TIEBitmap) or a platform one (QImage).
class TImageEnProc
{
public:
    TIEBitmap* AttachedIEBitmap() const { return m_bitmap; }
    void AttachIEBitmap(TIEBitmap* bitmap);
    QImage* AttachedBitmap() const { return m_platformBitmap; }
    // Raises EArgumentException when there is no bitmap.
    void AttachBitmap(QImage* bitmap);
    void DetachIEBitmap() { m_bitmap = nullptr; }
    void DetachBitmap() { m_platformBitmap = nullptr; }

    // Resizes the attached bitmap to exactly newWidth x newHeight (the aspect ratio is not
    // kept). Raises Exception when nothing is attached or a side is below 1.
    void Resample(int newWidth, int newHeight, TResampleFilter filter);

private:
    TIEBitmap* m_bitmap = nullptr;
    QImage* m_platformBitmap = nullptr;
};

} // namespace Platform
