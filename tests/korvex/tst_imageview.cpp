// SPDX-License-Identifier: MIT
// The program's image view: selection rules, the cleared state, fitting and the file an
// assigned picture came from.
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"
#include "ViewZoom.h"

#include <QApplication>
#include <QWheelEvent>

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using Platform::TRect;
using namespace Korvex::TImageEnViewHelper;

Q_DECLARE_METATYPE(TRect)

namespace {

QImage picture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(QColor(40, 80, 120));
    return image;
}

} // namespace

class TestImageView : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void setSelThenGetSel_data()
    {
        QTest::addColumn<TRect>("set");
        QTest::addColumn<TRect>("got");
        // The picture is 200 x 100.
        QTest::newRow("inside") << TRect { 10, 20, 60, 50 } << TRect { 10, 20, 60, 50 };
        QTest::newRow("whole picture") << TRect { 0, 0, 200, 100 } << TRect { 0, 0, 200, 100 };
        QTest::newRow("from row -1") << TRect { 0, -1, 200, 10 } << TRect { 0, 0, 200, 10 };
        QTest::newRow("past the bottom") << TRect { 0, 90, 200, 130 } << TRect { 0, 90, 200, 100 };
        QTest::newRow("inverted rows") << TRect { 0, 50, 200, 40 } << TRect { 0, 40, 200, 50 };
        QTest::newRow("inverted columns") << TRect { 150, 0, 50, 10 } << TRect { 50, 0, 150, 10 };
        QTest::newRow("one row") << TRect { 0, 99, 200, 100 } << TRect { 0, 99, 200, 100 };
    }
    void setSelThenGetSel()
    {
        QFETCH(TRect, set);
        QFETCH(TRect, got);
        Korvex::TImageEnView view;
        view.Assign(picture(200, 100));
        SetSel(view, set);
        QCOMPARE(GetSel(view), got);
        // Setting what was read back changes nothing.
        SetSel(view, GetSel(view));
        QCOMPARE(GetSel(view), got);
    }

    void emptyRectanglesKeepTheSelection_data()
    {
        QTest::addColumn<TRect>("empty");
        QTest::newRow("no rows") << TRect { 0, 30, 200, 30 };
        QTest::newRow("no columns") << TRect { 40, 0, 40, 100 };
    }
    void emptyRectanglesKeepTheSelection()
    {
        QFETCH(TRect, empty);
        Korvex::TImageEnView view;
        view.Assign(picture(200, 100));
        const TRect band { 0, 10, 200, 20 };
        SetSel(view, band);
        SetSel(view, empty);
        QCOMPARE(GetSel(view), band);
    }

    void noSelectionIsEmpty()
    {
        Korvex::TImageEnView view;
        view.Assign(picture(20, 10));
        QVERIFY(GetSel(view).IsEmpty());
        SetSel(view, TRect { 0, 0, 5, 5 });
        view.Deselect();
        QVERIFY(GetSel(view).IsEmpty());
    }

    void onlyTheMouseRaisesSelectionChange()
    {
        Korvex::TImageEnView view;
        view.SetMouseSelects(true);
        view.resize(200, 100);
        view.Assign(picture(200, 100));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QSignalSpy changed(&view, &Platform::TImageEnView::SelectionChanged);

        SetSel(view, TRect { 0, 0, 50, 50 });
        view.Deselect();
        QCOMPARE(changed.count(), 0);

        // The view shows the picture 1:1, so client and image pixels agree.
        QTest::mousePress(&view, Qt::LeftButton, {}, QPoint(10, 20));
        QTest::mouseMove(&view, QPoint(40, 60));
        QCOMPARE(changed.count(), 0);
        QTest::mouseRelease(&view, Qt::LeftButton, {}, QPoint(40, 60));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(GetSel(view), (TRect { 10, 20, 41, 61 }));

        // A click without a drag leaves no selection, and says so.
        QTest::mouseClick(&view, Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(changed.count(), 2);
        QVERIFY(GetSel(view).IsEmpty());
    }

    void clearShowsATransparentTenByTen()
    {
        Korvex::TImageEnView view;
        view.Assign(picture(30, 30));
        Clear(view, Korvex::clNone);
        const QImage& shown = view.IEBitmap().Image();
        QCOMPARE(shown.size(), QSize(10, 10));
        QVERIFY(shown.hasAlphaChannel());
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 10; ++x)
                QCOMPARE(qAlpha(shown.pixel(x, y)), 0);
        view.Assign(picture(30, 20));
        QCOMPARE(view.IEBitmap().Image().size(), QSize(30, 20));
    }

    void clearWithAColourShowsOneOpaquePixelZoomedOut()
    {
        Korvex::TImageEnView view;
        view.resize(50, 40);
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("band.png"));
        QVERIFY(picture(30, 30).save(png));
        view.Assign(picture(30, 30), png);
        view.Select(2, 2, 20, 20);
        view.SetZoom(3.0);
        Clear(view, 0x00332211); // red 0x11, green 0x22, blue 0x33
        const QImage& shown = view.IEBitmap().Image();
        QCOMPARE(shown.size(), QSize(1, 1));
        QCOMPARE(shown.pixel(0, 0), qRgba(0x11, 0x22, 0x33, 255));
        QVERIFY(GetSel(view).IsEmpty());
        QVERIFY(view.FileName().isEmpty());
        QCOMPARE(view.Zoom(), Platform::ViewZoom::Step(1.0, -1));
        // A new layout keeps that zoom: it is not a fitted one.
        view.resize(80, 60);
        QCOMPARE(view.Zoom(), Platform::ViewZoom::Step(1.0, -1));
    }

    void clearedStateIsOnePixelWithoutKeyword()
    {
        Korvex::TImageEnView view;
        view.Assign(picture(30, 30));
        view.SetHelpKeyword(QStringLiteral("x.png"));
        view.SetHint(QStringLiteral("hint"));
        Korvex::Clear(view);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QVERIFY(view.HelpKeyword().isEmpty());
        QVERIFY(view.Hint().isEmpty());
    }

    void assignRemembersReadablePictureFiles()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("band.png"));
        QVERIFY(picture(4, 4).save(png));
        const QString text = dir.filePath(QStringLiteral("notes.txt"));
        QFile file(text);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a picture");
        file.close();

        Korvex::TImageEnView view;
        view.Assign(picture(4, 4), png);
        QCOMPARE(view.ImageFormat(), Korvex::ifPNG);
        QCOMPARE(view.FileName(), png);
        view.Assign(picture(4, 4), text);
        QCOMPARE(view.ImageFormat(), 0);
        QVERIFY(view.FileName().isEmpty());
    }

    void loadingAFileKeepsItsNameAsKeyword()
    {
        QTemporaryDir dir;
        const QString png = dir.filePath(QStringLiteral("p.png"));
        QVERIFY(picture(8, 6).save(png));
        Korvex::TImageEnView view;
        Korvex::Load(view, png);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(8, 6));
        QCOMPARE(view.HelpKeyword(), png);

        const QString missing = dir.filePath(QStringLiteral("missing.png"));
        Korvex::Load(view, missing);
        QCOMPARE(view.IEBitmap().Image().size(), QSize(1, 1));
        QCOMPARE(view.HelpKeyword(), missing);
    }

    // The zoom arithmetic: fitting, the steps, zooming about a point, holding the origin.
    void fitZoom_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("view");
        QTest::addColumn<bool>("enlarge");
        QTest::addColumn<double>("zoom");
        QTest::newRow("wide picture") << QSize(6000, 4000) << QSize(300, 400) << false << 0.05;
        QTest::newRow("tall picture") << QSize(4000, 8000) << QSize(400, 400) << false << 0.05;
        QTest::newRow("small, not enlarged") << QSize(100, 50) << QSize(400, 400) << false << 1.0;
        QTest::newRow("small, enlarged") << QSize(100, 50) << QSize(400, 400) << true << 4.0;
        QTest::newRow("exact") << QSize(400, 200) << QSize(400, 400) << false << 1.0;
    }
    void fitZoom()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, view);
        QFETCH(bool, enlarge);
        QFETCH(double, zoom);
        QCOMPARE(Platform::ViewZoom::Fit(picture, view, enlarge), zoom);
    }

    void zoomSteps_data()
    {
        QTest::addColumn<double>("from");
        QTest::addColumn<int>("direction");
        QTest::addColumn<double>("to");
        QTest::newRow("100 % in") << 1.0 << +1 << 1.5;
        QTest::newRow("150 % in") << 1.5 << +1 << 2.0;
        QTest::newRow("100 % out") << 1.0 << -1 << 0.75;
        QTest::newRow("75 % out") << 0.75 << -1 << 0.5;
        QTest::newRow("fitted 5 % in") << 0.05 << +1 << 0.0625;
        QTest::newRow("fitted 5 % out") << 0.05 << -1 << 0.046875;
        QTest::newRow("almost 100 % in") << 0.9995 << +1 << 1.5;
        QTest::newRow("at the top") << 32.0 << +1 << 32.0;
        QTest::newRow("at the bottom") << 1.0 / 64 << -1 << 1.0 / 64;
    }
    void zoomSteps()
    {
        QFETCH(double, from);
        QFETCH(int, direction);
        QFETCH(double, to);
        QCOMPARE(Platform::ViewZoom::Step(from, direction), to);
    }

    // Zooming about a point keeps the picture pixel under it; the origin is held so that a
    // picture larger than the view covers it, and a smaller one is centred.
    void zoomAboutAPoint_data()
    {
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<double>("from");
        QTest::addColumn<double>("to");
        QTest::addColumn<QPointF>("anchor");
        QTest::newRow("in at the corner") << QPointF(0, 0) << 1.0 << 2.0 << QPointF(0, 0);
        QTest::newRow("in at the middle") << QPointF(100, 100) << 1.0 << 2.0 << QPointF(200, 150);
        QTest::newRow("out at a point") << QPointF(500, 300) << 4.0 << 0.5 << QPointF(37, 211);
        QTest::newRow("100 % from fitted") << QPointF(0, 0) << 0.05 << 1.0 << QPointF(150, 100);
    }
    void zoomAboutAPoint()
    {
        QFETCH(QPointF, origin);
        QFETCH(double, from);
        QFETCH(double, to);
        QFETCH(QPointF, anchor);
        const QPointF next = Platform::ViewZoom::About(origin, from, to, anchor);
        const QPointF before = origin + anchor / from;
        const QPointF after = next + anchor / to;
        QVERIFY2(std::abs(before.x() - after.x()) < 1e-9 && std::abs(before.y() - after.y()) < 1e-9,
            qPrintable(QStringLiteral("%1,%2 became %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
    }

    void clampAndPlace_data()
    {
        QTest::addColumn<QPointF>("origin");
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QPointF>("held");
        QTest::addColumn<QRectF>("shown");
        // A picture 1000 x 500 in a view 400 x 300.
        QTest::newRow("inside") << QPointF(100, 50) << 1.0 << QPointF(100, 50) << QRectF(-100, -50, 1000, 500);
        QTest::newRow("before the start") << QPointF(-20, -5) << 1.0 << QPointF(0, 0) << QRectF(0, 0, 1000, 500);
        QTest::newRow("past the end") << QPointF(900, 400) << 1.0 << QPointF(600, 200) << QRectF(-600, -200, 1000, 500);
        QTest::newRow("at 200 %") << QPointF(900, 400) << 2.0 << QPointF(800, 350) << QRectF(-1600, -700, 2000, 1000);
        QTest::newRow("smaller: centred") << QPointF(300, 300) << 0.25 << QPointF(0, 0) << QRectF(75, 87.5, 250, 125);
        QTest::newRow("only across") << QPointF(50, 50) << 0.5 << QPointF(50, 0) << QRectF(-25, 25, 500, 250);
    }
    void clampAndPlace()
    {
        QFETCH(QPointF, origin);
        QFETCH(double, zoom);
        QFETCH(QPointF, held);
        QFETCH(QRectF, shown);
        const QSize picture(1000, 500);
        const QSize view(400, 300);
        QCOMPARE(Platform::ViewZoom::Clamp(origin, picture, zoom, view), held);
        QCOMPARE(Platform::ViewZoom::Shown(origin, picture, zoom, view), shown);
    }

    // The row under a view point at every zoom, and the visible pixels.
    void rowsFromViewCoordinates_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<double>("start");
        QTest::addColumn<double>("y");
        QTest::addColumn<int>("row");
        QTest::newRow("fitted 5 %: 20 rows a pixel") << 0.05 << 10.0 << 60.0 << 1000;
        QTest::newRow("fitted, just above") << 0.05 << 10.0 << 59.99 << 999;
        QTest::newRow("100 %") << 1.0 << -1000.0 << 0.0 << 1000;
        QTest::newRow("100 %, inside the pixel") << 1.0 << -1000.0 << 0.9 << 1000;
        QTest::newRow("400 %") << 4.0 << -4000.0 << 3.9 << 1000;
        QTest::newRow("400 %, next") << 4.0 << -4000.0 << 4.0 << 1001;
        QTest::newRow("above the picture") << 2.0 << 10.0 << 0.0 << -5;
    }
    void rowsFromViewCoordinates()
    {
        QFETCH(double, zoom);
        QFETCH(double, start);
        QFETCH(double, y);
        QFETCH(int, row);
        QCOMPARE(Platform::ViewZoom::PixelAt(y, start, zoom), row);
    }

    void visiblePixels_data()
    {
        QTest::addColumn<QRectF>("shown");
        QTest::addColumn<QRect>("visible");
        // A picture 1000 x 500 in a view 400 x 300.
        QTest::newRow("whole") << QRectF(0, 0, 400, 200) << QRect(0, 0, 1000, 500);
        QTest::newRow("100 % scrolled") << QRectF(-100, -50, 1000, 500) << QRect(100, 50, 400, 300);
        QTest::newRow("part pixels at the edges") << QRectF(-101, -51, 2000, 1000) << QRect(50, 25, 201, 151);
        QTest::newRow("at the end") << QRectF(-600, -200, 1000, 500) << QRect(600, 200, 400, 300);
    }
    void visiblePixels()
    {
        QFETCH(QRectF, shown);
        QFETCH(QRect, visible);
        QCOMPARE(Platform::ViewZoom::Visible(shown, QSize(1000, 500), QSize(400, 300)), visible);
    }

    // Ctrl+wheel zooms about the pointer: the pixel under it stays under it. The wheel alone
    // scrolls a zoomed picture; the display copy covers what is visible.
    void wheelZoomsAboutThePointer()
    {
        Korvex::TImageEnView view;
        view.resize(400, 300);
        view.Assign(picture(4000, 3000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QVERIFY(!view.IsZoomed());
        const QPoint pointer(123, 77);
        const QPoint before = view.ClientToBitmap(pointer);
        for (int notch = 0; notch < 5; ++notch) {
            QWheelEvent wheel(pointer, view.mapToGlobal(pointer), QPoint(), QPoint(0, 120), Qt::NoButton,
                Qt::ControlModifier, Qt::NoScrollPhase, false);
            QApplication::sendEvent(&view, &wheel);
        }
        QVERIFY(view.IsZoomed());
        QVERIFY2(view.Zoom() > 0.2, qPrintable(QString::number(view.Zoom())));
        const QPoint after = view.ClientToBitmap(pointer);
        QVERIFY2((after - before).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(before.x()).arg(before.y()).arg(after.x()).arg(after.y())));
        view.Zoom100();
        QCOMPARE(view.Zoom(), 1.0);
        const QPoint topLeft = view.ClientToBitmap(QPoint(0, 0));
        QWheelEvent scroll(pointer, view.mapToGlobal(pointer), QPoint(), QPoint(0, -120), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &scroll);
        QCOMPARE(view.ClientToBitmap(QPoint(0, 0)), topLeft + QPoint(0, 48));
        // A pixel at 100 % is one view pixel: the rows under two points 10 pixels apart.
        QCOMPARE(view.ClientToBitmap(QPoint(0, 110)).y() - view.ClientToBitmap(QPoint(0, 100)).y(), 10);
        view.ZoomFit();
        QVERIFY(!view.IsZoomed());
        QCOMPARE(view.ImageRect().width(), 400.0);
    }

    // A deferred picture is asked only for the part a zoomed view shows.
    void zoomedDeferredPictureIsAskedForItsVisiblePart()
    {
        Korvex::TImageEnView view;
        view.resize(400, 300);
        QList<QPair<QSize, QRect>> asked;
        view.AssignDeferred(
            QSize(4000, 3000),
            [&](QSize target, QRect source) {
                asked.append({ target, source });
                return picture(target.width(), target.height());
            },
            [] { return picture(4000, 3000); });
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTRY_VERIFY(!asked.isEmpty());
        QCOMPARE(asked.last().second, QRect(0, 0, 4000, 3000));
        view.Zoom100();
        view.repaint();
        QCOMPARE(asked.last().second.size(), QSize(400, 300));
        QCOMPARE(asked.last().first, QSize(400, 300));
        QVERIFY(QRect(0, 0, 4000, 3000).contains(asked.last().second));
    }

    // A middle-button drag, or a left drag with Space held, scrolls a zoomed picture and
    // selects nothing.
    void dragsPanAZoomedPicture_data()
    {
        QTest::addColumn<bool>("space");
        QTest::newRow("middle button") << false;
        QTest::newRow("space and left button") << true;
    }
    void dragsPanAZoomedPicture()
    {
        QFETCH(bool, space);
        Korvex::TImageEnView view;
        view.SetMouseSelects(true);
        view.resize(400, 300);
        view.Assign(picture(4000, 3000));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        view.Zoom100();
        const QPointF origin = view.Origin();
        const Qt::MouseButton button = space ? Qt::LeftButton : Qt::MiddleButton;
        if (space)
            QTest::keyPress(&view, Qt::Key_Space);
        QTest::mousePress(&view, button, {}, QPoint(200, 150));
        QTest::mouseMove(&view, QPoint(150, 100));
        QTest::mouseRelease(&view, button, {}, QPoint(150, 100));
        if (space)
            QTest::keyRelease(&view, Qt::Key_Space);
        QCOMPARE(view.Origin(), origin + QPointF(50, 50));
        QVERIFY(!view.HasSelection());
    }

    void resizingKeepsTheWholePictureVisible()
    {
        Korvex::TImageEnView view;
        view.resize(300, 300);
        view.Assign(picture(600, 200));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        for (const QSize size : { QSize(100, 400), QSize(500, 120), QSize(1200, 900) }) {
            view.resize(size);
            QTRY_VERIFY(QRectF(view.rect()).contains(view.ImageRect().adjusted(0.01, 0.01, -0.01, -0.01)));
            // Fitted: one side touches the view.
            QVERIFY(qAbs(view.ImageRect().width() - size.width()) < 1.0
                || qAbs(view.ImageRect().height() - size.height()) < 1.0);
        }
    }
};

QTEST_MAIN(TestImageView)
#include "tst_imageview.moc"
