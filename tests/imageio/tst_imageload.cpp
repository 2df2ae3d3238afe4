// SPDX-License-Identifier: MIT
// Loading views from files, streams and bitmaps; the cleared state; fitting and resampling
// bitmaps; the per-thread reader; SVG drawing.
#include "Korvex.ImageEn.Base.h"
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "Korvex.SVG.Funcs.h"
#include "Exceptions.h"
#include "Streams.h"
#include "TestPictures.h"

#include <QFile>
#include <QLoggingCategory>
#include <QTemporaryDir>
#include <QTest>

#include <future>
#include <memory>
#include <thread>

using TestPictures::pngBytes;

namespace {

QStringList g_log;
// Kept by a test that waits for the loader's first failure.
std::unique_ptr<std::promise<void>> g_firstFailure;

void collect(QtMsgType, const QMessageLogContext& context, const QString& text)
{
    if (QByteArray(context.category) != "korvex")
        return;
    g_log << text;
    if (g_firstFailure && g_log.size() == 1)
        g_firstFailure->set_value();
}

QImage flat(int w, int h, QRgb colour)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(colour);
    return image;
}

const QByteArray svgSquare = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"20\">"
                             "<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#ff0000\"/></svg>";

} // namespace

class TestImageLoad : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString path(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QLoggingCategory::setFilterRules(QStringLiteral("korvex.debug=true"));
        qInstallMessageHandler(collect);
    }
    void init() { g_log.clear(); }

    void loadFileSetsPictureAndKeyword()
    {
        const QString file = path(QStringLiteral("photo.png"));
        QVERIFY(flat(30, 20, qRgb(9, 99, 199)).save(file));
        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(30, 20));
        QCOMPARE(view.HelpKeyword(), file);
        QVERIFY(g_log.isEmpty());
    }

    void missingFileIsClearedAfterThreeReports_data()
    {
        QTest::addColumn<bool>("reSize");
        QTest::newRow("as is") << false;
        QTest::newRow("fitted") << true;
    }
    void missingFileIsClearedAfterThreeReports()
    {
        QFETCH(bool, reSize);
        const QString file = path(QStringLiteral("missing.png"));
        Korvex::TImageEnView view;
        view.Assign(flat(30, 20, qRgb(1, 1, 1)));
        Korvex::Load(view, file, reSize);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QCOMPARE(view.HelpKeyword(), file);
        if (!reSize) {
            QCOMPARE(g_log.size(), 3);
            for (const QString& line : g_log)
                QVERIFY2(line.startsWith(QStringLiteral("Exception EFOpenError: "))
                        && line.endsWith(QStringLiteral(" when loading \"%1\"").arg(file)),
                    qPrintable(line));
        }
    }

    void fileReadableOnALaterAttemptIsLoaded()
    {
        const QString file = path(QStringLiteral("late.png"));
        QFile::remove(file);
        QFile partial(file);
        QVERIFY(partial.open(QIODevice::WriteOnly));
        const QByteArray png = pngBytes(flat(12, 8, qRgb(5, 6, 7)));
        partial.write(png.left(20));
        partial.flush();
        // Another writer finishes once the first attempt has failed, while the loader waits
        // between its attempts (no event is handled there, so the writer is a thread).
        g_firstFailure = std::make_unique<std::promise<void>>();
        std::thread writer([&partial, &png, failed = g_firstFailure->get_future()]() mutable {
            failed.wait();
            partial.write(png.mid(20));
            partial.close();
        });
        Korvex::TImageEnView view;
        Korvex::Load(view, file);
        writer.join();
        g_firstFailure.reset();
        QCOMPARE(view.IEBitmap().Image().size(), QSize(12, 8));
        QCOMPARE(g_log.size(), 1);
    }

    void streamsAtTheirEndOrMissingClear()
    {
        Korvex::TImageEnView view;
        view.Assign(flat(30, 20, qRgb(1, 1, 1)));
        view.SetHelpKeyword(QStringLiteral("old"));
        Platform::TBytesStream s(pngBytes(flat(8, 8, qRgb(1, 2, 3))));
        s.SetPosition(s.Size());
        Korvex::Load(view, &s);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QCOMPARE(view.HelpKeyword(), QString());
        view.Assign(flat(30, 20, qRgb(1, 1, 1)));
        Korvex::Load(view, static_cast<Platform::TStream*>(nullptr));
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
    }

    void streamLoadsFromItsPosition()
    {
        const QByteArray png = pngBytes(flat(8, 6, qRgb(10, 20, 30)));
        Platform::TBytesStream s(QByteArray("junk") + png);
        s.SetPosition(4);
        Korvex::TImageEnView view;
        Korvex::Load(view, &s);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(8, 6));
        QCOMPARE(view.IEBitmap().Image().pixel(3, 3), qRgb(10, 20, 30));
    }

    void svgStreamIsDrawnOnATransparentBackground()
    {
        Korvex::TImageEnView view;
        view.resize(80, 80);
        Platform::TBytesStream s(svgSquare);
        Korvex::Load(view, &s);
        const QImage& shown = view.IEBitmap().Image();
        QCOMPARE(shown.size(), QSize(80, 40));
        QCOMPARE(shown.pixel(10, 20), qRgb(255, 0, 0));
        QCOMPARE(shown.pixel(70, 20), qRgba(0, 0, 0, 0));
    }

    // Fitting rounds each side to the nearest pixel, halves to even.
    void svgFitsWithRoundedSides_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<QSize>("drawn");
        QTest::newRow("two thirds round up") << QSize(30, 20) << QSize(100, 100) << QSize(100, 67);
        QTest::newRow("a half to even, up") << QSize(40, 30) << QSize(50, 100) << QSize(50, 38);
        QTest::newRow("a half to even, down") << QSize(40, 20) << QSize(45, 100) << QSize(45, 22);
    }
    void svgFitsWithRoundedSides()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, view);
        QFETCH(QSize, drawn);
        const QByteArray svg = QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1\" "
                                              "height=\"%2\"><rect width=\"%1\" height=\"%2\" fill=\"#00ff00\"/></svg>")
                                   .arg(picture.width())
                                   .arg(picture.height())
                                   .toUtf8();
        Korvex::TImageEnView target;
        target.resize(view);
        Platform::TBytesStream s(svg);
        QVERIFY(Korvex::RenderSVG2IMG(&s, target, 0xFFFFFF, Korvex::SVGKeyColor));
        QCOMPARE(target.IEBitmap().Image().size(), drawn);
    }

    void svgWithABackgroundColour()
    {
        Platform::TBytesStream s(svgSquare);
        const auto svg = Korvex::LoadSVG(&s);
        QVERIFY(svg);
        QImage bmp(40, 40, QImage::Format_RGB888);
        bmp.fill(Qt::black);
        QVERIFY(Korvex::RenderSVG2BMP(svg.get(), bmp, 0xFFFFFF, Korvex::SVGKeyColor));
        QCOMPARE(bmp.format(), QImage::Format_RGB888);
        QCOMPARE(bmp.pixel(5, 15), qRgb(255, 0, 0)); // the picture, centred rows 10-29
        QCOMPARE(bmp.pixel(30, 15), qRgb(255, 255, 255));
        QCOMPARE(bmp.pixel(30, 5), qRgb(0, 0, 0)); // outside the drawn box
        Platform::TBytesStream bad(QByteArray("<svg not really"));
        QVERIFY(!Korvex::LoadSVG(&bad));
    }

    void bitmapWithFittingShrinksIntoTheView()
    {
        Korvex::TImageEnView view;
        view.resize(100, 100);
        const QImage big = flat(400, 200, qRgb(50, 60, 70));
        Korvex::Load(view, &big, true);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(100, 50));
        Korvex::Load(view, &big, false);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(400, 200));
        QCOMPARE(view.HelpKeyword(), QString());
    }

    void clearLeavesOneByOne()
    {
        Korvex::TImageEnView view;
        view.Assign(flat(30, 20, qRgb(1, 1, 1)));
        view.SetHint(QStringLiteral("hint"));
        view.SetHelpKeyword(QStringLiteral("key"));
        Korvex::Clear(view);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QCOMPARE(view.Hint(), QString());
        QCOMPARE(view.HelpKeyword(), QString());
    }

    void resizeImage_data()
    {
        QTest::addColumn<QSize>("from");
        QTest::addColumn<QSize>("box");
        QTest::addColumn<bool>("stretch");
        QTest::addColumn<bool>("enlarge");
        QTest::addColumn<QSize>("result");
        QTest::newRow("shrink wide") << QSize(400, 200) << QSize(100, 100) << false << false
                                     << QSize(100, 50);
        QTest::newRow("shrink tall") << QSize(200, 400) << QSize(100, 100) << false << false
                                     << QSize(50, 100);
        QTest::newRow("no enlarge") << QSize(50, 25) << QSize(100, 100) << false << false << QSize(50, 25);
        QTest::newRow("enlarge") << QSize(50, 25) << QSize(100, 100) << false << true << QSize(100, 50);
        QTest::newRow("stretch") << QSize(400, 200) << QSize(30, 70) << true << false << QSize(30, 70);
        QTest::newRow("height only") << QSize(400, 200) << QSize(0, 50) << false << false << QSize(100, 50);
        QTest::newRow("width only") << QSize(400, 200) << QSize(40, 0) << false << false << QSize(40, 20);
        QTest::newRow("half rounds to even") << QSize(5, 3) << QSize(2, 0) << false << false << QSize(2, 1);
    }
    void resizeImage()
    {
        QFETCH(QSize, from);
        QFETCH(QSize, box);
        QFETCH(bool, stretch);
        QFETCH(bool, enlarge);
        QFETCH(QSize, result);
        Platform::TIEBitmap bitmap(flat(from.width(), from.height(), qRgb(80, 80, 80)));
        QVERIFY(Korvex::ResizeImage(
            &bitmap, box.width(), box.height(), stretch, Korvex::clNone, enlarge, Platform::rfBicubic));
        QCOMPARE(Korvex::TIEBitMapHelper::GetSize(bitmap), result);
        QImage platform = flat(from.width(), from.height(), qRgb(80, 80, 80));
        QVERIFY(Korvex::ResizeImage(
            &platform, box.width(), box.height(), stretch, Korvex::clNone, enlarge, Platform::rfBicubic));
        QCOMPARE(platform.size(), result);
    }

    void resizeImageWithWhiteBoxing()
    {
        Platform::TIEBitmap bitmap(flat(400, 200, qRgb(200, 0, 0)));
        QVERIFY(Korvex::ResizeImage(&bitmap, 100, 100, false, 0xFFFFFF, false, Platform::rfBicubic));
        const QImage& image = bitmap.Image();
        QCOMPARE(image.size(), QSize(100, 100));
        for (int y = 0; y < 100; ++y) {
            const QRgb expected = y >= 25 && y <= 74 ? qRgb(200, 0, 0) : qRgb(255, 255, 255);
            QCOMPARE(image.pixel(0, y), expected);
            QCOMPARE(image.pixel(99, y), expected);
        }
    }

    void resizeImageGivesNothing()
    {
        QVERIFY(!Korvex::ResizeImage(static_cast<Platform::TIEBitmap*>(nullptr), 10, 10, false,
            Korvex::clNone, false, Platform::rfBicubic));
        Platform::TIEBitmap empty;
        QVERIFY(!Korvex::ResizeImage(&empty, 10, 10, false, Korvex::clNone, false, Platform::rfBicubic));
        Platform::TIEBitmap thin(flat(1000, 1, qRgb(1, 1, 1)));
        QVERIFY(
            !Korvex::ResizeImage(&thin, 10, 10, false, Korvex::clNone, false, Platform::rfBicubic)); // 10 x 0
    }

    void resampleTakesNoFilterBelowAFifth_data()
    {
        QTest::addColumn<QSize>("to");
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("used");
        QTest::newRow("lanczos below a fifth")
            << QSize(100, 100) << int(Platform::rfLanczos3) << int(Platform::rfNone);
        QTest::newRow("bicubic below a fifth")
            << QSize(100, 100) << int(Platform::rfBicubic) << int(Platform::rfBicubic);
        QTest::newRow("lanczos one way only")
            << QSize(100, 300) << int(Platform::rfLanczos3) << int(Platform::rfLanczos3);
        QTest::newRow("lanczos at a fifth")
            << QSize(200, 200) << int(Platform::rfLanczos3) << int(Platform::rfLanczos3);
    }
    void resampleTakesNoFilterBelowAFifth()
    {
        QFETCH(QSize, to);
        QFETCH(int, asked);
        QFETCH(int, used);
        // Pixels that differ from their neighbours, so that each filter gives its own result.
        const QImage source = TestPictures::noisePicture(1000, 1000, 12345);
        Platform::TIEBitmap bitmap(source);
        Korvex::Resample(&bitmap, to.width(), to.height(), nullptr, Platform::TResampleFilter(asked));
        QCOMPARE(bitmap.Image(),
            Platform::Resample(source, to.width(), to.height(), Platform::TResampleFilter(used)));
    }

    void readerPerThread()
    {
        Platform::TImageEnIO* mine = &Korvex::IO();
        QCOMPARE(&Korvex::IO(), mine);
        Platform::TImageEnIO* other = nullptr;
        std::thread([&other] { other = &Korvex::IO(); }).join();
        QVERIFY(other != mine);
        QCOMPARE(&Korvex::IO(), mine);
    }

    void refusedBitmapReplacesTheReaderOnce()
    {
        QImage bitmap;
        Platform::TImageEnIO* before = &Korvex::IO();
        QCOMPARE(&Korvex::TImageEnIOHelper::SetBMP(*before, &bitmap), before);
        QCOMPARE(before->AttachedBitmap(), &bitmap);
        bool raised = false;
        try {
            Korvex::TImageEnIOHelper::SetBMP(Korvex::IO(), static_cast<QImage*>(nullptr));
        } catch (const Platform::EArgumentException&) {
            raised = true;
        }
        QVERIFY(raised);
        Platform::TImageEnIO& now = Korvex::IO();
        QVERIFY(!now.AttachedBitmap());
        // The fresh reader works.
        Platform::TBytesStream s(pngBytes(flat(4, 3, qRgb(7, 8, 9))));
        QVERIFY(Korvex::Load(&s, &bitmap));
        QCOMPARE(bitmap.size(), QSize(4, 3));
    }

    void streamToBitmapReportsFailures()
    {
        Platform::TBytesStream s(QByteArray("not a picture at all"));
        QVERIFY(!Korvex::Load(&s));
        QCOMPARE(g_log.size(), 1);
        QVERIFY2(g_log.first().endsWith(QStringLiteral(" when loading BitMap from stream")),
            qPrintable(g_log.first()));
    }

    void bitmapFromFileStreamKnowsItsName()
    {
        const QString file = path(QStringLiteral("named.png"));
        QVERIFY(flat(5, 5, qRgb(3, 3, 3)).save(file));
        Platform::TFileStream s(file, Platform::fmOpenRead);
        const auto bitmap = Korvex::TIEBitMapHelper::Create(s);
        QCOMPARE(bitmap->FileName, file);
        const auto fromBytes = Korvex::TIEBitMapHelper::Create(pngBytes(flat(6, 2, qRgb(1, 1, 1))));
        QCOMPARE(Korvex::TIEBitMapHelper::GetSize(*fromBytes), QSize(6, 2));
    }
};

QTEST_MAIN(TestImageLoad)
#include "tst_imageload.moc"
