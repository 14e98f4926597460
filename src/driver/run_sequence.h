#pragma once
// The interactive run: work directory, report file, selection, report and closing lines, with
// every choice made by a user through the desktop.

#include "dialogs/desktop.h"
#include "dialogs/progress_monitor.h"
#include "model/model_data.h"
#include "results/step_loop.h"

namespace tav {

/// Runs from the work-directory choice to the final key wait and returns the exit status: 0 for
/// a finished run and for every Cancel; otherwise the status of the error that ended it, after
/// its message on standard error (the file layer's 1, kUndefinedElementStatus, an interrupt's).
/// A run that an interrupt ended where a Cancel would (in a dialog) has the interrupt's status.
int runInteractive(const Desktop& desktop);

/// The step loop's progress, shown by the monitor: its bar spans the steps from the window's
/// first step to the step of TT. The hooks keep references to all three arguments.
StepProgress progressMonitorHooks(ProgressMonitor& monitor, const ModelData& model,
                                  const Desktop& desktop);

}  // namespace tav
