// SPDX-License-Identifier: MIT
// TJSON: loading from every source, the parse errors, saving, cloning, clearing, the stream
// hand-over, ParseJSON's array wrapping and the indented text of NiceJSON.
#include "Norvale.JSON.h"

#include "Encodings.h"
#include "Raised.h"
#include "Streams.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Norvale;

class TestJSONDocument : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arrayIsWrapped()
    {
        TJSON doc(QStringLiteral("  [1, 2]"));
        QCOMPARE(doc.Count(), 1);
        QCOMPARE(doc.GetChild(0)->Name(), QString());
        TJSONArray* list = nullptr;
        QVERIFY(doc.TryGetArray(QString(), list));
        QCOMPARE(list->Count(), 2);
        QCOMPARE(list->GetItem(1)->AsNumber(), 2.0);
        QCOMPARE(doc.GetJSON(), QStringLiteral(R"({"":[1,2]})"));
    }

    void badText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("string") << QStringLiteral("\"x\"");
        QTest::newRow("number") << QStringLiteral("12");
        QTest::newRow("true") << QStringLiteral("true");
        QTest::newRow("null") << QStringLiteral("null");
        QTest::newRow("unclosed") << QStringLiteral("{\"a\":1");
        QTest::newRow("trailing") << QStringLiteral("{} x");
        QTest::newRow("array then members") << QStringLiteral("[1],\"a\":2");
        QTest::newRow("too deep") << QString(600, u'[') + QString(600, u']');
        QTest::newRow("overflowing number") << QStringLiteral("{\"a\":1e400}");
    }
    void badText()
    {
        QFETCH(QString, text);
        QVERIFY(!ParseJSON(text));
        TJSON doc(QStringLiteral("{\"kept\":1}"));
        QCOMPARE(raised([&] { doc.LoadFromString(text); }),
            QStringLiteral("EJSONParseException: Invalid JSON String"));
        // A failed load leaves the document as it was.
        QCOMPARE(doc.GetInt(QStringLiteral("kept")), 1);
    }

    void loadErrorsNameTheSource()
    {
        TJSON doc;
        Platform::TMemoryStream stream;
        stream.WriteBytes(QByteArray("nope"));
        QCOMPARE(raised([&] { doc.LoadFromStream(stream); }),
            QStringLiteral("EJSONParseException: Invalid JSON in TMemoryStream"));
        QCOMPARE(raised([&] { doc.LoadFromBytes(QByteArray()); }),
            QStringLiteral("EJSONParseException: Invalid JSON data in Byte Array"));
        QVERIFY(!doc.IsValid());
    }

    void sourcesAndEncodings()
    {
        const QString text = QStringLiteral(R"({"name":"Grüße"})");
        Platform::TStringStream utf16(text, Platform::TEncoding::Unicode());
        utf16.SetPosition(utf16.Size());
        QCOMPARE(TJSON(utf16, nullptr).GetString(QStringLiteral("name")), QStringLiteral("Grüße"));
        const QByteArray utf8 = text.toUtf8();
        QCOMPARE(TJSON(utf8, nullptr).GetString(QStringLiteral("name")), QStringLiteral("Grüße"));
        QByteArray saved;
        TJSON(utf8, nullptr).SaveToBytes(saved, Platform::TEncoding::Unicode());
        QCOMPARE(TJSON(saved, Platform::TEncoding::Unicode()).GetJSON(),
            QStringLiteral(R"({"name":"Gr\u00FC\u00DFe"})"));
    }

    void files()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("doc.json"));
        TJSON built;
        built.AddString(QStringLiteral("text"), QStringLiteral("é\tx"));
        built.AddArray(QStringLiteral("list"), QList<Integer> { 1, 2 })
            ->Add()
            ->AddBool(QStringLiteral("b"), false);
        built.SaveToFile(path, true);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(bytes.contains("\"text\": \"\xC3\xA9\\u0009x\",\r\n"));
        // The constructor loads a file of that name, and the indented text reads back the same.
        TJSON loaded(path);
        QCOMPARE(loaded.GetJSON(), built.GetJSON());
        QCOMPARE(TJSON::CreateFromFile(path)->GetJSON(), built.GetJSON());
        QCOMPARE(raised([&] { TJSON(dir.filePath(QStringLiteral("none.json"))); }),
            QStringLiteral("EJSONParseException: Invalid JSON String"));
        QVERIFY(raised([&] {
            loaded.SaveToFile(dir.filePath(QStringLiteral("no/such/dir.json")));
        }).startsWith(u"EFCreateError: Cannot create file"));
    }

    void loadTwiceAndClear()
    {
        TJSON doc(QStringLiteral(R"({"a":1})"));
        QVERIFY(doc.GetElement(QStringLiteral("a")));
        doc.LoadFromString(QStringLiteral(R"({"b":2})"));
        QCOMPARE(doc.Count(), 1);
        QVERIFY(!doc.GetElementNIL(QStringLiteral("a")));
        QVERIFY(doc.ReadOnly);
        doc.Clear();
        QVERIFY(!doc.IsValid());
        QVERIFY(!doc.ReadOnly && !doc.WriteOnly);
        QCOMPARE(doc.GetJSON(), QStringLiteral("{}"));
        doc.AddInt(QStringLiteral("c"), 3);
        QCOMPARE(doc.GetJSON(), QStringLiteral(R"({"c":3})"));
    }

    void cloneIsIndependentAndReadOnly()
    {
        TJSON doc;
        doc.AddElement(QStringLiteral("x"))->AddString(QStringLiteral("y"), QStringLiteral("z"));
        const std::unique_ptr<TJSON> copy = doc.Clone();
        QCOMPARE(copy->GetJSON(), doc.GetJSON());
        QCOMPARE(copy->GetElement(QStringLiteral("x"))->GetString(QStringLiteral("y")), QStringLiteral("z"));
        QVERIFY(copy->ReadOnly);
    }

    void streamHandOver()
    {
        TJSON doc(QStringLiteral(R"({"a":1})"));
        Platform::TStream* out = doc.AsStream();
        QCOMPARE(doc.StreamMode, TJSON::TStreamMode::Read);
        QCOMPARE(out->ReadBytes(out->Size()), QByteArray(R"({"a":1})"));
        QCOMPARE(doc.AsStream(), out);
        QCOMPARE(out->Position(), 0);

        TJSON target;
        Platform::TStream* in = target.AsStream(Platform::TEncoding::Unicode());
        QCOMPARE(target.StreamMode, TJSON::TStreamMode::Write);
        in->WriteBytes(Platform::TEncoding::Unicode()->GetBytes(QStringLiteral(R"({"from":"stream"})")));
        QCOMPARE(target.GetString(QStringLiteral("from")), QStringLiteral("stream"));
        QCOMPARE(target.StreamMode, TJSON::TStreamMode::Undefined);
        QVERIFY(target.ReadOnly);
        QCOMPARE(target.ReadEncoding, nullptr);
    }

    void niceText()
    {
        QCOMPARE(NiceJSON(QStringLiteral(R"({"n":1,"list":[true,"é"]})")),
            QStringLiteral("{\r\n  \"n\": 1,\r\n  \"list\": [\r\n    true,\r\n    \"é\"\r\n  ]\r\n}"));
        QCOMPARE(NiceJSON(QStringLiteral("{}")), QStringLiteral("{\r\n}"));
        QCOMPARE(
            NiceJSON(QStringLiteral(R"({"o":{}})"), 4), QStringLiteral("{\r\n    \"o\": {\r\n    }\r\n}"));
        QCOMPARE(NiceJSON(static_cast<const TJSON*>(nullptr)), QStringLiteral("{NIL}"));
        QCOMPARE(NiceJSON(QStringLiteral("{broken")), QStringLiteral("{broken"));
        TJSON doc(QStringLiteral(R"({"a":[]})"));
        QCOMPARE(doc.NiceJSON(), QStringLiteral("{\r\n  \"a\": [\r\n  ]\r\n}"));
    }

    void compactEscapes()
    {
        TJSON doc;
        doc.AddString(QStringLiteral("k\"\\"), QStringLiteral("\x01/\u20AC\U0001F600"));
        QCOMPARE(doc.GetJSON(), QStringLiteral("{\"k\\\"\\\\\":\"\\u0001/\\u20AC\\uD83D\\uDE00\"}"));
        QCOMPARE(
            TJSON(doc.GetJSON()).GetString(QStringLiteral("k\"\\")), QStringLiteral("\x01/\u20AC\U0001F600"));
    }

    void numbersKeepTheirText()
    {
        const QString text = QStringLiteral(R"({"a":1.50,"b":-0.0,"c":12345678901234567890123,"d":1E+2})");
        TJSON doc(text);
        QCOMPARE(
            doc.GetJSON(), QStringLiteral(R"({"a":1.50,"b":-0.0,"c":12345678901234567890123,"d":1E+2})"));
    }

    // Short ASCII texts are kept inside the value, longer or non-ASCII ones outside it: both
    // sides of that line read back and write out unchanged.
    void textsAroundTheInPlaceLength_data()
    {
        QTest::addColumn<QString>("json");
        QTest::newRow("empty") << QStringLiteral(R"({"s":""})");
        QTest::newRow("five") << QStringLiteral(R"({"s":"abcde"})");
        QTest::newRow("six") << QStringLiteral(R"({"s":"abcdef"})");
        QTest::newRow("short non-ASCII") << QStringLiteral("{\"s\":\"\u00E9\"}");
        QTest::newRow("short number") << QStringLiteral(R"({"s":-12.5})");
        QTest::newRow("long number") << QStringLiteral(R"({"s":-1.25E+300})");
        QTest::newRow("integers in an array") << QStringLiteral(R"({"s":[0,-1,99999,-99999,9223372036854775807]})");
    }

    void textsAroundTheInPlaceLength()
    {
        QFETCH(QString, json);
        TJSON doc(json);
        QCOMPARE(NiceJSON(json, 0).remove(QStringLiteral("\r\n")).remove(u' '), QString(json).remove(u' '));
        QCOMPARE(doc.GetJSON(), QString(json).replace(QStringLiteral("\u00E9"), QStringLiteral("\\u00E9")));
    }

    // An element handed out for an array's item still writes into that item after many more
    // items are added.
    void arrayItemsStayPutWhileTheArrayGrows()
    {
        TJSON doc;
        TJSONArray* list = doc.AddArray(QStringLiteral("list"));
        TJSONElement* first = list->Add();
        first->AddInt(QStringLiteral("n"), 0);
        for (int i = 1; i <= 300; ++i)
            list->Add()->AddInt(QStringLiteral("n"), i);
        first->AddString(QStringLiteral("s"), QStringLiteral("still here"));
        TJSON copy(doc.GetJSON());
        TJSONArray* read = copy.GetArray(QStringLiteral("list"));
        QCOMPARE(read->Count(), 301);
        QCOMPARE(read->GetItem(0)->GetString(QStringLiteral("s")), QStringLiteral("still here"));
        QCOMPARE(read->GetItem(257)->GetInt(QStringLiteral("n")), 257);
    }
};

QTEST_GUILESS_MAIN(TestJSONDocument)
#include "tst_jsondocument.moc"
