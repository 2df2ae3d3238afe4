// SPDX-License-Identifier: MIT
// The real program in a real X server: started with a picture, a band dragged with the
// mouse is previewed, and the four buttons and the Scale box change the preview.
#include "BandStretch.h"
#include "Korvex.VCL.Helpers.h"
#include "Main.h"
#include "XSession.h"

#include <QApplication>
#include <QDir>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

namespace {

XSession* g_session = nullptr;

// Where the window's parts lie, relative to its client area, for a window of a given size:
// the same form laid out off screen with the same fonts and style.
struct Layout
{
    QPoint taller, shorter, up, down, scale;
    QRect master, final;
};

Layout layoutFor(QSize client)
{
    auto form = Platform::MakeForm<TMainForm>();
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    form->resize(client);
    // The layout follows the resize through posted events.
    if (!QTest::qWaitFor(
            [&] { return form->size() == client && form->Final->geometry().right() > client.width() / 2; }, 5000))
        qWarning("the layout did not follow the resize to %dx%d", client.width(), client.height());
    auto centre = [&](QWidget* w) { return w->mapTo(form.get(), w->rect().center()); };
    auto area = [&](QWidget* w) { return QRect(w->mapTo(form.get(), QPoint(0, 0)), w->size()); };
    return { centre(form->Taller), centre(form->Shorter), centre(form->Up), centre(form->Down),
        centre(form->Scale), area(form->Master), area(form->Final) };
}

} // namespace

class TestBandStretchEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    QProcess m_program;
    QString m_window;
    QRect m_geometry;
    Layout m_layout;

    QString picture() const { return m_home.filePath(QStringLiteral("Pics/Tower.png")); }
    QString configFile() const { return m_home.filePath(QStringLiteral("config/Korvex/quorrel.conf")); }
    QString setting(const QString& key) const
    {
        QSettings settings(configFile(), QSettings::IniFormat);
        return settings.value(key).toString();
    }
    QImage grab(const QRect& area) const
    {
        return QGuiApplication::primaryScreen()
            ->grabWindow(0, m_geometry.x() + area.x(), m_geometry.y() + area.y(), area.width(), area.height())
            .toImage();
    }
    void click(QPoint at, const QString& modifier = QString())
    {
        const QPoint p = m_geometry.topLeft() + at;
        g_session->xdotool({ QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()) });
        if (!modifier.isEmpty())
            g_session->xdotool({ QStringLiteral("keydown"), modifier });
        g_session->xdotool({ QStringLiteral("click"), QStringLiteral("1") });
        if (!modifier.isEmpty())
            g_session->xdotool({ QStringLiteral("keyup"), modifier });
    }
    // Waits until the Final view shows something other than `before`.
    bool finalChangedFrom(const QImage& before)
    {
        return QTest::qWaitFor([&] { return grab(m_layout.final) != before; }, 5000);
    }
    // Passes ok on; on a failure the whole window as it looks now is kept in the test's own
    // folder (which then stays) and named in the failure's message.
    bool shotUnless(bool ok, const char* name, QString& report)
    {
        if (ok)
            return true;
        m_home.setAutoRemove(false);
        const QString path = m_home.filePath(QStringLiteral("e2e-%1.png").arg(QLatin1String(name)));
        grab(QRect(QPoint(0, 0), m_geometry.size())).save(path);
        report = QStringLiteral("see %1").arg(path);
        return false;
    }

