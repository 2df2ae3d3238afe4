// SPDX-License-Identifier: MIT
#include "Exceptions.h"
#include "RuntimeDir.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

using namespace Platform;

namespace {

int modeOf(const QString& path)
{
    struct stat info = {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return -1;
    return int(info.st_mode & 07777);
}

} // namespace

class TestRuntimeDir : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init();

    void candidate_data();
    void candidate();
    void createsPrivateFolder_data();
    void createsPrivateFolder();
    void refuses_data();
    void refuses();
    void computedBelowXdgRuntimeDir();
    void refusedFolderGivesAFreshOne_data();
    void refusedFolderGivesAFreshOne();
    void cachedOnceAndTold();

private:
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestRuntimeDir::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestRuntimeDir::candidate_data()
{
    QTest::addColumn<QString>("xdg");
    QTest::addColumn<quint32>("uid");
    QTest::addColumn<QString>("folder");

    QTest::newRow("XDG_RUNTIME_DIR set")
        << QStringLiteral("/run/user/1000") << quint32(1000) << QStringLiteral("/run/user/1000/korvex");
    QTest::newRow("with a trailing slash")
        << QStringLiteral("/run/user/1000/") << quint32(1000) << QStringLiteral("/run/user/1000/korvex");
    QTest::newRow("untidy path") << QStringLiteral("/run//user/./7") << quint32(7)
                                 << QStringLiteral("/run/user/7/korvex");
    QTest::newRow("unset") << QString() << quint32(1000) << QStringLiteral("/tmp/korvex-1000");
    QTest::newRow("relative counts as unset")
        << QStringLiteral("run/user") << quint32(0) << QStringLiteral("/tmp/korvex-0");
}

void TestRuntimeDir::candidate()
{
    QFETCH(QString, xdg);
    QFETCH(quint32, uid);
    QFETCH(QString, folder);

    QCOMPARE(RuntimeDirCandidate(xdg, uid), folder);
}

void TestRuntimeDir::createsPrivateFolder_data()
{
    QTest::addColumn<int>("umask");

    QTest::newRow("umask 022") << 022;
    QTest::newRow("umask 0") << 0;
    QTest::newRow("umask 0777") << 0777;
}

void TestRuntimeDir::createsPrivateFolder()
{
    QFETCH(int, umask);

    const QString folder = m_dir->filePath(QStringLiteral("korvex"));
    const mode_t previous = ::umask(mode_t(umask));
    const auto restore = qScopeGuard([previous] { ::umask(previous); });

    EnsurePrivateDir(folder);
    QCOMPARE(modeOf(folder), 0700);
    // A folder found in order is taken as it is.
    EnsurePrivateDir(folder);
    QCOMPARE(modeOf(folder), 0700);
}

void TestRuntimeDir::refuses_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<int>("errorCode");
    QTest::addColumn<QString>("message");

    // %1 stands for the folder's path in the expected message, {euid} and {other} for user ids.
    QTest::newRow("a link to a private folder") << QStringLiteral(
        "link") << int(ELOOP) << QStringLiteral("The private folder \"%1\" is a symbolic link");
    QTest::newRow("a dangling link") << QStringLiteral("dangling link") << int(ELOOP)
                                     << QStringLiteral("The private folder \"%1\" is a symbolic link");
    QTest::newRow("a file") << QStringLiteral("file") << int(ENOTDIR)
                            << QStringLiteral("The private folder \"%1\" is not a folder");
    QTest::newRow("readable by others") << QStringLiteral(
        "0755") << int(EPERM) << QStringLiteral("The private folder \"%1\" has mode 0755, not 0700");
    QTest::newRow("owned by someone else")
        << QStringLiteral("other owner") << int(EPERM)
        << QStringLiteral("The private folder \"%1\" belongs to user {euid}, not to user {other}");
    QTest::newRow("parent missing")
        << QStringLiteral("no parent") << int(ENOENT)
        << QStringLiteral("Cannot create the private folder \"%1\". No such file or directory");
}

