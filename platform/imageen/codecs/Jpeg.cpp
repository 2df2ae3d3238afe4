// SPDX-License-Identifier: MIT
// JPEG: our reader over libjpeg-turbo, written through TurboJPEG at the source's quality.
#include "CodecAdapters.h"

#include "CodecJpegRead.h"
#include "CodecJpegWrite.h"

namespace Platform {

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
        .decode = DecodeFromDevice<DecodeJpeg>,
        .encode = EncodeToBytes<JpegEncode>,
    };
    return format;
}

} // namespace Platform
