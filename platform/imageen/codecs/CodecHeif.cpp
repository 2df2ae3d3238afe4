// Stands in for the image library's HEIC/HEIF reader.
// SPDX-License-Identifier: MIT
#include "CodecHeif.h"

#include "CodecGreyLayout.h"
#include "CodecLimits.h"
#include "CodecMetadata.h"

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Platform {

namespace {

struct HeifDeleter
{
    void operator()(heif_context* c) const { heif_context_free(c); }
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
    void operator()(heif_image* i) const { heif_image_release(i); }
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
template<typename T>
using HeifPtr = std::unique_ptr<T, HeifDeleter>;

bool failed(const heif_error& result, QString& error)
{
    if (result.code == heif_error_Ok)
        return false;
    error = QString::fromUtf8(result.message);
    return true;
}

QByteArray metadataBlock(const heif_image_handle* handle, const char* type, const char* contentType)
{
    const int count = heif_image_handle_get_number_of_metadata_blocks(handle, type);
    if (count <= 0)
        return {};
    std::vector<heif_item_id> ids(static_cast<size_t>(count));
    heif_image_handle_get_list_of_metadata_block_IDs(handle, type, ids.data(), count);
    for (const heif_item_id id : ids) {
        if (contentType && std::strcmp(heif_image_handle_get_metadata_content_type(handle, id), contentType) != 0)
            continue;
        const size_t size = heif_image_handle_get_metadata_size(handle, id);
        if (size == 0 || size > size_t(kMaxMetadataBytes))
            continue;
        QByteArray block(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok)
            return block;
    }
    return {};
}

void readInfo(const heif_image_handle* handle, TPictureInfo& info)
{
    // HEIF's EXIF starts with the offset of its TIFF header; the orientation in it is not
    // applied again, the file's rotation and mirroring already were.
    const QByteArray exif = metadataBlock(handle, "Exif", nullptr);
    if (exif.size() > 4)
        info.exif = exif.mid(4);
    info.xmp = metadataBlock(handle, "mime", "application/rdf+xml");
    const heif_color_profile_type type = heif_image_handle_get_color_profile_type(handle);
    const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
    if ((type == heif_color_profile_type_prof || type == heif_color_profile_type_rICC) && size > 0
        && size <= size_t(kMaxMetadataBytes)) {
        QByteArray icc(qsizetype(size), Qt::Uninitialized);
        if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
            info.icc = icc;
    }
}

// What decoding takes for each pixel of the whole picture (a grid's canvas too): libheif's
// planes (4:4:4 at most, two bytes a sample past 8 bits), its interleaved RGB(A) copy, and the
// picture made of that (16-bit samples past 8 bits).
int workingBytesPerPixel(const heif_image_handle* handle, bool alpha)
{
    const int bits = std::max(heif_image_handle_get_luma_bits_per_pixel(handle),
        heif_image_handle_get_chroma_bits_per_pixel(handle));
    const int sampleBytes = bits > 8 ? 2 : 1;
    const int planes = alpha ? 4 : 3;
    const int interleaved = alpha ? 4 : 3;
    return planes * sampleBytes + interleaved * sampleBytes + (bits > 8 ? 8 : interleaved);
}

// libheif (before 1.16) tells the coded colour space only after decoding, and decoding twice
// would double the time of every colour picture: a picture without alpha whose channels all
// came out equal (monochrome, or colour holding only greys) is handed over as grey, which
// holds the same samples. Grey with alpha stays RGBA of equal channels.
QImage greyWhenMonochrome(const QImage& rgb)
{
    if (rgb.hasAlphaChannel() || !HasEqualChannels(rgb))
        return rgb;
    const QImage grey = GreyOfEqualChannels(rgb);
    return grey.isNull() ? rgb : grey;
}

} // namespace

QImage HeifDecode(const QByteArray& data, TPictureInfo& info, QString& error)
{
    const HeifPtr<heif_context> context(heif_context_alloc());
    if (!context) {
        error = QStringLiteral("Not enough memory to read the picture");
        return {};
    }
    if (failed(heif_context_read_from_memory_without_copy(context.get(), data.constData(), size_t(data.size()), nullptr), error))
        return {};
    heif_image_handle* rawHandle = nullptr;
    if (failed(heif_context_get_primary_image_handle(context.get(), &rawHandle), error))
        return {};
    const HeifPtr<heif_image_handle> handle(rawHandle);
    const bool alpha = heif_image_handle_has_alpha_channel(rawHandle);
    const QSize size(heif_image_handle_get_width(rawHandle), heif_image_handle_get_height(rawHandle));
    if (!FitsDecodeBudget(size, error, workingBytesPerPixel(rawHandle, alpha)))
        return {};
    readInfo(rawHandle, info);

    const HeifPtr<heif_decoding_options> options(heif_decoding_options_alloc());
    const bool deep = heif_image_handle_get_luma_bits_per_pixel(rawHandle) > 8;
    const heif_chroma chroma = deep ? (alpha ? heif_chroma_interleaved_RRGGBBAA_LE : heif_chroma_interleaved_RRGGBB_LE)
                                    : (alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    heif_image* rawImage = nullptr;
    if (failed(heif_decode_image(rawHandle, &rawImage, heif_colorspace_RGB, chroma, options.get()), error))
        return {};
    const HeifPtr<heif_image> image(rawImage);
    int stride = 0;
    const uint8_t* plane = heif_image_get_plane_readonly(rawImage, heif_channel_interleaved, &stride);
    const int w = heif_image_get_width(rawImage, heif_channel_interleaved);
    const int h = heif_image_get_height(rawImage, heif_channel_interleaved);
    if (!plane || w <= 0 || h <= 0) {
        error = QStringLiteral("The HEIF picture holds no pixels");
        return {};
    }
    const QImage::Format layout = deep ? (alpha ? QImage::Format_RGBA64 : QImage::Format_RGBX64)
                                       : (alpha ? QImage::Format_RGBA8888 : QImage::Format_RGB888);
    QImage result(w, h, layout);
    if (result.isNull()) {
        error = QStringLiteral("Not enough memory for a %1x%2 picture").arg(w).arg(h);
        return {};
    }
    if (!deep) {
        const size_t rowBytes = size_t(w) * (alpha ? 4 : 3);
        for (int y = 0; y < h; ++y)
            std::memcpy(result.scanLine(y), plane + size_t(y) * size_t(stride), rowBytes);
        return greyWhenMonochrome(result);
    }
    // The samples come at the picture's depth (10 or 12 bits), little-endian; widened to 16
    // bits by repeating their top bits below them.
    const int bits = std::clamp(heif_image_get_bits_per_pixel_range(rawImage, heif_channel_interleaved), 9, 16);
    const int channels = alpha ? 4 : 3;
    for (int y = 0; y < h; ++y) {
        const uint8_t* in = plane + size_t(y) * size_t(stride);
        auto* out = reinterpret_cast<uint16_t*>(result.scanLine(y));
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 4; ++c) {
                if (c == channels) {
                    out[x * 4 + c] = 0xffff;
                    continue;
                }
                const size_t at = (size_t(x) * size_t(channels) + size_t(c)) * 2;
                const uint32_t v = uint32_t(in[at]) | uint32_t(in[at + 1]) << 8;
                out[x * 4 + c] = uint16_t(v << (16 - bits) | v >> (2 * bits - 16));
            }
    }
    return greyWhenMonochrome(result);
}

} // namespace Platform
