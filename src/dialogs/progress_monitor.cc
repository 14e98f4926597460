#include "dialogs/progress_monitor.h"

#include <algorithm>

namespace tav {

namespace {

// The bar's value for a number of steps: the steps themselves while the span fits the bar's
// range, else in proportion to the span.
int32_t barValue(const ProgressMonitor& monitor, int64_t steps) {
  if (monitor.progressSpan > kProgressRangeLimit) {
    steps = steps * kProgressRangeLimit / monitor.progressSpan;
  }
  return static_cast<int32_t>(std::clamp<int64_t>(steps, INT32_MIN, INT32_MAX));
}

}  // namespace

void openProgressMonitor(ProgressMonitor& monitor, int32_t firstStep, int64_t progressSpan,
                         const Desktop& desktop) {
  monitor.firstStep = firstStep;
  monitor.progressSpan = std::max<int64_t>(progressSpan, 0);
  dialogInit(monitor.dialog, kProgressTemplateId);
  dialogShowModeless(monitor.dialog, desktop);
  dialogSetInt(monitor.dialog, kProgressBarId, 0, DialogProperty::rangeMin);
  dialogSetInt(monitor.dialog, kProgressBarId, barValue(monitor, monitor.progressSpan),
               DialogProperty::rangeMax);
}

void reportProgress(ProgressMonitor& monitor, int32_t reachedStep) {
  if (reachedStep % 10 != 0) return;
  const int64_t finished = static_cast<int64_t>(reachedStep) - monitor.firstStep;
  dialogSetInt(monitor.dialog, kProgressBarId, barValue(monitor, finished),
               DialogProperty::position);
}

void closeProgressMonitor(ProgressMonitor& monitor) {
  dialogClose(monitor.dialog);
}

}  // namespace tav
