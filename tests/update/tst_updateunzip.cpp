// SPDX-License-Identifier: MIT
// Unpacking update archives: a sound archive with folders lands in the update folder and
// nowhere else; every hostile archive is refused, and nothing is written outside the folder.
#include "Korvex.AutoUpdate.Unzip.h"
#include "TestZip.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

using namespace Korvex;

namespace {

QStringList allFiles(const QString& dir)
{
    QStringList result;
    QDirIterator it(dir, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    while (it.hasNext())
        result << QDir(dir).relativeFilePath(it.next());
    result.sort();
    return result;
}

} // namespace

Q_DECLARE_METATYPE(Entry)

class TestUpdateUnzip : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void soundArchiveWithFolders()
    {
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(QStringLiteral("u.zip"));
        const QString dest = tmp.filePath(QStringLiteral("update"));
        QVERIFY(QDir().mkpath(dest));
        QVERIFY(writeZip(zip,
            { { "quorrel", "#!program", 0100755 }, { "share/", {}, 040755 }, { "share/icons/a.png", "png" },
                { "readme.txt", "text", 0100644 } }));
        QCOMPARE(UnzipUpdate(zip, dest, 1 << 20), QString());
        QCOMPARE(allFiles(dest),
            QStringList({ "quorrel", "readme.txt", "share", "share/icons", "share/icons/a.png" }));
        QFile program(dest + QStringLiteral("/quorrel"));
        QVERIFY(program.open(QIODevice::ReadOnly));
        QCOMPARE(program.readAll(), QByteArray("#!program"));
        QVERIFY(program.permissions() & QFileDevice::ExeOwner);
        QVERIFY(!(QFile(dest + QStringLiteral("/readme.txt")).permissions() & QFileDevice::ExeOwner));
    }

    void refused_data()
    {
        QTest::addColumn<QList<Entry>>("entries");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<QString>("why");
        QTest::newRow("parent folder")
            << QList<Entry> { { "../outside", "x" } } << qint64(1 << 20) << "unsafe name";
        QTest::newRow("parent folder inside")
            << QList<Entry> { { "a/../../outside", "x" } } << qint64(1 << 20) << "unsafe name";
        QTest::newRow("absolute name")
            << QList<Entry> { { "/tmp/outside", "x" } } << qint64(1 << 20) << "unsafe name";
        QTest::newRow("control character")
            << QList<Entry> { { "a\nb", "x" } } << qint64(1 << 20) << "unsafe name";
        QTest::newRow("symbolic link")
            << QList<Entry> { { "link", "/etc/passwd", 0120777 } } << qint64(1 << 20) << "link or a device";
        QTest::newRow("device") << QList<Entry> { { "dev", "", 0020666 } } << qint64(1 << 20)
                                << "link or a device";
        QTest::newRow("encrypted") << QList<Entry> { { "secret", "x" }, { "quorrel", "p", 0, true } }
                                   << qint64(1 << 20) << "encrypted";
        // Highly compressible: a small download that unpacks to more than the limit.
        QTest::newRow("bomb") << QList<Entry> { { "quorrel", QByteArray(8 << 20, '\0') } } << qint64(4 << 20)
                              << "unpacks to more than";
        QList<Entry> many;
        for (int i = 0; i <= kMaxUpdateEntries; ++i)
            many << Entry { "f" + QByteArray::number(i), {} };
        QTest::newRow("10,001 entries") << many << qint64(1 << 20) << "more than 10000 entries";
    }
    void refused()
    {
        QFETCH(QList<Entry>, entries);
        QFETCH(qint64, limit);
        QFETCH(QString, why);
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(QStringLiteral("u.zip"));
        const QString dest = tmp.filePath(QStringLiteral("a/update"));
        QVERIFY(QDir().mkpath(dest));
        QVERIFY(writeZip(zip, entries));
        const QString result = UnzipUpdate(zip, dest, limit);
        QVERIFY2(result.contains(why), qPrintable(result));
        // Nothing anywhere: every check runs before the first byte is written.
        QCOMPARE(allFiles(tmp.filePath(QStringLiteral("a"))), QStringList({ "update" }));
    }

    // A link planted in the update folder is never written through.
    void plantedLinkIsNotFollowed()
    {
        QTemporaryDir tmp;
        const QString zip = tmp.filePath(QStringLiteral("u.zip"));
        const QString dest = tmp.filePath(QStringLiteral("update"));
        const QString victim = tmp.filePath(QStringLiteral("victim"));
        QVERIFY(QDir().mkpath(dest));
        QFile v(victim);
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.write("keep");
        v.close();
        QVERIFY(QFile::link(victim, dest + QStringLiteral("/quorrel")));
        QVERIFY(QFile::link(tmp.path(), dest + QStringLiteral("/share")));
        QVERIFY(writeZip(zip, { { "quorrel", "evil" } }));
        QVERIFY(!UnzipUpdate(zip, dest, 1 << 20).isEmpty());
        QVERIFY(writeZip(zip, { { "share/victim2", "evil" } }));
        QVERIFY(!UnzipUpdate(zip, dest, 1 << 20).isEmpty());
        QVERIFY(v.open(QIODevice::ReadOnly));
        QCOMPARE(v.readAll(), QByteArray("keep"));
        QVERIFY(!QFileInfo::exists(tmp.filePath(QStringLiteral("victim2"))));
    }

    void notAnArchive()
    {
        QTemporaryDir tmp;
        QFile f(tmp.filePath(QStringLiteral("u.zip")));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("PK\x03\x04 but nothing else");
        f.close();
        QVERIFY(UnzipUpdate(f.fileName(), tmp.path(), 1 << 20)
                    .startsWith(QStringLiteral("Not a readable ZIP archive")));
    }
};

QTEST_GUILESS_MAIN(TestUpdateUnzip)
#include "tst_updateunzip.moc"
