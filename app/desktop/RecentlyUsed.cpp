// SPDX-License-Identifier: MIT
#include "RecentlyUsed.h"

#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QSaveFile>
#include <QStandardPaths>
#include <QUrl>

namespace Quorrel {

namespace {

const QString kAppName = QStringLiteral("Quorrel");
const QString kAppExec = QStringLiteral("'quorrel %u'");

QString stamp(const QDateTime& when)
{
    return when.toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz000Z"));
}

QDomDocument emptyList()
{
    QDomDocument document;
    document.appendChild(document.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    QDomElement root = document.createElement(QStringLiteral("xbel"));
    root.setAttribute(QStringLiteral("version"), QStringLiteral("1.0"));
    root.setAttribute(QStringLiteral("xmlns:bookmark"),
        QStringLiteral("http://www.freedesktop.org/standards/desktop-bookmarks"));
    root.setAttribute(QStringLiteral("xmlns:mime"),
        QStringLiteral("http://www.freedesktop.org/standards/shared-mime-info"));
    document.appendChild(root);
    return document;
}

QDomElement child(QDomElement parent, const QString& tag)
{
    QDomElement element = parent.firstChildElement(tag);
    if (element.isNull())
        element = parent.appendChild(parent.ownerDocument().createElement(tag)).toElement();
    return element;
}

// The bookmark's metadata block of the freedesktop owner, made when missing.
QDomElement metadata(const QDomElement& bookmark)
{
    QDomElement info = child(bookmark, QStringLiteral("info"));
    for (QDomElement m = info.firstChildElement(QStringLiteral("metadata")); !m.isNull();
         m = m.nextSiblingElement(QStringLiteral("metadata")))
        if (m.attribute(QStringLiteral("owner")) == QLatin1String("http://freedesktop.org"))
            return m;
    QDomElement m
        = info.appendChild(bookmark.ownerDocument().createElement(QStringLiteral("metadata"))).toElement();
    m.setAttribute(QStringLiteral("owner"), QStringLiteral("http://freedesktop.org"));
    return m;
}

void noteApplication(const QDomElement& meta, const QString& now)
{
    QDomElement applications = child(meta, QStringLiteral("bookmark:applications"));
    for (QDomElement app = applications.firstChildElement(QStringLiteral("bookmark:application"));
         !app.isNull(); app = app.nextSiblingElement(QStringLiteral("bookmark:application"))) {
        if (app.attribute(QStringLiteral("name")) == kAppName) {
            app.setAttribute(QStringLiteral("modified"), now);
            app.setAttribute(QStringLiteral("count"), app.attribute(QStringLiteral("count")).toInt() + 1);
            return;
        }
    }
    QDomElement app
        = applications.appendChild(meta.ownerDocument().createElement(QStringLiteral("bookmark:application")))
              .toElement();
    app.setAttribute(QStringLiteral("name"), kAppName);
    app.setAttribute(QStringLiteral("exec"), kAppExec);
    app.setAttribute(QStringLiteral("modified"), now);
    app.setAttribute(QStringLiteral("count"), 1);
}

} // namespace

RecentlyUsed::RecentlyUsed()
    : m_file(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)
        + QStringLiteral("/recently-used.xbel"))
{
}

RecentlyUsed::RecentlyUsed(QString xbelFile)
    : m_file(std::move(xbelFile))
{
}

QString RecentlyUsed::add(const QString& file, const QDateTime& when) const
{
    QDomDocument document;
    QFile existing(m_file);
    if (existing.exists()) {
        if (!existing.open(QIODevice::ReadOnly))
            return QStringLiteral("cannot read %1: %2").arg(m_file, existing.errorString());
        if (!document.setContent(&existing) || document.documentElement().tagName() != QLatin1String("xbel"))
            return QStringLiteral("%1 is not a bookmark list; it is left as it is").arg(m_file);
    } else {
        document = emptyList();
    }

    const QFileInfo info(file);
    const QString href = QUrl::fromLocalFile(info.absoluteFilePath()).toString(QUrl::FullyEncoded);
    const QString now = stamp(when);
    QDomElement root = document.documentElement();
    QDomElement bookmark;
    for (QDomElement b = root.firstChildElement(QStringLiteral("bookmark")); !b.isNull();
         b = b.nextSiblingElement(QStringLiteral("bookmark")))
        if (b.attribute(QStringLiteral("href")) == href)
            bookmark = b;
    if (bookmark.isNull()) {
        bookmark = root.appendChild(document.createElement(QStringLiteral("bookmark"))).toElement();
        bookmark.setAttribute(QStringLiteral("href"), href);
        bookmark.setAttribute(QStringLiteral("added"), now);
    }
    bookmark.setAttribute(QStringLiteral("modified"), now);
    bookmark.setAttribute(QStringLiteral("visited"), now);
    QDomElement meta = metadata(bookmark);
    child(meta, QStringLiteral("mime:mime-type"))
        .setAttribute(QStringLiteral("type"), QMimeDatabase().mimeTypeForFile(info).name());
    noteApplication(meta, now);

    QDir().mkpath(QFileInfo(m_file).path());
    QSaveFile out(m_file);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("cannot write %1: %2").arg(m_file, out.errorString());
    out.write(document.toByteArray(2));
    if (!out.commit())
        return QStringLiteral("cannot write %1: %2").arg(m_file, out.errorString());
    return {};
}

} // namespace Quorrel
