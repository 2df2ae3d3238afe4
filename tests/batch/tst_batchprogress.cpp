// SPDX-License-Identifier: MIT
// What the batch mode tells of each picture: a written picture's line, and its JSON object,
// say what its format could not keep.
#include "BatchProgress.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace {

// The text a stream written through a FILE* holds, from its start.
QString contents(std::FILE* file)
{
    std::fflush(file);
    std::rewind(file);
    QByteArray text;
    char buffer[4096];
    for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, file)) > 0;)
        text.append(buffer, qsizetype(got));
    return QString::fromUtf8(text);
}

// The standard output and error of a run, as files in the test's own folder.
struct Streams
{
    QTemporaryDir dir;
    std::FILE* out = std::fopen(QFile::encodeName(dir.filePath(QStringLiteral("out"))).constData(), "w+");
    std::FILE* err = std::fopen(QFile::encodeName(dir.filePath(QStringLiteral("err"))).constData(), "w+");
    ~Streams()
    {
        if (out)
            std::fclose(out);
        if (err)
            std::fclose(err);
    }
};

} // namespace

class TestBatchProgress : public QObject
{
    Q_OBJECT

    const QString m_note = QStringLiteral("JPEG holds no transparency: composed over white");

private Q_SLOTS:
    void aWrittenLineSaysWhatTheFormatCouldNotKeep()
    {
        Streams streams;
        QVERIFY(streams.out && streams.err);
        Quorrel::BatchProgress progress(streams.out, streams.err, false, 2);
        progress.written(QStringLiteral("a.png"), QStringLiteral("out/a.jpg"), m_note, 5);
        progress.written(QStringLiteral("b.png"), QStringLiteral("out/b.png"), QString(), 5);
        QCOMPARE(progress.finish(), 0);
        QCOMPARE(contents(streams.out),
            QStringLiteral("a.png -> out/a.jpg (%1)\nb.png -> out/b.png\n").arg(m_note));
    }

    void aWrittenObjectHoldsTheNote()
    {
        Streams streams;
        QVERIFY(streams.out && streams.err);
        Quorrel::BatchProgress progress(streams.out, streams.err, false, 1, true);
        progress.written(QStringLiteral("a.png"), QStringLiteral("out/a.jpg"), m_note, 5);
        progress.finish();
        const QJsonObject line = QJsonDocument::fromJson(contents(streams.out).toUtf8()).object();
        QCOMPARE(line[QStringLiteral("status")].toString(), QStringLiteral("written"));
        QCOMPARE(line[QStringLiteral("message")].toString(), m_note);
        QVERIFY2(contents(streams.err).contains(QStringLiteral("a.png -> out/a.jpg (%1)").arg(m_note)),
            qPrintable(contents(streams.err)));
    }
};

QTEST_GUILESS_MAIN(TestBatchProgress)
#include "tst_batchprogress.moc"
