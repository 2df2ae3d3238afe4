// SPDX-License-Identifier: MIT
// Case-insensitive lookup tables, the comparers, the lookup3 hash and the dictionary and list
// extensions.
#include "Korvex.Generics.h"

#include <QLocale>
#include <QTest>

using namespace Korvex;
using Platform::EArgumentOutOfRangeException;

class TestLookup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void hashLittleKnownValues_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<quint32>("initval");
        QTest::addColumn<quint32>("hash");
        QTest::newRow("empty") << QByteArray() << 0u << 0xdeadbeefu;
        QTest::newRow("empty, seed") << QByteArray() << 0xdeadbeefu << 0xbd5b7ddeu;
        QTest::newRow("sentence") << QByteArray("Four score and seven years ago") << 0u << 0x17770551u;
        QTest::newRow("sentence, seed 1")
            << QByteArray("Four score and seven years ago") << 1u << 0xcd628161u;
    }
    void hashLittleKnownValues()
    {
        QFETCH(QByteArray, key);
        QFETCH(quint32, initval);
        QFETCH(quint32, hash);
        QCOMPARE(HashLittle(key.constData(), size_t(key.size()), initval), hash);
    }

    void plainComparerHashesUtf16Bytes()
    {
        const TStringComparer plain({}, {}, {});
        const QString text = QStringLiteral("Ab");
        const char bytes[] = { 'A', 0, 'b', 0 };
        QCOMPARE(plain.GetHashCode(text), HashLittle(bytes, 4, 0));
        QVERIFY(plain.GetHashCode(QStringLiteral("abc")) != plain.GetHashCode(QStringLiteral("ABC")));
        QVERIFY(!plain.Equals(QStringLiteral("abc"), QStringLiteral("ABC")));
    }

    void caseInsensitiveComparer_data()
    {
        QTest::addColumn<QString>("left");
        QTest::addColumn<QString>("right");
        QTest::newRow("ascii") << "Key"
                               << "KEY";
        QTest::newRow("umlaut") << "grün"
                                << "GRÜN";
        QTest::newRow("sharp s") << "straße"
                                 << "STRASSE";
    }
    void caseInsensitiveComparer()
    {
        QFETCH(QString, left);
        QFETCH(QString, right);
        const TCaseInsensitiveComparer comparer;
        QVERIFY(comparer.Equals(left, right));
        QCOMPARE(comparer.GetHashCode(left), comparer.GetHashCode(right));
    }

    void givenFunctionsSeeConvertedStrings()
    {
        QStringList seen;
        const TCaseInsensitiveComparer comparer([&seen](const QString& v) {
            seen << v;
            return quint32(v.size());
        });
        QCOMPARE(comparer.GetHashCode(QStringLiteral("abc")), 3u);
        QCOMPARE(seen, QStringList { QStringLiteral("ABC") });
    }

    void lookupIgnoresCase()
    {
        TLookup<QString> table;
        table.Add(QStringLiteral("ABC"), QStringLiteral("first"));
        QString value;
        QVERIFY(table.TryGetValue(QStringLiteral("abc"), value));
        QCOMPARE(value, QStringLiteral("first"));
        QCOMPARE(table.Item(QStringLiteral("Abc")), QStringLiteral("first"));
        QVERIFY(!table.TryGetValue(QStringLiteral("abd"), value));
        QVERIFY(value.isEmpty());
        QVERIFY_THROWS_EXCEPTION(EListError, table.Item(QStringLiteral("abd")));
    }

    void addRaisesForAnExistingKeyAddOrSetValueKeepsTheKey()
    {
        TLookup<QString> table;
        table.Add(QStringLiteral("Key"), QStringLiteral("one"));
        QVERIFY_THROWS_EXCEPTION(EListError, table.Add(QStringLiteral("KEY"), QStringLiteral("two")));
        table.AddOrSetValue(QStringLiteral("KEY"), QStringLiteral("two"));
        QCOMPARE(table.Count(), 1);
        QCOMPARE(table.Keys(), std::vector<QString> { QStringLiteral("Key") });
        QCOMPARE(table.Item(QStringLiteral("key")), QStringLiteral("two"));
    }

    void removeExtractAndRelease()
    {
        TLookup<bool> flags;
        flags.Add(QStringLiteral("Debug"), true);
        flags.Add(QStringLiteral("Elevated"), false);
        QCOMPARE(flags.Extract(QStringLiteral("DEBUG")), true);
        QVERIFY(!flags.ContainsKey(QStringLiteral("debug")));
        QVERIFY_THROWS_EXCEPTION(EListError, flags.Extract(QStringLiteral("debug")));
        flags.Remove(QStringLiteral("elevated"));
        QCOMPARE(flags.Count(), 0);
        flags.Add(QStringLiteral("x"), true);
        flags.Release();
        QCOMPARE(flags.Count(), 0);
    }

    void negativeCapacityRaises()
    {
        QVERIFY_THROWS_EXCEPTION(EArgumentOutOfRangeException, TLookup<int>(-1));
    }

    void cloneKeepsTheComparer()
    {
        TLookup<int> table;
        table.Add(QStringLiteral("one"), 1);
        table.Add(QStringLiteral("two"), 2);
        const auto copy = table.Clone();
        QCOMPARE(copy->Count(), 2);
        QCOMPARE(copy->Item(QStringLiteral("TWO")), 2);
        QCOMPARE(copy->KeyFromValue(1), QStringLiteral("one"));
        QVERIFY(copy->KeyFromValue(3).isEmpty());
    }

    void dictionarySortIsStable()
    {
        TDictionary<int, QString> items;
        items.Add(3, QStringLiteral("b"));
        items.Add(1, QStringLiteral("a"));
        items.Add(2, QStringLiteral("b"));
        items.Add(4, QStringLiteral("a"));
        // By value only; equal values keep their enumeration order.
        const auto byValue = [](const auto& l, const auto& r) { return l.second.compare(r.second); };
        const auto sorted = items.Sort(byValue);
        std::vector<std::pair<int, QString>> enumeration(items.begin(), items.end());
        std::vector<std::pair<int, QString>> expected;
        for (const QString& v : { QStringLiteral("a"), QStringLiteral("b") })
            for (const auto& pair : enumeration)
                if (pair.second == v)
                    expected.push_back(pair);
        QCOMPARE(sorted, expected);
    }

    void listExtensions()
    {
        TList<int> list { 5, 3, 4, 1 };
        list.Sort([](int a, int b) { return a - b; });
        QCOMPARE(list, (TList<int> { 1, 3, 4, 5 }));
        QCOMPARE(list.HIGH(), 3);
        QCOMPARE(TList<int>().HIGH(), -1);
        QVERIFY(Contains(&list, 4));
        QVERIFY(!Contains(&list, 2));
        QVERIFY(!Contains<int>(nullptr, 4));
    }
};

QTEST_GUILESS_MAIN(TestLookup)
#include "tst_lookup.moc"
