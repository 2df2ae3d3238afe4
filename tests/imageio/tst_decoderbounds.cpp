// SPDX-License-Identifier: MIT
// Files of a few hundred bytes whose headers make a decoder take far more than the picture
// they describe: text chunks that claim or inflate to gigabytes, a grid or a cropped frame on
// a huge canvas, strips of thousands of samples a pixel, content exiv2 takes for a film. Each
// is refused from its header (or read without the detour) within the decode budget, which the
// suite lowers to 1 GiB so that the same claims decide on every machine.
#include "CodecFormats.h"
#include "CodecRead.h"
#include "FileBytes.h"
#include "ImageEnIO.h"
#include "TestFiles.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <jxl/encode.h>

#include <memory>

using namespace FileBytes;

namespace {

constexpr int kBudgetMiB = 1024;
// A square side whose picture fits the budget at four bytes a pixel, with room to spare for
// nothing else.
constexpr quint32 kSide = 16000;
constexpr int kMiB = 1024 * 1024;

Platform::TDecoded decode(const QByteArray& bytes, const QString& extension)
{
    QBuffer device;
    device.setData(bytes);
    device.open(QIODevice::ReadOnly);
    return Platform::DecodePicture(&device, Platform::CodecOfExtension(extension)->fileType);
}

QByteArray pngHead()
{
    return QByteArray("\x89PNG\r\n\x1a\n", 8)
        + pngChunk("IHDR", be32(1) + be32(1) + QByteArray("\x08\x02\x00\x00\x00", 5));
}

QByteArray pngTail()
{
    // qCompress puts the length before the zlib stream.
    return pngChunk("IDAT", qCompress(QByteArray("\x00\x10\x20\x30", 4)).mid(4)) + pngChunk("IEND", {});
}

// 44 bytes: a text chunk whose length claims 2 GiB, and the file ends.
QByteArray pngClaimingLongText()
{
    return pngHead() + be32(0x7fffffff) + "tEXt" + "abc";
}

// count compressed text chunks of a megabyte each (a kilobyte in the file).
QByteArray pngWithCompressedTexts(int count)
{
    const QByteArray text = qCompress(QByteArray(kMiB, 'a'), 9).mid(4);
    QByteArray chunks;
    for (int i = 0; i < count; ++i)
        chunks += pngChunk("zTXt", "key" + QByteArray::number(i) + QByteArray(2, '\0') + text);
    return pngHead() + chunks + pngTail();
}

// An icon file of one 1 x 1 picture stored as the PNG given.
QByteArray icoHolding(const QByteArray& png)
{
    return le16(0) + le16(1) + le16(1) + QByteArray("\x01\x01\x00\x00", 4) + le16(1) + le16(32)
        + le32(quint32(png.size())) + le32(22) + png;
}

// An Apple icon file of one 256 x 256 entry stored as the PNG given.
QByteArray icnsHolding(const QByteArray& png)
{
    const QByteArray entry = "ic08" + be32(quint32(png.size() + 8)) + png;
    return "icns" + be32(quint32(entry.size() + 8)) + entry;
}

// A 10 x 10 SVG drawing the picture given, embedded as base64 data.
QByteArray svgEmbedding(const char* mime, const QByteArray& picture)
{
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\" "
           "width=\"10\" "
           "height=\"10\"><image width=\"10\" height=\"10\" xlink:href=\"data:image/"
        + QByteArray(mime) + ";base64," + picture.toBase64() + "\"/></svg>";
}

// A valid 2 x 2 Targa of 157 bytes whose first bytes read as a QuickTime "ftyp" atom of 2 GiB:
// a 127-byte ID field, and "ftyp" in the unused colour-map fields.
QByteArray targaWithFtyp()
{
    QByteArray header(18, '\0');
    header[0] = 127;
    header[2] = 2; // uncompressed true colour
    header.replace(4, 4, "ftyp");
    header.replace(12, 4, le16(2) + le16(2));
    header[16] = 24;
    header[17] = 0x20; // top row first
    return header + QByteArray(127, 'I') + QByteArray("\x40\x80\xc0", 3).repeated(4);
}

struct TiffEntry
{
    quint16 tag, type;
    quint32 value;
};

// A little-endian TIFF of one directory after 16 bytes of data.
QByteArray tiff(const QList<TiffEntry>& entries)
{
    QByteArray out = "II" + le16(42) + le32(8 + 16) + QByteArray(16, '\x40') + le16(quint16(entries.size()));
    for (const TiffEntry& e : entries)
        out += le16(e.tag) + le16(e.type) + le32(1)
            + (e.type == 3 ? le16(quint16(e.value)) + le16(0) : le32(e.value));
    return out + le32(0);
}

// side x side grey pixels of `samples` samples of `bits` bits, in one strip of the compression.
QByteArray tiffClaiming(quint32 side, quint16 samples, quint16 bits, quint16 compression)
{
    return tiff({ { 256, 4, side }, { 257, 4, side }, { 258, 3, bits }, { 259, 3, compression },
        { 262, 3, 1 }, { 273, 4, 8 }, { 277, 3, samples }, { 278, 4, side }, { 279, 4, 16 } });
}

QByteArray tiffWithHugeTile()
{
    return tiff({ { 256, 4, 64 }, { 257, 4, 64 }, { 258, 3, 8 }, { 259, 3, 1 }, { 262, 3, 1 }, { 277, 3, 1 },
        { 322, 4, 1u << 30 }, { 323, 4, 1u << 30 }, { 324, 4, 8 }, { 325, 4, 16 } });
}

QByteArray isoBox(const char* type, const QByteArray& payload)
{
    return be32(quint32(8 + payload.size())) + QByteArray(type, 4) + payload;
}

QByteArray isoFullBox(const char* type, char version, const QByteArray& payload)
{
    return isoBox(type, version + QByteArray(3, '\0') + payload);
}

// The whole box of that type in data, searched by its name.
QByteArray isoBoxIn(const QByteArray& data, const char* type)
{
    const qsizetype at = data.indexOf(QByteArray(type, 4));
    if (at < 4)
        return {};
    return data.mid(at - 4, qFromBigEndian<quint32>(data.constData() + at - 4));
}

// A HEIF whose primary picture is a grid of one real 64 x 64 tile on a side x side canvas,
// built around the tile of heif-enc's file.
QByteArray heifGrid(const QByteArray& encoded, quint32 side)
{
    const QByteArray tile = isoBoxIn(encoded, "mdat").mid(8);
    const QByteArray grid = QByteArray(4, '\0') + be16(quint16(side)) + be16(quint16(side));
    const QByteArray ftyp = isoBox("ftyp", "heic" + be32(0) + "mif1heic");
    const QByteArray items = isoFullBox("hdlr", 0, be32(0) + "pict" + QByteArray(13, '\0'))
        + isoFullBox("pitm", 0, be16(2))
        + isoFullBox("iinf", 0,
            be16(2) + isoFullBox("infe", 2, be16(1) + be16(0) + "hvc1" + '\0')
                + isoFullBox("infe", 2, be16(2) + be16(0) + "grid" + '\0'))
        + isoFullBox("iref", 0, isoBox("dimg", be16(2) + be16(1) + be16(1)))
        + isoBox("iprp",
            isoBox("ipco",
                isoBoxIn(encoded, "hvcC") + isoBoxIn(encoded, "ispe")
                    + isoFullBox("ispe", 0, be32(side) + be32(side)))
                + isoFullBox("ipma", 0, be32(2) + be16(1) + "\x02\x81\x02" + be16(2) + "\x01\x03"))
        + isoBox("idat", grid);
    // The tile in the file's data box, the grid's description in the item data box.
    const auto meta = [&](quint32 tileAt) {
        const QByteArray iloc = isoFullBox("iloc", 1,
            QByteArray("\x44\x00", 2) + be16(2) + be16(1) + be16(0) + be16(0) + be16(1) + be32(tileAt)
                + be32(quint32(tile.size())) + be16(2) + be16(1) + be16(0) + be16(1) + be32(0)
                + be32(quint32(grid.size())));
        return isoFullBox("meta", 0, iloc + items);
    };
    const quint32 tileAt = quint32(ftyp.size() + meta(0).size() + 8);
    return ftyp + meta(tileAt) + isoBox("mdat", tile);
}

// A JPEG XL of a side x side image whose only frame is one pixel cropped into its corner.
QByteArray jxlCroppedPixel(quint32 side)
{
    const std::unique_ptr<JxlEncoder, decltype(&JxlEncoderDestroy)> enc(
        JxlEncoderCreate(nullptr), &JxlEncoderDestroy);
    JxlBasicInfo basic;
    JxlEncoderInitBasicInfo(&basic);
    basic.xsize = basic.ysize = side;
    basic.bits_per_sample = 8;
    basic.num_color_channels = 3;
    basic.uses_original_profile = JXL_TRUE;
    JxlColorEncoding srgb;
    JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc.get(), nullptr);
    JxlFrameHeader frame;
    JxlEncoderInitFrameHeader(&frame);
    frame.layer_info.have_crop = JXL_TRUE;
    frame.layer_info.xsize = frame.layer_info.ysize = 1;
    const uint8_t pixel[3] = { 200, 10, 10 };
    const JxlPixelFormat format { 3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0 };
    QByteArray out(4096, '\0');
    uint8_t* next = reinterpret_cast<uint8_t*>(out.data());
    size_t available = size_t(out.size());
    if (JxlEncoderSetBasicInfo(enc.get(), &basic) != JXL_ENC_SUCCESS
        || JxlEncoderSetColorEncoding(enc.get(), &srgb) != JXL_ENC_SUCCESS
        || JxlEncoderSetFrameLossless(settings, JXL_TRUE) != JXL_ENC_SUCCESS
        || JxlEncoderSetFrameHeader(settings, &frame) != JXL_ENC_SUCCESS
        || JxlEncoderAddImageFrame(settings, &format, pixel, sizeof pixel) != JXL_ENC_SUCCESS)
        return {};
    JxlEncoderCloseInput(enc.get());
    if (JxlEncoderProcessOutput(enc.get(), &next, &available) != JXL_ENC_SUCCESS)
        return {};
    out.resize(out.size() - qsizetype(available));
    return out;
}

