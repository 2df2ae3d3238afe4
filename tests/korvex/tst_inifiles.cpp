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

#include <unistd.h>

namespace {

QStringList g_debugLines;

void collectDebug(QtMsgType, const QMessageLogContext& context, const QString& message)
{
    if (QLatin1String(context.category) == QLatin1String("korvex"))
        g_debugLines << message;
}

QStringList g_problems;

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
    void initTestCase()
    {
        qInstallMessageHandler(collectDebug);
        Korvex::TRegistryIniFile::SetProblemHandler([](const QString& problem) { g_problems << problem; });
    }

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

    // A file the store cannot parse is kept byte for byte beside it, told once, and the store
    // starts with defaults and writes a fresh file.
    void unparsableFilesAreMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage bytes") << QByteArray("[CONFIG\n\x00\xff\xfe=\"\n[[\n=\\x", 20);
        QTest::newRow("plain text") << QByteArray("Dear diary,\ntoday I wrote no settings.\n");
        QTest::newRow("binary") << QByteArray("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
        QTest::newRow("open section") << QByteArray("[CONFIG\nScale=90\n");
    }
    void unparsableFilesAreMovedAside()
    {
        QFETCH(QByteArray, content);
        const QString name = QStringLiteral("broken-%1").arg(QTest::currentDataTag()).replace(u' ', u'-');
        const QString file = storeFile(name);
        QDir().mkpath(QFileInfo(file).path());
        // Left by an earlier run in the same test home.
        for (const QString& old : QFileInfo(file).dir().entryList({ QFileInfo(file).fileName() + QStringLiteral(".bad-*") }))
            QFile::remove(QFileInfo(file).dir().filePath(old));
        QFile bad(file);
        QVERIFY(bad.open(QIODevice::WriteOnly));
        bad.write(content);
        bad.close();

        g_problems.clear();
        {
            Korvex::TRegistryIniFile ini(name);
            QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("Scale"), 90), 90);
            ini.WriteInteger(kSection, QStringLiteral("Scale"), 80);
            QVERIFY(ini.Writable());
        }
        QCOMPARE(g_problems.size(), 1);
        const QStringList aside = QFileInfo(file).dir().entryList({ QFileInfo(file).fileName() + QStringLiteral(".bad-*") });
        QCOMPARE(aside.size(), 1);
        QVERIFY2(g_problems.first().contains(file) && g_problems.first().contains(aside.first()),
            qPrintable(g_problems.first()));
        QFile kept(QFileInfo(file).dir().filePath(aside.first()));
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), content);
        QCOMPARE(Korvex::TRegistryIniFile(name).ReadInteger(kSection, QStringLiteral("Scale"), 0), 80);
    }

    void folderInTheFilesPlaceIsLeftAlone()
    {
        const QString name = QStringLiteral("folder");
        const QString file = storeFile(name);
        QVERIFY(QDir().mkpath(file));
        g_problems.clear();
        Korvex::TRegistryIniFile ini(name);
        QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("Scale"), 90), 90);
        ini.WriteInteger(kSection, QStringLiteral("Scale"), 80);
        ini.WriteInteger(kSection, QStringLiteral("Scale"), 70);
        QCOMPARE(g_problems.size(), 1);
        QVERIFY(g_problems.first().contains(file));
        QVERIFY(QFileInfo(file).isDir());
        // This run still sees its own changes.
        QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("Scale"), 0), 70);
    }

    // A write that fails (here the store's folder cannot be made, which holds even for root)
    // is told once and the run goes on with its values in memory.
    void failedWritesAreToldOnce()
    {
        // The store "blocked/x" lives in the folder Korvex/blocked, where a file stands.
        const QString blocker = QFileInfo(storeFile(QStringLiteral("blocked"))).path() + QStringLiteral("/blocked");
        QDir().mkpath(QFileInfo(blocker).path());
        QFile file(blocker);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        g_problems.clear();
        {
            Korvex::TRegistryIniFile ini(QStringLiteral("blocked/x"));
            ini.WriteString(kSection, QStringLiteral("Last"), QStringLiteral("a"));
            ini.WriteString(kSection, QStringLiteral("Last"), QStringLiteral("b"));
            QCOMPARE(ini.ReadString(kSection, QStringLiteral("Last"), QString()), QStringLiteral("b"));
            QVERIFY(!ini.Writable());
        }
        QCOMPARE(g_problems.size(), 1);
        QVERIFY(QFileInfo(blocker).isFile());
    }

    void readOnlyFileOrFolderIsNeverWritten_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("read-only file") << false;
        QTest::newRow("read-only folder") << true;
    }
    void readOnlyFileOrFolderIsNeverWritten()
    {
        if (::geteuid() == 0)
            QSKIP("root writes read-only files and folders");
        QFETCH(bool, folder);
        const QString name = folder ? QStringLiteral("rodir/ro") : QStringLiteral("rofile/ro");
        const QString file = storeFile(name);
        const QString dir = QFileInfo(file).path();
        QVERIFY(QDir().mkpath(dir));
        QFile stored(file);
        QVERIFY(stored.open(QIODevice::WriteOnly));
        stored.write("[CONFIG]\nScale=90\n");
        stored.close();
        QFile::setPermissions(folder ? dir : file, QFile::ReadOwner | QFile::ExeOwner);
        g_problems.clear();
        {
            Korvex::TRegistryIniFile ini(name);
            QVERIFY(!ini.Writable());
            ini.WriteInteger(kSection, QStringLiteral("Scale"), 50);
            QCOMPARE(ini.ReadInteger(kSection, QStringLiteral("Scale"), 0), 50);
        }
        QFile::setPermissions(folder ? dir : file, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(g_problems.size(), 1);
        QVERIFY(stored.open(QIODevice::ReadOnly));
        QCOMPARE(stored.readAll(), QByteArray("[CONFIG]\nScale=90\n"));
        QCOMPARE(QDir(dir).entryList(QDir::Files).size(), 1);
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
    // Run by hand, the stores go to a folder of the run's own, never the user's settings.
    QTemporaryDir home;
    if (qEnvironmentVariableIsEmpty("XDG_CONFIG_HOME"))
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path()));
    QLoggingCategory::setFilterRules(QStringLiteral("korvex.debug=true"));
    TestIniFiles test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_inifiles.moc"
