// SPDX-License-Identifier: MIT
// Pictures made by other programs that used to come out wrong or not at all: every file in
// tests/data/decode is read through the program's reader and compared sample by sample with
// the PNG beside it, at the PNG's depth. A name ending in "-within1" allows one level (floats
// and colour-space conversions); all others must match exactly. make-fixtures.py there wrote
// both files of each pair, and the refused files of its "unsupported" folder.
#include "CodecFormats.h"
#include "PictureFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <cstdint>
#include <cstring>

using namespace PictureFiles;

namespace {

QString fixtureDir()
{
    return qEnvironmentVariable("QUORREL_TEST_DATA") + QStringLiteral("/decode");
}

bool sixteenBit(const QImage& image)
{
    return image.depth() == 64 || image.format() == QImage::Format_Grayscale16;
}

// The largest difference of any sample, compared at 16 bits when the expected picture has
// 16 bits, else at 8; pictures of different sizes differ by more than any sample can.
int largestDifference(const QImage& decoded, const QImage& expected, QString& where)
{
    if (decoded.size() != expected.size()) {
        where = QStringLiteral("size %1x%2").arg(decoded.width()).arg(decoded.height());
        return 65536;
    }
    const bool deep = sixteenBit(expected);
    const QImage::Format format = deep ? QImage::Format_RGBA64 : QImage::Format_RGBA8888;
    const QImage a = decoded.convertToFormat(format);
    const QImage b = expected.convertToFormat(format);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int i = 0; i < a.width() * 4; ++i) {
            const int va = deep ? reinterpret_cast<const uint16_t*>(a.constScanLine(y))[i] : a.constScanLine(y)[i];
            const int vb = deep ? reinterpret_cast<const uint16_t*>(b.constScanLine(y))[i] : b.constScanLine(y)[i];
            if (std::abs(va - vb) > largest) {
                largest = std::abs(va - vb);
                where = QStringLiteral("pixel %1,%2 sample %3: %4, expected %5").arg(i / 4).arg(y).arg(i % 4).arg(va).arg(vb);
            }
        }
    return largest;
}

QByteArray le32(uint32_t v)
{
    QByteArray out(4, '\0');
    std::memcpy(out.data(), &v, 4);
    return out;
}

// A 4 x 4 DDS of one block under the older header with this four-character code, followed
// (for "DX10") by the DX10 header naming the DXGI format.
QByteArray ddsFile(const char* fourCc, uint32_t dxgi = 0)
{
    QByteArray out("DDS ");
    for (const uint32_t v : { 124u, 0x1007u | 0x80000u, 4u, 4u, 16u, 1u, 1u })
        out += le32(v);
    out += QByteArray(44, '\0');
    out += le32(32) + le32(4) + QByteArray(fourCc, 4) + QByteArray(20, '\0');
    out += le32(0x1000) + QByteArray(16, '\0');
    if (QByteArray(fourCc) == "DX10")
        out += le32(dxgi) + le32(3) + le32(0) + le32(1) + le32(0);
    return out + QByteArray(16, '\x55');
}

} // namespace

class TestReadFixtures : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsAsExpected_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("expected");
        const QDir dir(fixtureDir());
        const QFileInfoList files = dir.entryInfoList(QDir::Files, QDir::Name);
        int rows = 0;
        for (const QFileInfo& file : files) {
            if (file.suffix() == QLatin1String("png") || file.suffix() == QLatin1String("py"))
                continue;
            const QString expected = dir.filePath(file.completeBaseName() + QStringLiteral(".png"));
            QTest::newRow(qPrintable(file.fileName())) << file.filePath() << expected;
            ++rows;
        }
        QVERIFY2(rows > 0, qPrintable(QStringLiteral("no fixtures in %1").arg(fixtureDir())));
    }

    void readsAsExpected()
    {
        QFETCH(QString, picture);
        QFETCH(QString, expected);
        const QImage wanted(expected);
        QVERIFY2(!wanted.isNull(), qPrintable(QStringLiteral("no expected picture %1").arg(expected)));
        const Platform::TCodecFormat* format = Platform::CodecOfExtension(QFileInfo(picture).suffix());
        QVERIFY(format);
        const Platform::TDecoded decoded = decodeFile(picture, format->fileType);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.fileType, format->fileType);
        QCOMPARE(decoded.image.hasAlphaChannel(), wanted.hasAlphaChannel());
        QVERIFY2(sixteenBit(decoded.image) || !sixteenBit(wanted), "16-bit samples came out with 8 bits");
        QString where;
        const int tolerance = QFileInfo(picture).completeBaseName().endsWith(QLatin1String("-within1")) ? 1 : 0;
        const int largest = largestDifference(decoded.image, wanted, where);
        QVERIFY2(largest <= tolerance, qPrintable(QStringLiteral("off by %1 at %2").arg(largest).arg(where)));
    }

    // Variants no reader here takes are refused with the format and what of it is missing.
    void unsupportedVariantsSaySo_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("message");
        QTest::newRow("dds-bc6h-unsigned") << ddsFile("DX10", 95) << "dds" << "DDS with BC6H compression is not supported";
        QTest::newRow("dds-bc6h-signed") << ddsFile("DX10", 96) << "dds" << "DDS with BC6H compression is not supported";
        QTest::newRow("dds-bc7") << ddsFile("DX10", 98) << "dds" << "DDS with BC7 compression is not supported";
        QTest::newRow("dds-bc4-signed") << ddsFile("BC4S") << "dds" << "DDS with signed BC4 compression is not supported";
        QTest::newRow("dds-bc5-signed-dx10") << ddsFile("DX10", 84) << "dds" << "DDS with signed BC5 compression is not supported";
        QTest::newRow("dds-dxgi-unknown") << ddsFile("DX10", 2) << "dds" << "DDS with DXGI format 2 is not supported";
        QTest::newRow("tiff-cmyk-16bit-jpeg") << readBytes(fixtureDir() + QStringLiteral("/unsupported/tiff-cmyk-16bit-jpeg.tif"))
                                              << "tif" << "TIFF with JPEG compression at 16 bits a sample is not supported";
    }

    void unsupportedVariantsSaySo()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, extension);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString file = dir.filePath(QStringLiteral("variant.") + extension);
        QVERIFY(writeBytes(file, bytes));
        const Platform::TDecoded decoded = decodeFile(file, Platform::CodecOfExtension(extension)->fileType);
        QVERIFY(decoded.image.isNull());
        QCOMPARE(decoded.error, message);
    }
};

QTEST_GUILESS_MAIN(TestReadFixtures)
#include "tst_readfixtures.moc"
