// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.h"

#include "Exceptions.h"
#include "Korvex.FileFuncs.h"
#include "Korvex.FileHelpers.h"

#include <QFileInfo>
#include <QLocale>

namespace Korvex {

long double VersionValue(const QString& text)
{
    QString number = text;
    const qsizetype first = number.indexOf(QLatin1Char('.'));
    if (first >= 0) {
        number = number.left(first + 1) + number.mid(first + 1).remove(QLatin1Char('.'));
        number.replace(first, 1, QLocale().decimalPoint());
    }
    bool ok = false;
    const double value = QLocale().toDouble(number, &ok);
    return ok ? value : 0.0L;
}

QString VersionText(const QString& productVersion)
{
    return QString::number(double(VersionValue(productVersion)), 'f', 2)
        .replace(QLatin1Char(','), QLatin1Char('.'));
}

QString ProgramTitle(const QString& exeFile)
{
    TFileInfo info;
    try {
        info = GetFileInfo(exeFile);
    } catch (const Platform::Exception&) {
        info.Clear();
    }
    const QString name
        = info.ProductName.trimmed().isEmpty() ? QFileInfo(exeFile).completeBaseName() : info.ProductName;
    return info.ProductVersion.isEmpty() ? name : name + QLatin1Char(' ') + VersionText(info.ProductVersion);
}

} // namespace Korvex

namespace Korvex {

quint8 Logging = 0xFF;

namespace {

// The marker folder's path, kept in ROT13 so that it does not stand in the program as text.
const char kMarkerFolder[] = "/rgp/xbeirk/xrrc-hcqngr-ybt/";

QString rot13(const QString& text)
{
    QString result = text;
    for (QChar& c : result) {
        const ushort u = c.unicode();
        if (u >= 'a' && u <= 'z')
            c = QChar(ushort('a' + (u - 'a' + 13) % 26));
        else if (u >= 'A' && u <= 'Z')
            c = QChar(ushort('A' + (u - 'A' + 13) % 26));
    }
    return result;
}

} // namespace

bool KRH()
{
    static quint8 answer = 0xFF;
    if (answer == 0xFF)
        answer = TDirStrHelper::Exists(rot13(QLatin1String(kMarkerFolder))) ? 1 : 0;
    return answer == 1;
}

} // namespace Korvex
