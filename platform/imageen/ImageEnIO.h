// Stands in for the image library's reader/writer object.
// SPDX-License-Identifier: MIT
#pragma once

#include "IEBitmap.h"

#include <QString>

class QIODevice;

#include <functional>

namespace Platform {

// Reads and writes the bitmap attached to it. Failures raise Platform::Exception with the
// reader's or writer's own explanation.
class TImageEnIO
{
public:
    TImageEnIO() = default;
    explicit TImageEnIO(TIEBitmap* bitmap)
        : m_bitmap(bitmap)
    {
    }

    TIEBitmap* AttachedIEBitmap() const { return m_bitmap; }
    void AttachIEBitmap(TIEBitmap* bitmap) { m_bitmap = bitmap; }
    void Detach() { m_bitmap = nullptr; }

    // Called after every successful load (the view re-fits its picture there).
    std::function<void()> OnAfterLoad;

    // Reads fileName into the attached bitmap; the format comes from the content, so a
    // picture whose name has the wrong extension still opens.
    void LoadFromFile(const QString& fileName);
    // Reads the device from its current position; format is a Qt format name, or empty to
    // detect it from the content.
    void LoadFromDevice(QIODevice* device, const QByteArray& format = QByteArray());
    // Writes the attached bitmap in the format of fileName's extension.
    void SaveToFile(const QString& fileName);

private:
    TIEBitmap& bitmap();

    TIEBitmap* m_bitmap = nullptr;
};

// Raises Qt's decoder allocation limit so that large photographs open: half the machine's
// memory, at least Qt's default.
void RaiseDecoderAllocationLimit();

} // namespace Platform