private Q_SLOTS:
    void startsWithThePictureOnItsCommandLine()
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        m_program.setProcessEnvironment(env);
        m_program.setProcessChannelMode(QProcess::ForwardedChannels);
        // A copy of the sample, so that saving next to it writes into the test's own folder.
        QDir().mkpath(m_home.filePath(QStringLiteral("Pics")));
        QVERIFY(QFile::copy(QStringLiteral(QUORREL_SAMPLE), picture()));
        m_program.start(QStringLiteral(QUORREL_EXE), { picture() });
        QVERIFY(m_program.waitForStarted(5000));

        m_window = g_session
                       ->xdotool({ QStringLiteral("search"), QStringLiteral("--sync"),
                           QStringLiteral("--onlyvisible"), QStringLiteral("--pid"),
                           QString::number(m_program.processId()) })
                       .section(QLatin1Char('\n'), 0, 0);
        QVERIFY2(!m_window.isEmpty(), "the main window did not appear");
        QVERIFY(QTest::qWaitFor([&] { return g_session->windowGeometry(m_window).width() > 0; }, 5000));
        g_session->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window });
        QVERIFY(QTest::qWaitFor(
            [&] { return g_session->xdotool({ QStringLiteral("getactivewindow") }) == m_window; }, 5000));
        m_geometry = g_session->windowGeometry(m_window);
        QVERIFY(m_geometry.width() >= 727);
        m_layout = layoutFor(m_geometry.size());
        // The window maps before its picture is read; the caption names it once it is in.
        QString title;
        QVERIFY(QTest::qWaitFor([&] {
            title = g_session->xdotool({ QStringLiteral("getwindowname"), m_window });
            return title.endsWith(QLatin1String(" - Tower.png"));
        }, 5000));
        QVERIFY2(title.endsWith(QLatin1String(" - Tower.png")), qPrintable(title));
    }

    void draggedBandIsPreviewed()
    {
        const QImage before = grab(m_layout.final);
        const QPoint centre = m_layout.master.center();
        const QPoint from = m_geometry.topLeft() + centre + QPoint(-40, -15);
        const QPoint to = m_geometry.topLeft() + centre + QPoint(30, 15);
        g_session->xdotool(
            { QStringLiteral("mousemove"), QString::number(from.x()), QString::number(from.y()) });
        g_session->xdotool({ QStringLiteral("mousedown"), QStringLiteral("1") });
        for (int step = 1; step <= 5; ++step) {
            const QPoint p = from + (to - from) * step / 5;
            g_session->xdotool(
                { QStringLiteral("mousemove"), QString::number(p.x()), QString::number(p.y()) });
        }
        g_session->xdotool({ QStringLiteral("mouseup"), QStringLiteral("1") });

        QString report;
        QVERIFY2(shotUnless(QTest::qWaitFor([&] { return !setting(QStringLiteral("CONFIG/Selection")).isEmpty(); }, 5000),
                     "drag", report),
            qPrintable(report));
        // The band spans the whole width of the 960-pixel picture.
        const QString band = setting(QStringLiteral("CONFIG/Selection"));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\(0,\\d+\\) 960x\\d+$")).match(band).hasMatch(),
            qPrintable(band));
        QVERIFY2(shotUnless(finalChangedFrom(before), "drag", report), qPrintable(report));
    }

    void buttonsChangeThePreview_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("modifier");
        QTest::newRow("taller") << "taller"
                                << "";
        QTest::newRow("taller with shift") << "taller"
                                           << "shift";
        QTest::newRow("shorter") << "shorter"
                                 << "";
        QTest::newRow("up") << "up"
                            << "";
        QTest::newRow("down with shift") << "down"
                                         << "shift";
    }
    void buttonsChangeThePreview()
    {
        QFETCH(QString, button);
        QFETCH(QString, modifier);
        const QPoint at = button == QLatin1String("taller") ? m_layout.taller
            : button == QLatin1String("shorter")            ? m_layout.shorter
            : button == QLatin1String("up")                 ? m_layout.up
                                                            : m_layout.down;
        const QImage before = grab(m_layout.final);
        click(at, modifier);
        QString report;
        QVERIFY2(shotUnless(finalChangedFrom(before), QTest::currentDataTag(), report), qPrintable(report));
    }

    void scaleBoxChangesThePreview()
    {
        const QImage before = grab(m_layout.final);
        click(m_layout.scale);
        g_session->xdotool({ QStringLiteral("key"), QStringLiteral("--delay"), QStringLiteral("20"),
            QStringLiteral("Up"), QStringLiteral("Up"), QStringLiteral("Up") });
        QString report;
        QVERIFY2(shotUnless(finalChangedFrom(before), "scale", report), qPrintable(report));
    }

    void ctrlSSavesTheJoinNextToThePicture()
    {
        // The stored band as dragged, then moved by the buttons above: Taller 1 and 5, Shorter 1,
        // Up 1, Down 5 leave the top one row higher and the bottom four rows lower.
        Platform::TRect band;
        Korvex::TRectHelper::FromString(band, setting(QStringLiteral("CONFIG/Selection")));
        QVERIFY(!band.IsEmpty());
        g_session->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_window,
            QStringLiteral("key"), QStringLiteral("ctrl+s") });
        const QString written = m_home.filePath(QStringLiteral("Pics/Final.PNG"));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(written); }, 5000));
        Quorrel::BandStretcher stretcher;
        Quorrel::BandStretcher::Preview expected;
        QVERIFY(stretcher.stretch(QImage(picture()), band.Top - 1, band.Bottom + 4, 93, expected));
        // The join keeps the picture's layout; the file holds the same samples.
        const QImage saved = QImage(written).convertToFormat(QImage::Format_RGB888);
        QCOMPARE(saved.size(), expected.result.size());
        QVERIFY2(saved == expected.result.convertToFormat(QImage::Format_RGB888),
            "the saved picture differs from the expected join");
    }

    void exitStoresTheScale()
    {
        g_session->xdotool(
            { QStringLiteral("key"), QStringLiteral("--window"), m_window, QStringLiteral("ctrl+q") });
        QVERIFY(m_program.waitForFinished(10000));
        QCOMPARE(m_program.exitCode(), 0);
        QCOMPARE(setting(QStringLiteral("CONFIG/Scale")), QStringLiteral("93"));
    }

    void cleanupTestCase()
    {
        if (m_program.state() != QProcess::NotRunning) {
            m_program.kill();
            m_program.waitForFinished();
        }
    }
};

int main(int argc, char** argv)
{
    // The off-screen twin of the window that tells where its parts lie must start from the
    // design, not from what an earlier run stored.
    QTemporaryDir probeHome;
    qputenv("XDG_CONFIG_HOME", probeHome.path().toLocal8Bit());
    return runSuiteInXSession<TestBandStretchEndToEnd, QApplication>(argc, argv, g_session);
}

#include "tst_e2e_bandstretch.moc"
