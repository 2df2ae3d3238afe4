// SPDX-License-Identifier: MIT
#pragma once

#include "BandOperation.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace Quorrel {

// One edge of the band as the user gave it: a picture row, or a percentage of the height.
struct BandEdge
{
    double value = 0;
    bool percent = false;
    // The row it names in a picture of `height` rows (percentages to the nearest row).
    int row(int height) const;
};

// What a batch run was asked to do.
struct BatchOptions
{
    BandEdge top;
    BandEdge bottom;
    int scale = 0;
    QString output; // a file or a folder; empty: beside each picture
    QString format; // the extension to write, without a dot; empty: each picture's own
    int jobs = 0; // pictures worked on at once
    bool overwrite = false;
    QString filesFrom; // a file listing more pictures, "-" for the standard input; empty: none
    bool nulSeparated = false; // the list's names end with NUL characters instead of line ends
    bool reportJson = false; // one JSON object per picture on the standard output
    int shard = 0; // this run's share of the pictures, 1 to shards; 0: all of them
    int shards = 0;
    bool help = false;
    bool version = false;
    QStringList pictures;
};

// The band operation options ask for on a picture `height` rows high: the rows its edges name
// there, at its scale. nullopt, with the reason in error, when that band does not lie within
// the picture or holds no row.
std::optional<BandOperation> BandOperationFor(const BatchOptions& options, int height, QString& error);

// Whether the program's arguments (main's) ask for a batch run (or for --help or --version),
// read with the program's command-line grammar; then the program opens no window.
bool IsBatchCommandLine(int argc, const char* const* argv);

// Reads the batch options from the program's arguments (without the program itself). The
// switches follow the program's command-line grammar: "-name" or "--name", case-insensitive,
// the value after "=", ":" or as the next argument. Arguments that are no switch, and every
// argument after "--", are pictures, taken as the shell gave them. --files-from and -0 are
// read as they stand (their names hold no grammar). nullopt, with the reason
// in error, when the options do not make sense.
std::optional<BatchOptions> ReadBatchOptions(const QStringList& arguments, QString& error);

// The text --help prints.
QString BatchUsage();

} // namespace Quorrel
