/*
 * Parses the response-spectrum options from their text and reads a ground record into one
 * acceleration per step. Each option parser stops at the first bad item and returns an
 * optionRefusal. Periods come either as a comma list, checked for repeats and then sorted, or as
 * FIRST-LAST:COUNT handed to logSpacedPeriods. readGroundRecord reads every line of the file
 * before it shapes any result: a failure to read the file has status 1 and a fault in its content
 * status 2. A one-column record is then cut to steps 0..lastStep, and a two-column record is
 * interpolated at the step times.
 */
#include "driver/spectra_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "driver/option_items.h"
#include "model/number_format.h"
#include "model/text_util.h"
#include "model/typed_numbers.h"
#include "outputs/json_text.h"
#include "spectra/oscillators.h"

namespace tav {

namespace {

std::optional<double> positivePeriod(std::string_view text) {
  return positiveWholeNumber<double>(text);
}

// The dash between FIRST and LAST: not a sign, not the sign of an exponent.
std::size_t rangeDash(std::string_view text) {
  // The search starts at index 1 so that a leading minus of FIRST is not taken as the dash. A dash
  // after e or E is the sign of an exponent, so "1e-2-10" splits at index 4 into "1e-2" and "10".
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '-' && text[i - 1] != 'e' && text[i - 1] != 'E') return i;
  }
  // With no dash, logSpaced gives the format refusal.
  return std::string_view::npos;
}

// colon is the place of the first ':' in text: the range lies before it and the count after it,
// each trimmed.
Expected<std::vector<double>> logSpaced(std::string_view text, std::size_t colon) {
  const std::string_view range = trimBlanks(text.substr(0, colon));
  const std::string_view countText = trimBlanks(text.substr(colon + 1));
  const std::size_t dash = rangeDash(range);
  int count = 0;
  // The count must fill its whole trimmed text, so "100x" and an empty count fail the ptr check
  // below.
  const auto read = std::from_chars(countText.data(), countText.data() + countText.size(), count);
  const std::optional<double> first =
      dash == std::string_view::npos ? std::nullopt : positivePeriod(range.substr(0, dash));
  const std::optional<double> last =
      dash == std::string_view::npos ? std::nullopt : positivePeriod(range.substr(dash + 1));
  // Any unreadable part gives one format refusal, which quotes the whole option text.
  if (!first || !last || read.ec != std::errc() ||
      read.ptr != countText.data() + countText.size()) {
    return optionRefusal("--periods: '" + std::string(text) +
                         "' is neither periods such as 0.1,0.5,1 nor FIRST-LAST:COUNT such as "
                         "0.02-10:100");
  }
  // "0.02-10:100" passes with first 0.02, last 10 and count 100. "10-0.02:100" fails because FIRST
  // is not below LAST, and "0.02-10:1" fails on the count.
  if (!(*first < *last) || count < 2 || count > 100000) {
    return optionRefusal("--periods: '" + std::string(text) +
                         "' needs FIRST below LAST and a COUNT from 2 to 100000");
  }
  return logSpacedPeriods(*first, *last, count);
}

// Line numbers count from 1 and include blank lines.
std::string lineRefusal(const std::string& path, std::size_t line, const std::string& what) {
  return "ground record " + path + ", line " + std::to_string(line) + ": " + what;
}

// An item as a refusal quotes it: a blank text whole, as given, any other item trimmed.
std::string quoted(std::string_view text, std::string_view item) {
  return "'" + std::string(trimBlanks(text).empty() ? text : item) + "'";
}

}  // namespace

// Each item is read as a whole real number. The negated comparisons also refuse NaN. Dampings keep
// the order given, unlike periods.
Expected<std::vector<double>> parseDampings(std::string_view text) {
  std::vector<double> dampings;
  for (std::string_view item : commaItems(text)) {
    const std::optional<double> value = realFromWholeText(item);
    if (!value || !(*value >= 0.0) || !(*value < 1.0)) {
      return optionRefusal("--damping: " + quoted(text, item) +
                           " is not a damping ratio from 0 up to below 1, such as 0.05");
    }
    // Repeats are compared as numbers, so "0.05,0.050" is refused as given twice.
    if (std::find(dampings.begin(), dampings.end(), *value) != dampings.end()) {
      return optionRefusal("--damping: '" + std::string(item) + "' is given twice");
    }
    dampings.push_back(*value);
  }
  return dampings;
}

