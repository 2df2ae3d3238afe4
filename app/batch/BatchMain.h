// SPDX-License-Identifier: MIT
#pragma once

namespace Quorrel {

// The program's batch mode, chosen by IsBatchCommandLine(), after the units' start-up: an
// application object that needs no display, then BatchMain on the process's arguments.
// Returns the exit status.
int RunBatchMode(int argc, char** argv);

} // namespace Quorrel
