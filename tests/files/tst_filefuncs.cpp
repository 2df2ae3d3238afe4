// SPDX-License-Identifier: MIT
// File operations on real temporary folders: links, streams, the log file, sizes, version
// information and MIME types.
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Korvex.Funcs.h"
#include "Exceptions.h"
#include "System.h"
#include "TestFiles.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

using namespace Korvex;
using TestFiles::readBytes;

namespace {

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

} // namespace

class tst_FileFuncs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString at(const QString& name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QLocale::setDefault(QLocale::c());
    }

    void productVersion_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("normalised");
        QTest::newRow("x.y.0") << "2.5.0"
                               << "2.50";
        QTest::newRow("x.y") << "2.5"
                             << "2.05";
        QTest::newRow("x.yy.0") << "2.50.0"
                                << "2.50";
        QTest::newRow("x.y.z") << "2.5.1"
                               << "2.5.1";
        QTest::newRow("four parts") << "1.0.3.0"
                                    << "1.0.3.0";
        QTest::newRow("x.yy") << "1.25"
                              << "1.25";
    }
    void productVersion()
    {
        QFETCH(QString, stored);
        QFETCH(QString, normalised);
        QCOMPARE(NormalizedProductVersion(stored), normalised);
    }

    void fileInfoOfThisProgram()
    {
        const TFileInfo info = GetFileInfo(Platform::ParamStr(0));
        QCOMPARE(info.CompanyName, QStringLiteral("Korvex"));
        QCOMPARE(info.ProductName, QStringLiteral("Quorrel"));
        QCOMPARE(info.ProductVersion, QStringLiteral("1.0.3.0"));
        QCOMPARE(info.SpecialBuild, QString());
    }

    void fileInfoWithoutSection_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::newRow("not ELF") << QByteArray("plain text, no header");
        QTest::newRow("empty") << QByteArray();
        QByteArray truncated = readBytes(Platform::ParamStr(0)).left(64);
        QTest::newRow("cut-off ELF") << truncated;
        QByteArray bogus = readBytes(Platform::ParamStr(0)).left(4096);
        bogus[0x28] = char(0xF0); // section headers far beyond the end
        QTest::newRow("ELF with wild offsets") << bogus;
    }
    void fileInfoWithoutSection()
    {
        QFETCH(QByteArray, contents);
        const QString path = at(QStringLiteral("noinfo.bin"));
        writeFile(path, contents);
        QVERIFY_THROWS_EXCEPTION(Platform::EOSError, GetFileInfo(path));
    }

    void fileInfoOfForeignElf()
    {
        // An ELF executable of the system, built without our section.
        QVERIFY_THROWS_EXCEPTION(Platform::EOSError, GetFileInfo(QStringLiteral("/bin/sh")));
    }

    void openMissingFileRaisesAtOnce()
    {
        const QString missing = at(QStringLiteral("sub/../missing.txt"));
        try {
            OpenFileStreamRO(missing);
            QFAIL("no error");
        } catch (const Platform::EFOpenError& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("Cannot open file \"%1\". %2")
                    .arg(at("missing.txt"), Platform::SysErrorMessage(ENOENT)));
        }
        QVERIFY(!OpenFileStream(missing, GENERIC_READ, OPEN_EXISTING, false));
    }

    void openFolderFailsAfterRetries()
    {
        QVERIFY(!OpenFileStream(m_dir.path(), GENERIC_READ, OPEN_EXISTING, false));
        QVERIFY_THROWS_EXCEPTION(Platform::EFOpenError, OpenFileStreamRO(m_dir.path()));
    }

    void openOrCreate()
    {
        const QString path = at(QStringLiteral("create.txt"));
        {
            auto stream = OpenOrCreateFileStream(path, false);
            QCOMPARE(stream->Size(), 0);
            stream->WriteBytes("abc");
        }
        auto again = OpenOrCreateFileStream(path, false);
        QCOMPARE(again->Position(), 3);
        again.reset();
        QCOMPARE(OpenOrCreateFileStream(path, true)->Size(), 0);
    }

    void trueNamesThroughLinks()
    {
        const QString target = at(QStringLiteral("real/inner"));
        QVERIFY(QDir().mkpath(target));
        QVERIFY(QFile::link(at("real"), at("linked")));
        writeFile(target + QStringLiteral("/f.txt"), "x");
        const QString through = at(QStringLiteral("linked/inner/"));
        QCOMPARE(TruePath(through), at(QStringLiteral("real/inner/")));
        QCOMPARE(TruePath(through), at(QStringLiteral("real/inner/"))); // from the cache
        QCOMPARE(TrueName(through + QStringLiteral("f.txt")), at(QStringLiteral("real/inner/f.txt")));
        QVERIFY(IsJunctionPoint(at("linked/")));
        QVERIFY(!IsJunctionPoint(at("real/")));
        // A stream opened through the link reaches the file.
        QCOMPARE(OpenFileStreamRO(through + QStringLiteral("f.txt"))->ReadBytes(10), QByteArray("x"));
    }

    void finalSymLinkTarget()
    {
        const QString file = at(QStringLiteral("final.txt"));
        writeFile(file, "data");
        QVERIFY(QFile::link(file, at("l1")));
        QVERIFY(QFile::link(at("l1"), at("l2")));
        QCOMPARE(FinalSymLinkTarget(at("l2")), file);
        QVERIFY(IsSymbolicLink(at("l2")));
        QVERIFY(!IsSymbolicLink(file));
        QCOMPARE(HugeSizeOfFile(at("l2"), true), 4);
        QCOMPARE(TPathStrHelper::FileSize(at("l2")), 4);
        QCOMPARE(TPathStrHelper::FileSize(at("nothing")), -1);
        QVERIFY(QFile::link(at("self"), at("self")));
        QCOMPARE(FinalSymLinkTarget(at("self")), at("self"));
    }

    void existence()
    {
        QVERIFY(QDir().mkpath(at("d")));
        writeFile(at("d/e.txt"), "1");
        QVERIFY(QFile::link(at("d"), at("dlink")));
        QVERIFY(FileExists(at("d/e.txt")));
        QVERIFY(!FileExists(at("d")));
        QVERIFY(DirExists(at("d/")));
        QVERIFY(DirExists(at("dlink")));
        QVERIFY(!DirExists(at("d/e.txt")));
        QVERIFY(DirExists(QStringLiteral("/")));
        QCOMPARE(NameOnly(at("d")), QString());
        QCOMPARE(NameOnly(at("d/e.txt")), QStringLiteral("e.txt"));
        QCOMPARE(TPathStrHelper::GetDirectory(at("d")), at("d/"));
        QCOMPARE(TPathStrHelper::GetDirectory(at("d/e.txt")), at("d/"));
    }

    void existingDir()
    {
        QVERIFY(QDir().mkpath(at("a")));
        QCOMPARE(ExistingDir(at("a/b/c/"), QStringLiteral("/def")), at("a/"));
        QCOMPARE(ExistingDir(QString(), QStringLiteral("/def")), QStringLiteral("/def"));
        QCOMPARE(
            ExistingDir(QStringLiteral("nosuchrelative"), QStringLiteral("/def")), QStringLiteral("/def/"));
    }

    void identicalFiles()
    {
        writeFile(at("i1"), QByteArray(1000, 'a'));
        QByteArray other(1000, 'a');
        other[999] = 'b';
        writeFile(at("i2"), other);
        writeFile(at("i3"), QByteArray(1000, 'a'));
        writeFile(at("e1"), QByteArray());
        writeFile(at("e2"), QByteArray());
        QVERIFY(IdenticalFiles(at("i1"), at("i3")));
        QVERIFY(!IdenticalFiles(at("i1"), at("i2")));
        QVERIFY(IdenticalFiles(at("e1"), at("e2")));
        QVERIFY(!IdenticalFiles(at("missing"), at("e2")));
        QVERIFY(IdenticalFiles(at("missing"), at("missing")));
    }

    void sizeStr_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << qint64(0) << "0 bytes";
        QTest::newRow("1023") << qint64(1023) << "1023 bytes";
        QTest::newRow("1024") << qint64(1024) << "1.00 Kb";
        QTest::newRow("1536") << qint64(1536) << "1.50 Kb";
        QTest::newRow("5 GiB") << qint64(5) * 1024 * 1024 * 1024 << "5.00 Gb";
        QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "8.00 Eb";
        QTest::newRow("negative") << qint64(-5) << "-5 bytes";
    }
    void sizeStr()
    {
        QFETCH(qint64, size);
        QFETCH(QString, text);
        QCOMPARE(SizeStr(size), text);
        QVERIFY_THROWS_EXCEPTION(Platform::EAssertionFailed, SizeStr(size, 2, 1001));
    }

    void sameDateTime_data()
    {
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("same");
        const double day = Platform::EncodeDate(2024, 3, 1);
        const double sec = 1.0 / Platform::SecsPerDay;
        QTest::newRow("2 s") << day + 0.5 << day + 0.5 + 2 * sec << true;
        QTest::newRow("3 s") << day + 0.5 << day + 0.5 + 3 * sec << false;
        QTest::newRow("60 s") << day + 0.5 << day + 0.5 + 60 * sec << true;
        QTest::newRow("midnight and 23:00 before") << day << day - 1.0 / 24 << true;
        QTest::newRow("midnight and 01:00") << day << day + 1.0 / 24 << true;
        QTest::newRow("noon and 13:00") << day + 0.5 << day + 0.5 + 1.0 / 24 << false;
    }
    void sameDateTime()
    {
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, same);
        QCOMPARE(SameDateTime(a, b), same);
        QCOMPARE(SameDateTime(b, a), same);
    }

    void addLog()
    {
        const QString log = at(QStringLiteral("Update.LOG"));
        const double stamp = Platform::EncodeDateTime(2024, 5, 21, 14, 3, 7, 0);
        const QString prefix = DateTimeStr(stamp, true, true, false) + QLatin1Char(' ');
        QVERIFY(TPathStrHelper::AddLOG(log, QStringLiteral("first\r\nsecond  \r\n"), nullptr, stamp));
        QVERIFY(TPathStrHelper::AddLOG(log, QString(), nullptr, stamp));
        QVERIFY(TPathStrHelper::AddLOG(log, QStringLiteral("a\nb"), nullptr, stamp));
        const QString indent(prefix.size(), QLatin1Char(' '));
        const QByteArray expected = QByteArray("\xEF\xBB\xBF")
            + (prefix + "first\r\n" + indent + "second\r\n" + "\r\n" + prefix + "a\nb\r\n").toUtf8();
        QCOMPARE(readBytes(log), expected);
    }

    void copyAndDelete()
    {
        writeFile(at("src.txt"), "source");
        QVERIFY(QDir().mkpath(at("into")));
        QVERIFY(CopyFile(at("src.txt"), at("into"), true));
        QCOMPARE(readBytes(at("into/src.txt")), QByteArray("source"));
        writeFile(at("dst.txt"), "old");
        QVERIFY(!CopyFile(at("src.txt"), at("dst.txt"), true));
        QCOMPARE(readBytes(at("dst.txt")), QByteArray("old"));
        QVERIFY(CopyFile(at("src.txt"), at("dst.txt"), false));
        QCOMPARE(readBytes(at("dst.txt")), QByteArray("source"));
        QVERIFY(TPathStrHelper::Delete(at("dst.txt")));
        QVERIFY(!QFile::exists(at("dst.txt")));
        QVERIFY(TPathStrHelper::Delete(at("dst.txt"))); // gone already
        QVERIFY(!TrashFile(at("dst.txt")));
    }

    void timeStamps()
    {
        QCOMPARE(TPathStrHelper::GetTimeStamp(at("missing")), 0.0);
        const qint64 sinceEpoch = std::llround(Platform::Now() * double(Platform::MSecsPerDay));
        QVERIFY(qAbs(TPathStrHelper::Age(at("missing")) - sinceEpoch) < 60000);
        writeFile(at("stamp.txt"), "x");
        QVERIFY(qAbs(TPathStrHelper::Age(at("stamp.txt"))) < 60000);
    }

    // One folder, searched with each mask and pattern; the order is the system's, so the
    // names are compared sorted.
    void directorySearch_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("attr");
        QTest::addColumn<QStringList>("names");
        QTest::newRow("files only") << "*" << 0 << QStringList { "a.png", "b.txt" };
        QTest::newRow("with folders")
            << "*" << int(faDirectory) << QStringList { "a.png", "b.txt", "sub" };
        QTest::newRow("everything") << "*" << 63 << QStringList { ".", "..", ".hidden", "a.png", "b.txt", "sub" };
        QTest::newRow("a pattern") << "?.png" << 63 << QStringList { "a.png" };
        QTest::newRow("no match") << "*.gif" << 63 << QStringList {};
    }
    void directorySearch()
    {
        QFETCH(QString, pattern);
        QFETCH(int, attr);
        QFETCH(QStringList, names);
        const QString folder = at(QStringLiteral("search/"));
        QVERIFY(QDir().mkpath(folder + QStringLiteral("sub")));
        writeFile(folder + QStringLiteral("a.png"), "12345");
        writeFile(folder + QStringLiteral("b.txt"), "");
        writeFile(folder + QStringLiteral(".hidden"), "");
        TSearchRec rec;
        QStringList found;
        qint32 code = FindFirst(folder + pattern, quint32(attr), rec);
        for (; code == 0; code = FindNext(rec)) {
            QCOMPARE(DosError, 0);
            found << rec.Name;
            if (rec.Name == QLatin1String("a.png"))
                QCOMPARE(rec.Size, 5);
            const bool folderEntry = rec.Name == QLatin1String("sub") || rec.Name == QLatin1String(".")
                || rec.Name == QLatin1String("..");
            QCOMPARE((rec.Attr & faDirectory) != 0, folderEntry);
        }
        QCOMPARE(code, ENOENT);
        QCOMPARE(DosError, ENOENT);
        QCOMPARE(FindClose(rec), 0);
        QVERIFY(!rec.FindHandle);
        found.sort();
        QCOMPARE(found, names);
    }

    void searchOfAMissingFolder()
    {
        TSearchRec rec;
        QCOMPARE(FindFirst(at(QStringLiteral("absent/*")), 63, rec), ENOENT);
        QCOMPARE(DosError, ENOENT);
        QCOMPARE(FindNext(rec), ENOENT);
        QCOMPARE(FindClose(rec), 0);
        writeFile(at(QStringLiteral("plain")), "");
        QCOMPARE(FindFirst(at(QStringLiteral("plain/*")), 63, rec), ENOTDIR);
        QCOMPARE(DosError, ENOTDIR);
    }

    void pushdPopd()
    {
        const QString before = QDir::currentPath();
        PUSHD(m_dir.path() + QLatin1Char('/'));
        QCOMPARE(QDir::currentPath(), QDir(m_dir.path()).canonicalPath());
        POPD();
        QCOMPARE(QDir::currentPath(), before);
        QVERIFY_THROWS_EXCEPTION(Platform::EInOutError, PUSHD(at("no/such/dir/")));
        QCOMPARE(QDir::currentPath(), before);
    }

    void fullPathAgainstMissingBase()
    {
        QVERIFY_THROWS_EXCEPTION(
            Platform::EInOutError, TDirStrHelper::FullPath(QStringLiteral("x"), at("none/")));
    }

    void mimeTypes_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("type");
        QTest::newRow("png") << "png"
                             << "image/png";
        QTest::newRow("upper case") << "PNG"
                                    << "image/png";
        QTest::newRow("with its dot") << ".png"
                                      << "application/octet-stream";
        QTest::newRow("unknown") << "qzxw"
                                 << "application/octet-stream";
        QTest::newRow("empty") << ""
                               << "application/octet-stream";
    }
    void mimeTypes()
    {
        QFETCH(QString, ext);
        QFETCH(QString, type);
        QCOMPARE(TExtStrHelper::MimeType(ext), type);
        QCOMPARE(TExtStrHelper::MimeType(ext), type); // cached
    }

    void fixedMimeTable_data()
    {
        QTest::addColumn<QString>("ext");
        QTest::addColumn<QString>("type");
        QTest::newRow("jpeg") << "JPEG"
                              << "image/jpeg";
        QTest::newRow("webp lower") << "webp"
                                    << "image/webp";
        QTest::newRow("html") << "HTML"
                              << "text/html";
        QTest::newRow("dts") << "dts"
                             << "audio/vnd.dts";
        QTest::newRow("none") << "xyz"
                              << "application/octet-stream";
    }
    void fixedMimeTable()
    {
        QFETCH(QString, ext);
        QFETCH(QString, type);
        QCOMPARE(TExtStrHelper::FixedMimeType(ext), type);
    }

    void imageTypes()
    {
        QVERIFY(TExtStrHelper::IsImageType(QStringLiteral("svg")));
        QVERIFY(!TExtStrHelper::IsImageType(QStringLiteral("pdf")));
    }

    void quotedFileName()
    {
        QVERIFY(QDir().mkpath(at("My Files")));
        writeFile(at("My Files/a.txt"), "x");
        writeFile(at("plain.txt"), "x");
        QCOMPARE(QuotedFileName(at("My Files/a.txt"), false, true, false), '"' + at("My Files/a.txt") + '"');
        QCOMPARE(QuotedFileName(at("plain.txt"), false, true, false), at("plain.txt"));
        QCOMPARE(QuotedFileName(QStringLiteral("a&b"), false, false, false), QStringLiteral("a&b"));
    }

    void randomFileName()
    {
        const QString name = RandomFileName(8, QStringLiteral("$$$"));
        QCOMPARE(name.size(), 12);
        QVERIFY(name.endsWith(QLatin1String(".$$$")));
        for (int i = 0; i < 8; ++i)
            QVERIFY(name[i] >= QLatin1Char('A') && name[i] <= QLatin1Char('Z'));
    }
};

QTEST_GUILESS_MAIN(tst_FileFuncs)
#include "tst_filefuncs.moc"
