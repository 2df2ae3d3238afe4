// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentJob.h"

class QWidget;

namespace Quorrel {

// Waits for a document job while the window keeps repainting and can be moved. After half a
// second a progress dialog (named "JobProgress") names the file and offers Cancel. The
// document is busy meanwhile, so no command can change it; the outcome is the job's.
TOutcome RunWithProgress(QWidget* parent, DocumentJob* job);

} // namespace Quorrel
