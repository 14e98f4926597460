/*
 * Drives a modeless progress dialog from the report's step loop. openProgressMonitor must run
 * first: it builds and shows the dialog, then sets the bar's range and opening text.
 * reportProgress updates the text and position only on certain steps. barValue maps step counts
 * into the bar's 16-bit range so that the position and rangeMax scale alike.
 */
#include "dialogs/progress_monitor.h"

#include <algorithm>

#include "model/texts.h"

namespace tav {

namespace {

// The bar's value for a number of steps: the steps themselves while the span fits the bar's
// range, else in proportion to the span.
int32_t barValue(const ProgressMonitor& monitor, int64_t steps) {
  if (monitor.progressSpan > kProgressRangeLimit) {
    // Computed in 64 bits: with a span of 131070, 1000 steps become 1000·65535/131070 = 500.
    steps = steps * kProgressRangeLimit / monitor.progressSpan;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(steps, INT32_MIN, INT32_MAX));
}

}  // namespace

void openProgressMonitor(ProgressMonitor& monitor, int32_t firstStep, int32_t lastStep,
                         int64_t progressSpan, const Desktop& desktop) {
  monitor.firstStep = firstStep;
  monitor.lastStep = lastStep;
  // A negative span becomes 0, which leaves the bar's range 0..0.
  monitor.progressSpan = std::max<int64_t>(progressSpan, 0);
  dialogInit(monitor.dialog, kProgressTemplateId);
  // The dialog is shown first, and the values set after it reach the screen at once.
  dialogShowModeless(monitor.dialog, desktop);
  dialogSetInt(monitor.dialog, kProgressBarId, 0, DialogProperty::rangeMin);
  dialogSetInt(monitor.dialog, kProgressBarId, barValue(monitor, monitor.progressSpan),
               DialogProperty::rangeMax);
  dialogSetText(monitor.dialog, kProgressBarId, progressText(firstStep, lastStep, firstStep));
}

void reportProgress(ProgressMonitor& monitor, int32_t reachedStep) {
  // The last step's text too, so that a finished window shows all of its steps.
  if (reachedStep % 10 != 0 && static_cast<int64_t>(reachedStep) - 1 != monitor.lastStep) return;
  dialogSetText(monitor.dialog, kProgressBarId,
                progressText(monitor.firstStep, monitor.lastStep, reachedStep));
  // The bar moves only on multiples of 10, so the final partial stretch leaves the position where
  // it was.
  if (reachedStep % 10 != 0) return;
  const int64_t finished = static_cast<int64_t>(reachedStep) - monitor.firstStep;
  dialogSetInt(monitor.dialog, kProgressBarId, barValue(monitor, finished),
               DialogProperty::position);
}

std::string progressText(int32_t firstStep, int32_t lastStep, int32_t reachedStep) {
  // If lastStep is below firstStep, total is 0 and the percentage reads 100.
  const int64_t total = std::max<int64_t>(static_cast<int64_t>(lastStep) - firstStep + 1, 0);
  const int64_t written =
      std::clamp<int64_t>(static_cast<int64_t>(reachedStep) - firstStep, 0, total);
  // With steps 1..20 and reachedStep 11: written is 10 and percent is 50. The text names step 10
  // of 20, followed by 10 of 20 steps at 50%.
  const int64_t percent = total == 0 ? 100 : written * 100 / total;
  std::string text;
  // Before any step is written, only the counts and the percentage show.
  if (written > 0) {
    text = std::string(kProgressStepWord) + std::to_string(static_cast<int64_t>(reachedStep) - 1) +
           std::string(kProgressOfWord) + std::to_string(lastStep) + ": ";
  }
  return text + std::to_string(written) + std::string(kProgressOfWord) + std::to_string(total) +
         std::string(kProgressStepsWord) + std::to_string(percent) + "%)";
}

void closeProgressMonitor(ProgressMonitor& monitor) {
  dialogClose(monitor.dialog);
}

}  // namespace tav
