// SPDX-License-Identifier: MIT
// Files an attacker or an accident hands to the loader: FIFOs, devices, folders and links to
// them are refused before anything is read, with a message naming them; endless streams stop
// at the size limit; SVG pictures draw from their own bytes only; and a save killed at any
// moment leaves the old file or the new one, nothing else.
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "CodecFormats.h"
#include "CodecRead.h"
#include "CodecWrite.h"
#include "TestFiles.h"
#include "TestPictures.h"
#include "TraceLines.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <sys/stat.h>

using TestFiles::writeBytes;
using TestPictures::noisePicture;

namespace {


// An endless sequential device, as /dev/zero behind a pipe.
class TEndless : public QIODevice
{
public:
    TEndless() { open(QIODevice::ReadOnly); }
    bool isSequential() const override { return true; }
    qint64 served = 0;

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        std::fill(data, data + maxSize, char(0x89));
        served += maxSize;
        return maxSize;
    }
    qint64 writeData(const char*, qint64) override { return -1; }
};

// The colour an SVG's referenced picture would bring in; the SVGs themselves draw none of it.
constexpr QRgb kOutside = qRgb(255, 0, 0);

// Pixels close to colour, opaque: drawn from the referenced picture.
bool containsColour(const QImage& image, QRgb colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const QRgb* row = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if (qAlpha(row[x]) > 200 && std::abs(qRed(row[x]) - qRed(colour)) < 50
                && std::abs(qGreen(row[x]) - qGreen(colour)) < 50 && std::abs(qBlue(row[x]) - qBlue(colour)) < 50)
                return true;
    }
    return false;
}

} // namespace

