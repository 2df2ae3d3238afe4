// SPDX-License-Identifier: MIT
// Version information: the ELF section ".korvex.version", "KVERINFO" followed by the twelve
// TFileInfo strings in their order, each UTF-8 and NUL-terminated.
#include "Korvex.FileFuncs.h"

#include "Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>

namespace Korvex {

namespace {

const QByteArray kSectionName = QByteArrayLiteral(".korvex.version");
const QByteArray kMagic = QByteArrayLiteral("KVERINFO");
// Far more than twelve short strings need; a larger section is not ours.
constexpr qint64 kMaxSectionSize = 64 * 1024;

// Reads the fixed-size fields of an ELF file of either class and byte order. Every offset
// comes from the file, so every read is checked against its size.
class TElfReader
{
public:
    explicit TElfReader(QFile& file)
        : m_file(file)
    {
    }

    // The contents of the section named name; raises EOSError for anything but a readable
    // ELF file with that section.
    QByteArray section(const QByteArray& name)
    {
        const QByteArray ident = read(0, 16);
        if (!ident.startsWith("\x7F"
                              "ELF")
            || (ident[4] != 1 && ident[4] != 2) || (ident[5] != 1 && ident[5] != 2))
            Platform::RaiseLastOSError(ENOEXEC);
        m_64 = ident[4] == 2;
        m_little = ident[5] == 1;
        const quint64 shoff = m_64 ? word(0x28, 8) : word(0x20, 4);
        const quint64 shentsize = word(m_64 ? 0x3A : 0x2E, 2);
        quint64 shnum = word(m_64 ? 0x3C : 0x30, 2);
        quint64 shstrndx = word(m_64 ? 0x3E : 0x32, 2);
        if (shoff == 0)
            Platform::RaiseLastOSError(ENODATA);
        if (shentsize < (m_64 ? 0x40u : 0x28u))
            Platform::RaiseLastOSError(ENOEXEC);
        // Many sections: the real count and string-table index live in section 0.
        if (shnum == 0)
            shnum = sectionField(shoff, shentsize, 0, Size);
        if (shstrndx == 0xFFFF)
            shstrndx = sectionField(shoff, shentsize, 0, Link);
        if (shnum > 0x100000 || shstrndx >= shnum)
            Platform::RaiseLastOSError(ENOEXEC);
        const quint64 namesOffset = sectionField(shoff, shentsize, shstrndx, Offset);
        const quint64 namesSize = sectionField(shoff, shentsize, shstrndx, Size);
        for (quint64 i = 0; i < shnum; ++i) {
            const quint64 nameIndex = sectionField(shoff, shentsize, i, Name);
            if (nameIndex >= namesSize)
                continue;
            const quint64 nameLength = std::min<quint64>(namesSize - nameIndex, name.size() + 1);
            if (read(namesOffset + nameIndex, qint64(nameLength)) != name + '\0')
                continue;
            const quint64 size = sectionField(shoff, shentsize, i, Size);
            if (size > quint64(kMaxSectionSize))
                Platform::RaiseLastOSError(ENOEXEC);
            return read(sectionField(shoff, shentsize, i, Offset), qint64(size));
        }
        Platform::RaiseLastOSError(ENODATA);
    }

private:
    enum Field { Name, Offset, Size, Link };

    QByteArray read(quint64 offset, qint64 count)
    {
        if (count < 0 || offset > quint64(m_file.size()) || quint64(count) > quint64(m_file.size()) - offset)
            Platform::RaiseLastOSError(ENOEXEC);
        if (!m_file.seek(qint64(offset)))
            Platform::RaiseLastOSError(EIO);
        const QByteArray bytes = m_file.read(count);
        if (bytes.size() != count)
            Platform::RaiseLastOSError(EIO);
        return bytes;
    }

    quint64 word(quint64 offset, int size)
    {
        const QByteArray bytes = read(offset, size);
        quint64 value = 0;
        for (int i = 0; i < size; ++i) {
            const quint64 byte = quint8(bytes[m_little ? size - 1 - i : i]);
            value = (value << 8) | byte;
        }
        return value;
    }

    quint64 sectionField(quint64 shoff, quint64 shentsize, quint64 index, Field field)
    {
        const quint64 header = shoff + index * shentsize;
        switch (field) {
        case Name:
            return word(header, 4);
        case Offset:
            return m_64 ? word(header + 0x18, 8) : word(header + 0x10, 4);
        case Size:
            return m_64 ? word(header + 0x20, 8) : word(header + 0x14, 4);
        case Link:
            return m_64 ? word(header + 0x28, 4) : word(header + 0x18, 4);
        }
        return 0;
    }

    QFile& m_file;
    bool m_64 = true;
    bool m_little = true;
};

} // namespace

QString NormalizedProductVersion(const QString& version)
{
    QStringList parts = version.split(QLatin1Char('.'));
    if (parts.size() == 3 && parts[2] == QLatin1String("0")) {
        if (parts[1].size() == 1)
            parts[1] += QLatin1Char('0');
        parts.removeLast();
    }
    if (parts.size() == 2 && parts[1].size() == 1)
        parts[1].prepend(QLatin1Char('0'));
    return parts.join(QLatin1Char('.'));
}

TFileInfo GetFileInfo(const QString& name)
{
    QFile file(name);
    if (!file.open(QIODevice::ReadOnly)) {
        Platform::RaiseLastOSError(QFile::exists(name) ? EACCES : ENOENT);
    }
    const QByteArray data = TElfReader(file).section(kSectionName);
    if (!data.startsWith(kMagic))
        Platform::RaiseLastOSError(ENODATA);
    TFileInfo info;
    QString* const fields[] = { &info.CompanyName, &info.FileDescription, &info.FileVersion,
        &info.InternalName, &info.LegalCopyright, &info.LegalTrademarks, &info.OriginalFileName,
        &info.ProductName, &info.ProductVersion, &info.Comments, &info.PrivateBuild, &info.SpecialBuild };
    qsizetype pos = kMagic.size();
    for (QString* field : fields) {
        const qsizetype end = data.indexOf('\0', pos);
        if (end < 0)
            break; // a cut-off section: the rest stays empty
        *field = QString::fromUtf8(data.mid(pos, end - pos));
        pos = end + 1;
    }
    info.ProductVersion = NormalizedProductVersion(info.ProductVersion);
    return info;
}

} // namespace Korvex