Expected<std::vector<double>> parsePeriods(std::string_view text) {
  // A colon anywhere selects the range form, so a comma list that holds a colon gets logSpaced's
  // refusal.
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    return logSpaced(text, colon);
  }
  std::vector<double> periods;
  for (std::string_view item : commaItems(text)) {
    const std::optional<double> value = positivePeriod(item);
    if (!value) {
      return optionRefusal("--periods: " + quoted(text, item) +
                           " is not a period in seconds above 0, such as 0.5");
    }
    if (std::find(periods.begin(), periods.end(), *value) != periods.end()) {
      return optionRefusal("--periods: '" + std::string(item) + "' is given twice");
    }
    periods.push_back(*value);
  }
  // Sorting comes after the repeat check; "1,0.1,0.5" becomes 0.1, 0.5, 1.
  std::sort(periods.begin(), periods.end());
  return periods;
}

Status checkShortestPeriod(std::span<const double> periods, float DT, std::string_view option) {
  for (double period : periods) {
    // Only positive periods are tested; the first one below shortestPeriod(DT) is refused.
    if (period > 0.0 && period < shortestPeriod(static_cast<double>(DT))) {
      return optionRefusal(std::string(option) + ": the period " + jsonNumber(period) +
                           " s is shorter than a hundredth of the time step " + shortestReal(DT) +
                           " s, the shortest an oscillator takes; so stiff an oscillator follows "
                           "the ground, and its psa is the peak ground acceleration");
    }
  }
  // An empty Status accepts the periods.
  return {};
}

Expected<double> parseBroadening(std::string_view text) {
  const std::optional<double> value = realFromWholeText(text);
  // As with a damping, the negated comparisons also refuse NaN.
  if (!value || !(*value >= 0.0) || !(*value < 1.0)) {
    return optionRefusal("--broaden: '" + std::string(text) +
                         "' is not a ratio from 0 up to below 1, such as 0.15");
  }
  return *value;
}

Expected<std::pair<int, std::string>> parseGroundOption(std::string_view text, int components) {
  const std::size_t equals = text.find('=');
  // With no '=', substr(0, npos) takes the whole text as the name and file stays empty, so "Y" is
  // refused.
  const std::string_view name = trimBlanks(text.substr(0, equals));
  const std::string_view kNames[] = {"X", "Y", "Z"};
  // A file name of blanks alone names no file.
  const std::string_view file =
      equals == std::string_view::npos ? std::string_view{} : trimTrailing(text.substr(equals + 1));
  // components limits the letters accepted: with 2, "Z=g.txt" is refused. A name of blanks alone,
  // as in "=g.txt", matches no letter.
  for (int c = 0; c < components; ++c) {
    if (name == kNames[c] && !file.empty()) return std::pair{c, std::string(file)};
  }
  return optionRefusal("--ground-acceleration: '" + std::string(text) + "' is not C=FILE with C " +
                       (components == 3 ? "X, Y or Z" : "X or Y"));
}

