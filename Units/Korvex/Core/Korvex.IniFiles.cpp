// SPDX-License-Identifier: MIT
#include "Korvex.IniFiles.h"

#include "Korvex.SysFuncs.h"
#include "DebugOutput.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStringDecoder>

#include <unistd.h>
#include <utility>

namespace Korvex {

QString RegistryUser;

namespace {

// A settings file is a few kilobytes; one past this is not ours.
constexpr qint64 kMaxSettingsBytes = 16 * 1024 * 1024;

QString key(const QString& section, const QString& ident)
{
    return section.isEmpty() ? ident : section + QLatin1Char('/') + ident;
}

struct TProblems
{
    std::function<void(const QString&)> handler;
    QStringList pending;
};

TProblems& problems()
{
    static TProblems instance;
    return instance;
}

void tell(const QString& problem)
{
    Platform::OutputDebugStringW(problem);
    TProblems& p = problems();
    if (p.handler)
        p.handler(problem);
    else
        p.pending << problem;
}

// What QSettings' INI reader takes without loss: UTF-8 text of blank lines, comments,
// [sections] and key=value lines. Anything else would be dropped on the next write.
bool isIniText(const QByteArray& bytes)
{
    if (bytes.contains('\0'))
        return false;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return false;
    for (QStringView line : QStringView(text).split(u'\n')) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(u';') || line.startsWith(u'#'))
            continue;
        if (line.startsWith(u'[') ? !line.endsWith(u']') : !line.contains(u'='))
            return false;
    }
    return true;
}

QString asideName(const QString& file)
{
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss"));
    QString aside = file + QStringLiteral(".bad-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = file + QStringLiteral(".bad-%1-%2").arg(stamp).arg(n);
    return aside;
}

bool folderWritable(const QString& folder)
{
    // The folder is made when missing; its nearest existing parent must then be writable.
    QString existing = folder;
    while (!QFileInfo::exists(existing) && QFileInfo(existing).dir().path() != existing)
        existing = QFileInfo(existing).dir().path();
    return ::access(QFile::encodeName(existing).constData(), W_OK) == 0;
}

} // namespace

TRegistryIniFile::TRegistryIniFile(const QString& name)
{
    const QString file = QSettings(QSettings::NativeFormat, QSettings::UserScope, CompanyName, name).fileName();
    m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
    checkFile();
}

TRegistryIniFile::~TRegistryIniFile() = default;

void TRegistryIniFile::SetProblemHandler(std::function<void(const QString&)> handler)
{
    TProblems& p = problems();
    p.handler = std::move(handler);
    const QStringList pending = std::exchange(p.pending, {});
    if (p.handler) {
        for (const QString& problem : pending)
            p.handler(problem);
    }
}

void TRegistryIniFile::checkFile()
{
    const QString file = m_settings->fileName();
    const QFileInfo info(file);
    if (info.exists()) {
        QFile in(file);
        if (!info.isFile() || !in.open(QIODevice::ReadOnly)) {
            stopWriting(QStringLiteral("The settings file \"%1\" cannot be read. The program starts with default "
                                       "settings and saves no changes in this run.")
                            .arg(file));
            return;
        }
        const QByteArray bytes = in.read(kMaxSettingsBytes + 1);
        in.close();
        if (bytes.size() > kMaxSettingsBytes || !isIniText(bytes) || m_settings->status() != QSettings::NoError) {
            // Kept for the user to look at; the store starts afresh.
            const QString aside = asideName(file);
            if (!QFile::rename(file, aside)) {
                stopWriting(QStringLiteral("The settings file \"%1\" is damaged and cannot be moved aside. The "
                                           "program starts with default settings and saves no changes in this run.")
                                .arg(file));
                return;
            }
            m_settings = std::make_unique<QSettings>(file, QSettings::IniFormat);
            tell(QStringLiteral("The settings file \"%1\" could not be read; it was kept as \"%2\" and the "
                                "program starts with default settings.")
                     .arg(file, aside));
        }
    }
    const bool fileWritable = !QFileInfo::exists(file) || QFileInfo(file).isWritable();
    if (!fileWritable || !folderWritable(info.path()))
        stopWriting(QStringLiteral("The settings file \"%1\" or its folder is read-only. Changes made in this "
                                   "run are not saved.")
                        .arg(file));
}

void TRegistryIniFile::stopWriting(const QString& problem)
{
    if (!m_writable)
        return;
    m_writable = false;
    tell(problem);
}

QString TRegistryIniFile::FileName() const
{
    return m_settings->fileName();
}

QString TRegistryIniFile::ReadString(
    const QString& section, const QString& ident, const QString& defaultValue) const
{
    const QString name = key(section, ident);
    if (const auto unsaved = m_unsaved.constFind(name); unsaved != m_unsaved.cend())
        return *unsaved;
    const QVariant value = m_settings->value(name);
    return value.isValid() ? value.toString() : defaultValue;
}

void TRegistryIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    if (!m_writable) {
        m_unsaved.insert(key(section, ident), value);
        return;
    }
    // Written through a temporary file and a rename (never in place), so a failed write
    // leaves the file as it was.
    m_settings->setAtomicSyncRequired(true);
    m_settings->setValue(key(section, ident), value);
    m_settings->sync();
    if (m_settings->status() != QSettings::NoError) {
        m_unsaved.insert(key(section, ident), value);
        stopWriting(QStringLiteral("The settings cannot be written to \"%1\". Changes made in this run are not saved.")
                        .arg(m_settings->fileName()));
    }
}

int TRegistryIniFile::ReadInteger(const QString& section, const QString& ident, int defaultValue) const
{
    bool ok = false;
    const int value = ReadString(section, ident, QString()).trimmed().toInt(&ok);
    return ok ? value : defaultValue;
}

void TRegistryIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

bool TRegistryIniFile::ReadBool(const QString& section, const QString& ident, bool defaultValue) const
{
    return ReadInteger(section, ident, defaultValue ? 1 : 0) != 0;
}

void TRegistryIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

QString BranchName(const QString& name)
{
    return QStringLiteral("\\Software\\") + CompanyName + QLatin1Char('\\') + name;
}

TRegistryIniFile& DefaultINI()
{
    static TRegistryIniFile store(
        RegistryUser.isEmpty() ? ProgName() : ProgName() + QLatin1Char('/') + RegistryUser);
    return store;
}

} // namespace Korvex
