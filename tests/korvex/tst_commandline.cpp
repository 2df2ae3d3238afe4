// SPDX-License-Identifier: MIT
// The command-line grammar, in Windows style ("/" opens a switch) with the classic examples
// and in POSIX style ("-" and "--" open a switch, "/" begins a path) with the same cases.
#include "Korvex.CommandLine.h"
#include "System.h"

#include <QTest>

#include <thread>

using Korvex::BareSwitch;
using Korvex::TCommandLineParser;
using Korvex::TSwitchStyle;

Q_DECLARE_METATYPE(TSwitchStyle)

class TestCommandLine : public QObject
{
    Q_OBJECT

    // One row per style: the same meaning written with each style's switch character.
    static void addBoth(const char* tag, const QString& windows, const QString& posix,
        const QStringList& parms, const QString& switches, const QString& values)
    {
        QTest::addRow("windows: %s", tag) << TSwitchStyle::Windows << windows << parms << switches << values;
        QTest::addRow("posix: %s", tag) << TSwitchStyle::Posix << posix << parms << switches << values;
    }

    // "NAME=1,OTHER=0" for the on/off switches, "NAME=value" for the values ("^" is the marker).
    static QString describeSwitches(const TCommandLineParser& parser)
    {
        QStringList names = parser.Switches();
        names.sort();
        QStringList parts;
        for (const QString& name : names)
            parts << name + (parser.Switch(name) ? QLatin1String("=1") : QLatin1String("=0"));
        return parts.join(QLatin1Char(','));
    }
    static QString describeValues(const TCommandLineParser& parser)
    {
        QStringList names = parser.Params();
        names.sort();
        QStringList parts;
        for (const QString& name : names) {
            QString value = parser.ParamStr(name, QString());
            value.replace(BareSwitch, QLatin1String("^"));
            parts << name + QLatin1Char('=') + value;
        }
        return parts.join(QLatin1Char(','));
    }

private Q_SLOTS:
    void initTestCase()
    {
        const char* argv[] = { "quorrel" };
        Platform::SetProcessArguments(1, argv);
    }

    void parse_data()
    {
        QTest::addColumn<TSwitchStyle>("style");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("parms");
        QTest::addColumn<QString>("switches");
        QTest::addColumn<QString>("values");
        addBoth("empty", "", "", {}, "", "");
        addBoth("two files", "a.png b.png", "a.png b.png", { "a.png", "b.png" }, "", "");
        addBoth("quoted path with blanks", "\"C:\\My Pics\\a b.png\"", "\"/home/me/My Pics/a b.png\"",
            { "-" }, "", "");
        addBoth("bare switch", "/debug", "--debug", {}, "DEBUG=1", "DEBUG=^");
        addBoth("single dash", "/debug", "-debug", {}, "DEBUG=1", "DEBUG=^");
        addBoth("value with =", "/level=3", "--level=3", {}, "", "LEVEL=3");
        addBoth("value with :", "/level:3", "--level:3", {}, "", "LEVEL=3");
        addBoth("off flag", "/v-", "-v-", {}, "V=0", "V=-");
        addBoth("on flag", "/v+", "--v+", {}, "V=1", "V=+");
        addBoth("empty value records nothing", "/name= x", "--name= x", { "x" }, "", "");
        addBoth("quoted value", "/out=\"a b\"", "--out=\"a b\"", {}, "", "OUT=a b");
        addBoth("value after a quote", "/out\"ab", "--out\"ab", {}, "", "OUT=ab");
        addBoth("doubled quote is no quote", "\"a\"\"b\"", "\"a\"\"b\"", { "ab" }, "", "");
        addBoth("empty quotes", "\"\" x", "\"\" x", { "", "x" }, "", "");
        addBoth("unterminated quote", "\"abc", "\"abc", { "abc " }, "", "");
        addBoth("lone quote", "\"", "\"", {}, "", "");
        addBoth("later switch wins", "/v+ /v-", "-v+ -v-", {}, "V=0", "V=-");
        addBoth("name case", "/DeBug", "--DeBug", {}, "DEBUG=1", "DEBUG=^");
        // Only "a" to "z" are upper-cased in the name; lookups ignore case everywhere.
        addBoth("non-ASCII name", QStringLiteral("/\u03c0x"), QStringLiteral("-\u03c0x"), {},
            QStringLiteral("\u03c0X=1"), QStringLiteral("\u03c0X=^"));
        addBoth("non-ASCII parameter", QStringLiteral("\"/tmp/Bl\u00e5 b\u00e6r.png\""),
            QStringLiteral("\"/tmp/Bl\u00e5 b\u00e6r.png\""),
            { QStringLiteral("/tmp/Bl\u00e5 b\u00e6r.png") }, "", "");
        addBoth("update switches", "/AUTOUPDATE=\"C:\\Q\\quorrel.exe\" /ELEVATED",
            "--AUTOUPDATE=\"/opt/q/quorrel\" --ELEVATED", {}, "ELEVATED=1", "AUTOUPDATE=-,ELEVATED=^");
        // Style-specific cases.
        QTest::addRow("windows: switch ends at a slash")
            << TSwitchStyle::Windows << "/a/b" << QStringList { "b" } << "A=1"
            << "";
        QTest::addRow("windows: slash inside a parameter")
            << TSwitchStyle::Windows << "date/time" << QStringList { "date/time" } << ""
            << "";
        QTest::addRow("posix: an absolute path is a parameter")
            << TSwitchStyle::Posix << "/home/me/Tower.png" << QStringList { "/home/me/Tower.png" } << ""
            << "";
        QTest::addRow("posix: a lone dash records nothing")
            << TSwitchStyle::Posix << "- -- x" << QStringList { "x" } << ""
            << "";
        QTest::addRow("posix: a slash in a switch is part of its name")
            << TSwitchStyle::Posix << "-a/b" << QStringList {} << "A/B=1"
            << "A/B=^";
        QTest::addRow("posix: a dash inside a parameter")
            << TSwitchStyle::Posix << "my-file.png" << QStringList { "my-file.png" } << ""
            << "";
        QTest::addRow("windows: a dash starts a parameter")
            << TSwitchStyle::Windows << "-x" << QStringList { "-x" } << ""
            << "";
    }
    void parse()
    {
        QFETCH(TSwitchStyle, style);
        QFETCH(QString, text);
        QFETCH(QStringList, parms);
        QFETCH(QString, switches);
        QFETCH(QString, values);
        const TCommandLineParser parser(text, style);
        // "-" in the expected parameters stands for the one quoted path of that row.
        QStringList expected = parms;
        if (expected == QStringList { "-" })
            expected
                = { style == TSwitchStyle::Windows ? "C:\\My Pics\\a b.png" : "/home/me/My Pics/a b.png" };
        QStringList got;
        for (int i = 1; i <= parser.ParamCount(); ++i)
            got << parser.ParamStr(i);
        QCOMPARE(got, expected);
        QCOMPARE(describeSwitches(parser), switches);
        QString expectedValues = values;
        if (text.contains(QLatin1String("AUTOUPDATE")))
            expectedValues.replace(QLatin1String("AUTOUPDATE=-"),
                style == TSwitchStyle::Windows ? "AUTOUPDATE=C:\\Q\\quorrel.exe"
                                               : "AUTOUPDATE=/opt/q/quorrel");
        QCOMPARE(describeValues(parser), expectedValues);
    }

