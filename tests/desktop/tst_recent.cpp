// SPDX-License-Identifier: MIT
// The recent pictures in the settings store, and the desktop's recently-used list, which other
// programs share: entries of others are kept, a list that cannot be read is not touched.
#include "Korvex.IniFiles.h"
#include "RecentPictures.h"
#include "RecentlyUsed.h"

#include <QDomDocument>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

QDomDocument readXml(const QString& file)
{
    QFile in(file);
    QDomDocument document;
    if (in.open(QIODevice::ReadOnly))
        document.setContent(&in);
    return document;
}

QDomElement bookmarkOf(const QDomDocument& document, const QString& file)
{
    const QString href = QUrl::fromLocalFile(file).toString(QUrl::FullyEncoded);
    for (QDomElement b = document.documentElement().firstChildElement(QStringLiteral("bookmark"));
         !b.isNull(); b = b.nextSiblingElement(QStringLiteral("bookmark")))
        if (b.attribute(QStringLiteral("href")) == href)
            return b;
    return {};
}

QDomElement applicationOf(const QDomElement& bookmark, const QString& name)
{
    const QDomNodeList apps = bookmark.elementsByTagName(QStringLiteral("bookmark:application"));
    for (int i = 0; i < apps.size(); ++i)
        if (apps.at(i).toElement().attribute(QStringLiteral("name")) == name)
            return apps.at(i).toElement();
    return {};
}

} // namespace

