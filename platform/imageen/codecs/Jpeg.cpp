// SPDX-License-Identifier: MIT
// JPEG: our reader over libjpeg-turbo, written through TurboJPEG at the source's quality.
#include "CodecFormats.h"

#include "CodecJpegRead.h"
#include "CodecJpegWrite.h"
#include "CodecRead.h"

#include <QBuffer>

namespace Platform {

namespace {

TReadOutcome decode(const QByteArray& bytes, TDecoded& out)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return DecodeJpeg(&device, out);
}

TWriteOutcome encode(const QImage& image, QIODevice* device, const TEncodeContext& context)
{
    QString error;
    const QByteArray bytes = JpegEncode(image, context.info, error);
    return WriteEncoded(device, bytes, error);
}

} // namespace

const TCodecFormat& JpegCodec()
{
    static const TCodecFormat format {
        .fileType = ioJPEG,
        .extensions = { "jpg", "jpeg", "jpe", "jif", "jfif" },
        .mimeTypes = { "image/jpeg" },
        .filter = "JPEG Image (*.jpeg;*.jpg) (*.jpeg *.jpg *.jpe *.jif *.jfif)",
        .qtName = "jpeg",
        .magickName = "JPEG",
        .reader = TCodecLibrary::Qt,
        .writer = TCodecLibrary::Qt,
        .caps = TCodecCap::Metadata,
        .decode = decode,
        .encode = encode,
    };
    return format;
}

} // namespace Platform
