/*
 * Reduces a batch's time histories to a fixed number of columns for the page's charts: every step
 * of the window lands in one column, and each curve keeps the lowest and highest value seen there.
 * historyColumnsJson sizes the tables and runs the step loop with an observer that feeds observe
 * on the calling thread in step order. chartsJson then turns the tables into JSON. The curves of
 * the nodes' charts are numbered node * K + component, and the sigma curves by element position.
 */
#include "serve/history_columns.h"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <vector>

#include "model/model_data.h"
#include "model/text_util.h"
#include "outputs/json_text.h"
#include "outputs/value_table.h"
#include "platform/processors.h"
#include "report/step_tables.h"
#include "results/step_loop.h"

namespace tav {

namespace {

// The charts in the order the page shows them; the nodes' quantities hold K curves per node.
enum Charted : std::size_t { kDisplacement, kVelocity, kAcceleration, kSigma, kChartCount };
constexpr std::string_view kQuantities[kChartCount] = {"displacement", "velocity", "acceleration",
                                                       "sigma"};

// Each curve's lowest and highest value per column, the curves of a chart one after another.
struct Gathered {
  std::size_t columns = 0;
  int64_t firstStep = 0;
  // span counts the window's steps, and columns never exceeds it, so every column receives at
  // least one step.
  int64_t span = 1;
  std::vector<float> times;             // the time of each column's first step
  std::vector<float> low[kChartCount];  // curve * columns + column
  std::vector<float> high[kChartCount];
};

// Spreads the steps evenly over the columns. With 31 steps and 10 columns, offset 3 gives 30 / 31
// = column 0, offset 4 gives 40 / 31 = column 1, and offset 30 gives column 9. The product is
// taken in 64 bits so a long window times many columns does not overflow.
std::size_t columnOf(const Gathered& gathered, int64_t step) {
  return static_cast<std::size_t>(static_cast<uint64_t>(step - gathered.firstStep) *
                                  gathered.columns / static_cast<uint64_t>(gathered.span));
}

void take(Gathered& gathered, std::size_t chart, std::size_t curve, std::size_t column,
          float value) {
  float& low = gathered.low[chart][curve * gathered.columns + column];
  float& high = gathered.high[chart][curve * gathered.columns + column];
  // std::min and std::max keep the current bound when value is NaN, so NaN values leave the column
  // untouched. The starting bounds of +infinity and -infinity stay put until a comparable value
  // arrives.
  low = std::min(low, value);
  high = std::max(high, value);
}

void observe(Gathered& gathered, int K, float DT, const StepValues& values) {
  const std::size_t column = columnOf(gathered, values.step);
  // Steps arrive in order, so the first observed step of a column fixes its time.
  if (std::isnan(gathered.times[column])) gathered.times[column] = stepTimeValue(values.step, DT);
  const auto k = static_cast<std::size_t>(K);
  for (std::size_t node = 0; node < values.motion.size(); ++node) {
    for (std::size_t c = 0; c < k; ++c) {
      take(gathered, kDisplacement, node * k + c, column, values.motion[node].displacement[c]);
      take(gathered, kVelocity, node * k + c, column, values.motion[node].velocity[c]);
    }
  }
  for (std::size_t node = 0; node < values.acceleration.size(); ++node) {
    for (std::size_t c = 0; c < k; ++c) {
      take(gathered, kAcceleration, node * k + c, column,
           values.acceleration[node].acceleration[c]);
    }
  }
  for (std::size_t element = 0; element < values.elements.size(); ++element) {
    take(gathered, kSigma, element, column, values.elements[element].SIGMA);
  }
}

// A list of reals; a column that holds no finite value is null, a gap in the curve.
void appendReals(std::string& json, const float* values, std::size_t count) {
  json += '[';
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) json += ',';
    json += jsonReal(values[i]);
  }
  json += ']';
}

