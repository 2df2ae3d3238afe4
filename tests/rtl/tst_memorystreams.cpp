// SPDX-License-Identifier: MIT
#include "Encodings.h"
#include "Exceptions.h"
#include "Streams.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace Platform;

Q_DECLARE_METATYPE(Platform::TSeekOrigin)

namespace {

const QByteArray Digits("0123456789");

const TEncoding* encodingByName(const QByteArray& name)
{
    if (name == "UTF8")
        return TEncoding::UTF8();
    if (name == "Unicode")
        return TEncoding::Unicode();
    return nullptr;
}

} // namespace

class TestMemoryStreams : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void seek_data();
    void seek();
    void readPastTheEnd();
    void readBufferRaises();
    void writeOverwritesThenExtends();
    void setSize_data();
    void setSize();
    void copyFrom_data();
    void copyFrom();
    void copyFromShortSource();
    void memoryIsTheContents();
    void fileRoundTrip();
    void loadFromStreamReplaces();
    void loadFromMissingFile();
    void bytesStreamCopies();
    void stringStream_data();
    void stringStream();
    void stringStreamReadWrite();
    void deviceStream();
    void classNames();
};

void TestMemoryStreams::seek_data()
{
    QTest::addColumn<qint64>("offset");
    QTest::addColumn<TSeekOrigin>("origin");
    QTest::addColumn<qint64>("result");
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("size");

    // Ten bytes, positioned at 4 before each seek.
    QTest::newRow("beginning") << qint64(0) << soFromBeginning << qint64(0) << qint64(0) << qint64(10);
    QTest::newRow("beginning + 7") << qint64(7) << soFromBeginning << qint64(7) << qint64(7) << qint64(10);
    QTest::newRow("current + 3") << qint64(3) << soFromCurrent << qint64(7) << qint64(7) << qint64(10);
    QTest::newRow("current - 4") << qint64(-4) << soFromCurrent << qint64(0) << qint64(0) << qint64(10);
    QTest::newRow("current, no move") << qint64(0) << soFromCurrent << qint64(4) << qint64(4) << qint64(10);
    QTest::newRow("end") << qint64(0) << soFromEnd << qint64(10) << qint64(10) << qint64(10);
    QTest::newRow("end - 3") << qint64(-3) << soFromEnd << qint64(7) << qint64(7) << qint64(10);
    QTest::newRow("before the start: refused")
        << qint64(-5) << soFromCurrent << qint64(-1) << qint64(4) << qint64(10);
    QTest::newRow("negative from the start: refused")
        << qint64(-1) << soFromBeginning << qint64(-1) << qint64(4) << qint64(10);
    QTest::newRow("overflowing: refused")
        << std::numeric_limits<qint64>::max() << soFromEnd << qint64(-1) << qint64(4) << qint64(10);
    QTest::newRow("past the end grows the memory")
        << qint64(5) << soFromEnd << qint64(15) << qint64(15) << qint64(15);
}

void TestMemoryStreams::seek()
{
    QFETCH(qint64, offset);
    QFETCH(TSeekOrigin, origin);
    QFETCH(qint64, result);
    QFETCH(qint64, position);
    QFETCH(qint64, size);

    TBytesStream stream(Digits);
    stream.SetPosition(4);
    QCOMPARE(stream.Seek(offset, origin), result);
    QCOMPARE(stream.Position(), position);
    QCOMPARE(stream.Size(), size);
    QCOMPARE(stream.Bytes().left(10), Digits);
    QCOMPARE(stream.Bytes().mid(10), QByteArray(size - 10, '\0'));
}

void TestMemoryStreams::readPastTheEnd()
{
    TBytesStream stream(Digits);
    stream.SetPosition(8);
    char buffer[5] = {};
    QCOMPARE(stream.Read(buffer, 5), qint64(2));
    QCOMPARE(QByteArray(buffer, 2), QByteArray("89"));
    QCOMPARE(stream.Position(), qint64(10));
    QCOMPARE(stream.Read(buffer, 5), qint64(0));
    QCOMPARE(stream.Read(buffer, 0), qint64(0));
    QCOMPARE(stream.Read(buffer, -1), qint64(0));
    QCOMPARE(stream.Position(), qint64(10));
    QCOMPARE(stream.ReadBytes(100), QByteArray());
}

void TestMemoryStreams::readBufferRaises()
{
    TBytesStream stream(Digits);
    stream.SetPosition(8);
    char buffer[5] = {};
    try {
        stream.ReadBuffer(buffer, 5);
        QFAIL("ReadBuffer read past the end without raising");
    } catch (const EReadError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Stream read error"));
    }
    // A whole count succeeds, and a count of 0 never raises.
    stream.SetPosition(5);
    stream.ReadBuffer(buffer, 5);
    QCOMPARE(QByteArray(buffer, 5), QByteArray("56789"));
    stream.ReadBuffer(buffer, 0);
}

