// SPDX-License-Identifier: MIT
// The pure text rules of the path types, each case in Windows style and translated to the
// host's POSIX style.
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"
#include "Exceptions.h"

#include <QTest>

#include <functional>

using namespace Korvex;

namespace {

QString yesNo(bool b)
{
    return b ? QStringLiteral("true") : QStringLiteral("false");
}

using Rule = std::function<QString(const QString&, const QString&)>;

const QHash<QString, Rule>& rules()
{
    static const QHash<QString, Rule> table = {
        { "Dir.Backslash", [](auto& a, auto&) { return TDirStrHelper::Backslash(a); } },
        { "Dir.NoBackslash", [](auto& a, auto&) { return TDirStrHelper::NoBackslash(a); } },
        { "Dir.IsRoot", [](auto& a, auto&) { return yesNo(TDirStrHelper::IsRoot(a)); } },
        { "Dir.IsAbsolute", [](auto& a, auto&) { return yesNo(TDirStrHelper::IsAbsolute(a)); } },
        { "Dir.Drive", [](auto& a, auto&) { return QString(TDirStrHelper::Drive(a)); } },
        { "Dir.ParentDir", [](auto& a, auto&) { return TDirStrHelper::ParentDir(a); } },
        { "Dir.LastDir", [](auto& a, auto&) { return TDirStrHelper::LastDir(a); } },
        { "Dir.SameAs", [](auto& a, auto& b) { return yesNo(TDirStrHelper::SameAs(a, b)); } },
        { "Dir.AppendFile", [](auto& a, auto& b) { return TDirStrHelper::AppendFile(a, b); } },
        { "Dir.FullPath", [](auto& a, auto& b) { return TDirStrHelper::FullPath(a, b); } },
        { "Path.SameAs", [](auto& a, auto& b) { return yesNo(TPathStrHelper::SameAs(a, b)); } },
        { "Path.StartsWith", [](auto& a, auto& b) { return yesNo(TPathStrHelper::StartsWith(a, b)); } },
        { "Path.PathOnly", [](auto& a, auto&) { return TPathStrHelper::PathOnly(a); } },
        { "Path.NameOnly", [](auto& a, auto&) { return TPathStrHelper::NameOnly(a); } },
        { "Path.NewExtension", [](auto& a, auto& b) { return TPathStrHelper::NewExtension(a, b); } },
        { "Path.FullName", [](auto& a, auto& b) { return TPathStrHelper::FullName(a, b); } },
        { "Path.WindowsName", [](auto& a, auto&) { return TPathStrHelper::WindowsName(a); } },
        { "Path.IsUNC", [](auto& a, auto&) { return yesNo(TPathStrHelper::IsUNC(a)); } },
        { "Name.Extension", [](auto& a, auto&) { return TNameStrHelper::Extension(a); } },
        { "Name.HasExtension", [](auto& a, auto&) { return yesNo(TNameStrHelper::HasExtension(a)); } },
        { "Name.NewExtension", [](auto& a, auto& b) { return TNameStrHelper::NewExtension(a, b); } },
        { "Name.SameAs", [](auto& a, auto& b) { return yesNo(TNameStrHelper::SameAs(a, b)); } },
        { "Name.Replace", [](auto& a, auto& b) { return TNameStrHelper::Replace(a, b, "_"); } },
        { "Ext.SameAs", [](auto& a, auto& b) { return yesNo(TExtStrHelper::SameAs(a, b)); } },
        { "StripBuildDirs", [](auto& a, auto&) { return StripBuildDirs(a); } },
        { "ReplaceFileStr", [](auto& a, auto& b) { return ReplaceFileStr(a, b, "xx"); } },
    };
    return table;
}

} // namespace

class tst_PathText : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textRules_data();
    void textRules();
    void invalidCharacters_data();
    void invalidCharacters();
};