    void queriesFallBackToDefaults()
    {
        const TCommandLineParser parser(QStringLiteral("/debug /level=3 a.png"), TSwitchStyle::Windows);
        QCOMPARE(parser.ParamStr(0), Platform::ParamStr(0));
        QCOMPARE(parser.ParamStr(2, QStringLiteral("none")), QStringLiteral("none"));
        QCOMPARE(parser.ParamStr(-1, QStringLiteral("none")), QStringLiteral("none"));
        QVERIFY(parser.Switch(QStringLiteral("debug"), false));
        QCOMPARE(parser.ParamStr(QStringLiteral("Debug"), QStringLiteral("d")), BareSwitch);
        QCOMPARE(parser.ParamStr(QStringLiteral("debug"), QStringLiteral("d"), QStringLiteral("e")),
            QStringLiteral("e"));
        QCOMPARE(parser.ParamStr(QStringLiteral("level"), QString()), QStringLiteral("3"));
        // A value switch has no on/off state.
        QCOMPARE(parser.Switch(QStringLiteral("level"), true), true);
        QCOMPARE(parser.Switch(QStringLiteral("level"), false), false);
        QCOMPARE(parser.ParamStr(QStringLiteral("missing"), QStringLiteral("x")), QStringLiteral("x"));
        // Case does not matter beyond "a" to "z" either.
        const TCommandLineParser greek(QStringLiteral("-\u03c0=1"), TSwitchStyle::Posix);
        QCOMPARE(greek.ParamStr(QStringLiteral("\u03a0"), QString()), QStringLiteral("1"));
    }

    void singleCharacterSwitchesTakeAttachedValues()
    {
        TCommandLineParser parser(QStringLiteral("/ofile.txt"), TSwitchStyle::Windows);
        QCOMPARE(parser.ParamStr(QStringLiteral("OFILE.TXT"), QString()), BareSwitch);
        parser.SingleCharParm('o');
        QCOMPARE(parser.SingleCharParms, QStringLiteral("O"));
        QCOMPARE(parser.ParamStr(QStringLiteral("o"), QString()), QStringLiteral("file.txt"));
        QVERIFY(parser.ParamStr(QStringLiteral("OFILE.TXT"), QString()).isEmpty());
    }

    void commandLineQuotesEachParameter()
    {
        const TCommandLineParser parser(QStringLiteral("\"a b\" c /x"), TSwitchStyle::Windows);
        QCOMPARE(parser.CommandLine(), QStringLiteral("\"a b\" \"c\""));
        // Inner quotes are doubled, which the grammar does not read back as quotes.
        const TCommandLineParser quoted(QStringLiteral("a\"\"b"), TSwitchStyle::Windows);
        QCOMPARE(quoted.ParamStr(1), QStringLiteral("ab"));
    }

