// SPDX-License-Identifier: MIT
// An install folder as an installer leaves it when it dies while replacing the program: the
// journal's lines written so far and the files of the steps taken.
#pragma once

#include "Korvex.AutoUpdate.Journal.h"
#include "TreeSnapshot.h"

#include <QFile>

#include <unistd.h>

enum class TDiedAt { Copying, BeforeSwap, AfterSwap };

// Leaves installDir/name as a dead installer replacing it with newContent would have; the
// journal is the one of the program progName.
inline bool leaveDeadInstaller(const QString& installDir, const QString& name, const QString& progName,
    const QByteArray& newContent, TDiedAt at)
{
    const QString program = installDir + QLatin1Char('/') + name;
    const QString temp = program + QStringLiteral(".update-new");
    const QString backup = program + QStringLiteral(".update-old");
    const auto encoded = [](const QString& path) { return QFile::encodeName(path).toPercentEncoding("/"); };
    QByteArray lines = "KORVEX-INSTALL-JOURNAL 1\nT " + encoded(temp) + ' ' + encoded(program) + '\n';
    if (!writeTestFile(temp, at == TDiedAt::Copying ? newContent.left(newContent.size() / 2) : newContent))
        return false;
    if (at != TDiedAt::Copying) {
        lines += "R " + encoded(program) + ' ' + encoded(backup) + '\n';
        if (::link(QFile::encodeName(program).constData(), QFile::encodeName(backup).constData()) != 0)
            return false;
    }
    if (at == TDiedAt::AfterSwap
        && ::rename(QFile::encodeName(temp).constData(), QFile::encodeName(program).constData()) != 0)
        return false;
    return writeTestFile(Korvex::TInstallJournal::PathFor(installDir, progName), lines);
}
