// SPDX-License-Identifier: MIT
#pragma once

#include "BatchOptions.h"

#include <QString>

namespace Quorrel {

// Whether --output names a folder: one that exists or a path ending in "/". Any other
// output is one file, as cp takes its target.
bool OutputIsFolder(const BatchOptions& options);

// Checks the output of the options before any picture is read: a single output file needs
// a format it can be written in, given by its extension or by --format, and the two must
// agree; several pictures cannot share one output file (a folder to be made is asked for with
// a trailing "/"). Empty when fine, else the reason.
QString CheckOutput(const BatchOptions& options);

// Where a picture's result goes and in which format.
struct OutputTarget
{
    QString path;
    int fileType = 0;
};

// The result's file for picture, which was read as decodedFileType. Beside the picture it is
// NAME-stretched.EXT, in an output folder NAME.EXT. EXT is --format, else the picture's own
// extension when that format can be written, else the format it was read as, else PNG.
OutputTarget OutputFor(const BatchOptions& options, const QString& picture, int decodedFileType);

} // namespace Quorrel