QByteArray riffChunk(const char* type, const QByteArray& data)
{
    return QByteArray(type, 4) + le32(quint32(data.size())) + data + QByteArray(data.size() % 2, '\0');
}

QByteArray le24(quint32 v)
{
    return le32(v).left(3);
}

// An animated WebP of one 1 x 1 frame (Qt's writer's bitstream) on a side x side canvas.
QByteArray webpAnimation(quint32 side)
{
    QImage pixel(1, 1, QImage::Format_RGB32);
    pixel.fill(Qt::red);
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    if (!pixel.save(&buffer, "webp"))
        return {};
    // The simple file format: "RIFF", its size, "WEBP", then the bitstream's chunk.
    const QByteArray bitstream = buffer.data().mid(12);
    const QByteArray body = "WEBP"
        + riffChunk("VP8X", QByteArray("\x12\0\0\0", 4) + le24(side - 1) + le24(side - 1))
        + riffChunk("ANIM", le32(0) + le16(0))
        + riffChunk("ANMF", le24(0) + le24(0) + le24(0) + le24(0) + le24(100) + '\0' + bitstream);
    return "RIFF" + le32(quint32(body.size())) + body;
}

} // namespace

class TestDecoderBounds : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    // heif-enc's file of a grey 64 x 64 picture: the tile a grid is built of.
    QByteArray heifTile()
    {
        QImage grey(64, 64, QImage::Format_RGB888);
        grey.fill(Qt::gray);
        const QString png = m_dir.filePath(QStringLiteral("tile.png"));
        const QString heic = m_dir.filePath(QStringLiteral("tile.heic"));
        if (!grey.save(png))
            return {};
        QProcess encoder;
        encoder.start(QStringLiteral("heif-enc"),
            { QStringLiteral("-q"), QStringLiteral("10"), png, QStringLiteral("-o"), heic });
        if (!encoder.waitForFinished(60000) || encoder.exitCode() != 0)
            return {};
        return TestFiles::readBytes(heic);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        Platform::RaiseDecoderAllocationLimit();
        QImageReader::setAllocationLimit(kBudgetMiB);
    }

    // Each row a file whose header claims what its bytes cannot hold: refused with the reason
    // given, or, where the claim is harmless, read as the small picture it is.
    void hostileHeadersAreBounded_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("refusal"); // empty: the picture is read
        QTest::addColumn<QString>("warning"); // a diagnostic the read must give, if any
        const QByteArray tile = heifTile();
        QVERIFY(!tile.isEmpty());
        QTest::newRow("png: a text chunk claiming 2 GiB")
            << "png" << pngClaimingLongText() << "The PNG has a chunk larger than any picture's metadata"
            << QString();
        QTest::newRow("png: a hundred text chunks inflating to a megabyte each")
            << "png" << pngWithCompressedTexts(100)
            << "The PNG's text chunks hold more than any picture's metadata" << QString();
        QTest::newRow("png: three such chunks are a picture's metadata")
            << "png" << pngWithCompressedTexts(3) << "" << QString();
        QTest::newRow("ico: a PNG whose text chunk claims 2 GiB")
            << "ico" << icoHolding(pngClaimingLongText()) << "a chunk that runs past its end" << QString();
        QTest::newRow("ico: a PNG of a hundred such text chunks")
            << "ico" << icoHolding(pngWithCompressedTexts(100)) << "more text than any picture's metadata"
            << QString();
        QTest::newRow("icns: a PNG whose text chunk claims 2 GiB")
            << "icns" << icnsHolding(pngClaimingLongText()) << "a chunk that runs past its end" << QString();
        QTest::newRow("ico: a PNG of three")
            << "ico" << icoHolding(pngWithCompressedTexts(3)) << "" << QString();
        QTest::newRow("svg: the PNG claiming 2 GiB embedded")
            << "svg" << svgEmbedding("png", pngClaimingLongText()) << ""
            << "embedded picture of the SVG is left out";
        QTest::newRow("svg: the animation past the budget embedded")
            << "svg" << svgEmbedding("webp", webpAnimation(kSide)) << ""
            << "embedded picture of the SVG is left out";
        QTest::newRow("tga: \"ftyp\" at byte 4 is no film") << "tga" << targaWithFtyp() << "" << QString();
        QTest::newRow("heic: a tile on a canvas past the budget")
            << "heic" << heifGrid(tile, kSide) << " pixels" << QString();
        QTest::newRow("heic: the same grid of one tile's size")
            << "heic" << heifGrid(tile, 64) << "" << QString();
        QTest::newRow("jxl: a pixel cropped into a canvas past the budget")
            << "jxl" << jxlCroppedPixel(kSide) << " pixels" << QString();
        QTest::newRow("jxl: the same crop on a small canvas")
            << "jxl" << jxlCroppedPixel(64) << "" << QString();
        QTest::newRow("webp: an animation on a canvas past the budget")
            << "webp" << webpAnimation(kSide) << " pixels" << QString();
        QTest::newRow("webp: the same animation on a small canvas")
            << "webp" << webpAnimation(64) << "" << QString();
        QTest::newRow("tiff: 65535 samples a pixel in one deflated strip")
            << "tif" << tiffClaiming(1600, 65535, 8, 8) << "65535 samples" << QString();
        QTest::newRow("tiff: 65535 bits a sample")
            << "tif" << tiffClaiming(1000, 1, 65535, 1) << "65535 bits" << QString();
        QTest::newRow("tiff: a tile of 2^30 x 2^30")
            << "tif" << tiffWithHugeTile() << "in tiles of" << QString();
    }
    void hostileHeadersAreBounded()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, refusal);
        QFETCH(QString, warning);
        QVERIFY(!bytes.isEmpty());
        if (!warning.isEmpty())
            QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
        const Platform::TDecoded decoded = decode(bytes, extension);
        if (refusal.isEmpty()) {
            QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
            QCOMPARE(decoded.fileType, Platform::CodecOfExtension(extension)->fileType);
        } else {
            QVERIFY(decoded.image.isNull());
            QVERIFY2(decoded.error.contains(refusal), qPrintable(decoded.error));
        }
    }
};

QTEST_GUILESS_MAIN(TestDecoderBounds)
#include "tst_decoderbounds.moc"
