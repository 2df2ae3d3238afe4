// Stands in for the image library's processor object.
// SPDX-License-Identifier: MIT
#include "ImageEnProc.h"

#include "Exceptions.h"

namespace Platform {

void TImageEnProc::AttachIEBitmap(TIEBitmap* bitmap)
{
    m_platformBitmap = nullptr;
    m_bitmap = bitmap;
}

void TImageEnProc::AttachBitmap(QImage* bitmap)
{
    if (!bitmap)
        throw EArgumentException(QStringLiteral("No bitmap to attach"));
    m_bitmap = nullptr;
    m_platformBitmap = bitmap;
}

void TImageEnProc::Resample(int newWidth, int newHeight, TResampleFilter filter)
{
    if (newWidth < 1 || newHeight < 1)
        throw ERangeError(QStringLiteral("Cannot resample to %1x%2").arg(newWidth).arg(newHeight));
    if (m_bitmap)
        m_bitmap->Resample(newWidth, newHeight, filter);
    else if (m_platformBitmap)
        *m_platformBitmap = Platform::Resample(*m_platformBitmap, newWidth, newHeight, filter);
    else
        throw Exception(QStringLiteral("No bitmap attached"));
}

} // namespace Platform
