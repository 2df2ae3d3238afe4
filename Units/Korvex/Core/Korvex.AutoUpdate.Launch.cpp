// SPDX-License-Identifier: MIT
#include "Korvex.AutoUpdate.Launch.h"

#include <QFile>
#include <QProcess>

#include <cerrno>

#include <unistd.h>

namespace Korvex::Updater {

QStringList SplitParameters(const QString& params)
{
    QStringList result;
    QString current;
    bool quoted = false;
    bool any = false;
    for (const QChar c : params) {
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            any = true;
        } else if (!quoted && (c == QLatin1Char(' ') || c == QLatin1Char('\t'))) {
            if (any)
                result << current;
            current.clear();
            any = false;
        } else {
            current += c;
            any = true;
        }
    }
    if (any)
        result << current;
    return result;
}

bool StartProgram(const QString& file, const QString& params, quint32* error)
{
    const QByteArray native = QFile::encodeName(file);
    if (::access(native.constData(), X_OK) != 0) {
        *error = quint32(errno);
        return false;
    }
    QProcess process;
    process.setProgram(file);
    process.setArguments(SplitParameters(params));
    process.setStandardInputFile(QProcess::nullDevice());
    if (!process.startDetached()) {
        *error = ENOEXEC;
        return false;
    }
    *error = 0;
    return true;
}

} // namespace Korvex::Updater
