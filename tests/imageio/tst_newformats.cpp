// SPDX-License-Identifier: MIT
// HEIC/HEIF, AVIF and JPEG XL: files made by the formats' own encoders (heif-enc, avifenc,
// cjxl) open; AVIF and JPEG XL written by the program open in the formats' own decoders
// (avifdec, djxl); a header claiming a gigantic picture is refused before decoding.
#include "CodecFormats.h"
#include "CodecWrite.h"
#include "PictureFiles.h"

#include <QTemporaryDir>
#include <QTest>

using namespace PictureFiles;

namespace {

// Every "ispe" (image spatial extent) box of a HEIF file set to claim width x height.
QByteArray claimingSize(QByteArray file, quint32 width, quint32 height)
{
    for (qsizetype at = file.indexOf("ispe"); at >= 0; at = file.indexOf("ispe", at + 4)) {
        if (at + 16 > file.size())
            break;
        for (int i = 0; i < 4; ++i) {
            file[at + 8 + i] = char((width >> (24 - 8 * i)) & 0xFF);
            file[at + 12 + i] = char((height >> (24 - 8 * i)) & 0xFF);
        }
    }
    return file;
}

// Turned a quarter counter-clockwise, pixel by pixel.
QImage quarterCounterClockwise(const QImage& image)
{
    QImage out(image.height(), image.width(), image.format());
    for (int y = 0; y < out.height(); ++y)
        for (int x = 0; x < out.width(); ++x)
            out.setPixel(x, y, image.pixel(image.width() - 1 - y, x));
    return out;
}

} // namespace

