#pragma once
// The histories a chart shows, read straight from the result files: per quantity a curve per
// node component or element, each as the lowest and highest value of every pixel column, so no
// peak is lost at any zoom while the data stays as small as the chart.

#include <cstddef>
#include <string>

#include "driver/batch.h"
#include "model/error.h"

namespace tav {

/// The most curves one chart draws; more are refused, with this figure in the message.
inline constexpr std::size_t kMostSeriesPerChart = 300;

/// The JSON of the charts of the run's selection over its window, with at most `columns`
/// columns per curve, the values those of the table of values (--csv) for the same choices;
/// refused (exit status 2) when a chart would hold more than kMostSeriesPerChart curves, and
/// ended by a missing record or an element without a group as the batch command is.
Expected<std::string> historyColumnsJson(const CheckedBatch& run, std::size_t columns);

}  // namespace tav
