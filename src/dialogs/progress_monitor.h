#pragma once
// The progress monitor: a small window whose bar follows the steps of the time window while the
// report is written. Display only: it takes no input and never stops the run.

#include <cstdint>
#include <string>

#include "dialogs/desktop.h"
#include "dialogs/dialog_facility.h"

namespace tav {

/// The monitor's dialog and what it needs to place the bar.
struct ProgressMonitor {
  DialogRecord dialog;
  int32_t firstStep = 0;
  int32_t lastStep = 0;  ///< the window's last step
  int64_t progressSpan = 0;
};

/// Shows the monitor with the bar's range 0..progressSpan, the steps from the window's first step
/// to the step of TT. A span beyond the bar's 16-bit range is scaled to it, so that the bar still
/// runs from empty to full.
void openProgressMonitor(ProgressMonitor& monitor, int32_t firstStep, int32_t lastStep,
                         int64_t progressSpan, const Desktop& desktop);

/// Moves the bar to the steps finished when the step just reached is a multiple of 10, and with
/// it the bar's text (the step written, the window's last step, the steps written of the
/// window's and their percentage), which front ends with room for it show.
void reportProgress(ProgressMonitor& monitor, int32_t reachedStep);

/// The bar's text after the steps before `reachedStep` were written.
std::string progressText(int32_t firstStep, int32_t lastStep, int32_t reachedStep);

/// Removes the monitor from the screen.
void closeProgressMonitor(ProgressMonitor& monitor);

}  // namespace tav
