// SPDX-License-Identifier: MIT
// The format registry against what is made of it and what the codecs do: the save dialog's
// filters, the desktop file's MimeType list and the format table of docs/formats.md agree
// with the entries, and each entry's capability flags are what a written and re-read picture
// shows (transparency, 16 bits a channel, every pixel kept).
#include "CodecFormats.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "Exceptions.h"
#include "IndependentReaders.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace Platform;

namespace {

using IndependentReaders::identifiedBits;

QString sourceFile(const char* relative)
{
    return QStringLiteral(QUORREL_SOURCE_DIR "/") + QLatin1String(relative);
}

QString readText(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The masks of a filter: the words "*.ext" of its last parenthesis.
QStringList masksOf(const QString& filter)
{
    const qsizetype open = filter.lastIndexOf(QLatin1Char('('));
    return filter.mid(open + 1, filter.size() - open - 2).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

// The filter's description without its masks.
QString nameOf(const QString& filter)
{
    return filter.left(filter.indexOf(QLatin1String(" (")));
}

// Eight colours, fully transparent and fully opaque pixels, on a small picture every writer takes.
QImage colourPattern()
{
    QImage image(16, 12, QImage::Format_ARGB32);
    const QRgb colours[] = { 0xFF000000, 0xFFFFFFFF, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF,
        0x00000000 };
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, colours[(x / 2 + y) % 8]);
    return image;
}

// Channel values that 8 bits cannot hold.
QImage deepPattern()
{
    QImage image(16, 12, QImage::Format_RGBA64);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, QColor::fromRgba64(quint16(x * 4099 + 1), quint16(y * 5003 + 3), 0x1234, 0xFFFF));
    return image;
}

// Every opaque pixel of the source read back as it was; its transparent pixels read back
// transparent when the format keeps alpha (their colour is not kept by every format, nor needed).
bool samePixels(const QImage& source, const QImage& decoded, bool alphaKept)
{
    if (source.size() != decoded.size())
        return false;
    const QImage read = decoded.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x) {
            const QRgb p = source.pixel(x, y);
            const QRgb q = read.pixel(x, y);
            if (qAlpha(p) == 0 ? alphaKept && qAlpha(q) != 0 : p != q)
                return false;
        }
    return true;
}

TDecoded writeAndRead(const QImage& image, const QString& file, int fileType)
{
    EncodePicture(image, file, fileType);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return DecodePicture(&in, fileType);
}

} // namespace

