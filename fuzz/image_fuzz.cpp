// SPDX-License-Identifier: MIT
// libFuzzer target of the picture reader. The first byte picks the hint: 0 reads the rest
// through a memory device with the format detected from the content, as loading a view from
// a stream does; any other value names a format of the table, so that its Qt reader and its
// ImageMagick fallback (or ImageMagick alone) read the bytes, as loading a file of that
// extension does; a JPEG hint also runs the DCT-scaled preview. fuzz/seeds/image holds small
// pictures of every reader, most with the first byte 0.
#include "CodecFormats.h"
#include "CodecJpegRead.h"
#include "CodecRead.h"
#include "ImageEnIO.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>

#include <cstdint>
#include <cstdlib>
#include <memory>

namespace {

// Fuzzing runs under libFuzzer's memory limit, so the decode budget is lowered well below
// it: the same checks decide, only sooner.
constexpr int kFuzzBudgetMiB = 256;

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // SVG readers draw with QPainter, which needs the GUI application.
    static std::unique_ptr<QGuiApplication> app = std::make_unique<QGuiApplication>(*argc, *argv);
    Platform::RaiseDecoderAllocationLimit();
    QImageReader::setAllocationLimit(kFuzzBudgetMiB);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QList<Platform::TCodecFormat>& formats = Platform::CodecFormats();
    const int pick = data[0] % (formats.size() + 1);
    const int hint = pick == 0 ? Platform::ioUnknown : formats[pick - 1].fileType;
    QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    QBuffer device(&bytes);
    device.open(QIODevice::ReadOnly);
    const Platform::TDecoded decoded = Platform::DecodePicture(&device, hint);
    // The DCT-scaled preview reads the same bytes another way (scaled, fast DCT).
    if (hint == Platform::ioJPEG) {
        device.seek(0);
        const Platform::TJpegPreview preview = Platform::DecodeJpegPreview(&device, QSize(16, 16));
        if (!preview.image.isNull()) {
            volatile uchar sink = preview.image.constBits()[preview.image.sizeInBytes() - 1];
            (void)sink;
        }
    }
    // A picture that decoded is within the budget and touched once, so that a decoder that
    // handed back memory it never filled shows under the sanitizers.
    if (!decoded.image.isNull()) {
        if (qint64(decoded.image.sizeInBytes()) > qint64(kFuzzBudgetMiB) * 2 * 1024 * 1024)
            std::abort();
        volatile uchar sink = decoded.image.constBits()[decoded.image.sizeInBytes() - 1];
        (void)sink;
    }
    return 0;
}
