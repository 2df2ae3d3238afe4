// SPDX-License-Identifier: MIT
#include "PictureFixtures.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <png.h>

namespace Fixtures {

namespace {

void appendBytes(png_structp png, png_bytep data, size_t length)
{
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNothing(png_structp /*png*/) { }

int channelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGBA:
        return 4;
    case PNG_COLOR_TYPE_GA:
        return 2;
    default:
        return 1;
    }
}

} // namespace

QByteArray Png(const PngRecipe& recipe)
{
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, appendBytes, flushNothing);
    png_set_IHDR(png, info, png_uint_32(recipe.width), png_uint_32(recipe.height), recipe.depth, recipe.colorType,
        recipe.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
        PNG_FILTER_TYPE_DEFAULT);
    png_color palette[4] = { { 0, 0, 0 }, { 255, 0, 0 }, { 0, 255, 0 }, { 0, 0, 255 } };
    if (recipe.colorType == PNG_COLOR_TYPE_PALETTE) {
        png_set_PLTE(png, info, palette, 4);
        if (recipe.transparentColor) {
            png_byte alpha[2] = { 0, 128 };
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (recipe.transparentColor) {
        png_color_16 color {};
        color.gray = recipe.trnsGray;
        color.red = recipe.trnsRed;
        color.green = recipe.trnsGreen;
        color.blue = recipe.trnsBlue;
        png_set_tRNS(png, info, nullptr, 0, &color);
    }
    if (recipe.srgb)
        png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    if (recipe.gamma > 0)
        png_set_gAMA(png, info, recipe.gamma);
    if (recipe.chromaticities)
        png_set_cHRM(png, info, 0.3127, 0.3290, 0.680, 0.320, 0.265, 0.690, 0.150, 0.060);
    png_write_info(png, info);
    const int channels = channelsOf(recipe.colorType);
    const size_t rowBytes = (size_t(recipe.width) * size_t(channels) * size_t(recipe.depth) + 7) / 8;
    std::vector<png_byte> pixels(rowBytes * size_t(recipe.height), 0);
    for (int y = 0; y < recipe.height; ++y) {
        png_bytep row = pixels.data() + size_t(y) * rowBytes;
        for (int x = 0; x < recipe.width; ++x) {
            for (int c = 0; c < channels; ++c) {
                const uint16_t v = recipe.sample(x, y, c);
                const size_t bit = (size_t(x) * size_t(channels) + size_t(c)) * size_t(recipe.depth);
                if (recipe.depth == 16) {
                    row[bit / 8] = png_byte(v >> 8);
                    row[bit / 8 + 1] = png_byte(v);
                } else if (recipe.depth == 8) {
                    row[bit / 8] = png_byte(v);
                } else {
                    const int shift = 8 - recipe.depth - int(bit % 8);
                    row[bit / 8] = png_byte(row[bit / 8] | (v << shift));
                }
            }
        }
    }
    std::vector<png_bytep> rows(size_t(recipe.height));
    for (int y = 0; y < recipe.height; ++y)
        rows[size_t(y)] = pixels.data() + size_t(y) * rowBytes;
    png_write_image(png, rows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

QByteArray Jpeg(const JpegRecipe& recipe)
{
    jpeg_compress_struct cinfo {};
    jpeg_error_mgr error {};
    cinfo.err = jpeg_std_error(&error);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = JDIMENSION(recipe.width);
    cinfo.image_height = JDIMENSION(recipe.height);
    const int channels = recipe.gray ? 1 : recipe.cmyk ? 4 : 3;
    cinfo.input_components = channels;
    cinfo.in_color_space = recipe.gray ? JCS_GRAYSCALE : recipe.cmyk ? JCS_CMYK : JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, 85, TRUE);
    if (recipe.progressive)
        jpeg_simple_progression(&cinfo);
    jpeg_start_compress(&cinfo, TRUE);
    if (!recipe.exif.isEmpty()) {
        const QByteArray marker = QByteArray("Exif\0\0", 6) + recipe.exif;
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(marker.constData()),
            unsigned(marker.size()));
    }
    if (!recipe.xmp.isEmpty()) {
        const QByteArray marker = QByteArray("http://ns.adobe.com/xap/1.0/\0", 29) + recipe.xmp;
        jpeg_write_marker(&cinfo, JPEG_APP0 + 1, reinterpret_cast<const JOCTET*>(marker.constData()),
            unsigned(marker.size()));
    }
    if (!recipe.icc.isEmpty())
        jpeg_write_icc_profile(
            &cinfo, reinterpret_cast<const JOCTET*>(recipe.icc.constData()), unsigned(recipe.icc.size()));
    std::vector<JSAMPLE> row(size_t(recipe.width) * size_t(channels));
    while (cinfo.next_scanline < cinfo.image_height) {
        const int y = int(cinfo.next_scanline);
        for (int x = 0; x < recipe.width; ++x)
            for (int c = 0; c < channels; ++c)
                row[size_t(x) * size_t(channels) + size_t(c)] = JSAMPLE(x * 90 / recipe.width + y * 90 / recipe.height + c * 35);
        JSAMPROW rows[1] = { row.data() };
        jpeg_write_scanlines(&cinfo, rows, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    // jpeg_mem_dest's buffer comes from malloc.
    const std::unique_ptr<unsigned char, decltype(&std::free)> owned(buffer, &std::free);
    return QByteArray(reinterpret_cast<const char*>(owned.get()), qsizetype(size));
}

QByteArray JpegWithRepeatedScans(int copies, bool cmyk)
{
    JpegRecipe recipe;
    recipe.width = 64;
    recipe.height = 64;
    recipe.cmyk = cmyk;
    recipe.progressive = true;
    const QByteArray jpeg = Jpeg(recipe);
    // The last scan runs from its SOS marker to the end marker.
    const qsizetype lastScan = jpeg.lastIndexOf(QByteArray("\xFF\xDA", 2));
    const qsizetype end = jpeg.size() - 2;
    const QByteArray scan = jpeg.mid(lastScan, end - lastScan);
    return jpeg.left(end) + scan.repeated(copies) + jpeg.right(2);
}

QByteArray ExifWithOrientation(int orientation)
{
    // Little-endian TIFF header, IFD0 at 8 with one entry: 0x0112 SHORT 1 = orientation.
    const char block[] = { 'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, char(orientation),
        0, 0, 0, 0, 0, 0, 0 };
    return QByteArray(block, sizeof block);
}

} // namespace Fixtures