void TestMemoryStreams::writeOverwritesThenExtends()
{
    TBytesStream stream(QByteArray("abcdef"));
    stream.SetPosition(4);
    stream.WriteBytes("XYZ");
    QCOMPARE(stream.Bytes(), QByteArray("abcdXYZ"));
    QCOMPARE(stream.Position(), qint64(7));
    QCOMPARE(stream.Size(), qint64(7));
}

void TestMemoryStreams::setSize_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<qint64>("newSize");
    QTest::addColumn<qint64>("newPosition");
    QTest::addColumn<QByteArray>("contents");

    QTest::newRow("cut behind the position") << qint64(3) << qint64(6) << qint64(3) << QByteArray("012345");
    QTest::newRow("cut before the position") << qint64(8) << qint64(6) << qint64(6) << QByteArray("012345");
    QTest::newRow("to nothing") << qint64(8) << qint64(0) << qint64(0) << QByteArray();
    QTest::newRow("extend with zeros")
        << qint64(8) << qint64(12) << qint64(8) << Digits + QByteArray(2, '\0');
}

void TestMemoryStreams::setSize()
{
    QFETCH(qint64, position);
    QFETCH(qint64, newSize);
    QFETCH(qint64, newPosition);
    QFETCH(QByteArray, contents);

    TBytesStream stream(Digits);
    stream.SetPosition(position);
    stream.SetSize(newSize);
    QCOMPARE(stream.Size(), newSize);
    QCOMPARE(stream.Position(), newPosition);
    QCOMPARE(stream.Bytes(), contents);
    QVERIFY_THROWS_EXCEPTION(EStreamError, stream.SetSize(-1));
}

void TestMemoryStreams::copyFrom_data()
{
    QTest::addColumn<qint64>("count");
    QTest::addColumn<qint64>("copied");
    QTest::addColumn<QByteArray>("result");

    // The source stands at 6, the destination at 1 of "ab".
    QTest::newRow("0: all from the start") << qint64(0) << qint64(10) << QByteArray("a0123456789");
    QTest::newRow("3 from the position") << qint64(3) << qint64(3) << QByteArray("a678");
    QTest::newRow("negative: the rest") << qint64(-1) << qint64(4) << QByteArray("a6789");
    QTest::newRow("exactly the rest") << qint64(4) << qint64(4) << QByteArray("a6789");
}

void TestMemoryStreams::copyFrom()
{
    QFETCH(qint64, count);
    QFETCH(qint64, copied);
    QFETCH(QByteArray, result);

    TBytesStream source(Digits);
    source.SetPosition(6);
    TBytesStream dest(QByteArray("ab"));
    dest.SetPosition(1);
    QCOMPARE(dest.CopyFrom(source, count), copied);
    QCOMPARE(dest.Bytes(), result);
    QCOMPARE(dest.Position(), qint64(1) + copied);
    QCOMPARE(source.Position(), count == 0 ? qint64(10) : qint64(6) + copied);
}

void TestMemoryStreams::copyFromShortSource()
{
    TBytesStream source(Digits);
    source.SetPosition(6);
    TMemoryStream dest;
    QVERIFY_THROWS_EXCEPTION(EReadError, dest.CopyFrom(source, 5));

    // Larger than one copy block, so the copy takes several rounds.
    QByteArray big(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7 + i / 251);
    TBytesStream bigSource(big);
    TMemoryStream bigDest;
    QCOMPARE(bigDest.CopyFrom(bigSource, 0), qint64(big.size()));
    QCOMPARE(bigDest.Bytes(), big);
}

void TestMemoryStreams::memoryIsTheContents()
{
    TBytesStream stream(Digits);
    QCOMPARE(QByteArray(stream.Memory(), stream.Size()), Digits);
    stream.Memory()[0] = 'X';
    stream.SetPosition(0);
    QCOMPARE(stream.ReadBytes(2), QByteArray("X1"));
    stream.Clear();
    QCOMPARE(stream.Size(), qint64(0));
    QCOMPARE(stream.Position(), qint64(0));
}

void TestMemoryStreams::fileRoundTrip()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("all bytes.bin"));

    QByteArray bytes;
    for (int i = 0; i < 256; ++i)
        bytes.append(char(i));
    TBytesStream out(bytes);
    out.SetPosition(100); // the position has no say in what is saved
    out.SaveToFile(path);

    QFile check(path);
    QVERIFY(check.open(QIODevice::ReadOnly));
    QCOMPARE(check.readAll(), bytes);

    TMemoryStream in;
    in.WriteBytes("old contents, longer than nothing");
    in.LoadFromFile(path);
    QCOMPARE(in.Bytes(), bytes);
    QCOMPARE(in.Position(), qint64(0));

    // Saving again overwrites; a shorter save leaves no tail behind.
    TBytesStream(QByteArray("short")).SaveToFile(path);
    in.LoadFromFile(path);
    QCOMPARE(in.Bytes(), QByteArray("short"));
}