std::string chartsJson(const Gathered& gathered, const CheckedBatch& run, int K) {
  static constexpr std::string_view kComponents[] = {"X", "Y", "Z"};
  const HeadingUnits units = buildHeadingUnits(run.model);
  const std::string* chartUnits[kChartCount] = {&run.model.unitNames[0], &units.velocityUnit,
                                                &units.accelerationUnit, &units.stressUnit};
  const std::vector<int32_t>& nodes = run.selection.selectedNodes;
  const std::vector<int32_t>& elements = run.selection.selectedElements;
  std::string json = "{\"firstStep\":" + std::to_string(gathered.firstStep) +
                     ",\"lastStep\":" + std::to_string(gathered.firstStep + gathered.span - 1) +
                     ",\"times\":";
  appendReals(json, gathered.times.data(), gathered.times.size());
  json += ",\"charts\":[";
  for (std::size_t chart = 0; chart < kChartCount; ++chart) {
    // A chart with no selected nodes or elements has no curves and is left out; the comma test
    // below keeps the list well formed when that happens.
    const std::size_t curves =
        gathered.low[chart].size() / std::max<std::size_t>(1, gathered.columns);
    if (curves == 0) continue;
    if (json.back() != '[') json += ',';
    json += "{\"quantity\":\"" + std::string(kQuantities[chart]) +
            "\",\"unit\":" + jsonString(trimTrailing(*chartUnits[chart])) + ",\"series\":[";
    for (std::size_t curve = 0; curve < curves; ++curve) {
      // Node curves are labelled by node number and component; for example, curve 4 with K = 3 is
      // the second selected node, Y.
      const std::string label =
          chart == kSigma ? std::to_string(elements[curve])
                          : std::to_string(nodes[curve / static_cast<std::size_t>(K)]) + " " +
                                std::string(kComponents[curve % static_cast<std::size_t>(K)]);
      json += (curve > 0 ? ",{\"label\":\"" : "{\"label\":\"") + label + "\",\"low\":";
      appendReals(json, gathered.low[chart].data() + curve * gathered.columns, gathered.columns);
      json += ",\"high\":";
      appendReals(json, gathered.high[chart].data() + curve * gathered.columns, gathered.columns);
      json += '}';
    }
    json += "]}";
  }
  return json + "]}";
}

}  // namespace

Expected<std::string> historyColumnsJson(const CheckedBatch& run, std::size_t columns) {
  const int K = shownComponents(run.model.dofPerNode);
  const std::size_t curves[kChartCount] = {
      run.selection.selectedNodes.size() * static_cast<std::size_t>(K),
      run.selection.selectedNodes.size() * static_cast<std::size_t>(K),
      run.selection.selectedNodes.size() * static_cast<std::size_t>(K),
      run.selection.selectedElements.size()};
  const StepWindow& window = run.window;
  if (window.lastStep < window.firstStep) {
    // An empty window answers with empty charts before any file is opened.
    return std::string("{\"firstStep\":0,\"lastStep\":-1,\"times\":[],\"charts\":[]}");
  }
  for (std::size_t chart = 0; chart < kChartCount; ++chart) {
    // Any chart past kMostSeriesPerChart curves is refused with exit status 2 before anything is
    // read.
    if (curves[chart] > kMostSeriesPerChart) {
      return Error{"the " + std::string(kQuantities[chart]) + " chart would draw more than " +
                       std::to_string(kMostSeriesPerChart) + " curves: select fewer",
                   2};
    }
  }
  Gathered gathered;
  gathered.firstStep = window.firstStep;
  // Taken in 64 bits so the difference of two 32-bit step numbers cannot overflow.
  gathered.span = int64_t{window.lastStep} - window.firstStep + 1;
  // A request for zero columns becomes one, and a request for more columns than steps becomes one
  // column per step.
  gathered.columns = std::clamp<std::size_t>(columns, 1, static_cast<std::size_t>(gathered.span));
  gathered.times.assign(gathered.columns, NAN);
  for (std::size_t chart = 0; chart < kChartCount; ++chart) {
    gathered.low[chart].assign(curves[chart] * gathered.columns, INFINITY);
    gathered.high[chart].assign(curves[chart] * gathered.columns, -INFINITY);
  }
  auto files = openResultFiles(*run.files.system, run.files.motion, run.files.acceleration,
                               run.files.element);
  if (!files) return files.error();
  StepOutputs outputs;
  outputs.observe = [&](const StepValues& values) { observe(gathered, K, run.model.DT, values); };
  // The reading is nearly all the work: a window of two stretches or more is read by as many
  // threads as there are processors, each taking a stretch of steps at a time.
  constexpr int64_t kStepsPerStretch = 1000;
  // Windows of at least 2000 steps use every usable processor; shorter ones run on the calling
  // thread alone.
  const int workers = gathered.span >= 2 * kStepsPerStretch ? usableProcessorCount() : 1;
  // Positioned reads, not mapped windows: a result file that another program shortens while the
  // server reads it (an analysis run again in the directory) gives an error, never a fault that
  // ends the server.
  Status read =
      runSteps(StepRun{run.model,
                       run.selection,
                       window,
                       *files,
                       std::move(outputs),
                       {},
                       StepLoopTuning{workers, kStepsPerStretch, ResultReading::blocks, true}});
  // The files are closed whether or not the walk succeeded. A failed walk's error is returned and
  // the partly filled tables are dropped.
  closeResultFiles(*files);
  if (!read.ok()) return read.error;
  return chartsJson(gathered, run, K);
}

}  // namespace tav