Expected<std::vector<double>> readGroundRecord(const FileSystem& files, const std::string& path,
                                               double DT, int32_t firstStep, int32_t lastStep) {
  // readWholeFile's failures come back through this callback as "ground record PATH: WHAT: REASON"
  // with status 1.
  auto content =
      readWholeFile(files, path, [&](const std::string& what, const std::string& reason) {
        return Error{"ground record " + path + ": " + what + ": " + reason, 1};
      });
  if (!content) return content.error();
  std::vector<double> values;
  std::vector<double> times;
  std::string_view rest = *content;
  std::size_t number = 0;
  // A blank line is refused once a value follows it (every later value would move a step);
  // blank lines at the end are left.
  std::size_t blank = 0;
  // The first blank line is kept untrimmed, so the refusal can quote it as it stands.
  std::string blankLine;
  // columns is 0 until the first line with a value, which fixes it at 1 or 2 for every later line.
  int columns = 0;
  while (!rest.empty()) {
    // A last line without a newline ends at the text's end. The min in remove_prefix keeps the
    // removal inside the text.
    const std::size_t end = std::min(rest.find('\n'), rest.size());
    std::string line(rest.substr(0, end));
    rest.remove_prefix(std::min(end + 1, rest.size()));
    ++number;
    // The carriage return is dropped, so CRLF files read like LF files.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    const std::string_view text = trimBlanks(line);
    if (text.empty()) {
      // Only the first blank line of a run is recorded, and the refusal names that line.
      if (blank == 0) blank = number, blankLine = line;
      continue;
    }
    // The first blank, tab, comma or semicolon splits time from value. "0.01, 3.5" gives the time
    // "0.01" and, after trimming, the value "3.5".
    const std::size_t gap = text.find_first_of(" \t,;");
    const int here = gap == std::string_view::npos ? 1 : 2;
    // A value after a blank line is refused at the blank line, which is described by the shape of
    // the line that follows it.
    if (blank != 0) {
      return Error{lineRefusal(path, blank,
                               "'" + blankLine + "' is not " +
                                   (here == 1 ? "a value" : "a time and a value")),
                   2};
    }
    if (columns != 0 && here != columns) {
      return Error{lineRefusal(path, number, "'" + line + "' has not the columns of line 1"), 2};
    }
    columns = here;
    const std::optional<double> value =
        realFromWholeText(here == 1 ? text : trimBlanks(text.substr(gap + 1)));
    // One-column lines get the time 0, so one finiteness check covers both shapes.
    const std::optional<double> time =
        here == 1 ? std::optional<double>(0.0) : realFromWholeText(text.substr(0, gap));
    if (!value || !time || !std::isfinite(*value) || !std::isfinite(*time)) {
      return Error{
          lineRefusal(path, number,
                      "'" + line + "' is not " + (here == 1 ? "a value" : "a time and a value")),
          2};
    }
    // Times must rise strictly. Equal times are refused, so no interpolation span below is zero.
    if (here == 2 && !times.empty() && !(*time > times.back())) {
      return Error{lineRefusal(path, number, "the time does not rise"), 2};
    }
    if (here == 2) times.push_back(*time);
    values.push_back(*value);
  }
  // One value per step from step 0: lastStep 19999 needs 20000 values.
  const auto steps = static_cast<std::size_t>(lastStep) + 1;
  // This branch also takes a file with no value lines (columns 0), which then has too few values
  // for the window.
  if (columns != 2) {
    if (values.size() < steps) {
      return Error{"ground record " + path + ": " + std::to_string(values.size()) +
                       " values do not reach step " + std::to_string(lastStep) +
                       " of the window (one value per step from step 0)",
                   2};
    }
    // Values past lastStep are dropped.
    values.resize(steps);
    return values;
  }
  if (times.size() < 2) {
    return Error{"ground record " + path + ": two columns need at least two lines", 2};
  }
  const double first = firstStep * DT;
  const double last = lastStep * DT;
  // With DT 0.01 and steps 5..10, the record's times must span at least 0.05 to 0.10.
  if (times.front() > first || times.back() < last) {
    return Error{"ground record " + path + ": its times do not cover the window's steps " +
                     std::to_string(firstStep) + " to " + std::to_string(lastStep),
                 2};
  }
  // Steps before firstStep stay 0.
  std::vector<double> atSteps(steps, 0.0);
  std::size_t j = 0;
  for (auto s = static_cast<std::size_t>(firstStep); s < steps; ++s) {
    const double t = static_cast<double>(s) * DT;
    while (j + 2 < times.size() && times[j + 1] < t) ++j;
    const double span = times[j + 1] - times[j];
    // The times cover the window, so the clamp only absorbs rounding. For times 0 and 0.02 with
    // values 0 and 4, t = 0.01 gives f = 0.5 and the value 2.
    const double f = std::clamp((t - times[j]) / span, 0.0, 1.0);
    atSteps[s] = values[j] + (values[j + 1] - values[j]) * f;
  }
  return atSteps;
}

}  // namespace tav
