// SPDX-License-Identifier: MIT
// Leveled debug output through its hooks, the level names and colours, and the debugging
// decision of a real process: the settings store, the switches and, under a real tracer, the
// one question.
#include "Debugger.h"
#include "Korvex.Debugging.h"
#include "SpawnTest.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace Korvex;

class tst_Debugging : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        catchTraces();
        DoneDebugging();
        InitDebugging();
    }
    void cleanupTestCase() { DoneDebugging(); }

    void names_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("name");
        QTest::addColumn<uint>("color");
        const QStringList names = { "Undefined", "None", "Error", "Warning", "Log", "Info", "Debug", "Detail",
            "Verbose", "All", "Everything" };
        const QList<uint> colors = { 0x000000, 0xFF00FF, 0x0000FF, 0xCBC0FF, 0x00FFFF, 0x32CD9A, 0xC0DCC0,
            0x008080, 0x2F6B55, 0xFFFFFF, 0xFFFFFF };
        for (int level = dlUndefined; level <= dlEverything; ++level)
            QTest::newRow(qPrintable(names[level])) << level << names[level] << colors[level];
    }
    void names()
    {
        QFETCH(int, level);
        QFETCH(QString, name);
        QFETCH(uint, color);
        QCOMPARE(TDebugLevelHelper::ToString(TDebugLevel(level)), name);
        QCOMPARE(StdDebugBackColor(TDebugLevel(level)), TColor(color));
    }

    void matches_data()
    {
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("result");
        QTest::newRow("Error") << int(dlError) << "Error" << true;
        QTest::newRow("error") << int(dlError) << "error" << true;
        QTest::newRow("dlError") << int(dlError) << "dlError" << true;
        QTest::newRow("dlerror") << int(dlError) << "dlerror" << true;
        QTest::newRow("DLError") << int(dlError) << "DLError" << false;
        QTest::newRow("dlDebug") << int(dlDebug) << "dlDebug" << true;
        QTest::newRow("DEBUG") << int(dlDebug) << "DEBUG" << true;
        QTest::newRow("debug") << int(dlDebug) << "debug" << true;
        QTest::newRow("DLDebug") << int(dlDebug) << "DLDebug" << false;
        QTest::newRow("every dl removed") << int(dlDetail) << "dlDedltail" << true;
        QTest::newRow("other level") << int(dlDebug) << "Detail" << false;
    }
    void matches()
    {
        QFETCH(int, level);
        QFETCH(QString, text);
        QFETCH(bool, result);
        QCOMPARE(TDebugLevelHelper::Matches(TDebugLevel(level), text), result);
    }

    void textColors_data()
    {
        QTest::addColumn<uint>("back");
        QTest::addColumn<uint>("text");
        QTest::newRow("black") << uint(RGB(0, 0, 0)) << uint(RGB(255, 255, 255));
        QTest::newRow("red") << uint(RGB(255, 0, 0)) << uint(RGB(255, 255, 255));
        QTest::newRow("blue") << uint(RGB(0, 0, 255)) << uint(RGB(255, 255, 0));
        QTest::newRow("magenta") << uint(RGB(255, 0, 255)) << uint(RGB(255, 255, 0));
        QTest::newRow("white") << uint(RGB(255, 255, 255)) << uint(RGB(0, 0, 0));
        QTest::newRow("pale green") << uint(RGB(192, 220, 192)) << uint(RGB(0, 0, 0));
        QTest::newRow("dark olive green") << uint(RGB(85, 107, 47)) << uint(RGB(255, 255, 255));
    }
    void textColors()
    {
        QFETCH(uint, back);
        QFETCH(uint, text);
        QCOMPARE(StdDebugTextColor(back), TColor(text));
    }

    void noHooksSendTheBareMessage_data()
    {
        QTest::addColumn<int>("level");
        for (const int level : { int(dlNone), int(dlError), int(dlEverything) })
            QTest::addRow("%d", level) << level;
    }
    void noHooksSendTheBareMessage()
    {
        QFETCH(int, level);
        OutputDebugString(QStringLiteral("message\r\nwith lines"), TDebugLevel(level));
        QCOMPARE(traces(), QStringList { QStringLiteral("message\r\nwith lines") });
    }

    // Which hook gets the message, and with which colours.
    void hooksTakeOver()
    {
        QStringList calls;
        OutputDebugString4 = [&](const QString& msg, TDebugLevel level, TColor back, TColor text) {
            calls.append(QStringLiteral("4 %1 %2 %3 %4")
                             .arg(msg)
                             .arg(int(level))
                             .arg(back, 6, 16, QLatin1Char('0'))
                             .arg(text, 6, 16, QLatin1Char('0')));
        };
        OutputDebugString(QStringLiteral("a"), dlError);
        OutputDebugString(QStringLiteral("b"), dlError, RGB(0, 0, 255));
        OutputDebugString(QStringLiteral("c"), dlInfo, clDefault, RGB(1, 2, 3));
        DebugBackColor = [](TDebugLevel) { return RGB(255, 255, 255); };
        OutputDebugString(QStringLiteral("d"), dlError);
        OutputDebugString3 = [&](const QString& msg, TDebugLevel, TColor back) {
            calls.append(QStringLiteral("3 %1 %2").arg(msg).arg(back, 6, 16, QLatin1Char('0')));
        };
        OutputDebugString(QStringLiteral("e"), dlError);
        OutputDebugString2 = [&](const QString& msg, TDebugLevel level) {
            calls.append(QStringLiteral("2 %1 %2").arg(msg).arg(int(level)));
        };
        OutputDebugString(QStringLiteral("f"), dlWarning);
        OutputDebugString(QStringLiteral("g"), dlWarning, RGB(0, 0, 255));
        QCOMPARE(calls,
            (QStringList { "4 a 2 0000ff ffffff", "4 b 2 ff0000 00ffff", "4 c 5 32cd9a 030201",
                "4 d 2 ffffff 000000", "3 e 1fffffff", "2 f 3", "3 g ff0000" }));
        QVERIFY(traces().isEmpty());
    }

    void tracerInStatusText_data()
    {
        QTest::addColumn<QByteArray>("status");
        QTest::addColumn<bool>("attached");
        QTest::newRow("none") << QByteArray("Name:\tx\nTracerPid:\t0\nUid:\t0\n") << false;
        QTest::newRow("traced") << QByteArray("Name:\tx\nTracerPid:\t4242\n") << true;
        QTest::newRow("no line") << QByteArray("Name:\tx\n") << false;
    }
    void tracerInStatusText()
    {
        QFETCH(QByteArray, status);
        QFETCH(bool, attached);
        QCOMPARE(Platform::TracerAttached(status), attached);
    }

    void levelStaysUndecidedWithoutAShownWindow()
    {
        DebugLevel = dlUndefined;
        MainFormShown = [] { return false; };
        QCOMPARE(StdDefineDebugLevel(), dlUndefined);
        QCOMPARE(DebugLevel, dlUndefined);
        MainFormShown = nullptr;
        QCOMPARE(StdDefineDebugLevel(), dlUndefined);
        QVERIFY(!StdIsDebuggerPresent());
    }

    // A helper process decides: (switches, store value, traced, answer) -> its report lines.
    void decision_data()
    {
        QTest::addColumn<QStringList>("switches");
        QTest::addColumn<QString>("store");
        QTest::addColumn<bool>("traced");
        QTest::addColumn<bool>("answer");
        QTest::addColumn<QStringList>("expected");
        const QString ask = QStringLiteral("ask IsDebuggerPresent?");
        const QStringList no = { "present false", "present false", "level None" };
        QTest::newRow("nothing, no debugger") << QStringList() << QString() << false << true << no;
        QTest::newRow("debugger, Yes")
            << QStringList() << QString() << true << true
            << QStringList { ask, "present true", "present true", "menu", "level Detail" };
        QTest::newRow("debugger, No") << QStringList() << QString() << true << false
                                      << QStringList { ask, "present false", "present false", "level None" };
        QTest::newRow("store on") << QStringList() << "1" << true << false
                                  << QStringList { "present true", "present true", "menu", "level Detail" };
        QTest::newRow("store off") << QStringList() << "0" << true << true << no;
        QTest::newRow("store not a Boolean") << QStringList() << "yes" << true << true << no;
        QTest::newRow("minus beats the store") << QStringList { "--debug-" } << "1" << true << true << no;
        QTest::newRow("minus as value") << QStringList { "--debug=-" } << "1" << true << true << no;
        QTest::newRow("plus") << QStringList { "--debug+" } << "0" << true << false
                              << QStringList { "present true", "present true", "menu", "level Detail" };
        QTest::newRow("bare switch") << QStringList { "--debug" } << QString() << true << false
                                     << QStringList { "present true", "present true", "menu",
                                            "level Detail" };
        QTest::newRow("level name") << QStringList { "--debug=Verbose" } << QString() << true << false
                                    << QStringList { "present true", "present true", "level Verbose" };
        QTest::newRow("level name, no debugger")
            << QStringList { "-debug=dlVerbose" } << QString() << false << false
            << QStringList { "present true", "present true", "level Verbose" };
        QTest::newRow("level None") << QStringList { "--debug=none" } << QString() << true << true << no;
        QTest::newRow("no such level")
            << QStringList { "--debug=DLDebug" } << QString() << false << true << no;
        QTest::newRow("DEBUGLEVEL") << QStringList { "--debug", "--debuglevel=dlWarning" } << QString()
                                    << true << false
                                    << QStringList { "present true", "present true", "level Warning" };
        QTest::newRow("DEBUGLEVEL unknown")
            << QStringList { "--debug", "--debuglevel=loud" } << QString() << true << false
            << QStringList { "present true", "present true", "menu", "level Detail" };
    }
    void decision()
    {
        QFETCH(QStringList, switches);
        QFETCH(QString, store);
        QFETCH(bool, traced);
        QFETCH(bool, answer);
        QFETCH(QStringList, expected);
        QTemporaryDir config;
        if (!store.isEmpty()) {
            QVERIFY(QDir().mkpath(config.filePath(QStringLiteral("Korvex"))));
            QFile file(config.filePath(QStringLiteral("Korvex/spawn_helper.conf")));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nDebug=" + store.toUtf8() + "\n");
        }
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
        env.insert(QStringLiteral("SPAWN_ANSWER"), answer ? QStringLiteral("1") : QStringLiteral("0"));
        helper.setProcessEnvironment(env);
        QStringList args = traced ? QStringList { "traced", "debugging" } : QStringList { "debugging" };
        helper.start(kHelper, args + switches);
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        QCOMPARE(
            QString::fromUtf8(helper.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts),
            expected);
    }

    // Without logging switched on, an entry still reaches an attached debugger, and only then.
    void logCopiesToAnAttachedDebugger_data()
    {
        QTest::addColumn<bool>("traced");
        QTest::newRow("traced") << true;
        QTest::newRow("not traced") << false;
    }
    void logCopiesToAnAttachedDebugger()
    {
        QFETCH(bool, traced);
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(
            runtime.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner));
        QProcess helper;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("Logging"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path());
        helper.setProcessEnvironment(env);
        const QStringList args = { "log", "update step\r\ndone" };
        helper.start(kHelper, traced ? QStringList { "traced" } + args : args);
        QVERIFY(helper.waitForFinished(30000));
        QCOMPARE(helper.exitCode(), 0);
        const QString output = QString::fromUtf8(helper.readAllStandardOutput());
        QCOMPARE(output, traced ? QStringLiteral("debugger update step\r\ndone\n") : QString());
        // Nothing was written to disk.
        QCOMPARE(QDir(runtime.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_Debugging)
#include "tst_debugging.moc"
