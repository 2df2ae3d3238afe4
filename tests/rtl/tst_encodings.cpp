// SPDX-License-Identifier: MIT
#include "Encodings.h"

#include <QTest>

using namespace Platform;

Q_DECLARE_METATYPE(const Platform::TEncoding*)

namespace {

const TEncoding* byName(const QByteArray& name)
{
    if (name == "UTF8")
        return TEncoding::UTF8();
    if (name == "Unicode")
        return TEncoding::Unicode();
    if (name == "BigEndianUnicode")
        return TEncoding::BigEndianUnicode();
    if (name == "ASCII")
        return TEncoding::ASCII();
    if (name == "ANSI")
        return TEncoding::ANSI();
    return nullptr;
}

} // namespace

class TestEncodings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bytes_data();
    void bytes();
    void preamble_data();
    void preamble();
    void bufferEncoding_data();
    void bufferEncoding();
    void invalidInput_data();
    void invalidInput();
    void markIsKeptByGetString();
    void getStringRange();
    void defaultIsAnsi();
};

// Text with a Latin letter, a BMP symbol and a character outside the BMP.
static const QString Sample = QStringLiteral(u"A\u00E9\u20AC\U0001F600");

void TestEncodings::bytes_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("roundTrip");

    QTest::newRow("UTF-8") << QByteArray("UTF8") << Sample << QByteArray::fromHex("41c3a9e282acf09f9880")
                           << true;
    QTest::newRow("UTF-16LE") << QByteArray("Unicode") << Sample
                              << QByteArray::fromHex("4100e900ac203dd800de") << true;
    QTest::newRow("UTF-16BE") << QByteArray("BigEndianUnicode") << Sample
                              << QByteArray::fromHex("004100e920acd83dde00") << true;
    QTest::newRow("ANSI is UTF-8") << QByteArray("ANSI") << Sample
                                   << QByteArray::fromHex("41c3a9e282acf09f9880") << true;
    QTest::newRow("ASCII, one ? per character")
        << QByteArray("ASCII") << Sample << QByteArray("A???") << false;
    QTest::newRow("ASCII, plain") << QByteArray("ASCII") << QStringLiteral("Ab 1~\t") << QByteArray("Ab 1~\t")
                                  << true;
    QTest::newRow("UTF-8, lone surrogate")
        << QByteArray("UTF8") << QString(QChar(0xD800)) + u'x' << QByteArray::fromHex("efbfbd78") << false;
    QTest::newRow("empty") << QByteArray("UTF8") << QString() << QByteArray() << true;
    QTest::newRow("NUL inside") << QByteArray("Unicode") << QString(QChar(0)) + u'x'
                                << QByteArray::fromHex("00007800") << true;
}

void TestEncodings::bytes()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QFETCH(bool, roundTrip);

    const TEncoding* e = byName(encoding);
    QCOMPARE(e->GetBytes(text), bytes);
    if (roundTrip)
        QCOMPARE(e->GetString(bytes), text);
}

void TestEncodings::preamble_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("preamble");
    QTest::addColumn<int>("codePage");

    QTest::newRow("UTF8") << QByteArray("UTF8") << QByteArray::fromHex("efbbbf") << 65001;
    QTest::newRow("Unicode") << QByteArray("Unicode") << QByteArray::fromHex("fffe") << 1200;
    QTest::newRow("BigEndianUnicode")
        << QByteArray("BigEndianUnicode") << QByteArray::fromHex("feff") << 1201;
    QTest::newRow("ASCII") << QByteArray("ASCII") << QByteArray() << 20127;
    QTest::newRow("ANSI") << QByteArray("ANSI") << QByteArray() << 65001;
}

void TestEncodings::preamble()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, preamble);
    QFETCH(int, codePage);

    const TEncoding* e = byName(encoding);
    QCOMPARE(e->GetPreamble(), preamble);
    QCOMPARE(e->CodePage(), codePage);
    // The mark is the encoding of U+FEFF, for the encodings that have one.
    if (!preamble.isEmpty())
        QCOMPARE(e->GetBytes(QString(QChar(0xFEFF))), preamble);
    // Each call hands out the same object.
    QCOMPARE(byName(encoding), e);
}