void TestMemoryStreams::loadFromStreamReplaces()
{
    TBytesStream source(Digits);
    source.SetPosition(7); // loading reads from the start whatever the position
    TBytesStream target(QByteArray("previous"));
    target.LoadFromStream(source);
    QCOMPARE(target.Bytes(), Digits);
    QCOMPARE(target.Position(), qint64(0));

    // SaveToStream writes at the destination's position.
    TBytesStream dest(QByteArray("ab"));
    dest.SetPosition(1);
    TBytesStream(QByteArray("XY")).SaveToStream(dest);
    QCOMPARE(dest.Bytes(), QByteArray("aXY"));
}

void TestMemoryStreams::loadFromMissingFile()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("missing.bin"));
    TMemoryStream stream;
    stream.WriteBytes("kept");
    try {
        stream.LoadFromFile(path);
        QFAIL("loading a missing file did not raise");
    } catch (const EFOpenError& e) {
        QCOMPARE(e.Message(), QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(path));
    }
    QCOMPARE(stream.Bytes(), QByteArray("kept"));
}

void TestMemoryStreams::bytesStreamCopies()
{
    const QByteArray original("abc");
    QByteArray callers = original;
    TBytesStream stream(callers);
    QCOMPARE(stream.Position(), qint64(0));
    QCOMPARE(stream.Size(), qint64(3));
    stream.WriteBytes("XYZW");
    QCOMPARE(stream.Bytes(), QByteArray("XYZW"));
    QCOMPARE(callers, original);
}

void TestMemoryStreams::stringStream_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("encoding");
    QTest::addColumn<QByteArray>("bytes");

    const QString text = QStringLiteral(u"{\"a\":\"\u00E9\"}");
    QTest::newRow("default") << text << QByteArray() << QByteArray("{\"a\":\"\xC3\xA9\"}");
    QTest::newRow("UTF-8, no mark") << text << QByteArray("UTF8") << QByteArray("{\"a\":\"\xC3\xA9\"}");
    QTest::newRow("UTF-16LE, no mark")
        << QStringLiteral(u"a\u00E9") << QByteArray("Unicode") << QByteArray("a\0\xE9\0", 4);
    QTest::newRow("empty") << QString() << QByteArray() << QByteArray();
}

void TestMemoryStreams::stringStream()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, encoding);
    QFETCH(QByteArray, bytes);

    const TEncoding* e = encodingByName(encoding);
    TStringStream stream(text, e);
    QCOMPARE(stream.Encoding(), e ? e : TEncoding::Default());
    QCOMPARE(stream.Bytes(), bytes);
    QCOMPARE(stream.DataString(), text);
    QCOMPARE(stream.Position(), qint64(0));
}

void TestMemoryStreams::stringStreamReadWrite()
{
    TStringStream stream(QStringLiteral("hello"), TEncoding::UTF8());
    stream.SetPosition(5);
    stream.WriteString(QStringLiteral(u" w\u00F6rld"));
    QCOMPARE(stream.DataString(), QStringLiteral(u"hello w\u00F6rld"));
    stream.SetPosition(6);
    QCOMPARE(stream.ReadString(3), QStringLiteral(u"w\u00F6"));
    QCOMPARE(stream.ReadString(100), QStringLiteral("rld"));
}

void TestMemoryStreams::deviceStream()
{
    QBuffer device;
    device.open(QIODevice::ReadWrite);
    {
        TDeviceStream stream(device);
        QCOMPARE(stream.Device(), &device);
        stream.WriteBytes("0123456789");
        stream.SetSize(4);
        QCOMPARE(stream.Position(), qint64(4));
        stream.SetPosition(1);
        QCOMPARE(stream.ReadBytes(2), QByteArray("12"));
    }
    // The caller's device outlives the stream, still open.
    QVERIFY(device.isOpen());
    QCOMPARE(device.data(), QByteArray("0123"));
}

void TestMemoryStreams::classNames()
{
    QBuffer device;
    device.open(QIODevice::ReadOnly);
    QCOMPARE(TMemoryStream().ClassName(), QStringLiteral("TMemoryStream"));
    QCOMPARE(TBytesStream().ClassName(), QStringLiteral("TBytesStream"));
    QCOMPARE(TStringStream().ClassName(), QStringLiteral("TStringStream"));
    QCOMPARE(TDeviceStream(device).ClassName(), QStringLiteral("TDeviceStream"));
}

QTEST_GUILESS_MAIN(TestMemoryStreams)
#include "tst_memorystreams.moc"
