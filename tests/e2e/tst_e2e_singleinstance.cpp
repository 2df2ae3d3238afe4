// SPDX-License-Identifier: MIT
// One instance per executable name, with the real program in a real X server: a second start
// hands its picture to the running window, which opens it and comes to the front; a killed
// instance's stale registration is replaced; other names are other programs; a foreign
// message without the key changes nothing.
#include "XSession.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

XSession* g_session = nullptr;

QByteArray u32(quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    return QByteArray(le, 4);
}

} // namespace

class TestSingleInstanceEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_runtime;
    std::unique_ptr<QProcess> m_first;
    QString m_firstWindow;
    std::unique_ptr<QProcess> m_other;
    QString m_otherWindow;

    QString path(const QString& name) const { return m_dir.filePath(name); }

    std::unique_ptr<QProcess> launch(const QString& program, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime);
        env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("korvex.debug=true"));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(program, args);
        if (!process->waitForStarted(5000))
            return {};
        return process;
    }
    // The visible window of a running process; empty when none appears.
    QString windowOf(const QProcess& process) const
    {
        // One search can end early and empty when a window goes away while it walks the tree
        // (a program just killed): it is asked again until the window shows or the time is up.
        QString window;
        // An empty answer tells the caller that no window came.
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                window = g_session
                             ->xdotool({ QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                 QStringLiteral("--pid"), QString::number(process.processId()) })
                             .section(QLatin1Char('\n'), 0, 0);
                return !window.isEmpty();
            },
            15000);
        return window;
    }
    QString title(const QString& window) const
    {
        return g_session->xdotool({ QStringLiteral("getwindowname"), window });
    }
    QString activeWindow() const { return g_session->xdotool({ QStringLiteral("getactivewindow") }); }
    // A second start: it must end with code 0 on its own.
    bool secondStart(const QString& program, const QStringList& args)
    {
        auto second = launch(program, args);
        return second && second->waitForFinished(15000) && second->exitStatus() == QProcess::NormalExit
            && second->exitCode() == 0;
    }
    // The window handle registered for the executable name "quorrel" in the atom table (its
    // letters repeated to 32, each upper case where the handle has a 1 bit); 0 when none is.
    quint32 registeredHandle() const
    {
        const QString quorrel = QStringLiteral("QUORRELQUORRELQUORRELQUORRELQUOR");
        const QDir atoms(m_runtime + QStringLiteral("/korvex/atoms"));
        for (const QString& entry : atoms.entryList(QDir::Files)) {
            QFile file(atoms.filePath(entry));
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString name = QString::fromUtf8(file.readAll().split('\n').value(1));
            if (name.toUpper() != quorrel)
                continue;
            quint32 handle = 0;
            for (const QChar c : name)
                handle = (handle << 1) | (c.isUpper() ? 1U : 0U);
            return handle;
        }
        return 0;
    }
    QString copyProgram(const QString& relative)
    {
        const QString target = path(relative);
        QDir().mkpath(QFileInfo(target).path());
        if (!QFile::copy(QStringLiteral(QUORREL_EXE), target))
            return {};
        QFile::setPermissions(target, QFile::permissions(QStringLiteral(QUORREL_EXE)));
        return target;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        m_runtime = path(QStringLiteral("runtime"));
        QVERIFY(QDir().mkpath(m_runtime));
        QVERIFY(QFile::setPermissions(m_runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        QVERIFY(QDir().mkpath(path(QStringLiteral("a folder"))));
        QVERIFY(QFile::copy(QStringLiteral(QUORREL_SAMPLE), path(QStringLiteral("Tower.png"))));
        QVERIFY(
            QFile::copy(QStringLiteral(QUORREL_SAMPLE), path(QString::fromUtf8("a folder/Bild ü €.png"))));
        QVERIFY(QFile::copy(QStringLiteral(QUORREL_SAMPLE), path(QStringLiteral("say \"hi\" 100%.png"))));
    }

    void firstInstanceRuns()
    {
        m_first = launch(QStringLiteral(QUORREL_EXE), {});
        QVERIFY(m_first);
        m_firstWindow = windowOf(*m_first);
        QVERIFY2(!m_firstWindow.isEmpty(), "the first window did not appear");
        QVERIFY(registeredHandle() != 0);
    }

    // A program under another name is another program: it runs beside the first.
    void otherNameRunsBeside()
    {
        const QString other = copyProgram(QStringLiteral("bin/otherquorrel"));
        QVERIFY(!other.isEmpty());
        m_other = launch(other, {});
        QVERIFY(m_other);
        m_otherWindow = windowOf(*m_other);
        QVERIFY2(!m_otherWindow.isEmpty(), "the renamed program did not show its window");
        QCOMPARE(m_other->state(), QProcess::Running);
        QVERIFY(QTest::qWaitFor(
            [&] {
                return QDir(m_runtime + QStringLiteral("/korvex/atoms")).entryList(QDir::Files).size() == 2;
            },
            5000));
    }

    void secondStartOpensItsPictureInTheFirst_data()
    {
        QTest::addColumn<QString>("picture");
        QTest::newRow("picture") << "Tower.png";
        QTest::newRow("blanks and non-ASCII") << QString::fromUtf8("a folder/Bild ü €.png");
        QTest::newRow("double quotes and percent") << QStringLiteral("say \"hi\" 100%.png");
    }
    void secondStartOpensItsPictureInTheFirst()
    {
        QFETCH(QString, picture);
        // Another window in front, so that coming forward shows.
        g_session->xdotool({ QStringLiteral("windowactivate"), QStringLiteral("--sync"), m_otherWindow });
        QVERIFY(QTest::qWaitFor([&] { return activeWindow() == m_otherWindow; }, 5000));

        QVERIFY(secondStart(QStringLiteral(QUORREL_EXE), { path(picture) }));
        const QString suffix = QStringLiteral(" - ") + QFileInfo(picture).fileName();
        QVERIFY2(QTest::qWaitFor([&] { return title(m_firstWindow).endsWith(suffix); }, 5000),
            qPrintable(title(m_firstWindow)));
        QVERIFY2(QTest::qWaitFor([&] { return activeWindow() == m_firstWindow; }, 5000),
            qPrintable(activeWindow() + QStringLiteral(" is active, not ") + m_firstWindow));
        QVERIFY(!title(m_otherWindow).endsWith(suffix));
    }

    void secondStartWithoutParameters()
    {
        const QString before = title(m_firstWindow);
        QVERIFY(secondStart(QStringLiteral(QUORREL_EXE), {}));
        QCOMPARE(m_first->state(), QProcess::Running);
        QCOMPARE(title(m_firstWindow), before);
    }

    // A client that speaks the wire format but lacks the key is heard and changes nothing.
    void foreignMessageWithWrongKeyChangesNothing()
    {
        const QString before = title(m_firstWindow);
        const quint32 handle = registeredHandle();
        QVERIFY(handle != 0);
        QLocalSocket socket;
        socket.connectToServer(m_runtime + QStringLiteral("/korvex/wnd/")
            + QStringLiteral("%1").arg(handle, 8, 16, QLatin1Char('0')).toUpper());
        QVERIFY(socket.waitForConnected(5000));
        const QByteArray data
            = QStringLiteral("quorrel \"%1\"").arg(path(QStringLiteral("Tower.png"))).toUtf8();
        socket.write(u32(0x004A) + u32(0) + u32(0) + u32(quint32(8 + data.size())) + u32(0x0BADC0DE)
            + u32(quint32(data.size())) + data);
        // The answer comes once the window has handled the message.
        QVERIFY(QTest::qWaitFor([&] { return socket.bytesAvailable() >= 4; }, 5000));
        QCOMPARE(title(m_firstWindow), before);
        QCOMPARE(registeredHandle() != 0, true);
        QCOMPARE(m_first->state(), QProcess::Running);
    }

    // The same name in another folder is the same program.
    void sameNameElsewhereForwards()
    {
        const QString copy = copyProgram(QStringLiteral("elsewhere/quorrel"));
        QVERIFY(!copy.isEmpty());
        QVERIFY(secondStart(copy, { path(QStringLiteral("Tower.png")) }));
        QVERIFY2(QTest::qWaitFor(
                     [&] { return title(m_firstWindow).endsWith(QLatin1String(" - Tower.png")); }, 5000),
            qPrintable(title(m_firstWindow)));
        QVERIFY(!title(m_otherWindow).endsWith(QLatin1String(" - Tower.png")));
    }

    // Killed without cleaning up, the first leaves its registration; the next start finds no
    // answer there, removes it and runs as the first instance itself.
    void staleRegistrationIsReplaced()
    {
        const quint32 stale = registeredHandle();
        m_first->kill();
        QVERIFY(m_first->waitForFinished(5000));
        QCOMPARE(registeredHandle(), stale);

        auto next = launch(QStringLiteral(QUORREL_EXE), {});
        QVERIFY(next);
        QVERIFY2(!windowOf(*next).isEmpty(), "the next start did not show its window");
        QCOMPARE(next->state(), QProcess::Running);
        QVERIFY(
            QTest::qWaitFor([&] { return registeredHandle() != 0 && registeredHandle() != stale; }, 5000));
        m_first = std::move(next);
    }

    void cleanupTestCase()
    {
        for (auto* process : { m_first.get(), m_other.get() }) {
            if (process && process->state() != QProcess::NotRunning) {
                process->kill();
                process->waitForFinished(5000);
            }
        }
    }
};

int main(int argc, char** argv)
{
    return runSuiteInXSession<TestSingleInstanceEndToEnd>(argc, argv, g_session);
}

#include "tst_e2e_singleinstance.moc"
