// SPDX-License-Identifier: MIT
#pragma once

#include "imageen/IEBitmap.h"

#include <QString>

namespace Korvex {

class TImageEnView;

// Image-format codes.
constexpr int ifUnknown = 0;
constexpr int ifTIFF = 1;
constexpr int ifGIF = 2;
constexpr int ifJPEG = 3;
constexpr int ifBMP = 5;
constexpr int ifPNG = 8;
constexpr int ifSVG = 31;
constexpr int ifWebP = 34;

// The code of the file's content; 0 when it does not exist, cannot be read or is unknown.
int ImageFormat(const QString& fileName);
// The code of an extension without its dot, compared without regard to case.
int ImageFormatOfExtension(const QString& extension);

// Loads the file into the view: up to 3 attempts with 200 ms of message handling between
// them, giving up early after 1000 ms; a view that could not be loaded is cleared. The view's
// help keyword is fileName afterwards in every outcome.
TImageEnView& Load(TImageEnView& image, const QString& fileName, bool reSize = false);
// The view takes a copy of bitmap (cleared when there is none or the copy fails).
TImageEnView& Load(TImageEnView& image, const Platform::TIEBitmap* bitmap, bool reSize = false);
// The view's cleared state: a 1 x 1 picture, no hint, no help keyword.
void Clear(TImageEnView& image);

} // namespace Korvex