void TestRuntimeDir::refuses()
{
    QFETCH(QString, setup);
    QFETCH(int, errorCode);
    QFETCH(QString, message);

    QString folder = m_dir->filePath(QStringLiteral("korvex"));
    quint32 owner = quint32(::geteuid());
    const QByteArray name = QFile::encodeName(folder);
    if (setup == QLatin1String("link")) {
        const QString target = m_dir->filePath(QStringLiteral("elsewhere"));
        QCOMPARE(::mkdir(QFile::encodeName(target).constData(), 0700), 0);
        QVERIFY(QFile::link(target, folder));
    } else if (setup == QLatin1String("dangling link")) {
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("gone")), folder));
    } else if (setup == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == QLatin1String("0755")) {
        QCOMPARE(::mkdir(name.constData(), 0700), 0);
        QCOMPARE(::chmod(name.constData(), 0755), 0);
    } else if (setup == QLatin1String("other owner")) {
        QCOMPARE(::mkdir(name.constData(), 0700), 0);
        owner += 1; // the folder is ours, so it belongs to someone other than the expected owner
        message.replace(QStringLiteral("{euid}"), QString::number(::geteuid()));
        message.replace(QStringLiteral("{other}"), QString::number(owner));
    } else if (setup == QLatin1String("no parent")) {
        folder = m_dir->filePath(QStringLiteral("missing/korvex"));
    }

    try {
        EnsurePrivateDir(folder, owner);
        QFAIL("the folder was accepted");
    } catch (const EOSError& e) {
        QCOMPARE(e.ErrorCode(), quint32(errorCode));
        QCOMPARE(e.Message(), message.arg(folder));
    }
}

void TestRuntimeDir::computedBelowXdgRuntimeDir()
{
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&previous] { qputenv("XDG_RUNTIME_DIR", previous); });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));

    QString problem;
    const QString folder = ComputeRuntimeDir(&problem);
    QCOMPARE(folder, m_dir->path() + QStringLiteral("/korvex"));
    QCOMPARE(modeOf(folder), 0700);
    QVERIFY(problem.isEmpty());
    QCOMPARE(ComputeRuntimeDir(), folder);
}

void TestRuntimeDir::refusedFolderGivesAFreshOne_data()
{
    QTest::addColumn<QString>("setup");
    QTest::addColumn<QString>("named"); // what the problem names: the refused folder

    QTest::newRow("a file in its place") << QStringLiteral("file") << QStringLiteral("xdg/korvex");
    QTest::newRow("mode 0755") << QStringLiteral("0755") << QStringLiteral("xdg/korvex");
    QTest::newRow("a link") << QStringLiteral("link") << QStringLiteral("xdg/korvex");
    QTest::newRow("made by another user") << QStringLiteral("other owner") << QStringLiteral("xdg/korvex");
    QTest::newRow("XDG_RUNTIME_DIR of another user") << QStringLiteral("xdg other owner") << QStringLiteral("xdg");
    QTest::newRow("XDG_RUNTIME_DIR open to all") << QStringLiteral("xdg 0777") << QStringLiteral("xdg");
}