class TestRecent : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private Q_SLOTS:
    void keepsTheLastTenNewestFirst()
    {
        Korvex::TRegistryIniFile store(QStringLiteral("tst_recent"));
        Quorrel::RecentPictures recent(store);
        recent.clear();
        for (int i = 1; i <= 12; ++i)
            recent.add(m_dir.filePath(QStringLiteral("p%1.png").arg(i)));
        QStringList files = recent.files();
        QCOMPARE(files.size(), 10);
        QCOMPARE(files.first(), m_dir.filePath(QStringLiteral("p12.png")));
        QCOMPARE(files.last(), m_dir.filePath(QStringLiteral("p3.png")));
        // Opened again: first, once.
        recent.add(m_dir.filePath(QStringLiteral("p5.png")));
        files = recent.files();
        QCOMPARE(files.size(), 10);
        QCOMPARE(files.first(), m_dir.filePath(QStringLiteral("p5.png")));
        QCOMPARE(files.count(m_dir.filePath(QStringLiteral("p5.png"))), 1);
        recent.remove(m_dir.filePath(QStringLiteral("p12.png")));
        QCOMPARE(recent.files().size(), 9);
        QVERIFY(!recent.files().contains(m_dir.filePath(QStringLiteral("p12.png"))));
        // Kept in the store: a new reader sees them.
        Korvex::TRegistryIniFile again(QStringLiteral("tst_recent"));
        QCOMPARE(Quorrel::RecentPictures(again).files(), recent.files());
        recent.clear();
        QVERIFY(recent.files().isEmpty());
    }

    void relativeNamesAreStoredAbsolute()
    {
        Korvex::TRegistryIniFile store(QStringLiteral("tst_recent"));
        Quorrel::RecentPictures recent(store);
        recent.clear();
        QDir::setCurrent(m_dir.path());
        recent.add(QStringLiteral("here.png"));
        QCOMPARE(recent.files(), QStringList { m_dir.filePath(QStringLiteral("here.png")) });
    }

    void recentlyUsedListIsMadeAndUpdated()
    {
        const QString list = m_dir.filePath(QStringLiteral("share/recently-used.xbel"));
        const Quorrel::RecentlyUsed used(list);
        const QString picture = m_dir.filePath(QStringLiteral("a picture & more.png"));
        const QDateTime first(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
        QCOMPARE(used.add(picture, first), QString());
        QDomDocument document = readXml(list);
        QCOMPARE(document.documentElement().tagName(), QStringLiteral("xbel"));
        QDomElement bookmark = bookmarkOf(document, picture);
        QVERIFY(!bookmark.isNull());
        QCOMPARE(bookmark.attribute(QStringLiteral("added")), QStringLiteral("2026-01-02T03:04:05.000000Z"));
        QCOMPARE(bookmark.elementsByTagName(QStringLiteral("mime:mime-type"))
                     .at(0)
                     .toElement()
                     .attribute(QStringLiteral("type")),
            QStringLiteral("image/png"));
        QCOMPARE(applicationOf(bookmark, QStringLiteral("Quorrel")).attribute(QStringLiteral("count")),
            QStringLiteral("1"));

        QCOMPARE(used.add(picture, first.addDays(1)), QString());
        document = readXml(list);
        bookmark = bookmarkOf(document, picture);
        QCOMPARE(document.documentElement().elementsByTagName(QStringLiteral("bookmark")).size(), 1);
        QCOMPARE(bookmark.attribute(QStringLiteral("added")), QStringLiteral("2026-01-02T03:04:05.000000Z"));
        QCOMPARE(
            bookmark.attribute(QStringLiteral("modified")), QStringLiteral("2026-01-03T03:04:05.000000Z"));
        QCOMPARE(applicationOf(bookmark, QStringLiteral("Quorrel")).attribute(QStringLiteral("count")),
            QStringLiteral("2"));
    }

    void otherProgramsEntriesStay()
    {
        const QString list = m_dir.filePath(QStringLiteral("shared.xbel"));
        QFile out(list);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write(
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<xbel version=\"1.0\" xmlns:bookmark=\"http://www.freedesktop.org/standards/desktop-bookmarks\" "
            "xmlns:mime=\"http://www.freedesktop.org/standards/shared-mime-info\">\n"
            "  <bookmark href=\"file:///home/u/letter.odt\" added=\"2025-01-01T00:00:00.000000Z\" "
            "modified=\"2025-01-01T00:00:00.000000Z\" visited=\"2025-01-01T00:00:00.000000Z\">\n"
            "    <info><metadata owner=\"http://freedesktop.org\"><mime:mime-type "
            "type=\"application/vnd.oasis.opendocument.text\"/>\n"
            "      <bookmark:applications><bookmark:application name=\"Writer\" exec=\"&apos;writer "
            "%u&apos;\" modified=\"2025-01-01T00:00:00.000000Z\" count=\"3\"/></bookmark:applications>\n"
            "    </metadata></info>\n"
            "  </bookmark>\n"
            "</xbel>\n");
        out.close();
        const QString picture = m_dir.filePath(QStringLiteral("b.jpg"));
        QCOMPARE(Quorrel::RecentlyUsed(list).add(picture), QString());
        const QDomDocument document = readXml(list);
        const QDomElement letter = bookmarkOf(document, QStringLiteral("/home/u/letter.odt"));
        QCOMPARE(applicationOf(letter, QStringLiteral("Writer")).attribute(QStringLiteral("count")),
            QStringLiteral("3"));
        QVERIFY(!bookmarkOf(document, picture).isNull());
    }

    void anUnreadableListIsLeftAlone()
    {
        const QString list = m_dir.filePath(QStringLiteral("broken.xbel"));
        QFile out(list);
        QVERIFY(out.open(QIODevice::WriteOnly));
        out.write("<xbel version=\"1.0\"><bookmark href=");
        out.close();
        const QString error = Quorrel::RecentlyUsed(list).add(m_dir.filePath(QStringLiteral("c.png")));
        QVERIFY(!error.isEmpty());
        QFile in(list);
        QVERIFY(in.open(QIODevice::ReadOnly));
        QCOMPARE(in.readAll(), QByteArray("<xbel version=\"1.0\"><bookmark href="));
    }
};

QTEST_GUILESS_MAIN(TestRecent)
#include "tst_recent.moc"
