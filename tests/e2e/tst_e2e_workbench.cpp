// SPDX-License-Identifier: MIT
// Precise band work in a real X server (1920 x 1080, openbox): a band set to exact rows by the
// keyboard alone on a large picture and saved with Ctrl+S gives what the batch mode gives for
// the same rows; Ctrl+wheel zooms the Master view about the pointer and the status bar tells
// the sizes; a start at QT_SCALE_FACTOR=2 opens within the screen, and so does the next start
// at 1 x.
#include "Main.h"
#include "XSession.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QScreen>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>

namespace {

XSession* g_session = nullptr;
const QSize kScreen(1920, 1080);

// A picture whose every row differs, so that a band one row off shows.
QImage rowPicture(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    for (int y = 0; y < h; ++y) {
        uchar* line = image.scanLine(y);
        for (int x = 0; x < w; ++x) {
            line[3 * x] = uchar((y * 7) % 256);
            line[3 * x + 1] = uchar((x / 8 + y / 3) % 256);
            line[3 * x + 2] = uchar((y * 13 + x) % 256);
        }
    }
    return image;
}

} // namespace

class TestWorkbenchEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QString picture() const { return m_home.filePath(QStringLiteral("Pics/Large.png")); }
    QString configHome() const { return m_home.filePath(QStringLiteral("config")); }

    QProcessEnvironment environment(const QString& scaleFactor = QString()) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), configHome());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("QT_SCALE_FACTOR"));
        if (!scaleFactor.isEmpty())
            env.insert(QStringLiteral("QT_SCALE_FACTOR"), scaleFactor);
        return env;
    }
    // Starts the program and returns its activated main window, or an empty id.
    QString start(QProcess& program, const QStringList& args, const QString& scaleFactor = QString())
    {
        program.setProcessEnvironment(environment(scaleFactor));
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUORREL_EXE), args);
        if (!program.waitForStarted(5000))
            return {};
        const QString window = g_session->placedWindowOf(program);
        if (window.isEmpty())
            return {};
        g_session->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window });
        if (!QTest::qWaitFor([&] { return g_session->xdotool({ QStringLiteral("getactivewindow") }) == window; }, 5000))
            return {};
        return window;
    }
    void keys(const QString& window, const QStringList& sequence)
    {
        QStringList args { QStringLiteral("key"), QStringLiteral("--window"), window, QStringLiteral("--delay"),
            QStringLiteral("40") };
        g_session->xdotool(args + sequence);
    }
    void type(const QString& window, const QString& text)
    {
        g_session->xdotool({ QStringLiteral("type"), QStringLiteral("--window"), window, QStringLiteral("--delay"),
            QStringLiteral("40"), text });
    }
    bool quit(QProcess& program, const QString& window)
    {
        g_session->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
            QStringLiteral("ctrl+q") });
        if (!program.waitForFinished(15000)) {
            qWarning("the program did not end: %s", qPrintable(g_session->xdotool({ QStringLiteral("getwindowname"), window })));
            return false;
        }
        return program.exitCode() == 0;
    }
    // The window's client area and its title bar lie on the screen.
    static bool onScreen(const QRect& client, QString& report)
    {
        report = QStringLiteral("%1,%2 %3x%4").arg(client.x()).arg(client.y()).arg(client.width()).arg(client.height());
        return client.top() > 0 && client.left() >= 0 && client.right() < kScreen.width()
            && client.bottom() < kScreen.height();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QDir().mkpath(m_home.filePath(QStringLiteral("Pics"))));
        QVERIFY(rowPicture(4000, 3000).save(picture()));
    }

    void exactRowsByKeyboardAreSavedAsTheBatchModeMakesThem()
    {
        QProcess program;
        const QString window = start(program, { picture() });
        QVERIFY2(!window.isEmpty(), "the main window did not appear");
        QVERIFY(QTest::qWaitFor(
            [&] { return g_session->xdotool({ QStringLiteral("getwindowname"), window }).endsWith(QLatin1String(" - Large.png")); },
            10000));
        // First row 500, 2000 rows; then the buttons' keys: down two rows, and the top edge up
        // five: rows 497 to 2501.
        keys(window, { QStringLiteral("alt+r") });
        type(window, QStringLiteral("500\r"));
        keys(window, { QStringLiteral("alt+w") });
        type(window, QStringLiteral("2000\r"));
        keys(window, { QStringLiteral("alt+Down"), QStringLiteral("alt+Down"), QStringLiteral("alt+shift+Prior") });
        keys(window, { QStringLiteral("ctrl+s") });
        const QString written = m_home.filePath(QStringLiteral("Pics/Final.PNG"));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(written); }, 15000));
        QVERIFY(quit(program, window));

        QProcess batch;
        batch.setProcessEnvironment(environment());
        batch.setProcessChannelMode(QProcess::ForwardedChannels);
        const QString expected = m_home.filePath(QStringLiteral("batch.png"));
        batch.start(QStringLiteral(QUORREL_EXE),
            { QStringLiteral("--band"), QStringLiteral("497:2502"), QStringLiteral("--scale"), QStringLiteral("90"),
                QStringLiteral("--output"), expected, picture() });
        QVERIFY(batch.waitForFinished(30000));
        QCOMPARE(batch.exitCode(), 0);
        const QImage saved = QImage(written).convertToFormat(QImage::Format_RGB888);
        const QImage made = QImage(expected).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(saved.size(), QSize(4000, 3000 - 2005 + 1804));
        QCOMPARE(made.size(), saved.size());
        QVERIFY2(saved == made, "the window's result differs from the batch mode's");
    }

    // The window in this process, on the same X server: the real pointer and wheel.
    void wheelZoomsAboutThePointerAndTheStatusBarTells()
    {
        qputenv("XDG_CONFIG_HOME", m_home.filePath(QStringLiteral("inprocess")).toLocal8Bit());
        auto form = Platform::MakeForm<TMainForm>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QVERIFY(form->Document->open(picture()).succeeded());
        form->Document->setBandRows(1000, 3000);
        QCOMPARE(form->PictureStatus->text(), QStringLiteral("4000 \u00D7 3000, 8-bit RGB, PNG"));
        QCOMPARE(form->BandStatus->text(), QStringLiteral("rows 1000\u20132999, 2000 rows"));
        QCOMPARE(form->ResultStatus->text(), QStringLiteral("result 4000 \u00D7 2800"));
        QCOMPARE(form->EditedStatus->text(), QStringLiteral("unsaved"));
        QTRY_VERIFY(form->Master->ImageRect().width() > 0);
        const double fitted = form->Master->Zoom();
        QVERIFY(form->ZoomStatus->text().startsWith(QStringLiteral("zoom %1 %").arg(fitted * 100, 0, 'g', 2)));

        const QPoint pointer = form->Master->rect().center() + QPoint(20, 10);
        const QPoint before = form->Master->ClientToBitmap(pointer);
        const QPoint onScreen = form->Master->mapToGlobal(pointer);
        g_session->xdotool({ QStringLiteral("mousemove"), QString::number(onScreen.x()), QString::number(onScreen.y()) });
        g_session->xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"),
            QStringLiteral("--repeat"), QStringLiteral("7"), QStringLiteral("--delay"), QStringLiteral("60"),
            QStringLiteral("4"), QStringLiteral("keyup"), QStringLiteral("ctrl") });
        QTRY_VERIFY(form->Master->IsZoomed());
        QTRY_VERIFY(form->Master->Zoom() > fitted * 2);
        // Across, the picture was as wide as the view and grew past it at once: the column under
        // the pointer stayed. Down, it was centred until it grew taller than the view.
        QPoint after = form->Master->ClientToBitmap(pointer);
        QVERIFY2(std::abs(after.x() - before.x()) <= 2, qPrintable(QStringLiteral("%1 -> %2").arg(before.x()).arg(after.x())));
        QVERIFY(form->Master->ImageRect().height() > form->Master->height());
        const QPoint held = after;
        const double zoom = form->Master->Zoom();
        g_session->xdotool({ QStringLiteral("keydown"), QStringLiteral("ctrl"), QStringLiteral("click"), QStringLiteral("4"),
            QStringLiteral("keyup"), QStringLiteral("ctrl") });
        QTRY_VERIFY(form->Master->Zoom() > zoom);
        after = form->Master->ClientToBitmap(pointer);
        QVERIFY2((after - held).manhattanLength() <= 2,
            qPrintable(QStringLiteral("%1,%2 -> %3,%4").arg(held.x()).arg(held.y()).arg(after.x()).arg(after.y())));
        QVERIFY2(form->ZoomStatus->text().startsWith(
                     QStringLiteral("zoom %1 %").arg(qRound(form->Master->Zoom() * 100))),
            qPrintable(form->ZoomStatus->text()));
        // The wheel alone scrolls the zoomed picture.
        const QPoint corner = form->Master->ClientToBitmap(QPoint(0, 0));
        g_session->xdotool({ QStringLiteral("click"), QStringLiteral("5") });
        QTRY_VERIFY(form->Master->ClientToBitmap(QPoint(0, 0)).y() > corner.y());
    }

    void scaleFactorTwoAndBackStaysOnTheScreen()
    {
        QDir(m_home.filePath(QStringLiteral("config"))).removeRecursively();
        for (const QString& factor : { QStringLiteral("2"), QStringLiteral("1"), QStringLiteral("2") }) {
            QProcess program;
            const QString window = start(program, {}, factor);
            QVERIFY2(!window.isEmpty(), qPrintable(QStringLiteral("no window at %1 x").arg(factor)));
            QString report;
            QVERIFY2(onScreen(g_session->windowGeometry(window), report), qPrintable(factor + QStringLiteral(" x: ") + report));
            QVERIFY(quit(program, window));
        }
    }
};

int main(int argc, char** argv)
{
    return runSuiteInXSession<TestWorkbenchEndToEnd, QApplication>(argc, argv, g_session, kScreen);
}

#include "tst_e2e_workbench.moc"
