// SPDX-License-Identifier: MIT
// The single-instance form: the atom name and its handle, creation and registration, the
// handshake answer, forwarded command lines, re-created windows, and real second instances
// (helper processes) that forward their command line, find stale atoms and keep to their name.
#include "HelperProcess.h"
#include "Korvex.CommandLine.h"
#include "Korvex.Types.h"
#include "Korvex.VCL.Form.SingleInstance.h"
#include "Exceptions.h"
#include "Atoms.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

using namespace Platform;

namespace {

QStringList g_traces;

struct Call
{
    int count;
    QString first;
    bool primary;
};

// A form under a chosen executable name that records what it is handed.
class TTestForm : public Korvex::TForm
{
public:
    explicit TTestForm(QString name)
        : m_name(std::move(name))
    {
    }
    QString SecretName() override { return m_name; }
    void ProcessCommandLine(Korvex::TCommandLineParser& CMD, bool PrimaryInstance) override
    {
        calls.push_back({ CMD.ParamCount(), CMD.ParamStr(1), PrimaryInstance });
    }
    using Korvex::TForm::SendCommandLine;
    std::vector<Call> calls;

private:
    QString m_name;
};

using TestFormPtr = std::unique_ptr<TTestForm, Platform::TForm::Deleter>;

TestFormPtr makeForm(const QString& name)
{
    return Platform::MakeForm<TTestForm>(name);
}

// The stored name of the atom found for an atom name in any letter case; empty when there is none.
QString registeredName(const QString& anyCase)
{
    const ATOM atom = GlobalFindAtom(anyCase);
    QString name;
    if (atom)
        GlobalGetAtomName(atom, name, 256);
    return name;
}

// The helper's atom name in some letter case: the table compares without case.
const QString kHelperAtom = QStringLiteral("instancehelperinstancehelperinst");

QByteArray u32(quint32 value)
{
    char le[4];
    qToLittleEndian(value, le);
    return QByteArray(le, 4);
}

QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

HWND handleOf(const QString& createdLine)
{
    return createdLine.section(QLatin1Char(' '), 1, 1).toUInt(nullptr, 16);
}

} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

    QTemporaryDir m_copies;

