// Stands in for the image library's reader/writer object.
// SPDX-License-Identifier: MIT
#pragma once

#include "CodecFormats.h"
#include "IEBitmap.h"
#include "PictureStore.h"

#include <QString>

#include <functional>

class QIODevice;

namespace Platform {

class TStream;

// Reads pictures into the bitmap attached to it and writes that bitmap, in every format of
// CodecFormats(). It holds one bitmap at a time, either the library's (TIEBitmap) or a
// platform bitmap (QImage). Failures raise Platform::Exception with the codec's explanation.
class TImageEnIO
{
public:
    TImageEnIO() = default;
    explicit TImageEnIO(TIEBitmap* bitmap)
        : m_bitmap(bitmap)
    {
    }

    TIEBitmap* AttachedIEBitmap() const { return m_bitmap; }
    void AttachIEBitmap(TIEBitmap* bitmap);
    QImage* AttachedBitmap() const { return m_platformBitmap; }
    // Attaches a platform bitmap; raises EArgumentException when there is none.
    void AttachBitmap(QImage* bitmap);
    void DetachIEBitmap() { m_bitmap = nullptr; }
    void DetachBitmap() { m_platformBitmap = nullptr; }
    void Detach()
    {
        DetachIEBitmap();
        DetachBitmap();
    }

    // Called after every successful load (the view re-fits its picture there).
    std::function<void()> OnAfterLoad;

    // Reads fileName through the picture store. fileType 0 takes the format from the
    // extension; the content decides when the extension names no format or the picture is
    // really of another one. options carries the caller's retries. Raises EFOpenError when the
    // file cannot be opened, Exception when it cannot be decoded.
    void LoadFromFile(const QString& fileName, int fileType = ioUnknown);
    void LoadFromFile(const QString& fileName, const TReadOptions& options);
    // Reads the device from its current position; fileType 0 detects the format.
    void LoadFromDevice(QIODevice* device, int fileType = ioUnknown);
    // The same with a Qt image-format name ("PNG").
    void LoadFromDevice(QIODevice* device, const QByteArray& qtFormat);
    void LoadFromStream(TStream& stream, int fileType = ioUnknown);

    // Writes the attached bitmap in the format of fileName's extension; an extension that
    // names no format gives the format last read, else JPEG. The metadata written is the
    // attached library bitmap's Info, or info when given.
    void SaveToFile(const QString& fileName);
    void SaveToFile(const QString& fileName, const TPictureInfo& info);

    // The format of the last picture read (ioUnknown before the first).
    int LastFileType() const { return m_lastFileType; }

private:
    void deliver(const QImage& image, const QString& fileName, const TPictureInfo& info);
    QImage source() const;

    TIEBitmap* m_bitmap = nullptr;
    QImage* m_platformBitmap = nullptr;
    int m_lastFileType = ioUnknown;
};

// Raises the exception LoadFromFile raises for this failed read.
[[noreturn]] void RaiseReadFailure(const TStoreOutcome& failed);

// Raises Qt's decoder allocation limit so that large photographs open: half the machine's
// memory, at least Qt's default.
void RaiseDecoderAllocationLimit();

} // namespace Platform
