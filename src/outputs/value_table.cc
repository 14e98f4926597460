/*
 * Writes the reported steps as long-form CSV, one value per line. makeValueTableLayout prepares
 * the fixed text around every value once, in a set order: per node its displacement and velocity
 * components, then every node's accelerations, then three lines per element. writeValueTableStep
 * fills in each step's values by line index against that order. startValues writes the header and
 * hands the layout to the per-step formatter.
 */
#include "outputs/value_table.h"

#include <charconv>
#include <cstring>

#include "model/decimal_text.h"
#include "model/number_format.h"
#include "model/text_util.h"
#include "report/step_tables.h"

namespace tav {

namespace {

// Keeps middles and suffixes at the same index. Only the unit goes through csvField, after its
// trailing blanks are cut. Every line ends with CR LF.
void addLine(ValueTableLayout& layout, std::string_view quantity, int32_t id,
             std::string_view component, std::string_view unit) {
  layout.middles.push_back("," + std::string(quantity) + "," + std::to_string(id) + "," +
                           std::string(component) + ",");
  layout.suffixes.push_back("," + csvField(trimTrailing(unit)) + "\r\n");
}

void addNodeLines(ValueTableLayout& layout, std::string_view quantity, int32_t node,
                  std::string_view unit) {
  static constexpr std::string_view kNames[] = {"X", "Y", "Z"};
  for (int k = 0; k < layout.K; ++k) {
    addLine(layout, quantity, node, kNames[k], unit);
  }
}

char* put(char* place, std::string_view text) {
  std::memcpy(place, text.data(), text.size());
  return place + text.size();
}

}  // namespace

std::string csvField(std::string_view field) {
  std::string text(field);
  // The quote mark is added before any quoting, so =a,b becomes "'=a,b". A sign before a whole
  // number, such as -5, is left as it is.
  if (!text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos &&
      scanDecimal(text, "eE").end != text.size()) {
    text.insert(0, 1, '\'');
  }
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  // Each quote inside is doubled: a"b is written as "a""b".
  for (char c : text) {
    if (c == '"') quoted += '"';
    quoted += c;
  }
  return quoted + '"';
}

ValueTableLayout makeValueTableLayout(const ModelData& model, const Selection& selection) {
  ValueTableLayout layout;
  layout.K = shownComponents(model.dofPerNode);
  layout.nodes = selection.selectedNodes.size();
  layout.DT = model.DT;
  const HeadingUnits units = buildHeadingUnits(model);
  // The lines of a step follow the report: motion of every node, then its accelerations.
  for (int32_t node : selection.selectedNodes) {
    addNodeLines(layout, "displacement", node, model.unitNames[0]);
    addNodeLines(layout, "velocity", node, units.velocityUnit);
  }
  for (int32_t node : selection.selectedNodes) {
    addNodeLines(layout, "acceleration", node, units.accelerationUnit);
  }
  for (int32_t element : selection.selectedElements) {
    addLine(layout, "sigma", element, "", units.stressUnit);
    addLine(layout, "ind", element, "", "");
    addLine(layout, "slope", element, "", "");
  }
  return layout;
}

// DT goes to its shortest text and back as a double, so the product uses the decimal DT prints as,
// not the float's binary value. Sixteen bytes hold any float's shortest text.
float stepTimeValue(int64_t step, float DT) {
  char text[16];
  double decimalDT = 0.0;
  std::from_chars(text, std::to_chars(text, text + sizeof text, DT).ptr, decimalDT);
  return static_cast<float>(static_cast<double>(step) * decimalDT);
}

std::size_t stepTimeTo(char* out, int64_t step, float DT) {
  return shortestRealTo(out, stepTimeValue(step, DT));
}

void writeValueTableStep(OutputWriter& out, const ValueTableLayout& layout,
                         const StepValues& values) {
  char prefix[32];
  char* end = std::to_chars(prefix, prefix + 12, values.step).ptr;
  *end++ = ',';
  end += stepTimeTo(end, values.step, layout.DT);
  const std::string_view stepPrefix(prefix, static_cast<std::size_t>(end - prefix));
  std::size_t line = 0;
  // Reserves the worst case: the fixed parts plus 16 bytes for the value. It writes the line, then
  // gives back the unused bytes by lowering out.used. Each call takes the next layout line.
  auto writeLine = [&](auto writeValue) {
    const std::string& middle = layout.middles[line];
    const std::string& suffix = layout.suffixes[line];
    char* place = reserveBytes(out, stepPrefix.size() + middle.size() + 16 + suffix.size());
    char* start = place;
    place = put(place, stepPrefix);
    place = put(place, middle);
    place = writeValue(place);
    place = put(place, suffix);
    out.used -= stepPrefix.size() + middle.size() + 16 + suffix.size() -
                static_cast<std::size_t>(place - start);
    ++line;
  };
  auto real = [](float value) {
    return [value](char* place) { return place + shortestRealTo(place, value); };
  };
  auto integer = [](int32_t value) {
    return [value](char* place) { return std::to_chars(place, place + 12, value).ptr; };
  };
  const auto k = static_cast<std::size_t>(layout.K);
  for (const NodeMotionRecord& record : values.motion) {
    for (std::size_t c = 0; c < k; ++c) writeLine(real(record.displacement[c]));
    for (std::size_t c = 0; c < k; ++c) writeLine(real(record.velocity[c]));
  }
  // A step cut short by a missing record holds fewer records than the selection.
  line = layout.nodes * 2 * k;
  for (const NodeAccelerationRecord& record : values.acceleration) {
    for (std::size_t c = 0; c < k; ++c) writeLine(real(record.acceleration[c]));
  }
  line = layout.nodes * 3 * k;
  for (const ElementValues& row : values.elements) {
    writeLine(real(row.SIGMA));
    writeLine(integer(row.IND));
    writeLine(integer(row.SLOPE));
  }
}

}  // namespace tav

namespace tav {

OutputFeed startValues(const OutputRun& run, std::span<const int32_t>, SharedGathering&,
                       OutputWriter& out) {
  // A shared pointer lets every copy of the step formatter use the one prepared layout.
  auto layout = std::make_shared<ValueTableLayout>(makeValueTableLayout(run.model, run.selection));
  appendLine(out, kValueTableHeader);
  OutputFeed feed;
  feed.formatStep = [layout](const StepValues& values, OutputWriter& text) {
    writeValueTableStep(text, *layout, values);
  };
  const auto nodes = static_cast<int64_t>(run.selection.selectedNodes.size());
  const auto elements = static_cast<int64_t>(run.selection.selectedElements.size());
  // An estimate of 40 bytes per line: 9 lines per node (3 quantities of 3 components) and 3 per
  // element. 10 nodes and 4 elements give 3600 + 480 = 4080.
  feed.bytesPerStep = nodes * 9 * 40 + elements * 3 * 40;
  return feed;
}

}  // namespace tav
