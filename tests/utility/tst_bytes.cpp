// SPDX-License-Identifier: MIT
// Byte arrays, streams, string arrays and plain-string helpers.
#include "Korvex.Helpers.h"
#include "Korvex.StringHelper.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Korvex;

class TestBytes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void startsWith_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("prefix");
        QTest::addColumn<bool>("result");
        QTest::newRow("empty prefix of empty array") << QByteArray() << QByteArray() << true;
        QTest::newRow("signature") << QByteArray("\x89PNG\r\n") << QByteArray("\x89PNG") << true;
        QTest::newRow("array shorter") << QByteArray("RI") << QByteArray("RIFF") << false;
        QTest::newRow("different") << QByteArray("GIF89a") << QByteArray("GIF87a") << false;
    }
    void startsWith()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, prefix);
        QFETCH(bool, result);
        QCOMPARE(TBytesHelper::StartsWith(bytes, prefix), result);
    }

    void byteOperations()
    {
        QVERIFY(!TBytesHelper::StartsWith(QByteArray("abc"), nullptr, 2));
        QVERIFY(TBytesHelper::EQ(QByteArray(), QByteArray()));
        QVERIFY(TBytesHelper::Create(nullptr, 5).isEmpty());
        const char data[] = "xyz";
        QCOMPARE(TBytesHelper::Create(data, 2), QByteArray("xy"));
        const QByteArray text("<svg xmlns>");
        QCOMPARE(TBytesHelper::IndexOf(text, "svg"), 1);
        QCOMPARE(TBytesHelper::IndexOf(text, "png"), -1);
        QVERIFY(TBytesHelper::Contains(text, "xmlns"));
        QVERIFY(TBytesHelper::Match(text, 5, "xmlns", 5));
        // A pattern reaching past the end does not match (nothing is read past the array).
        QVERIFY(!TBytesHelper::Match(text, 8, "xmlns", 5));
        QVERIFY(TBytesHelper::ValidIndex(text, 0));
        QVERIFY(!TBytesHelper::ValidIndex(text, text.size()));
        QCOMPARE(TBytesHelper::HIGH(QByteArray()), -1);
    }

    void bytesOfStreamsKeepThePosition()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("f.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("0123456789");
        file.close();
        Platform::TFileStream stream(path, Platform::fmOpenRead);
        stream.SetPosition(4);
        QCOMPARE(TStreamHelper::AsBytes(&stream), QByteArray("0123456789"));
        QCOMPARE(stream.Position(), 4);
        QVERIFY(TStreamHelper::AsBytes(nullptr).isEmpty());

        const auto memory = TStreamHelper::Create(QByteArray("abc"));
        QCOMPARE(memory->Position(), 0);
        memory->SetPosition(2);
        QCOMPARE(TBytesHelper::Create(*memory), QByteArray("abc"));
        QCOMPARE(memory->Position(), 2);
    }

    void streamOperations()
    {
        auto stream = TStreamHelper::Create(QByteArray("hello"));
        QByteArray buffer(3, '\0');
        QCOMPARE(TStreamHelper::Read(*stream, buffer), 3);
        QCOMPARE(buffer, QByteArray("hel"));
        QByteArray none;
        QCOMPARE(TStreamHelper::Read(*stream, none), 0);
        QCOMPARE(stream->Position(), 3);
        QCOMPARE(TStreamHelper::Write(*stream, QByteArray("p!")), 2);
        QCOMPARE(TStreamHelper::AsBytes(stream.get()), QByteArray("help!"));
        QCOMPARE(TStreamHelper::Reset(stream.get())->Position(), 0);
        QVERIFY(!TStreamHelper::IsEmpty(stream.get()));
        QVERIFY(TStreamHelper::IsEmpty(TStreamHelper::Clear(stream.get())));
        QVERIFY(TStreamHelper::IsEmpty(nullptr));
        QCOMPARE(TStreamHelper::Reset(nullptr), nullptr);
    }

    void stringArrays()
    {
        TStringDynArray a { QStringLiteral("B") };
        TStrArrHelper::Add(a, QStringLiteral("b"));
        QCOMPARE(a, QStringList { QStringLiteral("B") });
        QCOMPARE(TStrArrHelper::Append(a, QStringLiteral("b")), 1);
        QCOMPARE(TStrArrHelper::GetHIGH(a), 1);
        QVERIFY(TStrArrHelper::Contains(a, QStringLiteral("b"), false));
        QVERIFY(!TStrArrHelper::Contains(a, QStringLiteral("c"), true));
        // Only ASCII letters ignore their case.
        TStringDynArray umlauts { QStringLiteral("Ä") };
        QVERIFY(!TStrArrHelper::Contains(umlauts, QStringLiteral("ä"), true));
        QCOMPARE(TStrArrHelper::Join(a, QStringLiteral(", ")), QStringLiteral("B, b"));
        TStrArrHelper::SetLENGTH(a, 3);
        QCOMPARE(TStrArrHelper::Count(a), 3);
        QVERIFY(a[2].isEmpty());
        TStrArrHelper::Clear(a);
        QCOMPARE(TStrArrHelper::GetLENGTH(a), 0);
        QStringList list { QStringLiteral("x") };
        TStringsHelper::Add(list, { QStringLiteral("y"), QStringLiteral("x") });
        QCOMPARE(list, (QStringList { QStringLiteral("x"), QStringLiteral("y"), QStringLiteral("x") }));
    }

    void plainStrings()
    {
        QVERIFY(TStrHelper::IsEmpty(QString()));
        QVERIFY(!TStrHelper::IsEmpty(QStringLiteral(" ")));
        QVERIFY(TStrHelper::EndsWith(QString(), QString()));
        QVERIFY(TStrHelper::EndsWith(QStringLiteral("File.PNG"), QStringLiteral(".png"), true));
        QVERIFY(!TStrHelper::EndsWith(QStringLiteral("File.PNG"), QStringLiteral(".png")));
    }
};

QTEST_GUILESS_MAIN(TestBytes)
#include "tst_bytes.moc"