void TestEncodings::bufferEncoding_data()
{
    QTest::addColumn<QByteArray>("buffer");
    QTest::addColumn<QByteArray>("given");
    QTest::addColumn<QByteArray>("expected");
    QTest::addColumn<int>("length");

    const QByteArray text("{}");
    QTest::newRow("UTF-8 mark") << QByteArray::fromHex("efbbbf") + text << QByteArray() << QByteArray("UTF8")
                                << 3;
    QTest::newRow("UTF-16LE mark") << QByteArray::fromHex("fffe7b00") << QByteArray() << QByteArray("Unicode")
                                   << 2;
    QTest::newRow("UTF-16BE mark") << QByteArray::fromHex("feff007b") << QByteArray()
                                   << QByteArray("BigEndianUnicode") << 2;
    QTest::newRow("no mark: default") << text << QByteArray() << QByteArray("ANSI") << 0;
    QTest::newRow("empty buffer") << QByteArray() << QByteArray() << QByteArray("ANSI") << 0;
    QTest::newRow("mark cut short") << QByteArray::fromHex("efbb") << QByteArray() << QByteArray("ANSI") << 0;
    QTest::newRow("the mark alone") << QByteArray::fromHex("efbbbf") << QByteArray() << QByteArray("UTF8")
                                    << 3;
    QTest::newRow("given, its mark present")
        << QByteArray::fromHex("efbbbf") + text << QByteArray("UTF8") << QByteArray("UTF8") << 3;
    QTest::newRow("given, another mark present")
        << QByteArray::fromHex("fffe7b00") << QByteArray("UTF8") << QByteArray("UTF8") << 0;
    QTest::newRow("given, without a mark of its own")
        << QByteArray::fromHex("efbbbf") + text << QByteArray("ANSI") << QByteArray("ANSI") << 0;
}

void TestEncodings::bufferEncoding()
{
    QFETCH(QByteArray, buffer);
    QFETCH(QByteArray, given);
    QFETCH(QByteArray, expected);
    QFETCH(int, length);

    const TEncoding* encoding = byName(given);
    QCOMPARE(TEncoding::GetBufferEncoding(buffer, encoding), qsizetype(length));
    QCOMPARE(encoding, byName(expected));
}

void TestEncodings::invalidInput_data()
{
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");

    const QChar r(QChar::ReplacementCharacter);
    QTest::newRow("stray byte") << QByteArray("UTF8")
                                << QByteArray("a\xFF"
                                              "b")
                                << QString(u'a') + r + u'b';
    QTest::newRow("cut sequence at the end")
        << QByteArray("UTF8") << QByteArray("a\xE2\x82") << QString(u'a') + r;
    QTest::newRow("overlong slash") << QByteArray("UTF8")
                                    << QByteArray("\xC0\xAF"
                                                  "x")
                                    << QString(r) + u'x';
    QTest::newRow("encoded surrogate") << QByteArray("UTF8") << QByteArray("\xED\xA0\x80") << QString(r);
    QTest::newRow("ANSI too") << QByteArray("ANSI") << QByteArray("\xFF") << QString(r);
    QTest::newRow("odd UTF-16 length") << QByteArray("Unicode") << QByteArray("a\0b", 3) << QString(u'a') + r;
    QTest::newRow("ASCII high byte") << QByteArray("ASCII") << QByteArray("a\x80\xFF")
                                     << QStringLiteral("a??");
}

void TestEncodings::invalidInput()
{
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    // How many U+FFFD a bad stretch turns into is the decoder's business; that it turns into
    // replacement characters, and that the good characters around it stay, is ours.
    QString decoded = byName(encoding)->GetString(bytes);
    const QString twice(2, QChar::ReplacementCharacter);
    while (decoded.contains(twice))
        decoded.replace(twice, QString(QChar::ReplacementCharacter));
    QCOMPARE(decoded, text);
}

void TestEncodings::markIsKeptByGetString()
{
    // Decoding does not drop a mark: the caller skips it by the length GetBufferEncoding gives.
    const QByteArray bytes = QByteArray::fromHex("efbbbf") + "x";
    QCOMPARE(TEncoding::UTF8()->GetString(bytes), QString(QChar(0xFEFF)) + u'x');
    const TEncoding* encoding = nullptr;
    const qsizetype skip = TEncoding::GetBufferEncoding(bytes, encoding);
    QCOMPARE(encoding->GetString(bytes, skip, bytes.size() - skip), QStringLiteral("x"));
    // Nor does encoding add one.
    QCOMPARE(TEncoding::Unicode()->GetBytes(QStringLiteral("x")), QByteArray("x\0", 2));
}

void TestEncodings::getStringRange()
{
    const TEncoding* utf8 = TEncoding::UTF8();
    const QByteArray bytes("abcdef");
    QCOMPARE(utf8->GetString(bytes, 2, 3), QStringLiteral("cde"));
    QCOMPARE(utf8->GetString(bytes, 4, 100), QStringLiteral("ef"));
    QCOMPARE(utf8->GetString(bytes, 6, 1), QString());
    QCOMPARE(utf8->GetString(bytes, -1, 2), QString());
    QCOMPARE(utf8->GetString(bytes, 0, 0), QString());
}

void TestEncodings::defaultIsAnsi()
{
    QCOMPARE(TEncoding::Default(), TEncoding::ANSI());
    QVERIFY(TEncoding::Default() != TEncoding::UTF8());
}

QTEST_GUILESS_MAIN(TestEncodings)
#include "tst_encodings.moc"
