#pragma once
// The histories a chart shows, from the batch command's table of values: per quantity a curve
// per node component or element, each as the lowest and highest value of every pixel column, so
// no peak is lost at any zoom while the data stays as small as the chart.

#include <cstddef>
#include <string>
#include <string_view>

#include "model/error.h"

namespace tav {

/// The most curves one chart draws; more are refused, with this figure in the message.
inline constexpr std::size_t kMostSeriesPerChart = 300;

/// The JSON of the charts for the table of values `csv` (the --csv output's text), with at most
/// `columns` columns per curve over its steps; refused (exit status 2) when a chart would hold
/// more than kMostSeriesPerChart curves.
Expected<std::string> historyColumnsJson(std::string_view csv, std::size_t columns);

}  // namespace tav
