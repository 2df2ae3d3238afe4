// SPDX-License-Identifier: MIT
// TryRunUnelevated as root: the program runs as the asking user, with that user's groups and
// home and the session the asking side handed over, and nothing of root's environment.
#include "Korvex.Spawn.h"
#include "LastError.h"
#include "RuntimeDir.h"
#include "SpawnTest.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Korvex;

namespace {

// A user other than root to hand the program to.
constexpr uid_t kNobody = 65534;

} // namespace

class tst_Unelevated : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QTemporaryDir m_runtime;

    // The asking side's session, saved as the runas verb saves it, owned by the asking user.
    void handOverSession(uid_t owner)
    {
        qputenv("DISPLAY", ":55");
        qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus");
        QVERIFY(SaveElevationSession());
        QVERIFY(::chown(QFile::encodeName(ElevationSessionFile()).constData(), owner, owner) == 0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (::geteuid() != 0)
            QSKIP("TryRunUnelevated starts programs as another user, which needs root; not root here");
        if (!::getpwuid(kNobody))
            QSKIP("no user 65534 (nobody) on this machine to start the program as");
        QVERIFY(m_dir.isValid() && m_runtime.isValid());
        Platform::SetRuntimeDir(m_runtime.path());
        // The other user writes its report here.
        QVERIFY(QFile::setPermissions(m_dir.path(), QFileDevice::Permissions(0x7777)));
        // Root's own environment must not reach the program.
        qputenv("ROOT_ONLY", "secret");
    }
    void init()
    {
        qunsetenv("PKEXEC_UID");
        qunsetenv("SUDO_UID");
        QFile::remove(ElevationSessionFile());
    }

    void runsAsTheAskingUser_data()
    {
        QTest::addColumn<QByteArray>("variable");
        QTest::newRow("pkexec") << QByteArray("PKEXEC_UID");
        QTest::newRow("sudo") << QByteArray("SUDO_UID");
    }
    void runsAsTheAskingUser()
    {
        QFETCH(QByteArray, variable);
        handOverSession(kNobody);
        qputenv(variable.constData(), QByteArray::number(kNobody));
        const QString report = m_dir.filePath(QStringLiteral("whoami-") + QString::fromLatin1(variable));
        QVERIFY(TryRunUnelevated(kHelper, QStringLiteral("whoami ") + JoinParams({ report }), m_dir.path()));
        QTRY_VERIFY(QFileInfo(report).size() > 0);
        const QJsonObject got = readJson(report).object();
        QCOMPARE(got.value("uid").toInteger(), qint64(kNobody));
        QCOMPARE(got.value("gid").toInteger(), qint64(::getpwuid(kNobody)->pw_gid));
        QVERIFY(!got.value("groups").toArray().contains(QJsonValue(0)));
        QCOMPARE(got.value("cwd").toString(), m_dir.path());
        const QJsonObject env = got.value("env").toObject();
        QCOMPARE(env.value("DISPLAY").toString(), QStringLiteral(":55"));
        QCOMPARE(
            env.value("DBUS_SESSION_BUS_ADDRESS").toString(), QStringLiteral("unix:path=/nonexistent/bus"));
        QCOMPARE(env.value("HOME").toString(), QFile::decodeName(::getpwuid(kNobody)->pw_dir));
        QCOMPARE(env.value("USER").toString(), QStringLiteral("nobody"));
        QVERIFY(!env.contains("ROOT_ONLY"));
    }

    // Without a trustworthy asking user or session the program is not started.
    void refusals_data()
    {
        QTest::addColumn<QByteArray>("askingUid");
        QTest::addColumn<int>("sessionOwner");
        QTest::addColumn<int>("sessionMode");
        QTest::newRow("no asking user") << QByteArray() << int(kNobody) << 0600;
        QTest::newRow("root asked") << QByteArray("0") << 0 << 0600;
        QTest::newRow("not a number") << QByteArray("65534x") << int(kNobody) << 0600;
        QTest::newRow("no session") << QByteArray("65534") << -1 << 0600;
        QTest::newRow("session of another user") << QByteArray("65534") << 0 << 0600;
        QTest::newRow("session others may read") << QByteArray("65534") << int(kNobody) << 0644;
    }
    void refusals()
    {
        QFETCH(QByteArray, askingUid);
        QFETCH(int, sessionOwner);
        QFETCH(int, sessionMode);
        if (sessionOwner >= 0) {
            handOverSession(uid_t(sessionOwner));
            QVERIFY(::chmod(QFile::encodeName(ElevationSessionFile()).constData(), mode_t(sessionMode)) == 0);
        }
        if (!askingUid.isEmpty())
            qputenv("PKEXEC_UID", askingUid);
        const QString report = m_dir.filePath(QStringLiteral("refused"));
        QVERIFY(!TryRunUnelevated(kHelper, QStringLiteral("whoami ") + JoinParams({ report }), QString()));
        QVERIFY(Platform::GetLastError() != 0);
        QVERIFY(!QFileInfo::exists(report));
    }

    void missingProgramFails()
    {
        handOverSession(kNobody);
        qputenv("PKEXEC_UID", QByteArray::number(kNobody));
        QVERIFY(!TryRunUnelevated(QStringLiteral("/nonexistent/program"), QString(), QString()));
        QCOMPARE(Platform::GetLastError(), quint32(ENOENT));
    }
};

QTEST_GUILESS_MAIN(tst_Unelevated)
#include "tst_unelevated.moc"
