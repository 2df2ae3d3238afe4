// SPDX-License-Identifier: MIT
// The update check against a real server on 127.0.0.1: the decision table with its log texts,
// the ignored version, the signature over version, size and hash, and the download's checks
// up to the hand-over, answered by a scripted user.
#include "Korvex.AutoUpdate.Check.h"
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.AutoUpdate.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.IniFiles.h"
#include "Korvex.SysFuncs.h"
#include "System.h"
#include "TestHttpServer.h"
#include "TestRelease.h"

#include <QtTest>

using namespace Korvex;

namespace {

const QUuid kId(QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}"));

class ScriptedHost : public TUpdateHost
{
public:
    QList<bool> answers;
    QStringList questions;
    QStringList errors;
    QStringList notes;
    QStringList warnings;
    bool debugger = false;
    bool saveEdits = true;
    int handOvers = 0;

    bool ConfirmDefYes(const QString& q) override { return ask(q); }
    bool ConfirmDefNo(const QString& q) override { return ask(q); }
    void ErrorMsg(const QString& m) override { errors << m; }
    void Warn(const QString& m) override { warnings << m; }
    void Inform(const QString& m) override { notes << m; }
    bool PrepareHandOver() override { return saveEdits; }
    void HandOver() override { ++handOvers; }
    bool Progress(qint64, qint64) override { return true; }
    bool DebuggerAttached() override { return debugger; }

private:
    bool ask(const QString& q)
    {
        questions << q;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
};

QString readLog()
{
    QFile f(LogFile());
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The log's entries without their time stamps.
QStringList logEntries()
{
    QStringList result;
    for (const QString& line : readLog().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts)) {
        // "dd Mon yyyy hh:nn:ss " is 21 characters.
        const QString text = line.mid(21);
        if (!text.trimmed().isEmpty())
            result << text;
    }
    return result;
}

} // namespace

class TestUpdateCheck : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("Logging", "TRUE");
        QVERIFY(m_server.listen());
        QVERIFY(!Updater::UpdateDir().isEmpty());
        m_program = QCoreApplication::applicationFilePath();
    }

    void init()
    {
        QFile::remove(LogFile());
        TRegistryIniFile ini(ProgName());
        ini.WriteString(QStringLiteral("AutoUpdate"), QStringLiteral("BaseURL"),
            m_server.url(QStringLiteral("/")).toString());
        ini.WriteString(QStringLiteral("AutoUpdate"), QStringLiteral("IgnoreVersion"), QString());
    }

    void decisions_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("force");
        QTest::addColumn<bool>("debugger");
        QTest::addColumn<QString>("ignored");
        QTest::addColumn<QList<bool>>("answers");
        QTest::addColumn<bool>("offered");
        QTest::addColumn<QStringList>("log");
        QTest::addColumn<QString>("storedIgnore");
        // What the user is told when nothing is offered: only a check asked for from the menu
        // says it.
        QTest::addColumn<QString>("told");
        const QString latest = QStringLiteral("Quorrel 1.03 is the latest version.");
        const QString unverified = QStringLiteral("The update server's answer could not be verified.");
        const QString unreadable = QStringLiteral("The update server's answer could not be read.");

        const QByteArray download = "new program";
        TestAnswer newer;
        newer.download = download;
        const QStringList declined { "CheckUpdate(\"{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}\")",
            "LastUpdate = 20 Dec 2026 10:00:00", "LatestVersion = \"1.1.0.0\", CurrentCersion=\"1.0.3.0\"",
            "New version 1.1.0.0 was released on 20 Dec 2026.  (You're currently running v1.03 from *)  "
            "Download & Install (11 bytes)" };
        QTest::newRow("newer, declined")
            << answerJson(kId, newer) << false << false << "" << QList<bool> { false, false } << true
            << declined << "" << QString();
        QTest::newRow("newer, declined and ignored")
            << answerJson(kId, newer) << false << false << "" << QList<bool> { false, true } << true
            << declined << "1.1.0.0" << QString();

        TestAnswer lower = newer;
        lower.version = QStringLiteral("1.0.10.0");
        QTest::newRow("1.0.10.0 reads lower than 1.0.3.0")
            << answerJson(kId, lower) << false << false << "" << QList<bool> {} << false
            << QStringList { "LatestVersion = \"1.0.10.0\", CurrentCersion=\"1.0.3.0\"", "Not updating" }
            << "" << QString();
        QTest::newRow("1.0.10.0 from the menu")
            << answerJson(kId, lower) << true << false << "" << QList<bool> {} << false
            << QStringList { "Not updating" } << "" << latest;
        TestAnswer same = newer;
        same.version = QStringLiteral("1.0.3.0");
        QTest::newRow("same version from the menu")
            << answerJson(kId, same) << true << false << "" << QList<bool> {} << false
            << QStringList { "Not updating" } << "" << latest;
        QTest::newRow("same version") << answerJson(kId, same) << false << false << "" << QList<bool> {}
                                      << false << QStringList { "Not updating" } << "" << QString();
        QTest::newRow("same version under a debugger, Yes")
            << answerJson(kId, same) << false << true << "" << QList<bool> { true, false, false } << true
            << QStringList { "New version 1.0.3.0 was released on *" } << "" << QString();
        QTest::newRow("ignored version, automatic")
            << answerJson(kId, newer) << false << false << "1.1.0.0" << QList<bool> {} << false
            << QStringList { "IgnoredVersion=\"1.1.0.0\"", "Not updating" } << "1.1.0.0" << QString();
        QTest::newRow("ignored version, from the menu")
            << answerJson(kId, newer) << true << false << "1.1.0.0" << QList<bool> { false, false } << true
            << QStringList { "New version 1.1.0.0 was released on *" } << "1.1.0.0" << QString();

        const QStringList refused { "Signature check failed", "Not updating" };
        TestAnswer tampered = newer;
        tampered.signedVersion = QStringLiteral("1.0.9.0");
        QTest::newRow("version not the signed one") << answerJson(kId, tampered) << true << false << ""
                                                    << QList<bool> {} << false << refused << "" << unverified;
        TestAnswer otherKey = newer;
        otherKey.key = "other-signing-key.pem";
        QTest::newRow("signed with another key") << answerJson(kId, otherKey) << true << false << ""
                                                 << QList<bool> {} << false << refused << "" << unverified;
        QTest::newRow("signed with another key, automatic")
            << answerJson(kId, otherKey) << false << false << "" << QList<bool> {} << false << refused << ""
            << QString();
        TestAnswer unsigned_ = newer;
        unsigned_.withSignature = false;
        QTest::newRow("no signature") << answerJson(kId, unsigned_) << true << false << "" << QList<bool> {}
                                      << false << refused << "" << unverified;
        TestAnswer otherProduct = newer;
        otherProduct.signedId = QUuid(QStringLiteral("{11111111-2222-3333-4444-555555555555}"));
        QTest::newRow("another product's release") << answerJson(kId, otherProduct) << true << false << ""
                                                   << QList<bool> {} << false << refused << "" << unverified;
        QByteArray tamperedSize = answerJson(kId, newer);
        tamperedSize.replace("\"DownloadSize\": 11", "\"DownloadSize\": 12");
        QTest::newRow("size not the signed one")
            << tamperedSize << true << false << "" << QList<bool> {} << false << refused << "" << unverified;

        QTest::newRow("LastUpdate 0")
            << QByteArray(R"({"LastUpdate": 0, "FileInfo": {"ProductVersion": "9.0"}})") << true << false
            << "" << QList<bool> {} << false << QStringList { "Unable to read LastUpdate field" } << ""
            << unreadable;
        QTest::newRow("no LastUpdate")
            << QByteArray(R"({"FileInfo": {"ProductVersion": "9.0"}})") << true << false << ""
            << QList<bool> {} << false << QStringList { "Unable to read LastUpdate field" } << ""
            << unreadable;
        QTest::newRow("no FileInfo") << QByteArray(R"({"LastUpdate": "2099-01-01T00:00:00"})") << true
                                     << false << "" << QList<bool> {} << false
                                     << QStringList { "Unable to read FileInfo Element", "EXE TimeStamp: *",
                                            "Signature check failed", "Not updating" }
                                     << "" << unverified;
        QTest::newRow("no ProductVersion")
            << QByteArray(R"({"LastUpdate": "2099-01-01T00:00:00", "FileInfo": {}})") << true << false << ""
            << QList<bool> {} << false
            << QStringList { "Unable to read ProductVersion field from FileInfo Element", "Not updating" }
            << "" << unreadable;
        QTest::newRow("not JSON") << QByteArray("<html>") << true << false << "" << QList<bool> {} << false
                                  << QStringList { "CheckUpdate(\"{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}\")" }
                                  << "" << unreadable;
    }
    void decisions()
    {
        QFETCH(QByteArray, json);
        QFETCH(bool, force);
        QFETCH(bool, debugger);
        QFETCH(QString, ignored);
        QFETCH(QList<bool>, answers);
        QFETCH(bool, offered);
        QFETCH(QStringList, log);
        QFETCH(QString, storedIgnore);
        QFETCH(QString, told);
        TRegistryIniFile ini(ProgName());
        ini.WriteString(QStringLiteral("AutoUpdate"), QStringLiteral("IgnoreVersion"), ignored);
        m_server.setRoute(QStringLiteral("/Query.asp"), TestRoute::of(200, json));
        ScriptedHost host;
        host.answers = answers;
        host.debugger = debugger;
        const bool yesFirst = !answers.isEmpty() && answers.first();
        QCOMPARE(CheckUpdate(kId, force, false, host), offered);
        const QStringList entries = logEntries();
        qsizetype at = 0;
        for (const QString& expected : log) {
            const QRegularExpression re(QRegularExpression::wildcardToRegularExpression(
                expected, QRegularExpression::UnanchoredWildcardConversion));
            while (at < entries.size() && !re.match(entries[at]).hasMatch())
                ++at;
            QVERIFY2(at < entries.size(),
                qPrintable(
                    expected + QStringLiteral("\n  not in order in:\n") + entries.join(QLatin1Char('\n'))));
        }
        QCOMPARE(ini.ReadString(QStringLiteral("AutoUpdate"), QStringLiteral("IgnoreVersion"), QString()),
            storedIgnore);
        if (offered && !debugger) {
            QVERIFY(host.questions.first().startsWith(QStringLiteral("New version ")));
            QVERIFY(host.questions.first().endsWith(QStringLiteral("Download & Install (11 bytes)?")));
            if (!yesFirst)
                QCOMPARE(host.questions.value(1), QStringLiteral("Ignore this version?"));
        }
        if (!offered)
            QVERIFY(host.questions.isEmpty());
        QCOMPARE(host.notes + host.warnings, told.isEmpty() ? QStringList() : QStringList { told });
    }

    void noAddressNoRequest()
    {
        TRegistryIniFile(ProgName())
            .WriteString(QStringLiteral("AutoUpdate"), QStringLiteral("BaseURL"), QString());
        const int before = m_server.hits(QStringLiteral("/Query.asp"));
        ScriptedHost host;
        QVERIFY(!CheckUpdate(kId, false, false, host));
        QVERIFY(host.notes.isEmpty());
        QVERIFY(!CheckUpdate(kId, true, false, host));
        QCOMPARE(host.notes, QStringList { QStringLiteral("No update address is set.") });
        QCOMPARE(m_server.hits(QStringLiteral("/Query.asp")), before);
        QVERIFY(readLog().contains(QStringLiteral("No update address")));
    }

    void serverError()
    {
        m_server.setRoute(QStringLiteral("/Query.asp"), TestRoute::of(404, "gone"));
        ScriptedHost automatic;
        QVERIFY(!CheckUpdate(kId, false, false, automatic));
        QCOMPARE(automatic.warnings, QStringList());
        ScriptedHost host;
        QVERIFY(!CheckUpdate(kId, true, false, host));
        QCOMPARE(host.warnings.size(), 1);
        QVERIFY2(host.warnings.first().startsWith(QStringLiteral("The update server could not be reached: ")),
            qPrintable(host.warnings.first()));
        QVERIFY2(readLog().contains(QStringLiteral("Exception ENetworkError: ")), qPrintable(readLog()));
        QVERIFY(readLog().contains(QStringLiteral(" when downloading \"")
            + m_server.url(QStringLiteral("/Query.asp?ID=")).toString()
            + QStringLiteral("{5E1A7C2B-93D4-4F08-B6A1-2C7D9E4F3A10}\"")));
    }

    // Yes to the offer: what arrives must be what was signed, down to the version the program
    // itself announces; otherwise nothing is started and the user sees "Unable to update!".
    void download_data()
    {
        QTest::addColumn<QString>("tamper");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QString>("log");
        QTest::newRow("a tampered byte") << "byte"
                                         << "Unable to update!"
                                         << "SHA256 mismatch";
        QTest::newRow("truncated") << "truncated"
                                   << "Unable to update!"
                                   << "Exception ENetworkError: The download ended after";
        QTest::newRow("oversized") << "oversized"
                                   << "Unable to update!"
                                   << "Exception ENetworkError: The download is larger";
        QTest::newRow("endless") << "endless"
                                 << "Unable to update!"
                                 << "Exception ENetworkError: The download is larger";
        QTest::newRow("program announcing an older version") << "older"
                                                             << "Unable to update!"
                                                             << "announces version \"1.0.2.0\"";
        QTest::newRow("signed, the user cancels at the question about edits") << "cancel"
                                                                              << ""
                                                                              << "Update cancelled";
    }
    void download()
    {
        QFETCH(QString, tamper);
        QFETCH(QString, error);
        QFETCH(QString, log);
        QTemporaryDir tmp;
        const QString built = tmp.filePath(QStringLiteral("next"));
        QVERIFY(copyWithVersion(
            m_program, built, "1.0.3.0", tamper == QLatin1String("older") ? "1.0.2.0" : "1.1.0.0"));
        QFile f(built);
        QVERIFY(f.open(QIODevice::ReadOnly));
        TestAnswer a;
        a.download = f.readAll();
        m_server.setRoute(QStringLiteral("/Query.asp"), TestRoute::of(200, answerJson(kId, a)));
        TestRoute served = TestRoute::of(200, a.download);
        if (tamper == QLatin1String("byte"))
            served.body[served.body.size() / 2] = char(served.body[served.body.size() / 2] ^ 0x20);
        else if (tamper == QLatin1String("truncated"))
            served.body.chop(100);
        else if (tamper == QLatin1String("oversized"))
            served.body += "more";
        else if (tamper == QLatin1String("endless"))
            served.endless = true;
        m_server.setRoute(QStringLiteral("/Download.asp"), served);
        ScriptedHost host;
        host.answers = { true };
        host.saveEdits = tamper != QLatin1String("cancel");
        QVERIFY(CheckUpdate(kId, true, false, host));
        QCOMPARE(host.errors, error.isEmpty() ? QStringList() : QStringList { error });
        QVERIFY2(readLog().contains(log), qPrintable(readLog()));
        QCOMPARE(host.handOvers, 0);
        QVERIFY(!readLog().contains(QStringLiteral("Terminating 1")));
        if (tamper != QLatin1String("cancel"))
            QCOMPARE(
                QDir(Updater::UpdateDir()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
    }

private:
    TestHttpServer m_server;
    QString m_program;
};

QTEST_GUILESS_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