void tst_PathText::textRules_data()
{
    QTest::addColumn<QString>("rule");
    QTest::addColumn<QString>("win");
    QTest::addColumn<QString>("winArg");
    QTest::addColumn<QString>("winResult");
    QTest::addColumn<QString>("posix");
    QTest::addColumn<QString>("posixArg");
    QTest::addColumn<QString>("posixResult");
    const QString longRelative(250, QLatin1Char('a'));
    struct Row
    {
        const char* tag;
        const char* rule;
        QString win, winArg, winResult, posix, posixArg, posixResult;
    };
    const Row rows[] = {
        { "Backslash empty", "Dir.Backslash", "", "", "", "", "", "" },
        { "Backslash blanks", "Dir.Backslash", "   ", "", "   ", "   ", "", "   " },
        { "Backslash volume", "Dir.Backslash", "C:", "", "C:\\", "/c", "", "/c/" },
        { "Backslash present", "Dir.Backslash", "C:\\x\\", "", "C:\\x\\", "/x/", "", "/x/" },
        { "Backslash of other separator", "Dir.Backslash", "a\\", "", "a\\", "a\\", "", "a\\/" },
        { "NoBackslash root", "Dir.NoBackslash", "C:\\", "", "C:\\", "/", "", "/" },
        { "NoBackslash folder", "Dir.NoBackslash", "C:\\x\\", "", "C:\\x", "/x/", "", "/x" },
        { "NoBackslash share", "Dir.NoBackslash", "\\\\srv\\share\\", "", "\\\\srv\\share", "//srv/share/",
            "", "//srv/share" },
        { "IsRoot lower", "Dir.IsRoot", "c:\\", "", "true", "/", "", "true" },
        { "IsRoot volume only", "Dir.IsRoot", "C:", "", "false", "", "", "false" },
        { "IsRoot folder", "Dir.IsRoot", "C:\\x", "", "false", "/x", "", "false" },
        { "IsRoot share", "Dir.IsRoot", "\\\\srv\\share\\", "", "false", "//", "", "false" },
        { "IsAbsolute", "Dir.IsAbsolute", "C:\\x", "", "true", "/x", "", "true" },
        { "IsAbsolute drive-relative", "Dir.IsAbsolute", "C:x", "", "false", "x", "", "false" },
        { "IsAbsolute digit", "Dir.IsAbsolute", "1:\\x", "", "false", "1:/x", "", "false" },
        { "Drive lower", "Dir.Drive", "c:\\x", "", "C", "/x", "", "@" },
        { "Drive share", "Dir.Drive", "\\\\srv\\share", "", "@", "//srv/share", "", "@" },
        { "ParentDir root", "Dir.ParentDir", "C:\\", "", "C:\\", "/", "", "/" },
        { "ParentDir top folder", "Dir.ParentDir", "C:\\A", "", "C:\\", "/A", "", "/" },
        { "ParentDir with backslash", "Dir.ParentDir", "C:\\A\\B\\", "", "C:\\A\\", "/A/B/", "", "/A/" },
        { "ParentDir without", "Dir.ParentDir", "C:\\A\\B", "", "C:\\A\\", "/A/B", "", "/A/" },
        { "ParentDir share", "Dir.ParentDir", "\\\\srv\\share\\dir\\", "", "\\\\srv\\share\\",
            "//srv/share/dir/", "", "//srv/share/" },
        { "ParentDir relative", "Dir.ParentDir", "X", "", "X", "X", "", "X" },
        { "LastDir", "Dir.LastDir", "C:\\Projects\\Win32\\", "", "Win32", "/Projects/Win32/", "", "Win32" },
        { "LastDir root", "Dir.LastDir", "C:\\", "", "", "/", "", "" },
        { "SameAs folders", "Dir.SameAs", "C:\\Temp", "c:\\temp\\", "true", "/Temp", "/Temp/", "true" },
        { "SameAs case", "Dir.SameAs", "C:\\Temp", "C:\\TEMPX", "false", "/Temp", "/temp/", "false" },
        { "AppendFile empty name", "Dir.AppendFile", "C:\\x\\", "", "C:\\x\\", "/x/", "", "/x/" },
        { "AppendFile slashes", "Dir.AppendFile", "C:\\x", "a/b.txt", "C:\\x\\a\\b.txt", "/x", "a/b.txt",
            "/x/a/b.txt" },
        { "AppendFile rooted", "Dir.AppendFile", "C:\\x\\", "D:\\y.txt", "D:\\y.txt", "/x/", "/y.txt",
            "/y.txt" },
        { "AppendFile blank folder", "Dir.AppendFile", " ", "a.txt", "", " ", "a.txt", "" },
        { "AppendFile after volume", "Dir.AppendFile", "C:", "a.txt", "C:a.txt", "/c/", "a.txt", "/c/a.txt" },
        { "FullPath dots", "Dir.FullPath", "C:\\a\\.\\b\\..\\c", "", "C:\\a\\c\\", "/a/./b/../c", "",
            "/a/c/" },
        { "FullPath above root", "Dir.FullPath", "C:\\..\\a", "", "C:\\a\\", "/../a", "", "/a/" },
        { "FullPath relative", "Dir.FullPath", "b\\..\\c", "C:\\base", "C:\\base\\c\\", "b/../c", "/usr",
            "/usr/c/" },
        { "FullPath blank", "Dir.FullPath", "", "C:\\base", "C:\\base\\", "", "/usr", "/usr/" },
        { "FullName", "Path.FullName", "x\\..\\a.txt", "C:\\d", "C:\\d\\a.txt", "x/../a.txt", "/usr",
            "/usr/a.txt" },
        { "FullName prefixed", "Path.FullName", "\\\\?\\C:\\a", "D:\\", "\\\\?\\C:\\a", "/a", "/usr", "/a" },
        { "Path SameAs case", "Path.SameAs", "C:\\Temp\\a.txt", "C:\\TEMP\\A.TXT", "true", "/Temp/a.txt",
            "/Temp/a.txt", "true" },
        { "Path SameAs no normalising", "Path.SameAs", "a\\..\\b", "b", "false", "a/../b", "b", "false" },
        { "Path SameAs case differs", "Path.SameAs", "a.txt", "a.TXT", "true", "a.txt", "a.TXT", "false" },
        { "Path StartsWith", "Path.StartsWith", "C:\\Temp\\a.txt", "c:\\temp", "true", "/Temp/a.txt", "/Temp",
            "true" },
        { "PathOnly bare", "Path.PathOnly", "report.txt", "", "", "report.txt", "", "" },
        { "PathOnly", "Path.PathOnly", "C:\\a\\b.txt", "", "C:\\a\\", "/a/b.txt", "", "/a/" },
        { "PathOnly volume", "Path.PathOnly", "C:x.txt", "", "C:\\", "/x.txt", "", "/" },
        { "NameOnly of folder", "Path.NameOnly", "C:\\a\\", "", "", "/a/", "", "" },
        { "NameOnly", "Path.NameOnly", "C:\\a\\b.txt", "", "b.txt", "/a/b.txt", "", "b.txt" },
        { "Path NewExtension", "Path.NewExtension", "C:\\x.y\\file", "txt", "C:\\x.y\\file.txt", "/x.y/file",
            "txt", "/x.y/file.txt" },
        { "WindowsName absolute", "Path.WindowsName", "C:\\a.txt", "", "\\\\?\\C:\\a.txt", "/a.txt", "",
            "/a.txt" },
        { "WindowsName prefixed", "Path.WindowsName", "\\\\?\\C:\\a.txt", "", "\\\\?\\C:\\a.txt", "/a.txt",
            "", "/a.txt" },
        { "WindowsName relative 250", "Path.WindowsName", longRelative, "", longRelative, longRelative, "",
            longRelative },
        { "WindowsName short UNC", "Path.WindowsName", "\\\\srv\\share\\a", "", "\\\\srv\\share\\a",
            "//srv/share/a", "", "//srv/share/a" },
        { "IsUNC", "Path.IsUNC", "\\\\srv\\share", "", "true", "//srv/share", "", "false" },
        { "IsUNC invalid", "Path.IsUNC", "\\\\srv\\a|b", "", "false", "//srv/a|b", "", "false" },
        { "Extension last", "Name.Extension", "a.b.c", "", "c", "a.b.c", "", "c" },
        { "Extension none", "Name.Extension", "noext", "", "", "noext", "", "" },
        { "HasExtension trailing dot", "Name.HasExtension", "name.", "", "false", "name.", "", "false" },
        { "NewExtension", "Name.NewExtension", "photo.jpeg", "png", "photo.png", "photo.jpeg", "png",
            "photo.png" },
        { "NewExtension dotted", "Name.NewExtension", "photo.jpeg", ".png", "photo.png", "photo.jpeg", ".png",
            "photo.png" },
        { "NewExtension remove", "Name.NewExtension", "archive.tar.gz", "", "archive.tar", "archive.tar.gz",
            "", "archive.tar" },
        { "NewExtension hidden", "Name.NewExtension", ".hidden", "", "", ".hidden", "", "" },
        { "NewExtension add", "Name.NewExtension", "name", "txt", "name.txt", "name", "txt", "name.txt" },
        { "Name SameAs", "Name.SameAs", "A.TXT", "a.txt", "true", "A.TXT", "a.txt", "false" },
        { "Name Replace", "Name.Replace", "Abcabc", "BC", "A_a_", "Abcabc", "bc", "A_a_" },
        { "ReplaceFileStr resumes after", "ReplaceFileStr", "aaa", "A", "xxxxxx", "aaa", "a", "xxxxxx" },
        { "Ext SameAs ignores case", "Ext.SameAs", "png", "PNG", "true", "png", "PNG", "true" },
        { "Strip Win32 Debug", "StripBuildDirs", "C:\\P\\Win32\\Debug\\", "", "C:\\P\\", "/P/Win32/Debug/",
            "", "/P/" },
        { "Strip Debug Win32", "StripBuildDirs", "C:\\P\\Debug\\Win32\\", "", "C:\\P\\", "/P/Debug/Win32/",
            "", "/P/" },
        { "Strip keeps Release", "StripBuildDirs", "C:\\P\\Release\\", "", "C:\\P\\Release\\", "/P/Release/",
            "", "/P/Release/" },
    };
    for (const Row& row : rows)
        QTest::newRow(row.tag) << row.rule << row.win << row.winArg << row.winResult << row.posix
                               << row.posixArg << row.posixResult;
}