class TestNewFormats : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString sourcePng(bool alpha)
    {
        const QString file = path(alpha ? QStringLiteral("source-alpha.png") : QStringLiteral("source.png"));
        if (!QFile::exists(file))
            pattern(48, 32, alpha).save(file);
        return file;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        for (const char* tool : { "heif-enc", "avifenc", "avifdec", "cjxl", "djxl" })
            if (!have(QLatin1String(tool)))
                QFAIL(qPrintable(QStringLiteral("%1 is missing: run scripts/deps.sh").arg(QLatin1String(tool))));
    }

    void readsFilesOfTheFormatsEncoders_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QStringList>("options");
        QTest::addColumn<QString>("extension");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("fileType");
        QTest::addColumn<double>("meanTolerance");
        QTest::newRow("heic") << "heif-enc" << QStringList { "-q", "95" } << "heic" << false << int(Platform::ioHEIF) << 4.0;
        QTest::newRow("heic-alpha") << "heif-enc" << QStringList { "-q", "95" } << "heic" << true << int(Platform::ioHEIF) << 4.0;
        QTest::newRow("avif") << "avifenc" << QStringList { "-s", "10", "--min", "0", "--max", "4" } << "avif" << false << int(Platform::ioAVIF) << 2.0;
        QTest::newRow("avif-alpha") << "avifenc" << QStringList { "-s", "10", "--min", "0", "--max", "4" } << "avif" << true << int(Platform::ioAVIF) << 2.0;
        QTest::newRow("jxl-lossless") << "cjxl" << QStringList { "-d", "0" } << "jxl" << false << int(Platform::ioJXL) << 0.0;
        QTest::newRow("jxl-alpha") << "cjxl" << QStringList { "-d", "0" } << "jxl" << true << int(Platform::ioJXL) << 0.0;
        QTest::newRow("jxl-lossy") << "cjxl" << QStringList { "-d", "1" } << "jxl" << false << int(Platform::ioJXL) << 3.0;
    }

    void readsFilesOfTheFormatsEncoders()
    {
        QFETCH(QString, tool);
        QFETCH(QStringList, options);
        QFETCH(QString, extension);
        QFETCH(bool, alpha);
        QFETCH(int, fileType);
        QFETCH(double, meanTolerance);
        const QString file = path(QStringLiteral("%1.%2").arg(QTest::currentDataTag(), extension));
        QStringList arguments = options;
        if (tool == QLatin1String("heif-enc"))
            arguments << sourcePng(alpha) << QStringLiteral("-o") << file;
        else
            arguments << sourcePng(alpha) << file;
        QVERIFY(!run(tool, arguments).isNull());

        const Platform::TDecoded decoded = decodeFile(file);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        QCOMPARE(decoded.fileType, fileType);
        QCOMPARE(decoded.image.hasAlphaChannel(), alpha);
        const Difference d = difference(decoded.image, pattern(48, 32, alpha));
        QVERIFY2(d.mean <= meanTolerance, qPrintable(QStringLiteral("mean difference %1").arg(d.mean)));

        // A name that says otherwise changes nothing: the content decides.
        const QString misnamed = path(QStringLiteral("%1-misnamed.jpg").arg(QTest::currentDataTag()));
        QVERIFY(QFile::copy(file, misnamed));
        const Platform::TDecoded again = decodeFile(misnamed, Platform::ioJPEG);
        QCOMPARE(again.fileType, fileType);
        QCOMPARE(again.image, decoded.image);
    }

    void avifRotationIsApplied()
    {
        const QString file = path(QStringLiteral("turned.avif"));
        QVERIFY(!run(QStringLiteral("avifenc"), { "-s", "10", "--min", "0", "--max", "0", "--irot", "1", sourcePng(false), file }).isNull());
        const Platform::TDecoded decoded = decodeFile(file);
        QVERIFY2(!decoded.image.isNull(), qPrintable(decoded.error));
        const Difference d = difference(decoded.image, quarterCounterClockwise(pattern(48, 32)));
        QVERIFY2(d.mean <= 2.0, qPrintable(QStringLiteral("mean difference %1").arg(d.mean)));
    }

    void writtenFilesOpenInTheFormatsDecoders_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QString>("decoder");
        QTest::addColumn<bool>("alpha");
        QTest::addColumn<int>("quality");
        QTest::addColumn<double>("meanTolerance");
        QTest::newRow("avif") << "avif" << "avifdec" << false << 0 << 3.0;
        QTest::newRow("avif-alpha") << "avif" << "avifdec" << true << 0 << 3.0;
        QTest::newRow("avif-q100") << "avif" << "avifdec" << false << 100 << 1.0;
        QTest::newRow("jxl") << "jxl" << "djxl" << false << 0 << 3.0;
        QTest::newRow("jxl-alpha") << "jxl" << "djxl" << true << 0 << 3.0;
        QTest::newRow("jxl-lossless") << "jxl" << "djxl" << true << 100 << 0.0;
    }

    void writtenFilesOpenInTheFormatsDecoders()
    {
        QFETCH(QString, extension);
        QFETCH(QString, decoder);
        QFETCH(bool, alpha);
        QFETCH(int, quality);
        QFETCH(double, meanTolerance);
        const QString file = path(QStringLiteral("written-%1.%2").arg(QTest::currentDataTag(), extension));
        Platform::TPictureInfo info;
        info.qualityOverride = quality;
        Platform::EncodePicture(pattern(48, 32, alpha), file, Platform::CodecOfExtension(extension)->fileType, info);
        const QString png = file + QStringLiteral(".png");
        QVERIFY(!run(decoder, { file, png }).isNull());
        QImage decoded;
        QVERIFY(decoded.load(png));
        QCOMPARE(decoded.size(), QSize(48, 32));
        QCOMPARE(decoded.hasAlphaChannel(), alpha);
        const Difference d = difference(decoded, pattern(48, 32, alpha));
        QVERIFY2(d.mean <= meanTolerance, qPrintable(QStringLiteral("mean difference %1").arg(d.mean)));
        // And the program reads back what it wrote.
        QVERIFY(difference(decodeFile(file).image, decoded).mean <= 1.0);
    }

    void giganticClaimsAreRefused_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("extension");
        QTest::newRow("heic") << "heif-enc" << "heic";
        QTest::newRow("avif") << "avifenc" << "avif";
    }

    void giganticClaimsAreRefused()
    {
        QFETCH(QString, tool);
        QFETCH(QString, extension);
        const QString file = path(QStringLiteral("small.") + extension);
        const QStringList arguments = tool == QLatin1String("heif-enc") ? QStringList { sourcePng(false), "-o", file }
                                                                        : QStringList { "-s", "10", sourcePng(false), file };
        QVERIFY(!run(tool, arguments).isNull());
        const QString huge = path(QStringLiteral("huge.") + extension);
        QVERIFY(writeBytes(huge, claimingSize(readBytes(file), 100000, 100000)));
        const Platform::TDecoded decoded = decodeFile(huge);
        QVERIFY(decoded.image.isNull());
        QVERIFY(!decoded.error.isEmpty());
        qInfo().noquote() << "refused with:" << decoded.error;
    }
};

QTEST_GUILESS_MAIN(TestNewFormats)
#include "tst_newformats.moc"
