// SPDX-License-Identifier: MIT
// The checksums: known values, the block and progress rule, stream ranges and threads.
#include "Checksums.h"
#include "Exceptions.h"
#include "Korvex.CRC.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <atomic>
#include <vector>

using namespace Korvex;
using Platform::EFOpenError;
using Platform::TMemoryStream;

namespace {

QByteArray pattern(qint64 size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (qint64 i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + i / 4099) & 0xFF);
    return bytes;
}

} // namespace

class TestCRC : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void knownValues_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<quint32>("crc");
        QTest::newRow("abc") << "abc" << 0xCADBBE3Du;
        QTest::newRow("digits") << "123456789" << 0x340BC6D9u;
        QTest::newRow("empty") << "" << 0xFFFFFFFFu;
    }
    void knownValues()
    {
        QFETCH(QString, text);
        QFETCH(quint32, crc);
        QCOMPARE(CRC32(text), crc);
        QCOMPARE(CRC32(text, Platform::TEncoding::UTF8()), crc);
        QCOMPARE(CRC32(text.toUtf8()), crc);
    }

    void isTheInvertedStandardCrc()
    {
        const QByteArray bytes = pattern(1000);
        QCOMPARE(CRC32(bytes), ~Checksums::crc32(bytes));
    }

    void textIsEncodedInTheGivenEncoding()
    {
        const QString text = QStringLiteral("Grüße");
        QCOMPARE(CRC32(text, Platform::TEncoding::Unicode()),
            CRC32(Platform::TEncoding::Unicode()->GetBytes(text)));
        QVERIFY(CRC32(text, Platform::TEncoding::Unicode()) != CRC32(text));
    }

    void runningValueFoldsArraysInTurn()
    {
        const QByteArray bytes = pattern(300);
        ClearCRC32(0xFFFFFFFF);
        CalcCRC32(0, bytes.left(100));
        CalcCRC32(0, QByteArray());
        QCOMPARE(CalcCRC32(12345, bytes.mid(100)), CRC32(bytes));
    }

    void runningValueBelongsToTheThread()
    {
        ClearCRC32(0x1234);
        std::atomic<quint32> other { 0 };
        std::unique_ptr<QThread> thread(QThread::create([&other] {
            ClearCRC32(0xFFFFFFFF);
            other = CalcCRC32(0, QByteArrayLiteral("abc"));
        }));
        thread->start();
        QVERIFY(thread->wait(10000));
        QCOMPARE(other.load(), 0xCADBBE3Du);
        QCOMPARE(CalcCRC32(0, QByteArray()), 0x1234u);
    }

    void textNamingAFileChecksumsTheFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("data.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("123456789");
        file.close();
        QCOMPARE(CRC32(path), 0x340BC6D9u);
        QCOMPARE(CRC32(path, Platform::TEncoding::UTF8()), CRC32(path.toUtf8()));
        // A folder is not a file: its name is checksummed as text.
        QCOMPARE(CRC32(dir.path()), CRC32(dir.path().toUtf8()));
    }

    void fileProgressGoesBlockByBlock_data()
    {
        QTest::addColumn<int>("stopAfter");
        QTest::newRow("whole file") << 0;
        QTest::newRow("cancelled after the first block") << 1;
    }
    void fileProgressGoesBlockByBlock()
    {
        QFETCH(int, stopAfter);
        const qint64 size = 25 * 1024 * 1024;
        const QByteArray bytes = pattern(size);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("big.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(bytes), size);
        file.close();

        std::vector<std::pair<qint64, qint64>> calls;
        const quint32 crc = CRC32(path, [&](qint64 done, qint64 total) {
            calls.emplace_back(done, total);
            return stopAfter == 0 || int(calls.size()) <= stopAfter;
        });
        const qint64 mib = 1024 * 1024;
        std::vector<std::pair<qint64, qint64>> expected;
        if (stopAfter == 0) {
            QCOMPARE(crc, CRC32(bytes));
            expected = { { 0, size }, { 10 * mib, size }, { 20 * mib, size }, { size, size }, { 0, -1 } };
        } else {
            QCOMPARE(crc, 0u);
            expected = { { 0, size }, { 10 * mib, size }, { 0, -1 } };
        }
        QCOMPARE(calls, expected);
    }

    void fileThatCannotBeOpenedRaises()
    {
        QVERIFY_THROWS_EXCEPTION(EFOpenError, CRC32(QStringLiteral("/nonexistent/file"), TProgressFunc()));
    }

    void shortStreamChecksumsWhatItHolds()
    {
        // A size past the end: the checksum covers what the file holds, and the final call comes.
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("short.bin"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("abc");
        file.close();
        Platform::TFileStream stream(path, Platform::fmOpenRead);
        std::vector<std::pair<qint64, qint64>> calls;
        const quint32 crc = CRC32(stream, 0, 100, [&](qint64 done, qint64 total) {
            calls.emplace_back(done, total);
            return true;
        });
        QCOMPARE(crc, 0xCADBBE3Du);
        QCOMPARE(calls.back(), (std::pair<qint64, qint64>(0, -1)));
    }

    void streamRanges_data()
    {
        QTest::addColumn<bool>("memory");
        QTest::addColumn<qint64>("position");
        QTest::addColumn<qint64>("startOfs");
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("from");
        QTest::addColumn<qint64>("count");
        for (const bool memory : { true, false }) {
            const char* kind = memory ? "memory" : "file";
            QTest::addRow("%s: current position to the end", kind)
                << memory << qint64(40) << qint64(-1) << qint64(0) << qint64(40) << qint64(60);
            QTest::addRow("%s: offset and size", kind)
                << memory << qint64(0) << qint64(10) << qint64(20) << qint64(10) << qint64(20);
            QTest::addRow("%s: offset to the end", kind)
                << memory << qint64(90) << qint64(5) << qint64(0) << qint64(5) << qint64(95);
            QTest::addRow("%s: size past the end", kind)
                << memory << qint64(0) << qint64(80) << qint64(50) << qint64(80) << qint64(20);
        }
    }
    void streamRanges()
    {
        QFETCH(bool, memory);
        QFETCH(qint64, position);
        QFETCH(qint64, startOfs);
        QFETCH(qint64, size);
        QFETCH(qint64, from);
        QFETCH(qint64, count);
        const QByteArray bytes = pattern(100);
        QTemporaryDir dir;
        std::unique_ptr<Platform::TStream> stream;
        if (memory) {
            auto m = std::make_unique<TMemoryStream>();
            m->WriteBytes(bytes);
            stream = std::move(m);
        } else {
            const QString path = dir.filePath(QStringLiteral("range.bin"));
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            file.close();
            stream = std::make_unique<Platform::TFileStream>(path, Platform::fmOpenRead);
        }
        stream->SetPosition(position);
        int progressCalls = 0;
        const quint32 crc
            = CRC32(*stream, startOfs, size, [&](qint64, qint64) { return ++progressCalls > 0; });
        QCOMPARE(crc, CRC32(bytes.mid(from, count)));
        if (memory) {
            QCOMPARE(stream->Position(), position);
            QCOMPARE(progressCalls, 0);
        } else {
            QVERIFY(progressCalls >= 3);
        }
    }
};

QTEST_GUILESS_MAIN(TestCRC)
#include "tst_crc.moc"