void tst_PathText::textRules()
{
    QFETCH(QString, rule);
    QVERIFY2(rules().contains(rule), qPrintable(rule));
    {
        TPathStyleScope style(TPathStyle::Windows);
        QFETCH(QString, win);
        QFETCH(QString, winArg);
        QFETCH(QString, winResult);
        QCOMPARE(rules()[rule](win, winArg), winResult);
    }
    {
        TPathStyleScope style(TPathStyle::Posix);
        QFETCH(QString, posix);
        QFETCH(QString, posixArg);
        QFETCH(QString, posixResult);
        QCOMPARE(rules()[rule](posix, posixArg), posixResult);
    }
}

void tst_PathText::invalidCharacters_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("dir");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("raises");
    QTest::newRow("win quote") << int(TPathStyle::Windows) << "C:\\x"
                               << "a\"b" << true;
    QTest::newRow("win bar in folder") << int(TPathStyle::Windows) << "C:\\x|y"
                                       << "a" << true;
    QTest::newRow("win control") << int(TPathStyle::Windows) << "C:\\x"
                                 << "a\tb" << true;
    QTest::newRow("win wildcards allowed") << int(TPathStyle::Windows) << "C:\\x"
                                           << "*?.txt" << false;
    QTest::newRow("posix quote allowed") << int(TPathStyle::Posix) << "/x"
                                         << "a\"b|<>" << false;
    QTest::newRow("posix NUL") << int(TPathStyle::Posix) << "/x" << QString(QChar(0)) << true;
}

void tst_PathText::invalidCharacters()
{
    QFETCH(int, style);
    QFETCH(QString, dir);
    QFETCH(QString, name);
    QFETCH(bool, raises);
    TPathStyleScope scope { TPathStyle(style) };
    try {
        TDirStrHelper::AppendFile(dir, name);
        QVERIFY(!raises);
    } catch (const Platform::EArgumentException& e) {
        QVERIFY(raises);
        QCOMPARE(e.Message(), QStringLiteral("Invalid characters in path"));
    }
}

QTEST_GUILESS_MAIN(tst_PathText)
#include "tst_pathtext.moc"
