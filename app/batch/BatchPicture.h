// SPDX-License-Identifier: MIT
#pragma once

#include "BandStretch.h"
#include "BatchOptions.h"

#include <QSet>
#include <QString>

#include <functional>

#include <mutex>

namespace Quorrel {

// The result files a run has taken so far, so that two pictures of one run (a.png from two
// folders into one output folder) never write the same file.
class OutputClaims
{
public:
    // False when another picture of the run already writes path.
    bool claim(const QString& path);

private:
    std::mutex m_mutex;
    QSet<QString> m_paths;
};

struct PictureOutcome
{
    QString result; // the file written
    QString error; // why nothing was written; empty on success
    QString note; // what the written file's format could not keep; empty when it kept everything
};

// Reads one picture through the program's loader, stretches its band with the band engine
// as the window does, and writes the result through the program's saver with the picture's
// metadata. An existing file is replaced only with --overwrite. Where it can, the picture is
// streamed instead (StreamPicture: the same file without the picture in memory), which tells
// progress the percentage of its rows done.
PictureOutcome StretchPicture(const BatchOptions& options, const QString& picture, BandStretcher& stretcher,
    OutputClaims& claims, const std::function<void(int percent)>& progress = {});

} // namespace Quorrel
