// SPDX-License-Identifier: MIT
// The settings store: values kept as text, Booleans and integers read back by their rules,
// two processes writing one after the other, and stores that cannot be read.
#include "Korvex.IniFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLoggingCategory>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

namespace {

QStringList g_debugLines;

void collectDebug(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("korvex"))
        g_debugLines << message;
}

const QString kSection = QStringLiteral("CONFIG");

} // namespace

class TestIniFiles : public QObject
{
    Q_OBJECT

    static QString storeFile(const QString& name)
    {
        return QDir(qEnvironmentVariable("XDG_CONFIG_HOME"))
            .filePath(QStringLiteral("Korvex/%1.conf").arg(name));
    }

private Q_SLOTS:
    // After the test library has put its own handler in place.
    void initTestCase() { qInstallMessageHandler(collectDebug); }

    void valuesAreKeptAsText()
    {
        Korvex::TRegistryIniFile ini(QStringLiteral("text"));
        ini.WriteBool(kSection, QStringLiteral("On"), true);
        ini.WriteBool(kSection, QStringLiteral("Off"), false);
        ini.WriteInteger(kSection, QStringLiteral("Scale"), 90);
        QSettings raw(storeFile(QStringLiteral("text")), QSettings::IniFormat);
        QCOMPARE(raw.value(QStringLiteral("CONFIG/On")).toString(), QStringLiteral("1"));
        QCOMPARE(raw.value(QStringLiteral("CONFIG/Off")).toString(), QStringLiteral("0"));
        QCOMPARE(raw.value(QStringLiteral("CONFIG/Scale")).toString(), QStringLiteral("90"));
    }

    void readRules_data()
    {
        QTest::addColumn<QString>("stored"); // empty: absent
        QTest::addColumn<bool>("boolDefault");
        QTest::addColumn<bool>("asBool");
        QTest::addColumn<int>("asInteger"); // default 5
        QTest::newRow("absent") << "" << true << true << 5;
        QTest::newRow("7 is true") << "7" << false << true << 7;
        QTest::newRow("0 is false") << "0" << true << false << 0;
        QTest::newRow("abc is the default") << "abc" << false << false << 5;
        QTest::newRow("42 as text") << "42" << false << true << 42;
        QTest::newRow("negative") << "-3" << false << true << -3;
    }
    void readRules()
    {
        QFETCH(QString, stored);
        QFETCH(bool, boolDefault);
        QFETCH(bool, asBool);
        QFETCH(int, asInteger);
        Korvex::TRegistryIniFile ini(QStringLiteral("rules"));
        const QString ident
            = QStringLiteral("Value_%1").arg(QString::fromLatin1(QTest::currentDataTag()).size());
        if (!stored.isEmpty())
            ini.WriteString(kSection, ident, stored);
        QCOMPARE(ini.ReadBool(kSection, ident, boolDefault), asBool);
        QCOMPARE(ini.ReadInteger(kSection, ident, 5), asInteger);
    }

    void integerWrittenOverTextIsText()
    {
        Korvex::TRegistryIniFile ini(QStringLiteral("over"));
        ini.WriteString(kSection, QStringLiteral("N"), QStringLiteral("42"));
        QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("N"), 0), 42);
        ini.WriteInteger(kSection, QStringLiteral("N"), 43);
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("N"), QString()), QStringLiteral("43"));
    }

    void folderSettingsAlwaysExist()
    {
        QTemporaryDir dir;
        const QString base = dir.path() + QLatin1Char('/');
        QVERIFY(QDir().mkpath(base + QStringLiteral("out/sub")));
        QFile::remove(storeFile(QStringLiteral("folders"))); // left by an earlier run
        Korvex::TRegistryIniFile ini(QStringLiteral("folders"));
        using Korvex::TIniHelper::ReadDirectory;
        using Korvex::TIniHelper::WriteDirectory;

        // Nothing stored: the default's nearest existing folder.
        QCOMPARE(
            ReadDirectory(ini, kSection, QStringLiteral("SaveDir"), base + QStringLiteral("gone/deeper/")),
            base);
        WriteDirectory(ini, kSection, QStringLiteral("SaveDir"), base + QStringLiteral("out/sub/"));
        QCOMPARE(
            ReadDirectory(ini, kSection, QStringLiteral("SaveDir"), base), base + QStringLiteral("out/sub/"));
        // The stored folder deleted since: its parent.
        QVERIFY(QDir(base + QStringLiteral("out/sub")).removeRecursively());
        QCOMPARE(
            ReadDirectory(ini, kSection, QStringLiteral("SaveDir"), base), base + QStringLiteral("out/"));
        // A folder below the user's configuration folder is stored with its placeholder.
        const QString config
            = QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).absolutePath() + QStringLiteral("/Korvex/");
        WriteDirectory(ini, kSection, QStringLiteral("Config"), config);
        QVERIFY(!ini.ReadString(kSection, QStringLiteral("Config"), QString()).contains(config));
        QCOMPARE(ReadDirectory(ini, kSection, QStringLiteral("Config"), base), config);
    }

    void twoProcessesOneAfterTheOtherLoseNothing()
    {
        for (const char* key : { "First", "Second" }) {
            QProcess writer;
            writer.start(QCoreApplication::applicationFilePath(),
                { QStringLiteral("--write"), QLatin1String(key), QStringLiteral("shared") });
            QVERIFY(writer.waitForFinished(10000));
            QCOMPARE(writer.exitCode(), 0);
        }
        Korvex::TRegistryIniFile ini(QStringLiteral("shared"));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("First"), QString()), QStringLiteral("First"));
        QCOMPARE(ini.ReadString(kSection, QStringLiteral("Second"), QString()), QStringLiteral("Second"));
    }

    void unreadableStoresGiveDefaults_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("a folder in the file's place") << 0;
        QTest::newRow("garbage bytes") << 1;
    }
    void unreadableStoresGiveDefaults()
    {
        QFETCH(int, kind);
        const QString name = QStringLiteral("broken%1").arg(kind);
        const QString file = storeFile(name);
        QDir().mkpath(QFileInfo(file).path());
        if (kind == 0) {
            QVERIFY(QDir().mkpath(file));
        } else {
            QFile garbage(file);
            QVERIFY(garbage.open(QIODevice::WriteOnly));
            garbage.write(QByteArray("[CONFIG\n\x00\xff\xfe=\"\n[[\n=\\x", 20));
        }
        g_debugLines.clear();
        Korvex::TRegistryIniFile ini(name);
        QCOMPARE(
            ini.ReadString(kSection, QStringLiteral("Scale"), QStringLiteral("90")), QStringLiteral("90"));
        QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("Scale"), 90), 90);
        ini.WriteInteger(kSection, QStringLiteral("Scale"), 80);
        QVERIFY2(!g_debugLines.isEmpty(), "no diagnostic line");
        QVERIFY(g_debugLines.first().contains(file));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 4 && args[1] == QLatin1String("--write")) {
        Korvex::TRegistryIniFile ini(args[3]);
        ini.WriteString(kSection, args[2], args[2]);
        return 0;
    }
    QLoggingCategory::setFilterRules(QStringLiteral("korvex.debug=true"));
    TestIniFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inifiles.moc"
