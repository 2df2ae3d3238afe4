// SPDX-License-Identifier: MIT
// Truncated, corrupt and hostile picture files: every readable format fails cleanly (the
// cleared view and one report per attempt), headers that claim more pixels than memory holds
// are refused before decoding, and the files the fuzzer once crashed on still load safely.
#include "CodecFormats.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "Exceptions.h"
#include "FileBytes.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "TestFiles.h"
#include "TestPictures.h"
#include "TraceLines.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using TestFiles::readBytes;
using TestFiles::writeBytes;
using namespace FileBytes;

namespace {


// Every format with both a reader and a writer, by its usual extension.
const QStringList& readableWritable()
{
    static const QStringList extensions = [] {
        QStringList list;
        for (const Platform::TCodecFormat& format : Platform::CodecFormats())
            if (format.reader != Platform::TCodecLibrary::None
                && format.writer != Platform::TCodecLibrary::None)
                list << format.extensions.first();
        // Each grey level and bit depth of the portable maps has its own header.
        list << QStringLiteral("pgm") << QStringLiteral("pbm");
        return list;
    }();
    return extensions;
}

// Damage done to a real encoding.
enum class Damage { Header, Half, LastByte, Scrambled, ZeroedHead };

QByteArray damaged(QByteArray bytes, Damage damage)
{
    switch (damage) {
    case Damage::Header:
        return bytes.left(6);
    case Damage::Half:
        return bytes.left(bytes.size() / 2);
    case Damage::LastByte:
        return bytes.left(bytes.size() - 1);
    case Damage::Scrambled: {
        quint32 state = 99;
        for (qsizetype i = bytes.size() / 3; i < bytes.size() * 2 / 3; ++i) {
            state = state * 1664525u + 1013904223u;
            bytes[i] = char(state >> 24);
        }
        return bytes;
    }
    case Damage::ZeroedHead:
        for (qsizetype i = 0; i < std::min<qsizetype>(bytes.size(), 32); ++i)
            bytes[i] = 0;
        return bytes;
    }
    return bytes;
}

// A real encoding whose header is rewritten to claim width x height pixels.
QByteArray claimingPng(quint32 w, quint32 h)
{
    QByteArray ihdr = be32(w) + be32(h) + QByteArray("\x08\x02\x00\x00\x00", 5);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", ihdr)
        + pngChunk("IDAT", QByteArray("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) + pngChunk("IEND", {});
}

QByteArray claimingBmp(qint32 w, qint32 h)
{
    const QByteArray info = le32(40) + le32(quint32(w)) + le32(quint32(h)) + le16(1) + le16(24) + le32(0)
        + le32(0) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return "BM" + le32(14 + 40 + 16) + le32(0) + le32(14 + 40) + info + QByteArray(16, '\x7f');
}

// A little-endian baseline RGB TIFF with one strip of 16 bytes.
QByteArray claimingTiff(quint32 w, quint32 h)
{
    struct Entry
    {
        quint16 tag, type;
        quint32 count, value;
    };
    const QList<Entry> entries = { { 256, 4, 1, w }, { 257, 4, 1, h }, { 258, 3, 1, 8 }, { 259, 3, 1, 1 },
        { 262, 3, 1, 2 }, { 273, 4, 1, 8 }, { 277, 3, 1, 3 }, { 278, 4, 1, h }, { 279, 4, 1, 16 } };
    QByteArray out = "II" + le16(42) + le32(8 + 16);
    out += QByteArray(16, '\x40');
    out += le16(quint16(entries.size()));
    for (const Entry& e : entries) {
        out += le16(e.tag) + le16(e.type) + le32(e.count);
        out += e.type == 3 ? le16(quint16(e.value)) + le16(0) : le32(e.value);
    }
    return out + le32(0);
}

QByteArray claimingGif(quint16 w, quint16 h)
{
    return "GIF89a" + le16(w) + le16(h) + QByteArray("\x80\x00\x00", 3) + QByteArray(6, '\0') + "," + le16(0)
        + le16(0) + le16(w) + le16(h) + QByteArray("\x00\x02\x02\x44\x01\x00;", 7);
}

QByteArray claimingPsd(quint32 w, quint32 h)
{
    // Version 2 (PSB) allows 300000 pixels a side.
    return "8BPS" + be16(2) + QByteArray(6, '\0') + be16(3) + be32(h) + be32(w) + be16(8) + be16(3) + be32(0)
        + be32(0) + be32(0) + be16(0) + QByteArray(64, '\0');
}

QByteArray claimingTga(quint16 w, quint16 h)
{
    return QByteArray("\x00\x00\x02", 3) + QByteArray(9, '\0') + le16(w) + le16(h) + QByteArray("\x18\x20", 2)
        + QByteArray(64, '\x33');
}

QByteArray claimingPcx(quint16 w, quint16 h)
{
    QByteArray out = QByteArray("\x0a\x05\x01\x08", 4) + le16(0) + le16(0) + le16(w - 1) + le16(h - 1)
        + le16(72) + le16(72) + QByteArray(48, '\0') + '\0' + '\x03' + le16(w) + le16(1);
    out += QByteArray(128 - out.size(), '\0');
    return out + QByteArray(64, '\xc1');
}

QByteArray claimingDds(quint32 w, quint32 h)
{
    QByteArray out = "DDS " + le32(124) + le32(0x100f) + le32(h) + le32(w) + le32(w * 4) + le32(0) + le32(1);
    out += QByteArray(44, '\0');
    out += le32(32) + le32(0x41) + le32(0) + le32(32) + le32(0xff0000) + le32(0xff00) + le32(0xff)
        + le32(0xff000000);
    out += le32(0x1000) + QByteArray(16, '\0');
    return out + QByteArray(64, '\x55');
}

QByteArray claimingJpeg(const QByteArray& real, quint16 w, quint16 h)
{
    QByteArray bytes = real;
    const qsizetype sof = bytes.indexOf(QByteArray("\xff\xc0", 2));
    if (sof < 0)
        return {};
    qToBigEndian(h, bytes.data() + sof + 5);
    qToBigEndian(w, bytes.data() + sof + 7);
    return bytes;
}

QString dataDir()
{
    return qEnvironmentVariable("QUORREL_TEST_DATA");
}

} // namespace

Q_DECLARE_METATYPE(Damage)

class TestBadInput : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QHash<QString, QByteArray> m_real; // a real encoding per extension
    QString path(const QString& name) const { return m_dir.filePath(name); }

    void verifyFailureReport(const QString& file, const QString& reason = QString())
    {
        Korvex::TImageEnView view;
        view.Assign(TestPictures::noisePicture(30, 20, 4711));
        view.SetHelpKeyword(QStringLiteral("before"));
        Korvex::Load(view, file);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QCOMPARE(view.HelpKeyword(), file);
        QCOMPARE(TraceLines::lines().size(), 3);
        for (const QString& line : std::as_const(TraceLines::lines()))
            QVERIFY2(line.startsWith(QStringLiteral("Exception "))
                    && line.endsWith(QStringLiteral(" when loading \"%1\"").arg(file))
                    && line.contains(reason),
                qPrintable(line));
    }

private Q_SLOTS:
    void initTestCase()
    {
        TraceLines::collect();
        for (const QString& extension : readableWritable()) {
            const QString file = path(QStringLiteral("real.") + extension);
            const Platform::TCodecFormat* format = Platform::CodecOfExtension(extension);
            Platform::EncodePicture(TestPictures::noisePicture(40, 30, 4711), file, format->fileType);
            m_real.insert(extension, readBytes(file));
            QVERIFY2(!m_real.value(extension).isEmpty(), qPrintable(extension));
        }
    }
    void init() { TraceLines::lines().clear(); }

    // Cut to its first bytes, no format is readable; through the view's loader that is the
    // cleared view and one report per attempt.
    void cutHeadersClearTheViewAndReport_data()
    {
        QTest::addColumn<QString>("extension");
        for (const QString& extension : readableWritable())
            QTest::newRow(qPrintable(extension)) << extension;
        QTest::newRow("dcm") << QStringLiteral("dcm");
    }
    void cutHeadersClearTheViewAndReport()
    {
        QFETCH(QString, extension);
        const QByteArray bytes = extension == QLatin1String("dcm")
            ? QByteArray(128, '\0') + "DICM" + QByteArray(40, '\xff')
            : damaged(m_real.value(extension), Damage::Header);
        const QString file = path(QStringLiteral("cut.") + extension);
        QVERIFY(writeBytes(file, bytes));
        verifyFailureReport(file);
    }

    // Damage anywhere else: the picture either still decodes (Qt's JPEG reader, for one, fills
    // what is missing with grey) or the read fails with the reader's exception, by file name
    // and through a stream with the format detected. Never a crash, a hang or another error.
    void damagedFilesFailCleanly_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<Damage>("damage");
        const QList<QPair<const char*, Damage>> damages
            = { { "half", Damage::Half }, { "last byte gone", Damage::LastByte },
                  { "scrambled middle", Damage::Scrambled }, { "zeroed head", Damage::ZeroedHead } };
        for (const QString& extension : readableWritable())
            for (const auto& [name, damage] : damages)
                QTest::addRow("%s %s", qPrintable(extension), name) << extension << damage;
    }
    void damagedFilesFailCleanly()
    {
        QFETCH(QString, extension);
        QFETCH(Damage, damage);
        const QByteArray bytes = damaged(m_real.value(extension), damage);
        const QString file = path(QStringLiteral("damaged.") + extension);
        QVERIFY(writeBytes(file, bytes));
        const auto loads = [](auto&& load) {
            QImage target;
            Platform::TImageEnIO io;
            io.AttachBitmap(&target);
            try {
                load(io);
            } catch (const Platform::Exception&) {
                return QSize();
            }
            return target.size();
        };
        const QSize byName = loads([&](Platform::TImageEnIO& io) { io.LoadFromFile(file); });
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const QSize byContent = loads([&](Platform::TImageEnIO& io) { io.LoadFromDevice(&buffer); });
        for (const QSize& size : { byName, byContent })
            QVERIFY2(!size.isValid() || (size.width() <= 4096 && size.height() <= 4096),
                qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }

    // Formats whose general reader would fill a missing end with black: a file cut short is
    // refused with a reason, a whole one (or one that only lacks what follows the picture) reads.
    void cutShortPicturesAreRefused_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("reads");
        for (const QString& extension : { QStringLiteral("bmp"), QStringLiteral("gif") }) {
            const QByteArray real = m_real.value(extension);
            QTest::addRow("%s, whole", qPrintable(extension)) << extension << real << true;
            QTest::addRow("%s, half", qPrintable(extension)) << extension << real.left(real.size() / 2) << false;
            QTest::addRow("%s, 40 bytes short", qPrintable(extension)) << extension << real.chopped(40) << false;
        }
        const QByteArray gif = m_real.value(QStringLiteral("gif"));
        QTest::newRow("gif, trailer missing") << "gif" << gif.chopped(1) << true;
        const QByteArray bmp = m_real.value(QStringLiteral("bmp"));
        QTest::newRow("bmp, bytes after the rows") << "bmp" << bmp + QByteArray(16, '\0') << true;
        // The same rows stored top-down (a negative height).
        QByteArray down = bmp;
        down.replace(22, 4, le32(quint32(-30)));
        QTest::newRow("bmp top-down, whole") << "bmp" << down << true;
        QTest::newRow("bmp top-down, cut") << "bmp" << down.chopped(40) << false;
    }
    void cutShortPicturesAreRefused()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, reads);
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const Platform::TDecoded decoded = Platform::DecodePicture(&buffer, Platform::CodecOfExtension(extension)->fileType);
        QCOMPARE(!decoded.image.isNull(), reads);
        if (reads)
            QCOMPARE(decoded.image.size(), QSize(40, 30));
        else
            QCOMPARE(decoded.error, QStringLiteral("The %1 data is cut short").arg(extension.toUpper()));
    }

    // Plain (text) PGM and PPM past 8 bits: a sample past the stated largest value, a letter
    // among the samples or an end before the last sample refuse the file with the reason;
    // the whole file reads at 16 bits.
    void malformedPlainPnmIsRefused_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("error");
        QTest::newRow("pgm, whole") << QByteArray("P2 2 2 1000\n0 1000\n999 1\n") << QString();
        QTest::newRow("pgm, sample past the largest")
            << QByteArray("P2 2 2 1000\n0 1001\n999 1\n")
            << QStringLiteral("The plain PGM data holds a sample past its largest value 1000");
        QTest::newRow("pgm, sample past any int")
            << QByteArray("P2 2 2 1000\n0 99999999999\n999 1\n")
            << QStringLiteral("The plain PGM data holds a sample past its largest value 1000");
        QTest::newRow("pgm, letter") << QByteArray("P2 2 2 1000\n0 x\n999 1\n")
                                     << QStringLiteral("The plain PGM data holds \"x\" where a sample belongs");
        QTest::newRow("ppm, cut short") << QByteArray("P3 2 1 65535\n1 2 3 4 5\n")
                                        << QStringLiteral("The PPM data is cut short");
        QTest::newRow("ppm, cut after the header") << QByteArray("P3 2 1 65535\n")
                                                   << QStringLiteral("The PPM data is cut short");
    }
    void malformedPlainPnmIsRefused()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, error);
        QBuffer buffer;
        buffer.setData(bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        const Platform::TDecoded decoded = Platform::DecodePicture(&buffer, Platform::CodecOfExtension(QStringLiteral("pgm"))->fileType);
        QCOMPARE(decoded.error, error);
        QCOMPARE(decoded.image.isNull(), !error.isEmpty());
        if (error.isEmpty())
            QCOMPARE(decoded.image.format(), QImage::Format_Grayscale16);
    }

    // Headers claiming pictures past the decode budget or ImageMagick's caps are refused from
    // the header alone, before any pixel memory is taken.
    void hugeClaimsAreRefused_data()
    {
        QTest::addColumn<QString>("extension");
        QTest::addColumn<QByteArray>("bytes");
        // Part of the report when this layer's check decides; Qt's readers refuse some
        // claims in their own header checks, and ImageMagick's limits others in its ping.
        QTest::addColumn<QString>("reason");
        QTest::newRow("png 100000 x 100000")
            << QStringLiteral("png") << claimingPng(100000, 100000) << QStringLiteral(" pixels");
        QTest::newRow("png 2^31-1 square")
            << QStringLiteral("png") << claimingPng(0x7fffffff, 0x7fffffff) << QString();
        QTest::newRow("bmp 100000 x 100000")
            << QStringLiteral("bmp") << claimingBmp(100000, 100000) << QString();
        QTest::newRow("bmp top-down 100000 x 100000")
            << QStringLiteral("bmp") << claimingBmp(100000, -100000) << QString();
        QTest::newRow("tiff 1000000 x 1000000")
            << QStringLiteral("tif") << claimingTiff(1000000, 1000000) << QStringLiteral(" pixels");
        QTest::newRow("tiff 4294967295 x 1")
            << QStringLiteral("tif") << claimingTiff(0xffffffffu, 1) << QString();
        QTest::newRow("gif 65535 x 65535")
            << QStringLiteral("gif") << claimingGif(65535, 65535) << QStringLiteral(" pixels");
        QTest::newRow("jpeg 65500 x 65500")
            << QStringLiteral("jpg") << claimingJpeg(m_real.value("jpg"), 65500, 65500)
            << QStringLiteral(" pixels");
        QTest::newRow("psb 300000 x 300000")
            << QStringLiteral("psd") << claimingPsd(300000, 300000) << QString();
        QTest::newRow("psb 20000 x 20000") << QStringLiteral("psd") << claimingPsd(20000, 20000) << QString();
        QTest::newRow("tga 65535 x 65535") << QStringLiteral("tga") << claimingTga(65535, 65535) << QString();
        QTest::newRow("pcx 65535 x 65535")
            << QStringLiteral("pcx") << claimingPcx(65535, 65535) << QStringLiteral(" pixels");
        QTest::newRow("dds 1000000 x 1000000")
            << QStringLiteral("dds") << claimingDds(1000000, 1000000) << QStringLiteral(" pixels");
        // Within ImageMagick's caps, but past its memory limit: its disk cache would be filled.
        QTest::newRow("dds 10000 x 10000 in 200 bytes")
            << QStringLiteral("dds") << claimingDds(10000, 10000) << QStringLiteral("cut short");
        QTest::newRow("ppm 100000 x 100000")
            << QStringLiteral("ppm") << QByteArray("P6\n100000 100000\n255\n" + QByteArray(64, 'x'))
            << QString();
        QTest::newRow("svg 10^8 x 10^8")
            << QStringLiteral("svg")
            << QByteArray("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100000000\" "
                          "height=\"100000000\"><rect width=\"10\" height=\"10\"/></svg>")
            << QStringLiteral(" pixels");
    }
    void hugeClaimsAreRefused()
    {
        QFETCH(QString, extension);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, reason);
        QVERIFY(!bytes.isEmpty());
        const QString file = path(QStringLiteral("huge.") + extension);
        QVERIFY(writeBytes(file, bytes));
        verifyFailureReport(file, reason);
    }

    // A file named as one format holding another is shown by its content.
    void svgFileOpensInTheView()
    {
        const QString file = path(QStringLiteral("drawing.svg"));
        QVERIFY(writeBytes(file,
            "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
            "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/></svg>"));
        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        const QImage shown = view.IEBitmap().Image();
        QCOMPARE(shown.size(), QSize(40, 20));
        QCOMPARE(shown.pixelColor(5, 5), QColor(Qt::red));
        QCOMPARE(view.HelpKeyword(), file);
        QVERIFY(TraceLines::lines().isEmpty());
    }

    // Inputs the fuzzer once crashed on, kept as it ran them: the first byte picks the format
    // hint (0: detected from the content, else an entry of the format table), the rest is the
    // file. They load or fail with the reader's exception.
    void keptCrashersLoadSafely_data()
    {
        QTest::addColumn<QString>("file");
        const QDir crashers(dataDir() + QStringLiteral("/crashers"));
        const QFileInfoList files = crashers.entryInfoList(QDir::Files, QDir::Name);
        QVERIFY(!files.isEmpty());
        for (const QFileInfo& info : files)
            QTest::newRow(qPrintable(info.fileName())) << info.absoluteFilePath();
    }
    void keptCrashersLoadSafely()
    {
        QFETCH(QString, file);
        QByteArray bytes = readBytes(file);
        QVERIFY(!bytes.isEmpty());
        const QList<Platform::TCodecFormat>& formats = Platform::CodecFormats();
        const int pick = quint8(bytes[0]) % (formats.size() + 1);
        const int hint = pick == 0 ? Platform::ioUnknown : formats[pick - 1].fileType;
        bytes.remove(0, 1);
        QBuffer buffer(&bytes);
        QVERIFY(buffer.open(QIODevice::ReadOnly));
        QImage target;
        Platform::TImageEnIO io;
        io.AttachBitmap(&target);
        try {
            io.LoadFromDevice(&buffer, hint);
        } catch (const Platform::Exception&) {
        }
    }
};

QTEST_MAIN(TestBadInput)
#include "tst_badinput.moc"