    void processCommandLineDropsTheProgramsName_data()
    {
        QTest::addColumn<QByteArray>("program");
        QTest::newRow("a folder with a blank") << QByteArray("/opt/My Apps/quorrel");
        QTest::newRow("a folder with quotes") << QByteArray("/opt/Bob's \"Apps\" (old)/quorrel");
    }
    void processCommandLineDropsTheProgramsName()
    {
        QFETCH(QByteArray, program);
        const char* argv[] = { program.constData(), "/tmp/a b.png", "--debug",
            "/tmp/Bl\xc3\xa5"
            "b\xc3\xa6r.png" };
        Platform::SetProcessArguments(4, argv);
        Korvex::InitCommandLine();
        // Everything after the quoted program name, the blank before the first parameter included.
        QCOMPARE(Korvex::S(), QStringLiteral(" \"/tmp/a b.png\" --debug /tmp/Bl\u00e5b\u00e6r.png"));
        QCOMPARE(Korvex::CommandLine()->ParamCount(), 2);
        QCOMPARE(Korvex::CommandLine()->ParamStr(1), QStringLiteral("/tmp/a b.png"));
        QCOMPARE(Korvex::CommandLine()->ParamStr(2), QStringLiteral("/tmp/Bl\u00e5b\u00e6r.png"));
        QVERIFY(Korvex::CommandLine()->Switch(QStringLiteral("DEBUG")));
        QCOMPARE(Korvex::ParamStr(QStringLiteral("debug"), QString()), BareSwitch);
        Korvex::DoneCommandLine();
        QVERIFY(!Korvex::CommandLine());
        QVERIFY(Korvex::S().isEmpty());
        QCOMPARE(Korvex::ParamStr(QStringLiteral("debug"), QStringLiteral("d")), QStringLiteral("d"));
    }

    // A clone answers as the original did and is a parser of its own afterwards.
    void cloneKeepsTheParse_data()
    {
        QTest::addColumn<QVariantList>("constructorParms");
        QTest::addColumn<QString>("error");
        QTest::newRow("no arguments") << QVariantList() << "";
        QTest::newRow("the text") << QVariantList { "other.png /x" } << "";
        QTest::newRow("text and style") << QVariantList { "-y", int(TSwitchStyle::Posix) } << "";
        QTest::newRow("too many")
            << QVariantList { "a", 0, 1 } << "Constructor of TCommandLineParser expects 1 parameter, not 3";
        QTest::newRow("a style that is none") << QVariantList { "a", 7 } << "EConvertError";
    }
    void cloneKeepsTheParse()
    {
        QFETCH(QVariantList, constructorParms);
        QFETCH(QString, error);
        TCommandLineParser parser(QStringLiteral("/ofile.txt a.png /level=3"), TSwitchStyle::Windows);
        std::unique_ptr<TCommandLineParser> copy;
        try {
            copy = constructorParms.isEmpty() ? parser.Clone() : parser.Clone(constructorParms);
        } catch (const Platform::Exception& e) {
            QVERIFY2(!error.isEmpty(), qPrintable(e.Message()));
            QVERIFY2(e.Message() == error || e.ClassName() == error, qPrintable(e.Message()));
            return;
        }
        QVERIFY(error.isEmpty());
        QCOMPARE(copy->CmdLine, parser.CmdLine);
        QCOMPARE(copy->ParamStr(1), QStringLiteral("a.png"));
        QCOMPARE(copy->ParamStr(QStringLiteral("level"), QString()), QStringLiteral("3"));
        QCOMPARE(copy->ParamStr(QStringLiteral("OFILE.TXT"), QString()), BareSwitch);
        parser.SingleCharParm('o');
        QCOMPARE(copy->ParamStr(QStringLiteral("OFILE.TXT"), QString()), BareSwitch);
        QVERIFY(copy->SingleCharParms.isEmpty());
    }

    void objectOperations()
    {
        const TCommandLineParser parser(QStringLiteral("a.png"), TSwitchStyle::Windows);
        QVERIFY(parser.IsKindOf<TCommandLineParser>());
        QVERIFY(parser.IsClass<TCommandLineParser>());
        QVERIFY(!parser.IsKindOf<QObject>());
        QVERIFY(parser.Lock());
        QVERIFY(parser.TryLock(true));
        bool elsewhere = true;
        std::thread([&] { elsewhere = parser.TryLock(); }).join();
        QVERIFY(!elsewhere);
        parser.Unlock(true);
        parser.Unlock();
        std::thread([&] {
            elsewhere = parser.TryLock(50, false);
            if (elsewhere)
                parser.Unlock();
        }).join();
        QVERIFY(elsewhere);
        QVERIFY_THROWS_EXCEPTION(Korvex::EMonitorLockException, parser.Unlock());
    }
};

QTEST_GUILESS_MAIN(TestCommandLine)
#include "tst_commandline.moc"
