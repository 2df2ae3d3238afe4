// SPDX-License-Identifier: MIT
#pragma once

#include "DocumentJob.h"

class QWidget;

namespace Quorrel {

// Shows a document job's progress without waiting for it: after half a second a window-modal
// progress dialog (named "JobProgress") names the file and offers Cancel, and it goes when the
// job ends. Cancel lets a load go at once; a save shows "Cancelling..." until it has cleaned up.
void ShowProgress(QWidget* parent, DocumentJob* job);

// Waits for a document job while the window keeps repainting and can be moved, with the
// progress of ShowProgress. The document is busy meanwhile, so no command can change it; the
// outcome is the job's.
TOutcome RunWithProgress(QWidget* parent, DocumentJob* job);

} // namespace Quorrel
