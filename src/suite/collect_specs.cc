/*
 * Turns the option texts of `tav collect` into a demand threshold, an acceptance statistic or a
 * damage state, and tells the height-wise demand types apart. Each parser splits its text at the
 * first separator, checks the type with isTypeName and the number with readPositive, and on
 * failure returns a refusal that quotes the whole text with its reason.
 */
#include "suite/collect_specs.h"

#include <algorithm>
#include <cmath>

#include "model/decimal_text.h"

namespace tav {

namespace {

constexpr std::string_view kHeightTypes[] = {"PID", "RID", "PFA", "PFV", "PFD"};

Error refused(std::string_view text, const std::string& why) {
  return Error{"'" + std::string(text) + "': " + why, 2};
}

// One to sixteen ASCII capitals: "PID" passes, while "pid", "P1D" and an empty type fail.
bool isTypeName(std::string_view type) {
  return !type.empty() && type.size() <= 16 &&
         std::all_of(type.begin(), type.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}

// A whole text that is a finite decimal number above zero.
bool readPositive(std::string_view text, double& value) {
  const DecimalNumber number = scanDecimal(text, "eE");
  // The scan must cover at least one character and reach the end of the text, so "0.02x" or an
  // empty value is refused.
  if (number.end == 0 || number.end != text.size()) return false;
  value = decimalValue<double>(text, number);
  // Zero, negatives and a conversion that is not finite are refused.
  return std::isfinite(value) && value > 0.0;
}

}  // namespace

bool isHeightType(std::string_view type) {
  return std::find(std::begin(kHeightTypes), std::end(kHeightTypes), type) !=
         std::end(kHeightTypes);
}

std::string_view locationWord(std::string_view type) {
  // Any other type, even one that is not a height type, gets "floor".
  return type == "PID" || type == "RID" ? "storey" : "floor";
}

Expected<DemandThreshold> parseThreshold(std::string_view text) {
  // In "PID=1=2" the value "1=2" follows the first '=' and fails readPositive.
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) {
    return refused(text, "expected TYPE=VALUE, such as PID=0.02");
  }
  DemandThreshold threshold;
  threshold.type = std::string(text.substr(0, equals));
  if (!isTypeName(threshold.type)) {
    return refused(text, "the demand type is not capital letters, such as PID");
  }
  if (!readPositive(text.substr(equals + 1), threshold.value)) {
    return refused(text, "the value is not a finite number above zero");
  }
  return threshold;
}

Expected<AcceptStatistic> parseAcceptStatistic(std::string_view text) {
  for (AcceptStatistic statistic :
       {AcceptStatistic::mean, AcceptStatistic::median, AcceptStatistic::p84}) {
    if (text == acceptStatisticName(statistic)) return statistic;
  }
  return refused(text, "expected mean, median or p84");
}

std::string_view acceptStatisticName(AcceptStatistic statistic) {
  switch (statistic) {
    case AcceptStatistic::median:
      return "median";
    case AcceptStatistic::p84:
      return "p84";
    case AcceptStatistic::mean:
      // mean breaks to the shared return below, which also answers any value outside the three
      // named ones.
      break;
  }
  return "mean";
}

Expected<DamageState> parseDamageState(std::string_view text) {
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) {
    return refused(text, "expected NAME:TYPE>VALUE or NAME:collapse, such as DS1:PID>0.005");
  }
  DamageState state;
  state.name = std::string(text.substr(0, colon));
  const bool badName = state.name.empty() || state.name.size() > 64 ||
                       std::any_of(state.name.begin(), state.name.end(), [](char c) {
                         // Bytes of 0x80 and above pass, so a UTF-8 name is kept.
                         return static_cast<unsigned char>(c) < 0x20 || c == 0x7F || c == '>';
                       });
  if (badName) {
    return refused(text,
                   "the state's name is empty, longer than 64 bytes, or holds '>' or a control "
                   "character");
  }
  const std::string_view rest = text.substr(colon + 1);
  if (rest == "collapse") {
    state.collapse = true;
    return state;
  }
  // In "DS1:PID>0.005" the type is PID and the threshold 0.005; a collapse state returned above
  // keeps an empty type and a threshold of 0.
  const std::size_t above = rest.find('>');
  if (above == std::string_view::npos) {
    return refused(text, "expected TYPE>VALUE or collapse after the name");
  }
  state.type = std::string(rest.substr(0, above));
  if (!isTypeName(state.type)) {
    return refused(text, "the demand type is not capital letters, such as PID");
  }
  if (!readPositive(rest.substr(above + 1), state.threshold)) {
    return refused(text, "the threshold is not a finite number above zero");
  }
  return state;
}

}  // namespace tav
