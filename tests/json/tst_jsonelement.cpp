// SPDX-License-Identifier: MIT
// TJSONElement and TJSONArray: look-ups and their tolerances, error texts, the element cache,
// the read/write discipline and the Add... operations.
#include "Norvale.JSON.h"

#include "Raised.h"

#include <QLocale>
#include <QTest>

#include <cmath>
#include <ctime>

using namespace Norvale;

namespace {

void useLocale(const QString& name)
{
    QLocale::setDefault(QLocale(name));
}

} // namespace

class TestJSONElement : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Berlin local time (two hours east of UTC in summer), also when run outside CTest.
    void initTestCase()
    {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void cleanup() { QLocale::setDefault(QLocale::c()); }

    void numberIsAString()
    {
        TJSON doc(QStringLiteral(R"({"n":12,"s":"x","b":true,"z":null})"));
        QString text;
        QVERIFY(doc.TryGetString(QStringLiteral("n"), text));
        QCOMPARE(text, QStringLiteral("12"));
        TJSONElement* n = doc.GetElement(QStringLiteral("n"));
        QVERIFY(!n->IsString());
        QVERIFY(n->IsNumber());
        QCOMPARE(n->AsString(), QStringLiteral("12"));
        QVERIFY(doc.GetElement(QStringLiteral("s"))->IsString());
        QVERIFY(doc.GetElement(QStringLiteral("z"))->IsNull());
        QVERIFY(!doc.TryGetString(QStringLiteral("b"), text));
        QVERIFY(text.isEmpty());
        QCOMPARE(raised([&] { doc.GetElement(QStringLiteral("b"))->AsString(); }),
            QStringLiteral("EInvalidCast: Invalid class typecast"));
    }

    void integerReads_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("member");
        QTest::addColumn<bool>("found");
        QTest::addColumn<int>("value");
        for (const char* locale : { "en_US", "de_DE" }) {
            const auto row = [locale](const char* member, bool found, int value) {
                QTest::addRow("%s %s", locale, member)
                    << QString::fromLatin1(locale) << QString::fromLatin1(member) << found << value;
            };
            row("s120", true, 120);
            row("s12", true, 12);
            row("s12.0", true, 12);
            row("s12,00", true, 12);
            row("s12.5", false, 0);
            row("n7", true, 7);
            row("n-5", true, -5);
            row("n2147483648", false, 0);
            row("n1.5", false, 0);
            row("sabc", false, 0);
            row("bool", false, 0);
            row("missing", false, 0);
            row("deep.n", true, 3);
            row("list[1]", true, 20);
        }
    }
    void integerReads()
    {
        QFETCH(QString, locale);
        QFETCH(QString, member);
        QFETCH(bool, found);
        QFETCH(int, value);
        useLocale(locale);
        TJSON doc(QStringLiteral(R"({"s120":"120","s12":"12","s12.0":"12.0","s12,00":"12,00","s12.5":"12.5",
            "n7":7,"n-5":-5,"n2147483648":2147483648,"n1.5":1.5,"sabc":"abc","bool":true,
            "deep":{"n":3},"list":[10,20]})"));
        Integer result = -99;
        QCOMPARE(doc.TryGetInt(member, result), found);
        QCOMPARE(result, value);
        QCOMPARE(doc.GetIntDef(member, 42), found ? value : 42);
    }

    void wordReads()
    {
        TJSON doc(QStringLiteral(R"({"max":"4294967295","neg":-1,"half":1.5,"exp":1e3,"ok":4000000000})"));
        Cardinal value = 7;
        QVERIFY(doc.TryGetWord(QStringLiteral("max"), value));
        QCOMPARE(value, 4294967295u);
        QVERIFY(!doc.TryGetWord(QStringLiteral("neg"), value));
        QCOMPARE(value, 0u);
        QVERIFY(doc.TryGetWord(QStringLiteral("ok"), value));
        QCOMPARE(value, 4000000000u);
        // A number that is not an integer is a conversion error for TryGetWord, a miss for TryGetInt.
        QVERIFY(raised([&] { doc.TryGetWord(QStringLiteral("half"), value); }).startsWith(u"EConvertError"));
        QVERIFY(raised([&] { doc.TryGetWord(QStringLiteral("exp"), value); }).startsWith(u"EConvertError"));
        Integer signedValue = 0;
        QVERIFY(!doc.TryGetInt(QStringLiteral("half"), signedValue));
        QVERIFY(doc.TryGetInt(QStringLiteral("ok"), value));
        QVERIFY(!doc.TryGetInt(QStringLiteral("neg"), value));
    }

    void floatReads_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::newRow("point") << QStringLiteral("en_US");
        QTest::newRow("comma") << QStringLiteral("de_DE");
    }
    void floatReads()
    {
        QFETCH(QString, locale);
        useLocale(locale);
        TJSON doc(QStringLiteral(R"({"c":"1,5","p":"2.25","t":"1,000.5","n":-0.125,"x":"x"})"));
        double value = 0;
        QVERIFY(doc.TryGetFloat(QStringLiteral("c"), value));
        QCOMPARE(value, 1.5);
        QVERIFY(doc.TryGetFloat(QStringLiteral("p"), value));
        QCOMPARE(value, 2.25);
        QVERIFY(!doc.TryGetFloat(QStringLiteral("t"), value));
        QVERIFY(doc.TryGetFloat(QStringLiteral("n"), value));
        QCOMPARE(value, -0.125);
        QCOMPARE(doc.GetFloatDef(QStringLiteral("x"), 9.5), 9.5);
    }

    void lenientIntegerReads()
    {
        TJSON doc(QStringLiteral(R"({"s":"17","bad":"1.0","n":4.0,"f":4.5,"neg":-3,"b":false})"));
        QCOMPARE(doc.GetIntStr(QStringLiteral("s"), -1), 17);
        QCOMPARE(doc.GetIntStr(QStringLiteral("bad"), -1), -1);
        QCOMPARE(doc.GetIntStr(QStringLiteral("n"), -1), 4);
        QCOMPARE(doc.GetIntStr(QStringLiteral("f"), -1), -1);
        QCOMPARE(doc.GetIntStr(QStringLiteral("b"), -1), -1);
        QCOMPARE(doc.GetIntStr(QStringLiteral("none"), -1), -1);
        QCOMPARE(doc.GetWordStr(QStringLiteral("neg"), 5u), 5u);
        QCOMPARE(doc.GetWordStr(QStringLiteral("n"), 5u), 4u);
    }

    void raisingLookUps_data()
    {
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("message");
        const auto row = [](const char* call, const char* member, const char* message) {
            QTest::addRow("%s %s", call, member)
                << QString::fromLatin1(call) << QString::fromLatin1(member) << QString::fromUtf8(message);
        };
        row("String", "z", R"(Cannot convert element "z" from NULL to String)");
        row("String", "none", R"(Element "none" not found or not a string element)");
        row("Int", "z", R"(Cannot convert element "z" from NULL to Integer)");
        row("Int", "s", R"(Element "s" not found or not a valid integer element)");
        row("Word", "z", R"(Cannot convert element "z" from NULL to Word)");
        row("Word", "s", R"(Element "s" not found or not a word element)");
        row("Float", "z", R"(Cannot convert element "z" from NULL to Float)");
        row("Float", "s", R"(Element "s" not found or not a valid floating point element)");
        row("Bool", "z", R"(Cannot convert element "z" from NULL to Boolean)");
        row("Bool", "s", R"(Element "s" not found or not BOOLEAN element)");
        row("Date", "z", R"(Cannot convert element "z" from NULL to Date)");
        row("Date", "s", R"(Element "s" not found or not valid Date element)");
        row("Time", "z", R"(Cannot convert element "z" from NULL to Time)");
        row("Time", "s", R"(Element "s" not found or not valid Time element)");
        row("DateTime", "z", R"(Cannot convert element "z" from NULL to DateTime)");
        row("DateTime", "s", R"(Element "s" not found or not valid DateTime element)");
        row("Array", "z", R"(Cannot convert element "z" from NULL to Array)");
        row("Array", "s", R"(Element "s" not found or not ARRAY element)");
        row("Element", "none", R"(Element "none" not found)");
    }
    void raisingLookUps()
    {
        QFETCH(QString, call);
        QFETCH(QString, member);
        QFETCH(QString, message);
        TJSON doc(QStringLiteral(R"({"z":null,"s":"text"})"));
        const QString got = raised([&] {
            if (call == u"String")
                doc.GetString(member);
            else if (call == u"Int")
                doc.GetInt(member);
            else if (call == u"Word")
                doc.GetWord(member);
            else if (call == u"Float")
                doc.GetFloat(member);
            else if (call == u"Bool")
                doc.GetBool(member);
            else if (call == u"Date")
                doc.GetDate(member);
            else if (call == u"Time")
                doc.GetTime(member);
            else if (call == u"DateTime")
                doc.GetDateTime(member);
            else if (call == u"Array")
                doc.GetArray(member);
            else
                doc.GetElement(member);
        });
        QCOMPARE(got, QStringLiteral("EJSONException: ") + message);
    }

    void dateTimeReads()
    {
        TJSON doc(QStringLiteral(R"({"zero":0,"flag":true,"unix":1716316928,"iso":"2024-05-21T18:42:08Z",
            "short":"21-05-2024 18:42","bad":"yesterday"})"));
        TDateTime value = 5;
        QVERIFY(!doc.TryGetDateTime(QStringLiteral("zero"), value));
        QVERIFY(!doc.TryGetDateTime(QStringLiteral("flag"), value));
        QCOMPARE(value, 0.0);
        QVERIFY(!doc.TryGetDateTime(QStringLiteral("bad"), value));
        // 18:42:08 UTC is 20:42:08 in Berlin summer time.
        const TDateTime local = Platform::EncodeDateTime(2024, 5, 21, 20, 42, 8, 0);
        QVERIFY(doc.TryGetDateTime(QStringLiteral("unix"), value));
        QCOMPARE(value, local);
        QVERIFY(doc.TryGetDateTime(QStringLiteral("iso"), value));
        QVERIFY(std::fabs(value - local) < 1e-8);
        TDate date = 0;
        TTime time = 0;
        QVERIFY(doc.TryGetDate(QStringLiteral("short"), date));
        QCOMPARE(date, Platform::EncodeDate(2024, 5, 21));
        QVERIFY(doc.TryGetTime(QStringLiteral("short"), time));
        QVERIFY(std::fabs(time - Platform::EncodeTime(18, 42, 0, 0)) < 1e-9);
        QCOMPARE(doc.GetDateTimeDef(QStringLiteral("bad"), 3.0), 3.0);
    }

    void elementCacheAndChildren()
    {
        TJSON doc(QStringLiteral(R"({"a":{"x":1},"b":2,"a":{"x":9}})"));
        TJSONElement* first = nullptr;
        TJSONElement* second = nullptr;
        QVERIFY(doc.TryGetElement(QStringLiteral("a"), first));
        QVERIFY(doc.TryGetElement(QStringLiteral("a"), second));
        QCOMPARE(first, second);
        QCOMPARE(first->Name(), QStringLiteral("a"));
        QCOMPARE(doc.Count(), 3);
        QCOMPARE(doc.HIGH(), 2);
        QCOMPARE(doc.GetChild(0), first);
        QCOMPARE(doc.GetChild(1)->Name(), QStringLiteral("b"));
        // A repeated name stands for its first member.
        QCOMPARE(doc.GetChild(2), first);
        QCOMPARE(doc.GetChild(3), nullptr);
        QCOMPARE(doc.GetChild(-1), nullptr);
        QCOMPARE(first->GetInt(QStringLiteral("x")), 1);
        QVERIFY(doc.GetElementNIL(QStringLiteral("none")) == nullptr);
    }

    void arrays()
    {
        TJSON doc(QStringLiteral(R"({"list":[1,"two",{"k":true}],"obj":{"inner":[5]}})"));
        TJSONArray* list = nullptr;
        QVERIFY(doc.TryGetArray(QStringLiteral("list"), list));
        TJSONArray* again = nullptr;
        QVERIFY(doc.TryGetArray(QStringLiteral("list"), again));
        QCOMPARE(list, again);
        QCOMPARE(list->Count(), 3);
        QCOMPARE(list->GetItem(1)->AsString(), QStringLiteral("two"));
        QVERIFY(list->GetItem(2)->GetBool(QStringLiteral("k")));
        QStringList seen;
        for (TJSONElement* item : *list)
            seen << item->AsJSON();
        QCOMPARE(seen,
            QStringList({ QStringLiteral("1"), QStringLiteral("\"two\""), QStringLiteral(R"({"k":true})") }));
        auto it = list->GetEnumerator();
        int n = 0;
        while (it.MoveNext())
            QCOMPARE(it.Current(), list->GetItem(n++));
        QCOMPARE(n, 3);
        QVERIFY(doc.TryGetArray(QStringLiteral("obj.inner"), list));
        QCOMPARE(list->GetItem(0)->AsNumber(), 5.0);
        QVERIFY(raised([&] { list->GetItem(1); }).startsWith(u"EArgumentOutOfRangeException"));
        TJSONElement* listElement = doc.GetElement(QStringLiteral("list"));
        QVERIFY(listElement->IsArray());
        QCOMPARE(listElement->AsArray()->Count(), 3);
        QCOMPARE(doc.GetElement(QStringLiteral("obj"))->AsArray(), nullptr);
        TJSONElement* unused = nullptr;
        QCOMPARE(raised([&] { listElement->TryGetElement(QStringLiteral("k"), unused); }),
            QStringLiteral(R"(EJSONException: Cannot extract simple element "k" from array "list")"));
    }

    void readWriteDiscipline()
    {
        TJSON built;
        built.AddElement(QStringLiteral("child"));
        QCOMPARE(
            raised([&] { built.Count(); }), QStringLiteral("EJSONException: JSON instance is not readable!"));
        TJSON loaded(QStringLiteral("{}"));
        QCOMPARE(raised([&] { loaded.AddString(QStringLiteral("a"), QStringLiteral("b")); }),
            QStringLiteral("EJSONException: JSON instance is not writable!"));
        // Plain members keep a document readable.
        TJSON flat;
        flat.AddString(QStringLiteral("a"), QStringLiteral("b"))->AddInt(QStringLiteral("i"), 3);
        QCOMPARE(flat.GetString(QStringLiteral("a")), QStringLiteral("b"));
        QCOMPARE(flat.GetJSON(), QStringLiteral(R"({"a":"b","i":3})"));
    }

    void numberTexts_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("integral") << 3.0 << QStringLiteral("3");
        QTest::newRow("fraction") << 3.25 << QStringLiteral("3.25");
        QTest::newRow("negative") << -0.5 << QStringLiteral("-0.5");
        QTest::newRow("tenth") << 0.1 << QStringLiteral("0.1");
        QTest::newRow("small") << 1.5e-7 << QStringLiteral("1.5E-7");
        QTest::newRow("huge") << 1e300 << QStringLiteral("1E300");
        QTest::newRow("third") << 1.0 / 3 << QStringLiteral("0.3333333333333333");
        QTest::newRow("nan") << std::nan("") << QStringLiteral("null");
    }
    void numberTexts()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        TJSON doc;
        doc.AddFloat(QStringLiteral("v"), value);
        QCOMPARE(doc.GetJSON(), QStringLiteral(R"({"v":)") + text + u'}');
        if (std::isfinite(value))
            QCOMPARE(TJSON(doc.GetJSON()).GetFloat(QStringLiteral("v")), value);
    }

    void adds()
    {
        useLocale(QStringLiteral("de_DE"));
        TJSON doc;
        doc.AddInt64(QStringLiteral("big"), (qint64(1) << 53) + 1)
            ->AddWord(QStringLiteral("w"), 4294967295u)
            ->AddBool(QStringLiteral("t"), true)
            ->AddCurrency(QStringLiteral("c"), Currency { -123450 })
            ->AddBytes(QStringLiteral("bin"), QByteArray("\x00\xff", 2))
            ->Add(QStringLiteral("s"), "ä\n");
        doc.AddNull(QStringLiteral("z"));
        doc.AddArray(QStringLiteral("mixed"), QList<double> { 1.5, 2 });
        doc.AddStringArray(QStringLiteral("lines"), { QStringLiteral("a"), QStringLiteral("b") });
        doc.AddIntegerArray(QStringLiteral("ints"), { QStringLiteral("2.5"), QStringLiteral("3,0") });
        QCOMPARE(doc.GetJSON(),
            QStringLiteral(
                R"({"big":9007199254740992,"w":4294967295,"t":true,"c":-12.345,"bin":"AP8=",)"
                R"("s":"\u00E4\u000A","z":null,"mixed":[1.5,2],"lines":["a","b"],"ints":[2.5,3]})"));
        // A line that does not convert leaves the document as it was.
        const QString before = doc.GetJSON();
        QVERIFY(raised([&] {
            doc.AddFloatArray(QStringLiteral("bad"), { QStringLiteral("1"), QStringLiteral("x") });
        }).startsWith(u"EConvertError"));
        QCOMPARE(doc.GetJSON(), before);
    }

    void unnamedChildren()
    {
        TJSON doc;
        TJSONElement* a = doc.AddElement(QString());
        TJSONElement* b = doc.AddElement(QString());
        QVERIFY(a != b);
        QCOMPARE(a->Name(), QString());
        const TJSONElement::TJSONElements* cache = doc.SubElementsCache();
        QCOMPARE(cache->Find(QStringLiteral("\u00A40")), a);
        QCOMPARE(cache->Find(QStringLiteral("\u00A41")), b);
        doc.AddElement(QStringLiteral("named"));
        QVERIFY(raised([&] { doc.AddElement(QStringLiteral("named")); }).startsWith(u"EArgumentException"));
        QCOMPARE(doc.GetJSON(), QStringLiteral(R"({"":{},"":{},"named":{}})"));
    }

    void buildingArrays()
    {
        TJSON doc;
        TJSONArray* list = doc.AddArray(QStringLiteral("items"));
        list->Add(QStringLiteral("first"))->AddInt(QStringLiteral("n"), 1);
        list->Add()->AddString(QStringLiteral("s"), QStringLiteral("x"));
        list->Add();
        TJSONElement* fourth = list->Add();
        QCOMPARE(fourth->Name(), QStringLiteral("\u00A43"));
        QCOMPARE(list->GetItem(1)->Name(), QStringLiteral("\u00A41"));
        QCOMPARE(doc.GetJSON(), QStringLiteral(R"({"items":[{"n":1},{"s":"x"},{},{}]})"));
        TJSONArray* numbers = doc.AddArray(QStringLiteral("u"), QList<Cardinal> { 1, 4294967295u });
        QCOMPARE(numbers->Count(), 2);
        QVERIFY(doc.GetJSON().endsWith(QStringLiteral(R"("u":[1,4294967295]})")));
    }

    void dateTimeAdds()
    {
        TJSON doc;
        const TDateTime moment = Platform::EncodeDateTime(2024, 5, 21, 18, 42, 8, 750);
        doc.AddDateTime(QStringLiteral("utc"), moment, true)
            ->AddDateTime(QStringLiteral("local"), moment)
            ->AddDate(QStringLiteral("d"), moment)
            ->AddTime(QStringLiteral("t"), moment);
        QCOMPARE(doc.GetJSON(),
            QStringLiteral(R"({"utc":"2024-05-21T18:42:08Z","local":"2024-05-21T18:42:08+02:00",)"
                           R"("d":"2024-05-21","t":"18:42:08+02:00"})"));
    }
};

QTEST_GUILESS_MAIN(TestJSONElement)
#include "tst_jsonelement.moc"
