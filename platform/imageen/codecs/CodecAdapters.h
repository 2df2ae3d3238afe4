// SPDX-License-Identifier: MIT
// The registry's decode and encode signatures over the codecs that take whole files in memory:
// a reader of a device, a reader that fills the picture's facts itself, a writer that gives
// the file's bytes.
#pragma once

#include "CodecFormats.h"
#include "CodecRead.h"

#include <QBuffer>

namespace Platform {

template<QImage (*Decode)(const QByteArray&, TPictureInfo&, QString&)>
TReadOutcome DecodeFromBytes(const QByteArray& bytes, TDecoded& out)
{
    out.image = Decode(bytes, out.info, out.error);
    return out.image.isNull() ? TReadOutcome::Failed : TReadOutcome::Decoded;
}

template<TReadOutcome (*Decode)(QIODevice*, TDecoded&)>
TReadOutcome DecodeFromDevice(const QByteArray& bytes, TDecoded& out)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return Decode(&device, out);
}

template<QByteArray (*Encode)(const QImage&, const TPictureInfo&, QString&)>
TWriteOutcome EncodeToBytes(const QImage& image, QIODevice* device, const TEncodeContext& context)
{
    QString error;
    const QByteArray bytes = Encode(image, context.info, error);
    return WriteEncoded(device, bytes, error);
}

} // namespace Platform
