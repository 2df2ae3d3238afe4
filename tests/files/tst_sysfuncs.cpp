// SPDX-License-Identifier: MIT
// Temporary folders and files, folder trees, well-known folders and the environment table.
#include "Korvex.Environment.Funcs.h"
#include "Korvex.SysFuncs.h"
#include "Exceptions.h"
#include "LastError.h"
#include "Processes.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <cerrno>
#include <unistd.h>

using namespace Korvex;

namespace {

void writeFile(const QString& path)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x");
}

} // namespace

class tst_SysFuncs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString at(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // A private runtime folder for this run.
        QVERIFY(QDir().mkpath(at("runtime")));
        QFile::setPermissions(
            at("runtime"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(at("runtime")));
    }

    void tmpDirEmptiesTheProgramFolderOnce()
    {
        const DirStr plain = TmpDir(false, false);
        QCOMPARE(plain, at("runtime/korvex/"));
        const DirStr own = plain + ProgName() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(own + QStringLiteral("old")));
        writeFile(own + QStringLiteral("old/left.txt"));
        QCOMPARE(TmpDir(true, true), own);
        QVERIFY(QDir(own).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
        writeFile(own + QStringLiteral("kept.txt"));
        QCOMPARE(TmpDir(true, true), own);
        QVERIFY(QFile::exists(own + QStringLiteral("kept.txt")));
    }

    void tmpFileIsGoneAfterClose()
    {
        const int fd = CreateTmpFileDir(m_dir.path());
        QVERIFY(fd >= 0);
        QCOMPARE(::write(fd, "abc", 3), ssize_t(3));
        QCOMPARE(::lseek(fd, 0, SEEK_SET), off_t(0));
        char buffer[3];
        QCOMPARE(::read(fd, buffer, 3), ssize_t(3));
        ::close(fd);
        QVERIFY(QDir(m_dir.path()).entryList({ QStringLiteral("*.$$$") }, QDir::Files).isEmpty());
        QCOMPARE(CreateTmpFileDir(QString()), -1);
        QCOMPARE(CreateTmpFileDir(at("no/such/")), -1);
        QVERIFY_THROWS_EXCEPTION(Platform::EOSError, CreateTmpFileDir(at("no/such/"), CREATE_NEW, true));
    }

    void killTreeOfALinkKeepsTheTarget()
    {
        QVERIFY(QDir().mkpath(at("target/sub")));
        writeFile(at("target/sub/f.txt"));
        QVERIFY(QFile::link(at("target"), at("link")));
        KillTree(at("link/"), true, false);
        QVERIFY(!QFileInfo(at("link")).isSymLink());
        QVERIFY(QFile::exists(at("target/sub/f.txt")));
    }

    void killTreeRemovesLinksInside()
    {
        QVERIFY(QDir().mkpath(at("outside")));
        writeFile(at("outside/keep.txt"));
        QVERIFY(QDir().mkpath(at("tree/a/b")));
        writeFile(at("tree/a/b/f.txt"));
        writeFile(at("tree/.hidden"));
        QVERIFY(QFile::link(at("outside"), at("tree/a/out")));
        KillTree(at("tree"), false, false);
        QVERIFY(QDir(at("tree")).exists());
        QVERIFY(
            QDir(at("tree")).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System));
        QVERIFY(QFile::exists(at("outside/keep.txt")));
        KillTree(at("tree/"), true, false);
        QVERIFY(!QDir(at("tree")).exists());
    }

    void killTreeErrors()
    {
        QVERIFY_THROWS_EXCEPTION(Platform::EOSError, KillTree(at("absent/"), true, false));
        KillTree(at("absent/"), true, true);
        if (::geteuid() == 0)
            QSKIP("the superuser deletes from write-protected folders");
        QVERIFY(QDir().mkpath(at("locked/inner")));
        writeFile(at("locked/inner/f.txt"));
        QFile::setPermissions(at("locked/inner"), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        KillTree(at("locked"), true, true);
        QVERIFY(QFile::exists(at("locked/inner/f.txt")));
        QVERIFY_THROWS_EXCEPTION(Platform::EOSError, KillTree(at("locked"), true, false));
        QFile::setPermissions(
            at("locked/inner"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }

    void names()
    {
        QCOMPARE(ProgName(), QStringLiteral("tst_sysfuncs"));
        QVERIFY(!UserName().isEmpty());
        QVERIFY(!MachineName().isEmpty());
        QCOMPARE(IsRunningAsAdministrator(), ::geteuid() == 0);
        QCOMPARE(ProgramFilesDir64(), QStringLiteral("/opt/"));
    }

    void createProcessRunsTheCommandLine()
    {
        const QString folder = at(QStringLiteral("started"));
        QVERIFY(QDir().mkpath(folder));
        const QStringList environment { QStringLiteral("GREETING=hello there"),
            QStringLiteral("PATH=") + QString::fromLocal8Bit(qgetenv("PATH")) };
        TProcessInformation info;
        QVERIFY(CreateProcess(QString(),
            QStringLiteral("sh -c \"pwd > out.txt; echo $GREETING $0 >> out.txt; exit 3\" \"x y\""), nullptr,
            nullptr, false, CREATE_NO_WINDOW, &environment, folder, TStartupInfo(), info));
        QVERIFY(info.hProcess >= 0);
        QVERIFY(info.dwProcessId > 0);
        QVERIFY(Platform::WaitForProcess(info.hProcess, 30000));
        qint32 exitCode = 0;
        QCOMPARE(Platform::GetExitCode(info.hProcess, exitCode), Platform::TExitState::Exited);
        Platform::CloseProcessHandle(info.hProcess);
        QCOMPARE(exitCode, 3);
        QFile out(QDir(folder).filePath(QStringLiteral("out.txt")));
        QVERIFY(out.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromLocal8Bit(out.readAll()),
            QDir(folder).canonicalPath() + QStringLiteral("\nhello there x y\n"));
    }

    void createProcessFailures_data()
    {
        QTest::addColumn<QString>("applicationName");
        QTest::addColumn<bool>("withAttributes");
        QTest::addColumn<int>("error");
        QTest::newRow("no such program") << at(QStringLiteral("absent")) << false << ENOENT;
        QTest::newRow("not a program") << at(QStringLiteral("runtime")) << false << EACCES;
        QTest::newRow("security descriptors") << QStringLiteral("/bin/true") << true << EINVAL;
    }
    void createProcessFailures()
    {
        QFETCH(QString, applicationName);
        QFETCH(bool, withAttributes);
        QFETCH(int, error);
        const int attributes = 0;
        TProcessInformation info;
        QVERIFY(!CreateProcess(applicationName, QStringLiteral("program argument"),
            withAttributes ? &attributes : nullptr, nullptr, false, 0, nullptr, QString(), TStartupInfo(), info));
        QCOMPARE(int(Platform::GetLastError()), error);
        QCOMPARE(info.hProcess, -1);
    }

    void processMessagesOnlyOnTheMainThread()
    {
        bool delivered = false;
        QMetaObject::invokeMethod(
            this, [&delivered] { delivered = true; }, Qt::QueuedConnection);
        std::unique_ptr<QThread> worker(QThread::create([] { ProcessMessages(0); }));
        worker->start();
        worker->wait();
        QVERIFY(!delivered);
        ProcessMessages(0);
        QVERIFY(delivered);
    }

    void wellKnownFolders_data()
    {
        QTest::addColumn<int>("idl");
        QTest::addColumn<QString>("folder");
        const auto loc = [](QStandardPaths::StandardLocation l) {
            return QStandardPaths::writableLocation(l) + QLatin1Char('/');
        };
        QTest::newRow("SYSTEM") << 0x25 << QString();
        QTest::newRow("APPDATA") << 0x1A << loc(QStandardPaths::GenericConfigLocation);
        QTest::newRow("COMMON_APPDATA") << 0x23 << "/etc/xdg/";
        QTest::newRow("LOCAL_APPDATA") << 0x1C << loc(QStandardPaths::GenericDataLocation);
        QTest::newRow("INTERNET_CACHE") << 0x20 << loc(QStandardPaths::GenericCacheLocation);
        QTest::newRow("MYPICTURES") << 0x27 << loc(QStandardPaths::PicturesLocation);
        QTest::newRow("PERSONAL") << 0x05 << loc(QStandardPaths::DocumentsLocation);
        QTest::newRow("PROGRAM_FILES") << 0x26 << "/opt/";
        QTest::newRow("PROGRAM_FILES_COMMON") << 0x2B << QString();
    }
    void wellKnownFolders()
    {
        QFETCH(int, idl);
        QFETCH(QString, folder);
        QCOMPARE(EnvironmentFuncs::GetFolderPath(idl), folder);
        QCOMPARE(FolderPathIndex(0x27), 12);
        QCOMPARE(FolderPathIndex(0x99), 0);
    }

    void expansion_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expanded");
        QTest::newRow("percent") << "%base%/System32"
                                 << "/w/System32";
        QTest::newRow("dollar drops doubled separator") << "$(dir)/x"
                                                        << "/w/d/x";
        QTest::newRow("percent keeps separator") << "%dir%/x"
                                                 << "/w/d//x";
        QTest::newRow("unknown stays") << "%NOSUCHNAME%"
                                       << "%NOSUCHNAME%";
        QTest::newRow("empty name") << "a%%b"
                                    << "a<empty>b";
        QTest::newRow("names ignore case") << "$(BASE)"
                                           << "/w";
        QTest::newRow("through others") << "%chain%"
                                        << "/w/d/end";
        QTest::newRow("self reference stops") << "%self%"
                                              << "%self%x";
        QTest::newRow("mutual reference stops") << "%ping%"
                                                << "%ping%?!";
        QTest::newRow("same name twice") << "%base%;%base%"
                                         << "/w;/w";
        QTest::newRow("unclosed") << "$(base"
                                  << "$(base";
    }
    void expansion()
    {
        TEnvironment env(1);
        env.AddOrSetValue(QStringLiteral("base"), QStringLiteral("/w"));
        env.AddOrSetValue(QStringLiteral("dir"), QStringLiteral("%base%/d/"));
        env.AddOrSetValue(QStringLiteral("chain"), QStringLiteral("$(dir)end"));
        env.AddOrSetValue(QStringLiteral("self"), QStringLiteral("%self%x"));
        env.AddOrSetValue(QStringLiteral("ping"), QStringLiteral("%pong%!"));
        env.AddOrSetValue(QStringLiteral("pong"), QStringLiteral("%ping%?"));
        env.AddOrSetValue(QString(), QStringLiteral("<empty>"));
        QFETCH(QString, text);
        QFETCH(QString, expanded);
        QCOMPARE(ExpandEnvironmentVariable(env, text), expanded);
    }

    void environmentTable()
    {
        qputenv("KORVEX_TEST_VAR", "$(APPDATA)/k");
        const std::unique_ptr<TEnvironment> env = GetEnvironment();
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(env->Item(QStringLiteral("appdata")), appData + QLatin1Char('/'));
        QCOMPARE(env->Item(QStringLiteral("korvex_test_var")), appData + QStringLiteral("/k"));
        QCOMPARE(ExpandEnvironmentVariable(QStringLiteral("%HOME%")), qEnvironmentVariable("HOME"));
    }

    void encodeAndDecode()
    {
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QCOMPARE(EncodeDir(pictures), QStringLiteral("%MYPICTURES%/"));
        const QString appData = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
        QCOMPARE(EncodeDir(appData + QStringLiteral("/X")), QStringLiteral("%APPDATA%/X/"));
        // A folder beside a well-known one whose name begins with it stays as it is.
        QCOMPARE(EncodeDir(appData + QStringLiteral("Apps/")), appData + QStringLiteral("Apps/"));
        QCOMPARE(DecodeDir(QStringLiteral("%APPDATA%/X/")), appData + QStringLiteral("/X/"));
        QCOMPARE(DecodeDir(QStringLiteral("%appdata%Apps")), appData + QStringLiteral("/Apps"));
        QCOMPARE(DecodeDir(m_dir.path()), m_dir.path() + QLatin1Char('/'));
        QCOMPARE(DecodeDir(QStringLiteral("/no/such/place")), QStringLiteral("/no/such/place"));
    }
};

QTEST_GUILESS_MAIN(tst_SysFuncs)
#include "tst_sysfuncs.moc"
