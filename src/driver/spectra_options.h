#pragma once
// The options of the response spectra: dampings, periods, the broadening and the ground records
// added to the stored accelerations. Refusals have exit status 2, unreadable files 1.

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "platform/file_system.h"

namespace tav {

/// Reads --damping: comma-separated ratios, each in [0, 1).
Expected<std::vector<double>> parseDampings(std::string_view text);

/// Reads --periods: a comma list of periods above 0, or FIRST-LAST:COUNT (COUNT >= 2 periods
/// evenly spaced on a logarithmic scale, FIRST below LAST); ascending, each once.
Expected<std::vector<double>> parsePeriods(std::string_view text);

/// Refuses (exit status 2, naming `option`) a period above 0 but shorter than the oscillators
/// take at the model's time step DT (shortestPeriod).
Status checkShortestPeriod(std::span<const double> periods, float DT, std::string_view option);

/// Reads --broaden: a ratio in [0, 1).
Expected<double> parseBroadening(std::string_view text);

/// Splits one --ground-acceleration C=FILE into its component (0 for X, 1 Y, 2 Z; at most
/// `components`) and its file.
Expected<std::pair<int, std::string>> parseGroundOption(std::string_view text, int components);

/// Reads a ground record: one value per line for the steps from 0, or two columns `time value`
/// interpolated linearly at the step times s*DT, read through `files`; a blank line before a value
/// is refused like any line that is not one; the values of steps 0..lastStep, refused
/// (naming the file) when the record does not reach the first or the last step of the window.
Expected<std::vector<double>> readGroundRecord(const FileSystem& files, const std::string& path,
                                               double DT, int32_t firstStep, int32_t lastStep);

}  // namespace tav
