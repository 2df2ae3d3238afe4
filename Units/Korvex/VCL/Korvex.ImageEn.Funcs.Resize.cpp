// SPDX-License-Identifier: MIT
// Fitting bitmaps into a box and resampling them through the thread's processor.
#include "Korvex.ImageEn.Funcs.h"

#include "Korvex.ImageEn.Base.h"
#include "Korvex.ImageEn.Helpers.h"

#include <cmath>

namespace Korvex {

namespace {

constexpr int kNoFilterFactor = 5;

// Round half to even, as the target sizes are rounded.
int roundEven(long double value)
{
    return int(std::nearbyint(value));
}

QRgb rgbOfColor(quint32 color)
{
    // A colour value keeps red in its lowest byte, then green, then blue.
    return qRgb(int(color & 0xFF), int((color >> 8) & 0xFF), int((color >> 16) & 0xFF));
}

Platform::TResampleFilter effectiveFilter(
    QSize from, int newWidth, int newHeight, Platform::TResampleFilter filter)
{
    const bool belowAFifth = qint64(newWidth) * kNoFilterFactor < from.width()
        && qint64(newHeight) * kNoFilterFactor < from.height();
    return belowAFifth && filter != Platform::rfBicubic ? Platform::rfNone : filter;
}

} // namespace

Platform::TIEBitmap* Resample(Platform::TIEBitmap* bitmap, int newWidth, int newHeight,
    Platform::TImageEnProc* proc, Platform::TResampleFilter filter)
{
    if (!bitmap)
        return nullptr;
    Platform::TImageEnProc& processor = TImageEnProcHelper::SetBMP(proc ? *proc : PROC(), bitmap);
    processor.Resample(
        newWidth, newHeight, effectiveFilter(TIEBitMapHelper::GetSize(*bitmap), newWidth, newHeight, filter));
    processor.DetachIEBitmap();
    return bitmap;
}

QImage* Resample(QImage* bitmap, int newWidth, int newHeight, Platform::TImageEnProc* proc,
    Platform::TResampleFilter filter)
{
    if (!bitmap)
        return nullptr;
    Platform::TImageEnProc& processor = TImageEnProcHelper::SetBMP(proc ? *proc : PROC(), bitmap);
    processor.Resample(newWidth, newHeight, effectiveFilter(bitmap->size(), newWidth, newHeight, filter));
    processor.DetachBitmap();
    return bitmap;
}

Platform::TIEBitmap* ResizeImage(Platform::TIEBitmap* bitmap, int maxWidth, int maxHeight, bool stretch,
    quint32 boxing, bool enlarge, Platform::TResampleFilter filter)
{
    if (!bitmap || bitmap->Width() == 0 || bitmap->Height() == 0)
        return nullptr;
    const int w = bitmap->Width();
    const int h = bitmap->Height();
    long double scale = 1.0L;
    if (maxWidth != 0 && maxHeight != 0)
        scale = std::min((long double)maxWidth / w, (long double)maxHeight / h);
    else if (maxHeight != 0)
        scale = (long double)maxHeight / h;
    else if (maxWidth != 0)
        scale = (long double)maxWidth / w;

    int targetWidth = maxWidth;
    int targetHeight = maxHeight;
    if (!stretch) {
        if (scale > 1.0L && !enlarge)
            scale = 1.0L;
        targetWidth = roundEven(w * scale);
        targetHeight = roundEven(h * scale);
        if (maxWidth != 0)
            targetWidth = std::min(targetWidth, maxWidth);
        if (maxHeight != 0)
            targetHeight = std::min(targetHeight, maxHeight);
    }
    if (targetWidth <= 0 || targetHeight <= 0)
        return nullptr;

    // A side left free (0) is boxed to the picture's own size rather than to nothing.
    const int boxWidth = maxWidth != 0 ? maxWidth : targetWidth;
    const int boxHeight = maxHeight != 0 ? maxHeight : targetHeight;
    const bool boxed = boxing != clNone && (targetWidth < boxWidth || targetHeight < boxHeight);
    Platform::TIEBitmap copy;
    Platform::TIEBitmap& resized = boxed ? copy : *bitmap;
    if (boxed)
        copy.Assign(*bitmap);
    if (resized.Width() != targetWidth || resized.Height() != targetHeight)
        Resample(&resized, targetWidth, targetHeight, nullptr, filter);
    if (boxed) {
        bitmap->Allocate(boxWidth, boxHeight, Platform::ie24RGB);
        bitmap->Fill(rgbOfColor(boxing));
        TIEBitMapHelper::Paste(*bitmap, copy, (boxWidth - copy.Width()) / 2, (boxHeight - copy.Height()) / 2);
    }
    return bitmap;
}

QImage* ResizeImage(QImage* bitmap, int maxWidth, int maxHeight, bool stretch, quint32 boxing, bool enlarge,
    Platform::TResampleFilter filter)
{
    if (!bitmap)
        return nullptr;
    // Platform bitmaps keep their own format unless boxing may have made a new 24-bit one.
    const QImage::Format format = bitmap->format();
    Platform::TIEBitmap work(*bitmap);
    if (!ResizeImage(&work, maxWidth, maxHeight, stretch, boxing, enlarge, filter))
        return nullptr;
    *bitmap = boxing != clNone ? work.Image() : work.Image().convertToFormat(format);
    return bitmap;
}

} // namespace Korvex
