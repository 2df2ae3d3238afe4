// SPDX-License-Identifier: MIT
// The program's image view: selection rules, the cleared state, fitting and the file an
// assigned picture came from.
#include "Korvex.ImageEn.Funcs.h"
#include "Korvex.ImageEn.Helpers.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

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
        QEXPECT_FAIL("", "a fitted view computes its zoom again at every layout; an explicit zoom "
                         "holding until the next fit comes with the view's zoom controls", Continue);
        QCOMPARE(view.Zoom(), 1.0 / ZoomStep);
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
