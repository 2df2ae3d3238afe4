// SPDX-License-Identifier: MIT
// The real program reopens where it was closed, also maximised, in a real X server with a
// window manager.
#include "XSession.h"

#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {
XSession* g_session = nullptr;
}

class TestWindowPosEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;

    QString start(QProcess& program)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.path());
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        program.setProcessEnvironment(env);
        program.setProcessChannelMode(QProcess::ForwardedChannels);
        program.start(QStringLiteral(QUORREL_EXE), {});
        if (!program.waitForStarted(5000))
            return {};
        return g_session->placedWindowOf(program);
    }
    static bool quit(QProcess& program, const QString& window)
    {
        // Keys go to the focused window: events sent to a window id could reach a later
        // process's window that the X server gives the same id.
        g_session->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), window, QStringLiteral("key"),
            QStringLiteral("ctrl+q") });
        return program.waitForFinished(10000) && program.exitCode() == 0;
    }
    QString stored() const
    {
        QSettings settings(m_home.filePath(QStringLiteral("Korvex/quorrel.conf")), QSettings::IniFormat);
        for (const QString& key : settings.allKeys())
            if (key.endsWith(QLatin1String("/MainFormPos")))
                return settings.value(key).toString();
        return {};
    }

private Q_SLOTS:
    void reopensWhereItWasMoved()
    {
        QProcess first;
        const QString window = start(first);
        QVERIFY(!window.isEmpty());
        g_session->xdotool(
            { QStringLiteral("windowsize"), window, QStringLiteral("900"), QStringLiteral("700") });
        g_session->xdotool(
            { QStringLiteral("windowmove"), window, QStringLiteral("150"), QStringLiteral("120") });
        QVERIFY(QTest::qWaitFor([&] { return g_session->windowGeometry(window).width() == 900; }, 5000));
        const QRect placed = g_session->windowGeometry(window);
        QVERIFY(quit(first, window));
        QVERIFY2(stored().endsWith(QLatin1String(",900,700")), qPrintable(stored()));

        QProcess second;
        const QString again = start(second);
        QVERIFY(!again.isEmpty());
        QCOMPARE(g_session->windowGeometry(again), placed);
        QVERIFY(quit(second, again));
    }

    void reopensMaximised()
    {
        QProcess first;
        const QString window = start(first);
        QVERIFY(!window.isEmpty());
        const QRect normal = g_session->windowGeometry(window);
        QProcess wmctrl;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        wmctrl.setProcessEnvironment(env);
        wmctrl.start(QStringLiteral("wmctrl"),
            { QStringLiteral("-i"), QStringLiteral("-r"), window, QStringLiteral("-b"),
                QStringLiteral("add,maximized_vert,maximized_horz") });
        QVERIFY(wmctrl.waitForFinished(5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return g_session->windowGeometry(window).width() > normal.width(); }, 5000));
        QVERIFY(quit(first, window));
        QVERIFY2(stored().endsWith(QLatin1String(",MAX")), qPrintable(stored()));
        QVERIFY2(stored().contains(QStringLiteral(",%1,%2,").arg(normal.width()).arg(normal.height())),
            qPrintable(stored()));

        QProcess second;
        const QString again = start(second);
        QVERIFY(!again.isEmpty());
        QVERIFY(
            QTest::qWaitFor([&] { return g_session->windowGeometry(again).width() > normal.width(); }, 5000));
        QVERIFY(quit(second, again));
        // Closed maximised again, with the same normal rectangle.
        QVERIFY2(stored().contains(QStringLiteral(",%1,%2,MAX").arg(normal.width()).arg(normal.height())),
            qPrintable(stored()));
    }
};

int main(int argc, char** argv)
{
    return runSuiteInXSession<TestWindowPosEndToEnd>(argc, argv, g_session);
}

#include "tst_e2e_windowpos.moc"
