// SPDX-License-Identifier: MIT
#pragma once

#include "BatchOptions.h"
#include "BatchProgress.h"

namespace Quorrel {

// Exit statuses of a batch run.
enum BatchStatus { bsDone = 0, bsSomeFailed = 1, bsBadOptions = 2 };

// Stretches every picture of options, options.jobs at a time, each with its own band engine;
// a picture that fails is reported and the others are still done. Makes a missing output
// folder first. Returns a BatchStatus.
int RunBatch(const BatchOptions& options, BatchProgress& progress);

// The whole batch mode, from the program's arguments (without the program itself) to the
// exit status: --help, --version, bad options, the run. Needs no display.
int BatchMain(const QStringList& arguments, std::FILE* out, std::FILE* err, bool terminal);

} // namespace Quorrel
