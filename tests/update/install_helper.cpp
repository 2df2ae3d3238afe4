// SPDX-License-Identifier: MIT
// A stand-in installer for the tests: puts <source> into <target> through the journal, as the
// installer does, so that a test can kill it at any moment.
#include "Korvex.AutoUpdate.Install.h"
#include "Korvex.SysFuncs.h"
#include "System.h"

#include <QCoreApplication>

int main(int argc, char** argv)
{
    Platform::SetProcessArguments(argc, argv);
    if (argc != 3)
        return 2;
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    Korvex::TInstallJournal journal;
    if (!journal.Begin(Korvex::TInstallJournal::PathFor(target, Korvex::ProgName())))
        return 3;
    if (!Korvex::Updater::MoveFiles(source, target, journal)) {
        journal.Rollback();
        return 4;
    }
    return journal.Commit() ? 0 : 5;
}
