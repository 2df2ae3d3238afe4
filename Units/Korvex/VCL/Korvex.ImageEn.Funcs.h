// SPDX-License-Identifier: MIT
#pragma once

#include "CodecFormats.h"
#include "IEBitmap.h"
#include "ImageEnIO.h"
#include "ImageEnProc.h"
#include "Resampler.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <memory>

class QIODevice;

namespace Platform {
class TStream;
}

namespace Korvex {

class TImageEnView;

// Image-format codes; other non-zero codes are the reader's own (Platform::TIOFileType).
constexpr int ifUnknown = Platform::ioUnknown;
constexpr int ifTIFF = Platform::ioTIFF;
constexpr int ifGIF = Platform::ioGIF;
constexpr int ifJPEG = Platform::ioJPEG;
constexpr int ifBMP = Platform::ioBMP;
constexpr int ifPNG = Platform::ioPNG;
constexpr int ifSVG = Platform::ioSVG;
constexpr int ifWebP = Platform::ioWebP;

// The key colour drawn behind SVG pictures and then made transparent: red 1, green 2, blue 3.
constexpr quint32 SVGKeyColor = 0x030201;

// This thread's reader and processor. reAlloc replaces (and frees) the thread's old one.
Platform::TImageEnIO& IO(bool reAlloc = false);
Platform::TImageEnProc& PROC(bool reAlloc = false);

// Loads the file into the view. Without reSize: up to 3 attempts 200 ms apart while the file
// is missing or was changed a moment ago (it may still be being written), giving up after a
// failure that comes more than 1000 ms after the start; no event is handled in between. Only
// a regular file is read (see Platform::OpenPictureFile). Each failure is reported at dlError
// and a view that could not be loaded is cleared.
// With reSize the picture is fitted into the view's client area. The view's help keyword is
// fileName afterwards in every outcome.
TImageEnView& Load(TImageEnView& image, const QString& fileName, bool reSize = false);
// Loads the stream from its current position (an SVG picture is drawn on a transparent
// background); a missing or exhausted stream clears the view. Help keyword: empty.
TImageEnView& Load(TImageEnView& image, Platform::TStream* s, bool reSize = false);
TImageEnView& Load(TImageEnView& image, QIODevice* device, bool reSize = false);
// The view takes a copy of bitmap (cleared when there is none or the copy fails); with
// reSize the copy is first fitted into the view's client area. Help keyword: empty.
TImageEnView& Load(TImageEnView& image, const Platform::TIEBitmap* bitmap, bool reSize = false);
TImageEnView& Load(TImageEnView& image, const QImage* bitmap, bool reSize = false);
// The view's cleared state: a 1 x 1 picture, no hint, no help keyword. Raises
// EAssertionFailed "Clear(<name>) failed. BitMap is WxH" when the picture stays larger.
void Clear(TImageEnView& image);
// Why the last view Load of this thread failed, naming the file and the reason; empty after
// a load that succeeded.
const QString& LastLoadError();

// A copy of bitmap; nothing when there is none.
std::unique_ptr<Platform::TIEBitmap> Load(const Platform::TIEBitmap* bitmap);
// target (or, in the second form, a new bitmap) made a copy of bitmap; nothing when there is
// no bitmap.
QImage* Load(const QImage* bitmap, QImage* target);
std::unique_ptr<QImage> Load(const QImage* bitmap);
// bitmap (or a new one) read from the stream through this thread's reader; nothing on failure,
// which is reported at dlError.
QImage* Load(Platform::TStream* s, QImage* bitmap);
std::unique_ptr<QImage> Load(Platform::TStream* s);

// Fits bitmap into maxWidth x maxHeight in place (0: that side is free). Stretch takes the
// box exactly; otherwise the aspect ratio is kept and enlarging needs enlarge. A boxing colour
// (not clNone) pads the result to the whole box, centred. Nothing when the bitmap is missing,
// empty or the target has a zero side.
Platform::TIEBitmap* ResizeImage(Platform::TIEBitmap* bitmap, int maxWidth, int maxHeight, bool stretch,
    quint32 boxing, bool enlarge, Platform::TResampleFilter filter);
QImage* ResizeImage(QImage* bitmap, int maxWidth, int maxHeight, bool stretch, quint32 boxing, bool enlarge,
    Platform::TResampleFilter filter);
// Resamples bitmap in place to exactly newWidth x newHeight through proc (nullptr: this
// thread's processor). Shrinking below a fifth both ways takes no filter unless it is bicubic.
Platform::TIEBitmap* Resample(Platform::TIEBitmap* bitmap, int newWidth, int newHeight,
    Platform::TImageEnProc* proc, Platform::TResampleFilter filter);
QImage* Resample(QImage* bitmap, int newWidth, int newHeight, Platform::TImageEnProc* proc,
    Platform::TResampleFilter filter);

// The format code of the stream's content: "<svg " anywhere gives SVG, a RIFF WEBP header
// WebP, else the reader's header detection at the current position. The position is kept.
int ImageFormat(Platform::TStream* s);
// The code of the file's content; 0 when it does not exist, cannot be read or is unknown.
int ImageFormat(const QString& fileName);
// The code of an extension without its dot, compared without regard to case.
int ImageFormatOfExtension(const QString& extension);

// "RIFF" at offset 0 and "WEBP" at offset 8; IsWebP keeps the position, CheckWebP does not.
bool IsWebP(Platform::TStream* s);
bool CheckWebP(Platform::TStream* s);
// The bytes at offset equal data's characters taken as 8-bit text.
bool CheckRIFF(Platform::TStream* s, qint64 offset, const QString& data);
// Moves to offset and reads length bytes into data; true when all of them were read.
bool ReadWebP(Platform::TStream* s, QByteArray& data, qint64 length, qint64 offset);

} // namespace Korvex
