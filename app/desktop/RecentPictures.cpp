// SPDX-License-Identifier: MIT
#include "RecentPictures.h"

#include "Korvex.IniFiles.h"

#include <QFileInfo>

namespace Quorrel {

namespace {

const QString kSection = QStringLiteral("Recent");

QString key(int index)
{
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

RecentPictures::RecentPictures(Korvex::TRegistryIniFile& store)
    : m_store(store)
{
}

QStringList RecentPictures::files() const
{
    QStringList files;
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString file = m_store.ReadString(kSection, key(i), QString());
        if (!file.trimmed().isEmpty() && !files.contains(file))
            files.append(file);
    }
    return files;
}

void RecentPictures::add(const QString& file)
{
    const QString absolute = QFileInfo(file).absoluteFilePath();
    QStringList list = files();
    list.removeAll(absolute);
    list.prepend(absolute);
    write(list.mid(0, kMaxFiles));
}

void RecentPictures::remove(const QString& file)
{
    QStringList list = files();
    if (list.removeAll(QFileInfo(file).absoluteFilePath()) > 0)
        write(list);
}

void RecentPictures::clear()
{
    write({});
}

void RecentPictures::write(const QStringList& files)
{
    for (int i = 0; i < kMaxFiles; ++i) {
        const QString value = i < files.size() ? files[i] : QString();
        if (m_store.ReadString(kSection, key(i), QString()) != value)
            m_store.WriteString(kSection, key(i), value);
    }
}

} // namespace Quorrel
