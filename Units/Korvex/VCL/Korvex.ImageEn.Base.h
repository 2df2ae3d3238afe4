// SPDX-License-Identifier: MIT
#pragma once

#include "IEBitmap.h"
#include "ImageEnIO.h"
#include "ImageEnProc.h"

#include <QImage>

namespace Korvex {

namespace TImageEnIOHelper {
// Detaches any bitmap from the reader; returns it.
Platform::TImageEnIO& Detach(Platform::TImageEnIO& io);
Platform::TImageEnIO& SetBMP(Platform::TImageEnIO& io, Platform::TIEBitmap* bitmap);
// Attaches a platform bitmap. When the reader refuses it, this thread's reader is replaced
// once (IO(true)) and the bitmap attached to the new one, which is returned; a second refusal
// passes to the caller. io may be freed by the replacement: use only the result.
Platform::TImageEnIO& SetBMP(Platform::TImageEnIO& io, QImage* bitmap);
} // namespace TImageEnIOHelper

namespace TImageEnProcHelper {
Platform::TImageEnProc& Detach(Platform::TImageEnProc& proc);
Platform::TImageEnProc& SetBMP(Platform::TImageEnProc& proc, Platform::TIEBitmap* bitmap);
// A refusal passes to the caller.
Platform::TImageEnProc& SetBMP(Platform::TImageEnProc& proc, QImage* bitmap);
} // namespace TImageEnProcHelper

} // namespace Korvex