class TestHostileFiles : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        TraceLines::collect();
        QImage red(16, 16, QImage::Format_RGB32);
        red.fill(kOutside);
        QVERIFY(red.save(path(QStringLiteral("red.png"))));
        QVERIFY(::mkfifo(QFile::encodeName(path(QStringLiteral("pipe.png"))).constData(), 0600) == 0);
    }
    void init() { TraceLines::lines().clear(); }

    // None of these may be read: a FIFO would block for ever, a device never ends.
    void nonRegularFilesAreRefused_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("target"); // a link's target; empty: no link
        QTest::addColumn<QString>("reason");
        // Refused once, as the same answer would come on every attempt; a missing file may
        // still appear and is tried three times.
        QTest::addColumn<int>("attempts");
        QTest::newRow("FIFO") << "pipe.png" << "" << "is a named pipe (FIFO)" << 1;
        QTest::newRow("link to a FIFO") << "to-pipe.png" << "pipe.png" << "is a named pipe (FIFO)" << 1;
        QTest::newRow("link to /dev/zero") << "zero.png" << "/dev/zero" << "is a device" << 1;
        QTest::newRow("link to /dev/urandom") << "random.jpg" << "/dev/urandom" << "is a device" << 1;
        QTest::newRow("folder") << "folder.png" << "" << "is a folder" << 1;
        QTest::newRow("link to a folder") << "to-folder.png" << "folder.png" << "is a folder" << 1;
        QTest::newRow("dangling link") << "gone.png" << "nothing-here.png" << "The file does not exist" << 3;
    }
    void nonRegularFilesAreRefused()
    {
        QFETCH(QString, name);
        QFETCH(QString, target);
        QFETCH(QString, reason);
        QFETCH(int, attempts);
        QDir().mkpath(path(QStringLiteral("folder.png")));
        const QString file = path(name);
        if (!target.isEmpty() && !QFileInfo(file).isSymLink())
            QVERIFY(QFile::link(target.startsWith(u'/') ? target : path(target), file));

        QString error;
        QVERIFY(!Platform::OpenPictureFile(file, error));
        // The reason alone: whoever tells it names the file.
        QVERIFY2(!error.contains(file) && error.contains(reason), qPrintable(error));
        QCOMPARE(Korvex::ImageFormat(file), Korvex::ifUnknown);

        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QCOMPARE(view.HelpKeyword(), file);
        QVERIFY2(Korvex::LastLoadError().contains(file) && Korvex::LastLoadError().contains(reason),
            qPrintable(Korvex::LastLoadError()));
        QCOMPARE(TraceLines::lines().size(), attempts);
    }

    void endlessStreamsStopAtTheLimit()
    {
        const int kept = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(8);
        TEndless endless;
        const Platform::TDecoded decoded = Platform::DecodePicture(&endless, Platform::ioPNG);
        QImageReader::setAllocationLimit(kept);
        QVERIFY(decoded.image.isNull());
        QVERIFY2(decoded.error.contains(QStringLiteral("larger than")), qPrintable(decoded.error));
        QVERIFY(endless.served <= 8 * 1024 * 1024 + 1024 * 1024);
    }

    void filesOverTheLimitAreRefusedUnread()
    {
        const int kept = QImageReader::allocationLimit();
        QImageReader::setAllocationLimit(1);
        const QString file = path(QStringLiteral("big.png"));
        QFile big(file);
        QVERIFY(big.open(QIODevice::WriteOnly));
        QVERIFY(big.resize(2 * 1024 * 1024));
        big.close();
        QString error;
        const bool opened = bool(Platform::OpenPictureFile(file, error));
        QImageReader::setAllocationLimit(kept);
        QVERIFY(!opened);
        QVERIFY2(error.contains(QStringLiteral("larger than the 1 MiB")), qPrintable(error));
    }

    // Each SVG refers to red.png (or worse) in another way; what it draws itself is blue.
    void svgDrawsFromItsOwnBytes_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray red = QFile::encodeName(path(QStringLiteral("red.png")));
        QTest::newRow("absolute path") << "<image width='16' height='16' href='" + red + "'/>";
        QTest::newRow("relative name") << QByteArray("<image width='16' height='16' xlink:href='red.png'/>");
        QTest::newRow("file URL") << "<image width='16' height='16' xlink:href='file://" + red + "'/>";
        QTest::newRow("a FIFO") << QByteArray("<image width='16' height='16' xlink:href='pipe.png'/>");
        const QByteArray inner = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                                 "width='16' height='16'><image width='16' height='16' xlink:href='"
            + red + "'/></svg>";
        QTest::newRow("embedded SVG that refers out")
            << "<image width='16' height='16' xlink:href='data:image/svg+xml;base64," + inner.toBase64() + "'/>";
        QTest::newRow("use of another file") << QByteArray("<use xlink:href='other.svg#red'/>");
    }
    void svgDrawsFromItsOwnBytes()
    {
        QFETCH(QByteArray, body);
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                               "width='32' height='16'><rect x='16' width='16' height='16' fill='blue'/>"
            + body + "</svg>";
        const QString file = path(QStringLiteral("refers.svg"));
        QVERIFY(writeBytes(file, svg));

        Korvex::TImageEnView view;
        view.resize(64, 32);
        Korvex::Load(view, file);
        const QImage shown = view.IEBitmap().Image();
        QCOMPARE(shown.size(), QSize(32, 16));
        QVERIFY(!containsColour(shown, kOutside));
        // What the picture holds itself is drawn.
        QCOMPARE(QColor(shown.pixel(24, 8)), QColor(Qt::blue));
    }

    void compressedSvgIsCheckedToo()
    {
        const QByteArray red = QFile::encodeName(path(QStringLiteral("red.png")));
        const QByteArray svg = "<svg xmlns='http://www.w3.org/2000/svg' xmlns:xlink='http://www.w3.org/1999/xlink' "
                               "width='32' height='16'><rect x='16' width='16' height='16' fill='blue'/>"
                               "<image width='16' height='16' xlink:href='"
            + red + "'/></svg>";
        QProcess gzip;
        gzip.start(QStringLiteral("gzip"), { QStringLiteral("-c") });
        QVERIFY(gzip.waitForStarted(5000));
        gzip.write(svg);
        gzip.closeWriteChannel();
        QVERIFY(gzip.waitForFinished(5000));
        const QString file = path(QStringLiteral("refers.svgz"));
        QVERIFY(writeBytes(file, gzip.readAllStandardOutput()));
        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        const QImage shown = view.IEBitmap().Image();
        QCOMPARE(shown.size(), QSize(32, 16));
        QVERIFY(!containsColour(shown, kOutside));
    }

    // A variant Qt's reader does not take at all (run-length Targa) goes to the second reader.
    void variantQtDoesNotTakeOpensThroughTheSecondReader()
    {
        QByteArray tga(18, '\0');
        tga[2] = 10; // run-length true colour
        tga[12] = 2; // width 2
        tga[14] = 1; // height 1
        tga[16] = 24;
        tga[17] = 0x20; // top-left origin
        tga += QByteArray("\x81\x30\x20\x10", 4); // two pixels of blue 0x30, green 0x20, red 0x10
        const QString file = path(QStringLiteral("rle.tga"));
        QVERIFY(writeBytes(file, tga));
        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        QVERIFY2(Korvex::LastLoadError().isEmpty(), qPrintable(Korvex::LastLoadError()));
        QCOMPARE(view.IEBitmap().Image().size(), QSize(2, 1));
        QCOMPARE(QColor(view.IEBitmap().Image().pixel(1, 0)), QColor(0x10, 0x20, 0x30));
    }

    // Entities: nested ones stop at a small limit; external ones are never fetched.
    void svgEntitiesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("svg");
        QTest::addColumn<bool>("draws");
        QByteArray laughs = "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY a 'aaaaaaaaaa'>";
        for (char c = 'b'; c <= 'j'; ++c)
            laughs += QByteArray("<!ENTITY ") + c + " '" + QByteArray(10, '&').replace("&", QByteArray("&") + char(c - 1) + ';') + "'>";
        laughs += "]><svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'><text>&j;</text></svg>";
        QTest::newRow("a billion laughs") << laughs << false;
        const QByteArray red = QFile::encodeName(path(QStringLiteral("red.png")));
        QTest::newRow("external entity")
            << "<?xml version='1.0'?><!DOCTYPE svg [<!ENTITY x SYSTEM 'file://" + red
                + "'>]><svg xmlns='http://www.w3.org/2000/svg' width='8' height='8'>"
                  "<rect width='8' height='8' fill='blue'/><text>&x;</text></svg>"
            << true;
    }
    void svgEntitiesAreBounded()
    {
        QFETCH(QByteArray, svg);
        QFETCH(bool, draws);
        const QString file = path(QStringLiteral("entities.svg"));
        QVERIFY(writeBytes(file, svg));
        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        QCOMPARE(view.IEBitmap().Image().size() == QSize(8, 8), draws);
        if (!draws)
            QVERIFY2(Korvex::LastLoadError().contains(file), qPrintable(Korvex::LastLoadError()));
    }

    // The helper process (this program with --save) writes a large picture over Final.PNG;
    // killed at any moment, the folder holds the old file byte for byte or the new one
    // complete, and nothing else.
    void saveKilledAtAnyMomentLosesNothing_data()
    {
        QTest::addColumn<int>("killAfterMs");
        for (int ms : { 0, 30, 100, 250, 600, 1200 })
            QTest::addRow("%d ms into the save", ms) << ms;
    }
    void saveKilledAtAnyMomentLosesNothing()
    {
        QFETCH(int, killAfterMs);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString target = folder.filePath(QStringLiteral("Final.PNG"));
        const QByteArray old = "old picture, not to be lost";
        QVERIFY(writeBytes(target, old));

        QProcess saver;
        saver.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        saver.start(QCoreApplication::applicationFilePath(), { QStringLiteral("--save"), target });
        QVERIFY(saver.waitForStarted(5000));
        // The helper says when its picture is made and the save begins.
        QVERIFY(saver.waitForReadyRead(30000));
        QCOMPARE(saver.readLine().trimmed(), QByteArray("saving"));
        QSignalSpy finished(&saver, &QProcess::finished);
        QTimer::singleShot(killAfterMs, &saver, &QProcess::kill);
        QVERIFY(finished.wait(60000));

        QCOMPARE(QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList { QStringLiteral("Final.PNG") });
        QFile result(target);
        QVERIFY(result.open(QIODevice::ReadOnly));
        const QByteArray bytes = result.readAll();
        if (bytes != old) {
            QImage written;
            QVERIFY2(written.loadFromData(bytes, "PNG"), "neither the old file nor a complete new one");
            QCOMPARE(written.convertToFormat(QImage::Format_RGB888), noisePicture(3000, 2000, 7));
        }
    }
};

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--save")) {
        const QImage picture = noisePicture(3000, 2000, 7);
        std::fputs("saving\n", stdout);
        std::fflush(stdout);
        Platform::EncodePicture(picture, args[2], Platform::ioPNG);
        return 0;
    }
    TestHostileFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_hostilefiles.moc"