class TestRegistry : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void entriesAreWhole()
    {
        QList<int> types;
        QStringList extensions;
        for (const TCodecFormat& format : CodecFormats()) {
            QVERIFY2(!types.contains(format.fileType), qPrintable(format.filter));
            types << format.fileType;
            QVERIFY2(!format.extensions.isEmpty(), qPrintable(format.filter));
            for (const QString& extension : format.extensions) {
                QVERIFY2(!extensions.contains(extension), qPrintable(extension));
                extensions << extension;
                QCOMPARE(CodecOfExtension(extension.toUpper()), &format);
            }
            // Every mask of the filter is one of the entry's extensions, the usual one among them.
            const QStringList masks = masksOf(format.filter);
            QVERIFY2(masks.contains(QStringLiteral("*.") + format.extensions.first()), qPrintable(format.filter));
            for (const QString& mask : masks)
                QVERIFY2(format.extensions.contains(mask.mid(2)), qPrintable(format.filter + QStringLiteral(": ") + mask));
            QVERIFY2(format.reader != TCodecLibrary::Own || format.decode, qPrintable(format.filter));
            QVERIFY2(format.writer != TCodecLibrary::Own || format.encode, qPrintable(format.filter));
        }
    }

    // The formats read, and only they, are offered to the desktop.
    void desktopFileListsTheReadTypes()
    {
        QStringList types;
        for (const TCodecFormat& format : CodecFormats())
            if (format.reader != TCodecLibrary::None)
                types << format.mimeTypes;
            else
                QVERIFY2(format.mimeTypes.isEmpty() || format.writer != TCodecLibrary::None, qPrintable(format.filter));
        const QString expected = QStringLiteral("MimeType=") + types.join(QLatin1Char(';')) + QLatin1Char(';');
        const QStringList lines = readText(sourceFile("resources/desktop/com.korvex.Quorrel.desktop")).split(QLatin1Char('\n'));
        const QStringList found = lines.filter(QRegularExpression(QStringLiteral("^MimeType=")));
        QVERIFY2(found.size() == 1, "the desktop file has no MimeType line");
        QVERIFY2(found.first() == expected, qPrintable(QStringLiteral("expected the line\n") + expected));
    }

    // One row a format, in the registry's order: its name, masks, and whether it is read and written.
    void formatTableMatchesTheRegistry()
    {
        const QStringList rows = readText(sourceFile("docs/formats.md"))
                                     .split(QLatin1Char('\n'))
                                     .filter(QRegularExpression(QStringLiteral("^\\| [^|-]")));
        QStringList table;
        for (const QString& row : rows.mid(1)) {
            const QStringList cells = row.split(QLatin1Char('|'));
            table << QStringList { cells.value(1).trimmed(), cells.value(2).trimmed(),
                cells.value(3).trimmed().section(QLatin1Char(' '), 0, 0), cells.value(4).trimmed().section(QLatin1Char(' '), 0, 0) }
                         .join(QLatin1String(" | "));
        }
        QStringList expected;
        for (const TCodecFormat& format : CodecFormats()) {
            QStringList masks = masksOf(format.filter);
            for (QString& mask : masks)
                mask = mask.mid(2);
            expected << QStringList { nameOf(format.filter), masks.join(QLatin1String(", ")),
                format.reader == TCodecLibrary::None ? QStringLiteral("no") : QStringLiteral("yes"),
                CanWrite(format) ? QStringLiteral("yes") : QStringLiteral("no") }
                            .join(QLatin1String(" | "));
        }
        for (qsizetype i = 0; i < std::max(table.size(), expected.size()); ++i)
            QVERIFY2(table.value(i) == expected.value(i),
                qPrintable(QStringLiteral("row %1 is \"%2\", expected \"%3\"").arg(i + 1).arg(table.value(i), expected.value(i))));
    }

    void capabilitiesAreWhatAFileKeeps_data()
    {
        QTest::addColumn<int>("fileType");
        for (const TCodecFormat& format : CodecFormats())
            if (format.reader != TCodecLibrary::None && CanWrite(format))
                QTest::newRow(qPrintable(format.extensions.first())) << format.fileType;
    }

    void capabilitiesAreWhatAFileKeeps()
    {
        QFETCH(int, fileType);
        const TCodecFormat& format = *CodecOfFileType(fileType);
        const QString file = m_dir.filePath(QStringLiteral("pattern.") + format.extensions.first());
        const QImage pattern = colourPattern();
        const TDecoded plain = writeAndRead(pattern, file, fileType);
        QVERIFY2(!plain.image.isNull(), qPrintable(plain.error));
        // A lossy format keeps alpha as closely as its colours.
        const bool alpha = qAlpha(plain.image.pixel(14, 0)) < 16 && qAlpha(plain.image.pixel(0, 0)) > 240;
        QCOMPARE(alpha, bool(format.caps & TCodecCap::Alpha));
        QCOMPARE(samePixels(pattern, plain.image, alpha), bool(format.caps & TCodecCap::Lossless));

        // A deep format's file holds more than 8 bits as other programs read it (AVIF keeps 12
        // of 16); the others' read back no deeper.
        const QImage deep = deepPattern();
        const TDecoded read = writeAndRead(deep, file, fileType);
        QVERIFY2(!read.image.isNull(), qPrintable(read.error));
        if (format.caps & TCodecCap::Deep)
            QVERIFY2(identifiedBits(file) > 8, qPrintable(IndependentReaders::identified(file)));
        else
            QVERIFY(read.image.depth() != 64 || read.image.pixelColor(3, 2).rgba64() != deep.pixelColor(3, 2).rgba64());
    }

    // A format without a writer is refused, never written as some other format.
    void formatsWithoutAWriterAreRefused()
    {
        for (const TCodecFormat& format : CodecFormats()) {
            if (CanWrite(format))
                continue;
            const QString file = m_dir.filePath(QStringLiteral("refused.") + format.extensions.first());
            QVERIFY_THROWS_EXCEPTION(Exception, EncodePicture(colourPattern(), file, format.fileType));
            QVERIFY(!QFile::exists(file));
        }
    }
};

QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
