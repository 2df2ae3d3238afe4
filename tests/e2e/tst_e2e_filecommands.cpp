// SPDX-License-Identifier: MIT
// The real program in a real X server, as a user meets its file commands: pictures named by
// relative paths and bare names, the question before unsaved work is lost answered every way,
// an unreadable picture told in a message, and the end of a session with unsaved work.
#include "TestPictures.h"
#include "XSession.h"

#include <QDateTime>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

using TestPictures::rowPicture;

namespace {

XSession* g_session = nullptr;

} // namespace

class TestFileCommandsEndToEnd : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    std::unique_ptr<QProcess> m_program;
    QString m_window;

    QString path(const QString& name) const { return m_dir.filePath(name); }
    QString configFile() const { return path(QStringLiteral("config/Korvex/quorrel.conf")); }
    QString setting(const QString& key) const
    {
        return QSettings(configFile(), QSettings::IniFormat).value(key).toString();
    }
    // A stored band: the picture opens with the last session's result, which counts as no new
    // work until it changes.
    void storeBand() const
    {
        QSettings settings(configFile(), QSettings::IniFormat);
        settings.setValue(QStringLiteral("CONFIG/Selection"), QStringLiteral("(0,10) 64x20"));
    }
    // New work on the restored band: the Scale box up one and back. It is clicked first (in
    // its text, left of the arrows, at its design place): keys sent the moment the window is
    // active may come before the box has the focus.
    void changeTheScale() const
    {
        g_session->xdotool({ QStringLiteral("mousemove"), QStringLiteral("--window"), m_window, QStringLiteral("596"),
            QStringLiteral("50"), QStringLiteral("click"), QStringLiteral("1") });
        keys(m_window, QStringLiteral("Up Down"));
    }

    std::unique_ptr<QProcess> launch(const QStringList& args, const QString& folder)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), g_session->display());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(QStringLiteral("config")));
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        auto process = std::make_unique<QProcess>();
        process->setProcessEnvironment(env);
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->setWorkingDirectory(folder);
        process->start(QStringLiteral(QUORREL_EXE), args);
        if (!process->waitForStarted(5000))
            return {};
        return process;
    }
    // Starts the program as the test's one instance and waits for its window, and for the
    // picture it names to be read (the window maps first; the caption names it once it is in).
    bool start(const QStringList& args, const QString& folder)
    {
        m_program = launch(args, folder);
        if (!m_program)
            return false;
        m_window = windowNamed(
            *m_program, args.isEmpty() ? QStringLiteral("^Quorrel") : QStringLiteral("^Quorrel.* - "));
        return !m_window.isEmpty();
    }
    // The visible window of the process whose title matches, now; empty when there is none.
    QString visibleWindow(const QProcess& process, const QString& pattern) const
    {
        return g_session
            ->xdotool({ QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                QStringLiteral("--pid"), QString::number(process.processId()), QStringLiteral("--name"),
                pattern })
            .section(QLatin1Char('\n'), 0, 0);
    }
    // The same, waited for: once it appears it is also the active window, ready for keys.
    QString windowNamed(const QProcess& process, const QString& pattern) const
    {
        QString found;
        const bool appeared = QTest::qWaitFor(
            [&] {
                found = visibleWindow(process, pattern);
                return !found.isEmpty() && g_session->xdotool({ QStringLiteral("getactivewindow") }) == found;
            },
            10000);
        return appeared ? found : QString();
    }
    QString title(const QString& window) const
    {
        return g_session->xdotool({ QStringLiteral("getwindowname"), window });
    }
    void keys(const QString& window, const QString& keys) const
    {
        QStringList args { QStringLiteral("windowactivate"), QStringLiteral("--sync"), window,
            QStringLiteral("key"), QStringLiteral("--clearmodifiers") };
        g_session->xdotool(args + keys.split(QLatin1Char(' ')));
    }
    bool ended() const
    {
        return m_program->waitForFinished(10000) && m_program->exitStatus() == QProcess::NormalExit
            && m_program->exitCode() == 0;
    }
    void stop()
    {
        if (m_program && m_program->state() != QProcess::NotRunning) {
            m_program->kill();
            m_program->waitForFinished();
        }
        m_program.reset();
    }