private Q_SLOTS:
    void init() { g_traces.clear(); }

    void atomNameCarriesTheHandle_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<quint32>("handle");
        QTest::addColumn<QString>("expected");
        QTest::newRow("first and last bit") << "quorrel" << 0x80000001U << "QuorrelquorrelquorrelquorrelquoR";
        QTest::newRow("no bits") << "Quorrel" << 0U << "quorrelquorrelquorrelquorrelquor";
        QTest::newRow("all bits") << "quorrel" << 0xFFFFFFFFU << "QUORRELQUORRELQUORRELQUORRELQUOR";
        QTest::newRow("digits and signs dropped")
            << "q-2_r" << 0xAAAAAAAAU << "QrQrQrQrQrQrQrQrQrQrQrQrQrQrQrQr";
        QTest::newRow("non-ASCII letters") << QString::fromUtf8("Bär") << 0x0000FFFFU
                                           << QString::fromUtf8("bärbärbärbärbärbÄRBÄRBÄRBÄRBÄRBÄ");
        QTest::newRow("letters without two cases dropped")
            << QString::fromUtf8("ßa中") << 0x1U << "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaA";
    }
    void atomNameCarriesTheHandle()
    {
        QFETCH(QString, name);
        QFETCH(quint32, handle);
        QFETCH(QString, expected);
        auto form = makeForm(name);
        QCOMPARE(form->MakeAtomName(handle), expected);
        QCOMPARE(Korvex::TForm::AtomNameToHandle(expected), HWND(handle));
        // Every handle gives the same name without regard to case.
        QCOMPARE(form->MakeAtomName(0x12345678U).toUpper(), expected.toUpper());
    }

    void multiCaseLetters_data()
    {
        QTest::addColumn<QChar>("c");
        QTest::addColumn<bool>("expected");
        QTest::newRow("a") << QChar(u'a') << true;
        QTest::newRow("Z") << QChar(u'Z') << true;
        QTest::newRow("ä") << QChar(u'ä') << true;
        QTest::newRow("dotless i") << QChar(u'ı') << true;
        QTest::newRow("digit") << QChar(u'7') << false;
        QTest::newRow("underscore") << QChar(u'_') << false;
        QTest::newRow("sharp s") << QChar(u'ß') << false;
        QTest::newRow("CJK") << QChar(u'中') << false;
        QTest::newRow("title case") << QChar(u'ǅ') << false;
    }
    void multiCaseLetters()
    {
        QFETCH(QChar, c);
        QFETCH(bool, expected);
        QCOMPARE(Korvex::TForm::IsMultiCaseLetter(c), expected);
    }

    void nameWithoutTwoCaseLettersFails()
    {
        try {
            makeForm(QStringLiteral("123-_"));
            QFAIL("created");
        } catch (const EAssertionFailed& error) {
            QVERIFY2(
                error.Message().startsWith(QLatin1String("Assertion failure")), qPrintable(error.Message()));
        }
    }

    void commandLineLosesItsProgram_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::newRow("plain program") << "/opt/q/quorrel /tmp/a.png" << 1 << "/tmp/a.png";
        QTest::newRow("quoted program") << "\"/opt/my q/quorrel\" /tmp/a.png" << 1 << "/tmp/a.png";
        QTest::newRow("program alone") << "/opt/q/quorrel" << 0 << "";
        QTest::newRow("quoted picture") << "quorrel \"/tmp/a b/Bild ü.png\"" << 1 << "/tmp/a b/Bild ü.png";
        QTest::newRow("two pictures") << "quorrel a.png b.png" << 2 << "a.png";
        QTest::newRow("empty") << "" << 0 << "";
    }
    void commandLineLosesItsProgram()
    {
        QFETCH(QString, text);
        QFETCH(int, count);
        QFETCH(QString, first);
        auto form = makeForm(QStringLiteral("strip"));
        form->SendCommandLine(text, false);
        QCOMPARE(form->calls.size(), size_t(1));
        QCOMPARE(form->calls[0].count, count);
        QCOMPARE(form->calls[0].first, first);
        QCOMPARE(form->calls[0].primary, false);
    }

    void firstInstanceRegistersItsWindow()
    {
        auto form = makeForm(QStringLiteral("Solo"));
        QVERIFY(form->Created);
        const QString anyCase = form->MakeAtomName(0);
        const QString name = registeredName(anyCase);
        QCOMPARE(Korvex::TForm::AtomNameToHandle(name), form->Handle());
        QCOMPARE(g_traces.value(0), QStringLiteral("DoCreate: AtomName=") + name);
        QCOMPARE(g_traces.value(1), QStringLiteral("Adding Atom \"%1\"").arg(name));
        form.reset();
        QCOMPARE(registeredName(anyCase), QString());
        QVERIFY(g_traces.contains(QStringLiteral("Deleting Atom")));
    }

    void handshakeIsAnswered()
    {
        auto form = makeForm(QStringLiteral("Shake"));
        const quint32 answer = quint32(SendMessage(form->Handle(), form->PeekMsg(), 0xC123, 0x55AA55AA));
        QCOMPARE(answer, form->SecretAlgorithm(0xC123, 0x55AA55AA));
        QVERIFY(answer != 0);
        QVERIFY(g_traces.contains(QStringLiteral("Received PeekMsg")));
        const QString line
            = QStringLiteral("PeekMsg: wParam=0000C123, lParam=55AA55AA, Result=") + hex8(answer);
        QVERIFY2(g_traces.contains(line), qPrintable(g_traces.join(u'|')));
    }

    void copyDataIsTakenOnlyWithTheKey_data()
    {
        QTest::addColumn<bool>("rightKey");
        QTest::addColumn<int>("count");
        QTest::addColumn<QString>("first");
        QTest::newRow("right key") << true << 1 << "/tmp/a b/ü.png";
        QTest::newRow("wrong key") << false << 0 << "";
    }
    void copyDataIsTakenOnlyWithTheKey()
    {
        QFETCH(bool, rightKey);
        QFETCH(int, count);
        QFETCH(QString, first);
        auto form = makeForm(QStringLiteral("Keyed"));
        const QByteArray bytes = QStringLiteral("quorrel \"/tmp/a b/ü.png\"").toUtf8();
        COPYDATASTRUCT record;
        record.dwData = rightKey ? form->SecretKey() : form->SecretKey() ^ 1U;
        record.cbData = quint32(bytes.size());
        record.lpData = bytes.constData();
        SendMessage(form->Handle(), WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&record));
        QCOMPARE(form->calls.size(), size_t(1));
        QCOMPARE(form->calls[0].count, count);
        QCOMPARE(form->calls[0].first, first);
        QCOMPARE(form->calls[0].primary, false);
    }

    void copyDataWithoutRecordIsIgnored()
    {
        auto form = makeForm(QStringLiteral("Norecord"));
        SendMessage(form->Handle(), WM_COPYDATA, 0, 0);
        QCOMPARE(form->calls.size(), size_t(0));
    }

    void recreatedWindowTakesItsAtomAlong()
    {
        auto form = makeForm(QStringLiteral("Again"));
        const QString anyCase = form->MakeAtomName(0);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        const HWND before = form->Handle();
        // Taken into another widget and out again, the form gets a new native window.
        QWidget holder;
        form->setParent(&holder);
        form->setParent(nullptr, Qt::Window);
        form->show();
        QVERIFY(QTest::qWaitFor([&] { return form->Handle() != before; }, 5000));
        QVERIFY(QTest::qWaitFor(
            [&] { return Korvex::TForm::AtomNameToHandle(registeredName(anyCase)) == form->Handle(); },
            5000));
        QVERIFY(form->Created);
        form.reset();
        QCOMPARE(registeredName(anyCase), QString());
    }

    // Another program's registration under the same name is not this window's to delete.
    void freeAtomLeavesAnothersRegistration()
    {
        auto form = makeForm(QStringLiteral("Shared"));
        const QString anyCase = form->MakeAtomName(0);
        const QString mine = registeredName(anyCase);
        QCOMPARE(GlobalDeleteAtom(GlobalFindAtom(mine)), ATOM(0));
        const QString other = form->MakeAtomName(form->Handle() ^ 0x00FF0000U);
        QVERIFY(GlobalAddAtom(other) != 0);
        form.reset();
        QCOMPARE(registeredName(anyCase), other);
        QCOMPARE(GlobalDeleteAtom(GlobalFindAtom(other)), ATOM(0));
    }

    void secondStartForwardsItsCommandLine_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("expected");
        QTest::newRow("picture") << QStringList { QStringLiteral("/tmp/Tower.png") }
                                 << "forwarded 1 /tmp/Tower.png";
        QTest::newRow("no parameters") << QStringList() << "forwarded 0 ";
        QTest::newRow("blanks and non-ASCII")
            << QStringList { QStringLiteral("/tmp/a b/Bild ü €.png") } << "forwarded 1 /tmp/a b/Bild ü €.png";
    }
    void secondStartForwardsItsCommandLine()
    {
        QFETCH(QStringList, args);
        QFETCH(QString, expected);
        HelperProcess first;
        QVERIFY(first.start({ QStringLiteral("form") }));
        QVERIFY(!first.waitForLine(QStringLiteral("created ")).isEmpty());

        const auto sockets
            = [] { return QDir(TWindowEndpoint::SocketDir()).entryList(QDir::System | QDir::Files); };
        const QStringList before = sockets();
        HelperProcess second;
        QVERIFY(second.start(QStringList { QStringLiteral("form") } + args));
        QVERIFY(second.waitForFinished());
        QCOMPARE(second.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.process().exitCode(), 0);
        // The second instance's own creation handler never ran.
        QVERIFY2(second.lines().isEmpty(), qPrintable(second.lines().join(u'|')));
        QVERIFY2(
            second.traces().contains(QLatin1String("Found another instance")), qPrintable(second.traces()));
        QCOMPARE(first.waitForLine(QStringLiteral("forwarded ")), expected);
        // It left no window socket behind.
        QCOMPARE(sockets(), before);
    }

    void staleAtomOfAKilledInstanceIsRemoved()
    {
        HelperProcess first;
        QVERIFY(first.start({ QStringLiteral("form") }));
        const HWND dead = handleOf(first.waitForLine(QStringLiteral("created ")));
        QVERIFY(dead != 0);
        first.kill();
        QCOMPARE(Korvex::TForm::AtomNameToHandle(registeredName(kHelperAtom)), dead);

        HelperProcess next;
        QVERIFY(next.start({ QStringLiteral("form") }));
        const HWND alive = handleOf(next.waitForLine(QStringLiteral("created ")));
        QVERIFY(alive != 0);
        QCOMPARE(Korvex::TForm::AtomNameToHandle(registeredName(kHelperAtom)), alive);
        const QString traces = next.traces();
        QVERIFY2(traces.contains(QStringLiteral("Sending Message to ") + hex8(dead)), qPrintable(traces));
        QVERIFY2(traces.contains(QLatin1String("Received 00000000, Expected ")), qPrintable(traces));
        QVERIFY2(!traces.contains(QLatin1String("Found another instance")), qPrintable(traces));
    }

    void otherNameIsAnotherProgram()
    {
        HelperProcess first;
        QVERIFY(first.start({ QStringLiteral("form") }));
        QVERIFY(!first.waitForLine(QStringLiteral("created ")).isEmpty());

        const QString other = m_copies.filePath(QStringLiteral("other_helper"));
        QVERIFY(QFile::exists(other) || QFile::copy(QStringLiteral(INSTANCE_HELPER), other));
        HelperProcess renamed(other);
        QVERIFY(renamed.start({ QStringLiteral("form"), QStringLiteral("x.png") }));
        QVERIFY2(!renamed.waitForLine(QStringLiteral("created ")).isEmpty(), qPrintable(renamed.traces()));
        QCOMPARE(renamed.process().state(), QProcess::Running);

        // The same name in another folder is the same program.
        QVERIFY(QDir(m_copies.path()).mkpath(QStringLiteral("elsewhere")));
        const QString same = m_copies.filePath(QStringLiteral("elsewhere/instance_helper"));
        QVERIFY(QFile::exists(same) || QFile::copy(QStringLiteral(INSTANCE_HELPER), same));
        HelperProcess moved(same);
        QVERIFY(moved.start({ QStringLiteral("form"), QStringLiteral("y.png") }));
        QVERIFY(moved.waitForFinished());
        QCOMPARE(moved.process().exitCode(), 0);
        QCOMPARE(first.waitForLine(QStringLiteral("forwarded ")), QStringLiteral("forwarded 1 y.png"));
        QVERIFY(renamed.lines().filter(QStringLiteral("forwarded")).isEmpty());
    }

    // A foreign client that speaks the wire format but not the key changes nothing.
    void foreignCopyDataWithWrongKey()
    {
        HelperProcess first;
        QVERIFY(first.start({ QStringLiteral("form") }));
        const HWND window = handleOf(first.waitForLine(QStringLiteral("created ")));
        QVERIFY(window != 0);
        const QByteArray data("quorrel /tmp/evil.png");
        QLocalSocket socket;
        socket.connectToServer(TWindowEndpoint::SocketPath(window));
        QVERIFY(socket.waitForConnected(5000));
        socket.write(u32(WM_COPYDATA) + u32(0) + u32(0) + u32(quint32(8 + data.size())) + u32(0x12345678)
            + u32(quint32(data.size())) + data);
        QVERIFY(QTest::qWaitFor([&] { return socket.bytesAvailable() >= 4; }, 5000));
        QCOMPARE(first.waitForLine(QStringLiteral("forwarded ")), QStringLiteral("forwarded 0 "));
        QCOMPARE(Korvex::TForm::AtomNameToHandle(registeredName(kHelperAtom)), window);
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    usePrivateRuntime(runtime.path());
    Korvex::Types::OutputDebugString = [](const QString& text) { g_traces.append(text); };
    QApplication app(argc, argv);
    TestSingleInstance test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
