#include "driver/output_units.h"

#include <algorithm>
#include <filesystem>
#include <string>

#include "driver/report_run.h"
#include "model/utf8_path.h"
#include "outputs/demands.h"
#include "outputs/peaks.h"
#include "outputs/plot.h"
#include "outputs/spectra_plot.h"
#include "outputs/spectra_table.h"
#include "outputs/value_table.h"
#include "report/report_file.h"
#include "report/step_tables.h"

namespace tav {

namespace {

void appendText(OutputWriter& out, const std::string& text) {
  appendBlock(out, text.data(), text.size());
}

// The last step an observer took values of, and whether that step was cut short.
struct StepsSeen {
  int64_t last = kNoStep;

  void see(const StepValues& values) {
    if (broughtValues(values) || !values.watchedMotion.empty()) last = values.step;
  }
};

int64_t selectedCount(const std::vector<int32_t>& items) {
  return static_cast<int64_t>(items.size());
}

// --- the report: its header, then a block of tables per step ---

OutputFeed startReport(const ReportRun& run, std::span<const int32_t>, SharedGathering&,
                       OutputWriter& out) {
  writeReportHeader(out, run.texts, run.selection.isRomanian);
  auto tables =
      std::make_shared<StepTables>(prepareStepTables(run.model, run.selection.isRomanian));
  OutputFeed feed;
  feed.formatStep = [tables, &selection = run.selection](const StepValues& values,
                                                         OutputWriter& text) {
    writeStepBlock(text, *tables, selection, values);
  };
  feed.bytesPerStep = selectedCount(run.selection.selectedNodes) * 160 +
                      selectedCount(run.selection.selectedElements) * 40;
  return feed;
}

// --- the table of values: a text per step, formatted with the report's chunks ---

OutputFeed startValues(const ReportRun& run, std::span<const int32_t>, SharedGathering&,
                       OutputWriter& out) {
  auto layout = std::make_shared<ValueTableLayout>(makeValueTableLayout(run.model, run.selection));
  appendLine(out, kValueTableHeader);
  OutputFeed feed;
  feed.formatStep = [layout](const StepValues& values, OutputWriter& text) {
    writeValueTableStep(text, *layout, values);
  };
  feed.bytesPerStep = selectedCount(run.selection.selectedNodes) * 9 * 40 +
                      selectedCount(run.selection.selectedElements) * 3 * 40;
  return feed;
}

// An output written after the pass from what it saw of each step, which may end with a part of
// the step the reading stopped in.
template <class Gathered, class Observe, class Write>
OutputFeed gatheredFeed(std::shared_ptr<Gathered> gathered, Observe observe, Write write) {
  auto seen = std::make_shared<StepsSeen>();
  OutputFeed feed;
  feed.observe = [gathered, seen, observe](const StepValues& values) {
    observe(*gathered, values);
    seen->see(values);
  };
  feed.finish = [gathered, write](OutputWriter& out, bool) { write(out, *gathered); };
  feed.held = [seen] { return OutputHeld{seen->last, false}; };
  return feed;
}

// --- the peak table and the plot ---

OutputFeed startPeaks(const ReportRun& run, std::span<const int32_t>, SharedGathering&,
                      OutputWriter&) {
  return gatheredFeed(std::make_shared<PeakTable>(makePeakTable(run.model, run.selection)),
                      observePeaks, [&run](OutputWriter& out, const PeakTable& table) {
                        writePeakTable(out, table, run.model, run.selection);
                      });
}

OutputFeed startPlot(const ReportRun& run, std::span<const int32_t>, SharedGathering&,
                     OutputWriter&) {
  return gatheredFeed(std::make_shared<Plot>(makePlot(run.model, run.selection, run.window)),
                      observePlot, writePlotSvg);
}

}  // namespace

// --- the drift table and the demand file: one tracker of the floors and elements ---

struct FloorGathering {
  DemandTracker tracker;
  std::vector<std::size_t> floorSlots;  ///< each floor's place among the watched nodes
  std::vector<NodeMotionRecord> floorMotion;
  std::vector<NodeAccelerationRecord> floorAcceleration;
};

struct SpectraGathering {
  SpectraTracker tracker;
  bool settled = false;
};

namespace {

std::vector<int32_t> floorNodes(const ReportRun& run) {
  return run.outputs.floors.nodes;
}

// Hands one step to the demands with the floor records in floor order; a step whose watched
// records are not all there hands fewer, and the tracker leaves it out.
void observeFloors(FloorGathering& gathered, const StepValues& values) {
  gathered.floorMotion.clear();
  gathered.floorAcceleration.clear();
  for (std::size_t slot : gathered.floorSlots) {
    if (slot >= values.watchedMotion.size() || slot >= values.watchedAcceleration.size()) break;
    gathered.floorMotion.push_back(values.watchedMotion[slot]);
    gathered.floorAcceleration.push_back(values.watchedAcceleration[slot]);
  }
  observeDemands(gathered.tracker, values, gathered.floorMotion, gathered.floorAcceleration);
}

// The floors' tracker, made by the first of the two outputs; only that one observes the steps.
OutputFeed floorFeed(const ReportRun& run, std::span<const int32_t> watched,
                     SharedGathering& shared) {
  OutputFeed feed;
  if (!shared.floors) {
    shared.floors = std::make_shared<FloorGathering>();
    FloorGathering& gathered = *shared.floors;
    gathered.tracker =
        makeDemandTracker(run.model, run.outputs.floors, run.selection.selectedElements);
    for (int32_t node : gathered.tracker.floors.nodes) {
      gathered.floorSlots.push_back(static_cast<std::size_t>(
          std::lower_bound(watched.begin(), watched.end(), node) - watched.begin()));
    }
    feed.observe = [floors = shared.floors](const StepValues& values) {
      observeFloors(*floors, values);
    };
  }
  // The tracker keeps whole steps only.
  feed.held = [floors = shared.floors] {
    const DemandTracker& tracker = floors->tracker;
    return OutputHeld{tracker.steps == 0 ? kNoStep : int64_t{tracker.lastStep}, true};
  };
  return feed;
}

OutputFeed startDrift(const ReportRun& run, std::span<const int32_t> watched,
                      SharedGathering& shared, OutputWriter&) {
  OutputFeed feed = floorFeed(run, watched, shared);
  feed.finish = [&run, floors = shared.floors](OutputWriter& out, bool) {
    appendText(out, driftTableText(floors->tracker, run.model, run.selection.isRomanian,
                                   run.outputs.driftLimit));
  };
  return feed;
}

// The work directory's folder name, the label of a run without --label.
std::string folderName(const std::string& dir) {
  std::filesystem::path path = utf8Path(dir);
  while (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path.filename().string();
}

// The facts of the run that the demand file gives beside its demands.
RunDemands runDemands(const DemandTracker& tracker, const ReportRun& run, bool complete) {
  const ModelData& model = run.model;
  RunDemands demands;
  demands.label = run.outputs.label.empty() ? folderName(run.files.dir) : run.outputs.label;
  demands.record = run.outputs.record.empty() ? demands.label : run.outputs.record;
  demands.intensity = run.outputs.intensity;
  demands.complete = complete;
  demands.workDir = run.files.dir;
  demands.nodeCount = model.nodeCount;
  demands.elementCount = model.elementCount;
  demands.K = model.dofPerNode;
  demands.DT = model.DT;
  demands.TT = model.TT;
  demands.start = run.selection.tStart;
  demands.end = run.selection.tEnd;
  demands.firstStep = run.window.firstStep;
  demands.lastStep = run.window.lastStep;
  demands.stepsRead = tracker.steps;
  demands.demands = demandList(tracker, model);
  return demands;
}

OutputFeed startDemands(const ReportRun& run, std::span<const int32_t> watched,
                        SharedGathering& shared, OutputWriter&) {
  OutputFeed feed = floorFeed(run, watched, shared);
  feed.finish = [&run, floors = shared.floors](OutputWriter& out, bool complete) {
    appendText(out, demandFileJson(runDemands(floors->tracker, run, complete)));
  };
  return feed;
}

// --- the table of spectra and their picture: one bank of oscillators ---

OutputFeed spectraFeed(const ReportRun& run, SharedGathering& shared) {
  OutputFeed feed;
  if (!shared.spectra) {
    shared.spectra = std::make_shared<SpectraGathering>();
    shared.spectra->tracker =
        makeSpectraTracker(run.model, run.selection, run.outputs.spectraChoice);
    feed.observe = [spectra = shared.spectra](const StepValues& values) {
      observeSpectra(spectra->tracker, values);
    };
  }
  // The oscillators take whole steps only.
  feed.held = [&run, spectra = shared.spectra] {
    const int64_t steps = spectra->tracker.steps;
    return OutputHeld{steps == 0 ? kNoStep : run.window.firstStep + steps - 1, true};
  };
  return feed;
}

// The bank steps over its last part block once, whichever output is written first.
const SpectraTracker& settled(SpectraGathering& spectra) {
  if (!spectra.settled) settleOscillators(spectra.tracker.bank);
  spectra.settled = true;
  return spectra.tracker;
}

OutputFeed startSpectra(const ReportRun& run, std::span<const int32_t>, SharedGathering& shared,
                        OutputWriter&) {
  OutputFeed feed = spectraFeed(run, shared);
  feed.finish = [&run, spectra = shared.spectra](OutputWriter& out, bool) {
    writeSpectraTable(out, settled(*spectra), run.model);
  };
  return feed;
}

OutputFeed startSpectraPlot(const ReportRun& run, std::span<const int32_t>, SharedGathering& shared,
                            OutputWriter&) {
  OutputFeed feed = spectraFeed(run, shared);
  feed.finish = [&run, spectra = shared.spectra](OutputWriter& out, bool) {
    appendText(out, spectraPlotSvg(settled(*spectra), run.model, run.selection.isRomanian));
  };
  return feed;
}

}  // namespace

constexpr std::array<OutputUnit, kOutputKinds> kOutputUnits{{
    {OutputKind::report, nullptr, startReport},
    {OutputKind::peaks, nullptr, startPeaks},
    {OutputKind::values, nullptr, startValues},
    {OutputKind::plot, nullptr, startPlot},
    {OutputKind::drift, floorNodes, startDrift},
    {OutputKind::demands, floorNodes, startDemands},
    {OutputKind::spectra, nullptr, startSpectra},
    {OutputKind::spectraPlot, nullptr, startSpectraPlot},
}};

// Each unit stands at the place of its kind.
static_assert([] {
  for (std::size_t i = 0; i < kOutputKinds; ++i) {
    if (static_cast<std::size_t>(kOutputUnits[i].kind) != i) return false;
  }
  return true;
}());

}  // namespace tav
