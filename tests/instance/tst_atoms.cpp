// SPDX-License-Identifier: MIT
// The per-user global atom table: reference counts, names without case, the stored name, the
// numbers, the files, and one table for several processes at once.
#include "HelperProcess.h"
#include "Atoms.h"
#include "LastError.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <sys/stat.h>

using namespace Platform;

class TestAtoms : public QObject
{
    Q_OBJECT

    // Drops every reference to name.
    static void removeAll(const QString& name)
    {
        while (ATOM atom = GlobalFindAtom(name))
            QCOMPARE(GlobalDeleteAtom(atom), ATOM(0));
    }
    static QString storedName(ATOM atom)
    {
        QString name;
        GlobalGetAtomName(atom, name, 256);
        return name;
    }

private Q_SLOTS:
    void referencesAreCounted()
    {
        const ATOM first = GlobalAddAtom(QStringLiteral("Counted"));
        QVERIFY(first >= MinGlobalAtom);
        QCOMPARE(GlobalAddAtom(QStringLiteral("Counted")), first);
        QCOMPARE(GlobalDeleteAtom(first), ATOM(0));
        QCOMPARE(GlobalFindAtom(QStringLiteral("Counted")), first);
        QCOMPARE(GlobalDeleteAtom(first), ATOM(0));
        QCOMPARE(GlobalFindAtom(QStringLiteral("Counted")), ATOM(0));
        QCOMPARE(GetLastError(), quint32(ENOENT));
        // Gone: one more deletion fails and answers the atom.
        QCOMPARE(GlobalDeleteAtom(first), first);
        QCOMPARE(GetLastError(), quint32(ENOENT));
    }

    void namesCompareWithoutCase_data()
    {
        QTest::addColumn<QString>("added");
        QTest::addColumn<QString>("looked");
        QTest::newRow("lower finds mixed") << "QuOrReL"
                                           << "quorrel";
        QTest::newRow("upper finds mixed") << "QuOrReL"
                                           << "QUORREL";
        QTest::newRow("non-ASCII") << QString::fromUtf8("Ärger") << QString::fromUtf8("äRGER");
        QTest::newRow("dotless i") << QString::fromUtf8("ıi") << QStringLiteral("Ii");
    }
    void namesCompareWithoutCase()
    {
        QFETCH(QString, added);
        QFETCH(QString, looked);
        const ATOM atom = GlobalAddAtom(added);
        QVERIFY(atom != 0);
        QCOMPARE(GlobalFindAtom(looked), atom);
        // A second add under the other case counts on the same atom and keeps the first name.
        QCOMPARE(GlobalAddAtom(looked), atom);
        QCOMPARE(storedName(atom), added);
        removeAll(added);
    }

    void differentNamesAreDifferentAtoms()
    {
        const ATOM a = GlobalAddAtom(QStringLiteral("quorrel"));
        const ATOM b = GlobalAddAtom(QStringLiteral("quorrel2"));
        QVERIFY(a != 0 && b != 0 && a != b);
        QCOMPARE(GlobalFindAtom(QStringLiteral("quorrel2")), b);
        removeAll(QStringLiteral("quorrel"));
        removeAll(QStringLiteral("quorrel2"));
    }

    void numbersStartAtC000AndAreReused()
    {
        const ATOM a = GlobalAddAtom(QStringLiteral("first"));
        const ATOM b = GlobalAddAtom(QStringLiteral("second"));
        QCOMPARE(a, ATOM(0xC000));
        QCOMPARE(b, ATOM(0xC001));
        QCOMPARE(GlobalDeleteAtom(a), ATOM(0));
        QCOMPARE(GlobalAddAtom(QStringLiteral("third")), ATOM(0xC000));
        removeAll(QStringLiteral("second"));
        removeAll(QStringLiteral("third"));
    }

    void entryFileHoldsCountAndName()
    {
        const ATOM atom = GlobalAddAtom(QStringLiteral("OnDisk"));
        GlobalAddAtom(QStringLiteral("ONDISK"));
        QFile file(AtomTableDir() + QStringLiteral("/%1").arg(atom, 4, 16).toUpper());
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        QCOMPARE(file.readAll(), QByteArray("2\nOnDisk\n"));
        QCOMPARE(file.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup),
            QFileDevice::Permissions());
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(AtomTableDir()).constData(), &info), 0);
        QCOMPARE(info.st_mode & 0777, mode_t(0700));
        removeAll(QStringLiteral("OnDisk"));
        QVERIFY(!file.exists());
    }

    void malformedEntryIsNoAtom()
    {
        QFile junk(AtomTableDir() + QStringLiteral("/C000"));
        QVERIFY(junk.open(QIODevice::WriteOnly));
        junk.write("not a count\nJunk\n");
        junk.close();
        QCOMPARE(GlobalFindAtom(QStringLiteral("Junk")), ATOM(0));
        // Its number is not handed out while the file is there.
        const ATOM atom = GlobalAddAtom(QStringLiteral("Junk"));
        QCOMPARE(atom, ATOM(0xC001));
        removeAll(QStringLiteral("Junk"));
        QVERIFY(junk.remove());
    }

    void invalidArguments_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("empty") << QString();
        QTest::newRow("256 characters") << QString(256, QLatin1Char('a'));
        QTest::newRow("line break") << QStringLiteral("a\nb");
    }
    void invalidArguments()
    {
        QFETCH(QString, name);
        QCOMPARE(GlobalAddAtom(name), ATOM(0));
        QCOMPARE(GetLastError(), quint32(EINVAL));
        QCOMPARE(GlobalFindAtom(name), ATOM(0));
    }

    void longestNameIsKept()
    {
        const QString name(MaxAtomNameLength, QLatin1Char('x'));
        const ATOM atom = GlobalAddAtom(name);
        QVERIFY(atom != 0);
        QCOMPARE(storedName(atom), name);
        QString cut;
        QCOMPARE(GlobalGetAtomName(atom, cut, 11), quint32(10));
        QCOMPARE(cut, QString(10, QLatin1Char('x')));
        removeAll(name);
    }

    void numbersBelowC000AreRefused()
    {
        QCOMPARE(GlobalDeleteAtom(0x1234), ATOM(0x1234));
        QCOMPARE(GetLastError(), quint32(EINVAL));
        QString name;
        QCOMPARE(GlobalGetAtomName(0x1234, name, 256), quint32(0));
    }

    // Several processes adding at once lose no reference: every change is under the lock.
    void processesShareOneTable()
    {
        constexpr int processes = 4;
        constexpr int times = 25;
        std::vector<std::unique_ptr<HelperProcess>> helpers;
        for (int i = 0; i < processes; ++i) {
            helpers.push_back(std::make_unique<HelperProcess>());
            QVERIFY(helpers.back()->start(
                { QStringLiteral("atoms-add"), QStringLiteral("Shared"), QString::number(times) }));
        }
        for (auto& helper : helpers) {
            QVERIFY(helper->waitForFinished(60000));
            QCOMPARE(helper->process().exitCode(), 0);
        }
        const ATOM atom = GlobalFindAtom(QStringLiteral("shared"));
        QVERIFY(atom != 0);
        for (int i = 0; i < processes * times; ++i)
            QCOMPARE(GlobalDeleteAtom(atom), ATOM(0));
        QCOMPARE(GlobalFindAtom(QStringLiteral("shared")), ATOM(0));
    }
};

int main(int argc, char** argv)
{
    QTemporaryDir runtime;
    usePrivateRuntime(runtime.path());
    QCoreApplication app(argc, argv);
    TestAtoms test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_atoms.moc"