private Q_SLOTS:
    void init()
    {
        QDir(path(QStringLiteral("work"))).removeRecursively();
        QFile::remove(configFile());
        QVERIFY(QDir().mkpath(path(QStringLiteral("work/sub"))));
        QVERIFY(rowPicture(64, 48).save(path(QStringLiteral("work/sub/Shot.PNG"))));
        QVERIFY(rowPicture(64, 48).save(path(QStringLiteral("work/Shot.png"))));
    }
    void cleanup() { stop(); }

    // Named relative to the folder it was started in, the picture is found, and Ctrl+S writes
    // Final.PNG beside it, never over it.
    void relativeNamesSaveBesideThePicture_data()
    {
        QTest::addColumn<QString>("argument");
        QTest::addColumn<QString>("picture");
        QTest::newRow("sub folder") << "sub/Shot.PNG"
                                    << "work/sub/Shot.PNG";
        QTest::newRow("dot") << "./sub/Shot.PNG"
                             << "work/sub/Shot.PNG";
        QTest::newRow("bare name") << "Shot.png"
                                   << "work/Shot.png";
    }
    void relativeNamesSaveBesideThePicture()
    {
        QFETCH(QString, argument);
        QFETCH(QString, picture);
        storeBand();
        QVERIFY(start({ argument }, path(QStringLiteral("work"))));
        const QString name = QFileInfo(picture).fileName();
        QVERIFY2(title(m_window).endsWith(QStringLiteral(" - ") + name), qPrintable(title(m_window)));
        changeTheScale();
        keys(m_window, QStringLiteral("ctrl+s"));
        const QString written = QFileInfo(path(picture)).dir().filePath(QStringLiteral("Final.PNG"));
        QVERIFY(QTest::qWaitFor([&] { return QFileInfo::exists(written); }, 10000));
        QCOMPARE(QImage(written).size(), QSize(64, 48 - 20 + 18));
        QCOMPARE(QImage(path(picture)).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
        QVERIFY(
            QTest::qWaitFor([&] { return title(m_window).endsWith(QLatin1String(" - Final.PNG")); }, 5000));
        // Written: leaving does not ask.
        keys(m_window, QStringLiteral("ctrl+q"));
        QVERIFY(ended());
    }

    // Exit and the window's close button ask; Yes saves as Ctrl+S does, No leaves without
    // saving, and Cancel, Escape and the box's close button keep the window and the work.
    void leavingAsks_data()
    {
        QTest::addColumn<QString>("leave");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ends");
        QTest::addColumn<bool>("written");
        const struct
        {
            const char* how;
            const char* keys;
        } leaves[] = { { "exit", "ctrl+q" }, { "close button", "alt+F4" } };
        for (const auto& leave : leaves) {
            QTest::addRow("%s, yes", leave.how) << leave.keys << "Return" << true << true;
            QTest::addRow("%s, no", leave.how) << leave.keys << "alt+n" << true << false;
            QTest::addRow("%s, cancel", leave.how) << leave.keys << "Tab Tab space" << false << false;
            QTest::addRow("%s, escape", leave.how) << leave.keys << "Escape" << false << false;
            QTest::addRow("%s, box closed", leave.how) << leave.keys << "alt+F4" << false << false;
        }
    }
    void leavingAsks()
    {
        QFETCH(QString, leave);
        QFETCH(QString, answer);
        QFETCH(bool, ends);
        QFETCH(bool, written);
        storeBand();
        const QString picture = path(QStringLiteral("work/Shot.png"));
        QVERIFY(start({ picture }, path(QStringLiteral("work"))));
        changeTheScale();
        keys(m_window, leave);
        const QString box = windowNamed(*m_program, QStringLiteral("^Confirm$"));
        QVERIFY2(!box.isEmpty(), "no question was asked");
        keys(box, answer);
        const QString finalPng = path(QStringLiteral("work/Final.PNG"));
        if (ends) {
            QVERIFY(ended());
        } else {
            QVERIFY(QTest::qWaitFor(
                [&] { return visibleWindow(*m_program, QStringLiteral("^Confirm$")).isEmpty(); }, 10000));
            QCOMPARE(m_program->state(), QProcess::Running);
            QVERIFY(!title(m_window).isEmpty());
        }
        QCOMPARE(QFileInfo::exists(finalPng), written);
        QCOMPARE(QImage(picture).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
    }

    // A second start naming a broken picture, by a name relative to its own folder: the running
    // window says so and keeps its picture; a good one named the same way then opens.
    void secondStartWithABrokenPictureIsTold()
    {
        const QString other = path(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(other));
        QFile broken(path(QStringLiteral("elsewhere/Broken.png")));
        QVERIFY(broken.open(QIODevice::WriteOnly));
        broken.write("\x89PNG\r\n\x1a\n no picture follows");
        broken.close();
        QVERIFY(broken.open(QIODevice::ReadWrite));
        QVERIFY(broken.setFileTime(
            QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        broken.close();
        QVERIFY(rowPicture(30, 20).save(path(QStringLiteral("elsewhere/Good.png"))));

        QVERIFY(start({ path(QStringLiteral("work/Shot.png")) }, path(QStringLiteral("work"))));
        auto second = launch({ QStringLiteral("Broken.png") }, other);
        QVERIFY(second && second->waitForFinished(15000));
        const QString error = windowNamed(*m_program, QStringLiteral("^Error$"));
        QVERIFY2(!error.isEmpty(), "the failure was not told");
        QVERIFY2(title(m_window).endsWith(QLatin1String(" - Shot.png")), qPrintable(title(m_window)));
        keys(error, QStringLiteral("Return"));
        QVERIFY(QTest::qWaitFor(
            [&] { return visibleWindow(*m_program, QStringLiteral("^Error$")).isEmpty(); }, 10000));

        second = launch({ QStringLiteral("Good.png") }, other);
        QVERIFY(second && second->waitForFinished(15000));
        QVERIFY2(
            QTest::qWaitFor([&] { return title(m_window).endsWith(QLatin1String(" - Good.png")); }, 10000),
            qPrintable(title(m_window)));
    }

    // A plain restart brings the last band back and leaves at once: nothing new to save.
    void restartWithTheStoredBandLeavesWithoutAQuestion()
    {
        storeBand();
        QVERIFY(start({ path(QStringLiteral("work/Shot.png")) }, path(QStringLiteral("work"))));
        keys(m_window, QStringLiteral("ctrl+q"));
        QVERIFY(ended());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("work/Final.PNG"))));
    }

    // The session ends while the start-up picture is still being read (its progress shows):
    // the program does not wait for the reader and ends normally.
    void endOfSessionDuringAStartUpLoad()
    {
        // Broken, and stamped as if still being written: it is read again and again.
        const QString slow = path(QStringLiteral("work/Slow.png"));
        QFile file(slow);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("\x89PNG\r\n\x1a\n not yet a picture");
        QVERIFY(file.flush());
        QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(3600), QFileDevice::FileModificationTime));
        file.close();
        m_program = launch({ slow }, path(QStringLiteral("work")));
        QVERIFY(m_program);
        QVERIFY2(!windowNamed(*m_program, QStringLiteral("^Quorrel$")).isEmpty(), "no progress was shown");
        ::kill(pid_t(m_program->processId()), SIGTERM);
        QVERIFY(ended());
        QCOMPARE(setting(QStringLiteral("CONFIG/Scale")), QStringLiteral("90"));
    }

    // The session ends (SIGTERM) with unsaved work: no question, nothing written, and the
    // settings stored as on a normal close; also while a question or the About box is open.
    void endOfSessionWritesNothingButTheSettings_data()
    {
        QTest::addColumn<QString>("open");
        QTest::addColumn<QString>("box");
        QTest::newRow("nothing open") << QString() << QString();
        QTest::newRow("question open") << "ctrl+q"
                                       << "^Confirm$";
        QTest::newRow("About box open") << "alt+h Up Return"
                                        << "^About$";
    }
    void endOfSessionWritesNothingButTheSettings()
    {
        QFETCH(QString, open);
        QFETCH(QString, box);
        storeBand();
        const QString picture = path(QStringLiteral("work/Shot.png"));
        QVERIFY(start({ picture }, path(QStringLiteral("work"))));
        changeTheScale();
        if (!open.isEmpty()) {
            keys(m_window, open);
            QVERIFY2(!windowNamed(*m_program, box).isEmpty(), qPrintable(box));
        }
        ::kill(pid_t(m_program->processId()), SIGTERM);
        QVERIFY(ended());
        QVERIFY(!QFileInfo::exists(path(QStringLiteral("work/Final.PNG"))));
        QCOMPARE(QImage(picture).convertToFormat(QImage::Format_RGB888), rowPicture(64, 48));
        QCOMPARE(setting(QStringLiteral("CONFIG/Scale")), QStringLiteral("90"));
        QVERIFY(!QDir(path(QStringLiteral("work")))
                     .entryList(QDir::Hidden | QDir::Files)
                     .contains(QStringLiteral("Final.PNG")));
    }
};

int main(int argc, char** argv)
{
    return runSuiteInXSession<TestFileCommandsEndToEnd>(argc, argv, g_session);
}

#include "tst_e2e_filecommands.moc"