void TestRuntimeDir::refusedFolderGivesAFreshOne()
{
    QFETCH(QString, setup);
    QFETCH(QString, named);
    const QString xdg = m_dir->filePath(QStringLiteral("xdg"));
    const QString tmp = m_dir->filePath(QStringLiteral("tmp"));
    QVERIFY(QDir().mkpath(xdg) && QDir().mkpath(tmp));
    QCOMPARE(::chmod(QFile::encodeName(xdg).constData(), 0700), 0);
    const QString folder = xdg + QStringLiteral("/korvex");
    const QByteArray name = QFile::encodeName(folder);
    const bool root = ::geteuid() == 0;
    if (setup == QLatin1String("file")) {
        QFile file(folder);
        QVERIFY(file.open(QIODevice::WriteOnly));
    } else if (setup == QLatin1String("0755")) {
        QCOMPARE(::mkdir(name.constData(), 0755), 0);
        QCOMPARE(::chmod(name.constData(), 0755), 0);
    } else if (setup == QLatin1String("link")) {
        QVERIFY(QDir().mkpath(m_dir->filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(m_dir->filePath(QStringLiteral("elsewhere")), folder));
    } else if (setup == QLatin1String("other owner") || setup == QLatin1String("xdg other owner")) {
        if (!root)
            QSKIP("only root can give a folder to another user");
        const QByteArray target = setup == QLatin1String("other owner") ? name : QFile::encodeName(xdg);
        if (setup == QLatin1String("other owner"))
            QCOMPARE(::mkdir(name.constData(), 0700), 0);
        QCOMPARE(::chown(target.constData(), 4242, 4242), 0);
    } else if (setup == QLatin1String("xdg 0777")) {
        QCOMPARE(::chmod(QFile::encodeName(xdg).constData(), 0777), 0);
    }

    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const QByteArray previousTmp = qgetenv("TMPDIR");
    const auto restore = qScopeGuard([&] {
        qputenv("XDG_RUNTIME_DIR", previous);
        qputenv("TMPDIR", previousTmp);
    });
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(xdg));
    qputenv("TMPDIR", QFile::encodeName(tmp));

    QString problem;
    const QString fresh = ComputeRuntimeDir(&problem);
    QVERIFY2(fresh.startsWith(tmp + QStringLiteral("/korvex-%1-").arg(::geteuid())), qPrintable(fresh));
    QCOMPARE(modeOf(fresh), 0700);
    QVERIFY2(problem.contains(QStringLiteral("\"%1\"").arg(m_dir->filePath(named))), qPrintable(problem));
    QVERIFY2(problem.contains(fresh) && problem.contains(QStringLiteral("cannot find other running instances")),
        qPrintable(problem));
    // Each run that meets the refusal gets a folder of its own.
    QVERIFY(ComputeRuntimeDir() != fresh);

    // When not even a fresh folder can be made, the error names both reasons.
    qputenv("TMPDIR", QFile::encodeName(m_dir->filePath(QStringLiteral("missing"))));
    try {
        ComputeRuntimeDir();
        QFAIL("a folder was given");
    } catch (const EOSError& e) {
        QVERIFY2(e.Message().contains(QStringLiteral("\"%1\"").arg(m_dir->filePath(named)))
                && e.Message().contains(QStringLiteral("Cannot create the private folder")),
            qPrintable(e.Message()));
    }
    qputenv("TMPDIR", QFile::encodeName(tmp));

    // A sticky XDG_RUNTIME_DIR open to all is fine: nobody else can rename our folder there.
    if (setup == QLatin1String("xdg 0777")) {
        QCOMPARE(::chmod(QFile::encodeName(xdg).constData(), 01777), 0);
        QCOMPARE(ComputeRuntimeDir(&problem), folder);
    }
}

void TestRuntimeDir::cachedOnceAndTold()
{
    const QByteArray previous = qgetenv("XDG_RUNTIME_DIR");
    const auto restore = qScopeGuard([&previous] { qputenv("XDG_RUNTIME_DIR", previous); });
    QTemporaryDir other;
    QVERIFY(other.isValid());

    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_dir->path()));
    const QString first = RuntimeDir();
    QCOMPARE(first, m_dir->path() + QStringLiteral("/korvex"));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(other.path()));
    QCOMPARE(RuntimeDir(), first);
    QVERIFY(RuntimeDirProblem().isEmpty());
    QVERIFY(!QFileInfo::exists(other.filePath(QStringLiteral("korvex"))));

    // A folder told on the command line replaces it as given, without a trailing slash.
    SetRuntimeDir(QStringLiteral("/run/user/1000/korvex/"));
    QCOMPARE(RuntimeDir(), QStringLiteral("/run/user/1000/korvex"));
    QVERIFY_THROWS_EXCEPTION(EArgumentException, SetRuntimeDir(QStringLiteral("korvex")));
    QVERIFY_THROWS_EXCEPTION(EArgumentException, SetRuntimeDir(QString()));
    QCOMPARE(RuntimeDir(), QStringLiteral("/run/user/1000/korvex"));
}

QTEST_GUILESS_MAIN(TestRuntimeDir)
#include "tst_runtimedir.moc"
