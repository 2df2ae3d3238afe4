// SPDX-License-Identifier: MIT
#include "System.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QTest>

#include <vector>

using namespace Platform;

namespace {

// Runs SetProcessArguments over an argv made from arguments, as main would pass it.
void setArguments(const QStringList& arguments)
{
    std::vector<QByteArray> storage;
    for (const QString& argument : arguments)
        storage.push_back(argument.toLocal8Bit());
    std::vector<const char*> argv;
    for (const QByteArray& bytes : storage)
        argv.push_back(bytes.constData());
    argv.push_back(nullptr);
    SetProcessArguments(int(arguments.size()), argv.data());
}

} // namespace

class TestSystem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void commandLineText_data();
    void commandLineText();
    void processArguments_data();
    void processArguments();
    void executablePath();
    void noArguments();
};

void TestSystem::commandLineText_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("text");

    QTest::newRow("program alone") << QStringList { "/usr/bin/quorrel" }
                                   << QStringLiteral("/usr/bin/quorrel");
    QTest::newRow("one image") << QStringList { "/usr/bin/quorrel", "a.png" }
                               << QStringLiteral("/usr/bin/quorrel a.png");
    QTest::newRow("blank in a path") << QStringList { "quorrel", "/home/u/My Pictures/a.png" }
                                     << QStringLiteral("quorrel \"/home/u/My Pictures/a.png\"");
    QTest::newRow("blank in the program") << QStringList { "/opt/My Tools/quorrel", "-debug" }
                                          << QStringLiteral("\"/opt/My Tools/quorrel\" -debug");
    QTest::newRow("tab") << QStringList { "quorrel", "a\tb" } << QStringLiteral("quorrel \"a\tb\"");
    QTest::newRow("empty argument") << QStringList { "quorrel", "", "x" } << QStringLiteral("quorrel \"\" x");
    QTest::newRow("switches with values") << QStringList { "quorrel", "--AUTOUPDATE=/opt/q/quorrel",
        "--ELEVATED" } << QStringLiteral("quorrel --AUTOUPDATE=/opt/q/quorrel --ELEVATED");
    QTest::newRow("value with a blank") << QStringList { "quorrel", "--AUTOUPDATE=/opt/my q/quorrel" }
                                        << QStringLiteral("quorrel \"--AUTOUPDATE=/opt/my q/quorrel\"");
    QTest::newRow("quote inside stays")
        << QStringList { "quorrel", "a\"b" } << QStringLiteral("quorrel a\"b");
    QTest::newRow("not ASCII") << QStringList { "quorrel", QStringLiteral(u"Bild-\u00E4\u20AC.png") }
                               << QStringLiteral(u"quorrel Bild-\u00E4\u20AC.png");
    QTest::newRow("newline is not a blank")
        << QStringList { "quorrel", "a\nb" } << QStringLiteral("quorrel a\nb");
}

void TestSystem::commandLineText()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);

    QCOMPARE(CommandLineText(arguments), text);
}

void TestSystem::processArguments_data()
{
    commandLineText_data();
}

void TestSystem::processArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, text);

    setArguments(arguments);
    QCOMPARE(ProcessArguments(), arguments);
    QCOMPARE(ParamCount(), int(arguments.size()) - 1);
    for (int i = 1; i < arguments.size(); ++i)
        QCOMPARE(ParamStr(i), arguments.at(i));
    QCOMPARE(ParamStr(int(arguments.size())), QString());
    QCOMPARE(ParamStr(-1), QString());
    QCOMPARE(ProcessCommandLineText(), text);
}

void TestSystem::executablePath()
{
    // Element 0 is the running file's full path, not what argv[0] says.
    setArguments({ QStringLiteral("some-other-name"), QStringLiteral("x") });
    const QString path = ParamStr(0);
    QVERIFY(QFileInfo(path).isAbsolute());
    QCOMPARE(path, QCoreApplication::applicationFilePath());
    QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("tst_system"));
}

void TestSystem::noArguments()
{
    SetProcessArguments(0, nullptr);
    QCOMPARE(ParamCount(), 0);
    QCOMPARE(ParamStr(1), QString());
    QCOMPARE(ProcessCommandLineText(), QString());
    QCOMPARE(ParamStr(0), QCoreApplication::applicationFilePath());
}

QTEST_GUILESS_MAIN(TestSystem)
#include "tst_system.moc"
