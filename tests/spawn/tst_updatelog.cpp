// SPDX-License-Identifier: MIT
// The update log: its files byte for byte, the switch from the environment, the open error,
// where it lives and when it is removed at start-up.
#include "Exceptions.h"
#include "Korvex.AutoUpdate.h"
#include "RuntimeDir.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

using namespace Korvex;

namespace {

const QByteArray kBom = QByteArrayLiteral("\xEF\xBB\xBF");

QByteArray contents(const QString& fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The prefix a log line of that moment gets.
QByteArray prefixAt(const QDateTime& time)
{
    return QLocale().toString(time, QStringLiteral("dd MMM yyyy HH:mm:ss ")).toUtf8();
}

} // namespace

class tst_UpdateLog : public QObject
{
    Q_OBJECT

    QTemporaryDir m_runtime;
    QString m_log;

private Q_SLOTS:
    void initTestCase()
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
        QVERIFY(m_runtime.isValid());
        Platform::SetRuntimeDir(m_runtime.path());
        QCOMPARE(BaseDir(), Platform::RuntimeDir() + QStringLiteral("/AutoUpdate/"));
        m_log = LogFile();
        QCOMPARE(m_log, Platform::RuntimeDir() + QStringLiteral("/AutoUpdate/AutoUpdate.LOG"));
    }
    void init()
    {
        QDir(BaseDir()).removeRecursively();
        QVERIFY(QDir().mkpath(BaseDir()));
        qunsetenv("Logging");
        Logging = 0xFF;
    }
    void cleanupTestCase() { QDir(BaseDir()).removeRecursively(); }

    // Entries at 21 May 2024 18:42:08, one after the other into one file.
    void format_data()
    {
        QTest::addColumn<QStringList>("messages");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray stamp = "21 May 2024 18:42:08 ";
        const QByteArray blanks(stamp.size(), ' ');
        QTest::newRow("two lines") << QStringList { "A\r\nB" } << kBom + stamp + "A\r\n" + blanks + "B\r\n";
        QTest::newRow("first entry empty") << QStringList { "" } << kBom + stamp + "\r\n";
        QTest::newRow("empty separator")
            << QStringList { "A", "", "B" } << kBom + stamp + "A\r\n\r\n" + stamp + "B\r\n";
        QTest::newRow("trailing white space") << QStringList { "A \t\r\n\r\n" } << kBom + stamp + "A\r\n";
        QTest::newRow("lone CR breaks the line")
            << QStringList { "A\rB" } << kBom + stamp + "A\r\n" + blanks + "B\r\n";
        QTest::newRow("lone LF stays") << QStringList { "A\nB" } << kBom + stamp + "A\nB\r\n";
        QTest::newRow("UTF-8") << QStringList { "Größe ✓" } << kBom + stamp + "Größe ✓\r\n";
    }
    void format()
    {
        QFETCH(QStringList, messages);
        QFETCH(QByteArray, expected);
        const Platform::TDateTime at = Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 0);
        for (const QString& message : messages)
            TPathStrHelper::AddLOG(m_log, message, nullptr, at);
        QCOMPARE(contents(m_log), expected);
    }

    void logWritesWithTheCurrentTime()
    {
        qputenv("Logging", "TRUE");
        const QDateTime before = QDateTime::currentDateTime();
        LOG(QString());
        LOG(QStringLiteral("first\r\nsecond"));
        const QDateTime after = QDateTime::currentDateTime();
        const QByteArray written = contents(m_log);
        bool matched = false;
        for (const QDateTime& time : { before, after }) {
            const QByteArray prefix = prefixAt(time);
            matched = matched
                || written
                    == kBom + prefix + "\r\n" + prefix + "first\r\n" + QByteArray(prefix.size(), ' ')
                        + "second\r\n";
        }
        QVERIFY2(matched, written.constData());
    }

    void switchFromTheEnvironment_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("on");
        QTest::newRow("unset") << QByteArray() << false;
        QTest::newRow("TRUE") << QByteArray("TRUE") << true;
        QTest::newRow("true") << QByteArray("true") << true;
        QTest::newRow("True") << QByteArray("True") << true;
        QTest::newRow("1") << QByteArray("1") << false;
        QTest::newRow("yes") << QByteArray("yes") << false;
        QTest::newRow("TRUE with blank") << QByteArray("TRUE ") << false;
    }
    void switchFromTheEnvironment()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, on);
        if (!value.isNull())
            qputenv("Logging", value);
        LOG(QStringLiteral("entry"));
        QCOMPARE(Logging, quint8(on ? 1 : 0));
        QCOMPARE(QFile::exists(m_log), on);
        // Decided once: the environment is not read again.
        qputenv("Logging", on ? "FALSE" : "TRUE");
        LOG(QStringLiteral("entry"));
        QCOMPARE(Logging, quint8(on ? 1 : 0));
    }

    void missingFolderRaisesTheOpenError()
    {
        QDir(BaseDir()).removeRecursively();
        Logging = 1;
        try {
            LOG(QStringLiteral("entry"));
            QFAIL("no error raised");
        } catch (const Platform::EFOpenError& e) {
            QVERIFY2(e.Message().startsWith(QStringLiteral("Cannot open file ")), qPrintable(e.Message()));
        }
        QVERIFY(!QFile::exists(m_log));
        QVERIFY(!QDir(BaseDir()).exists());
    }

    // The minutes part of the log's age decides at start-up.
    void lifetimeAtStart_data()
    {
        QTest::addColumn<int>("minutes");
        QTest::addColumn<bool>("kept");
        QTest::newRow("new") << 0 << true;
        QTest::newRow("1 minute") << 1 << true;
        QTest::newRow("2 minutes") << 2 << false;
        QTest::newRow("59 minutes") << 59 << false;
        QTest::newRow("61 minutes") << 61 << true;
        QTest::newRow("62 minutes") << 62 << false;
    }
    void lifetimeAtStart()
    {
        QFETCH(int, minutes);
        QFETCH(bool, kept);
        if (KRH())
            QSKIP("the maker's marker folder exists here, so logs are always kept");
        QFile file(m_log);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("entry\r\n");
        // Written now, so that closing does not touch the time again.
        QVERIFY(file.flush());
        // Half a minute into that minute, so that the test's own run time cannot tip it.
        QVERIFY(file.setFileTime(
            QDateTime::currentDateTime().addSecs(-(minutes * 60 + 30)), QFileDevice::FileModificationTime));
        file.close();
        ExpireLogAtStart();
        QCOMPARE(QFile::exists(m_log), kept);
    }

    void removedAfterAStartWithoutInstallation()
    {
        if (KRH())
            QSKIP("the maker's marker folder exists here, so logs are always kept");
        TPathStrHelper::AddLOG(m_log, QStringLiteral("entry"));
        RemoveLogAfterCleanUp();
        QVERIFY(!QFile::exists(m_log));
        // Nothing to remove is no failure.
        RemoveLogAfterCleanUp();
    }
};

QTEST_GUILESS_MAIN(tst_UpdateLog)
#include "tst_updatelog.moc"
