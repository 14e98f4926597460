/*
 * Builds and feeds the oscillator bank shared by the spectra table and the spectra picture, and
 * writes the table. makeSpectraTracker creates one channel for each selected node and component.
 * observeSpectra adds the step's ground acceleration, when one is given, and advances every
 * oscillator by one step. writeSpectraTable derives sd, psv and psa from each oscillator's peak
 * displacement. spectraFeed creates the shared gathering and its observer only for the first
 * output that asks, so each step is taken in once however many outputs use the bank.
 * settledSpectra settles the bank before the first reading.
 */
#include "outputs/spectra_table.h"

#include <cmath>
#include <limits>
#include <memory>
#include <numbers>

#include "model/number_format.h"
#include "model/text_util.h"
#include "outputs/output_choices.h"
#include "outputs/value_table.h"
#include "platform/output_writer.h"
#include "report/step_tables.h"

namespace tav {

SpectraTracker makeSpectraTracker(const ModelData& model, const Selection& selection,
                                  SpectraChoice choice) {
  SpectraTracker tracker;
  tracker.K = shownComponents(model.dofPerNode);
  tracker.nodes = selection.selectedNodes;
  // Channels are laid out node-major: node n, component c is channel n * K + c. inputs and
  // nonFinite are sized to match.
  const std::size_t channels = tracker.nodes.size() * static_cast<std::size_t>(tracker.K);
  // The bank is built from choice.periods before choice is moved into the tracker at the end.
  tracker.bank =
      makeOscillatorBank(static_cast<double>(model.DT), choice.periods, choice.dampings, channels);
  tracker.inputs.assign(channels, 0.0);
  tracker.nonFinite.assign(channels, false);
  tracker.choice = std::move(choice);
  return tracker;
}

void observeSpectra(SpectraTracker& tracker, const StepValues& values) {
  // A step that carries fewer accelerations than there are selected nodes is skipped entirely and
  // is not counted in steps.
  if (values.acceleration.size() < tracker.nodes.size()) return;
  const auto K = static_cast<std::size_t>(tracker.K);
  // A negative step is read as step 0. Each ground history must have a value at every step index
  // that reaches it.
  const auto step = static_cast<std::size_t>(std::max(values.step, 0));
  for (std::size_t n = 0; n < tracker.nodes.size(); ++n) {
    for (std::size_t c = 0; c < K; ++c) {
      const std::vector<double>& ground = tracker.choice.ground[c];
      // acceleration[n] is matched to nodes[n] by position.
      double input = values.acceleration[n].acceleration[c];
      if (!ground.empty()) input += ground[step];
      // A value that is not a number would stop the oscillators' peaks silently: the channel
      // says nan instead, and its oscillators go on from zero input.
      if (!std::isfinite(input)) {
        tracker.nonFinite[n * K + c] = true;
        input = 0.0;
      }
      tracker.inputs[n * K + c] = input;
    }
  }
  // Every channel advances together, once per accepted step.
  advanceOscillators(tracker.bank, tracker.inputs);
  ++tracker.steps;
}

// For each damping, lines run by period, then by quantity (sd, psv, psa, then psa_broadened when
// chosen), then by node and component. A nan channel stays nan through every division.
void writeSpectraTable(OutputWriter& writer, const SpectraTracker& tracker,
                       const ModelData& model) {
  const HeadingUnits units = buildHeadingUnits(model);
  const std::string lengthUnit = "," + csvField(trimTrailing(model.unitNames[0]));
  const std::string velocityUnit = "," + csvField(trimTrailing(units.velocityUnit));
  const std::string accelerationUnit = "," + csvField(trimTrailing(units.accelerationUnit));
  static constexpr std::string_view kComponents[] = {"X", "Y", "Z"};
  const std::vector<double>& periods = tracker.choice.periods;
  const auto K = static_cast<std::size_t>(tracker.K);
  const std::size_t channels = tracker.nodes.size() * K;
  appendLine(writer, kSpectraTableHeader);
  // One line at a time goes to the writer: the table's memory is that of the peaks.
  std::string line;
  for (std::size_t d = 0; d < tracker.choice.dampings.size(); ++d) {
    // Pseudo-accelerations of every channel by period, for the broadened envelope.
    std::vector<std::vector<double>> psa(channels, std::vector<double>(periods.size()));
    for (std::size_t ch = 0; ch < channels; ++ch) {
      for (std::size_t p = 0; p < periods.size(); ++p) {
        const double omega = 2 * std::numbers::pi / periods[p];
        psa[ch][p] = tracker.nonFinite[ch]
                         ? std::numeric_limits<double>::quiet_NaN()
                         : peakDisplacement(tracker.bank, ch, d, p) * omega * omega;
      }
    }
    std::vector<std::vector<double>> broadened;
    if (tracker.choice.broadening) {
      for (const auto& spectrum : psa) {
        broadened.push_back(broadenSpectrum(periods, spectrum, *tracker.choice.broadening));
      }
    }
    const std::string dampingText =
        shortestReal(static_cast<float>(tracker.choice.dampings[d])) + ",";
    for (std::size_t p = 0; p < periods.size(); ++p) {
      const double omega = 2 * std::numbers::pi / periods[p];
      const std::string prefix = dampingText + shortestReal(static_cast<float>(periods[p])) + ",";
      // Writes one line for each node and component, reusing line. value takes a channel index.
      const auto lines = [&](std::string_view quantity, const std::string& unit, auto value) {
        for (std::size_t n = 0; n < tracker.nodes.size(); ++n) {
          for (std::size_t c = 0; c < K; ++c) {
            line = prefix;
            line += quantity;
            line += "," + std::to_string(tracker.nodes[n]) + ",";
            line += kComponents[c];
            line += "," + shortestReal(static_cast<float>(value(n * K + c))) + unit;
            appendLine(writer, line);
          }
        }
      };
      // The quantities are sd = psa / omega² and psv = psa / omega. At 1 s, omega is about 6.283,
      // so a psa of 2 gives a psv of about 0.318 and an sd of about 0.0507.
      lines("sd", lengthUnit, [&](std::size_t ch) { return psa[ch][p] / (omega * omega); });
      lines("psv", velocityUnit, [&](std::size_t ch) { return psa[ch][p] / omega; });
      lines("psa", accelerationUnit, [&](std::size_t ch) { return psa[ch][p]; });
      if (!broadened.empty()) {
        lines("psa_broadened", accelerationUnit, [&](std::size_t ch) { return broadened[ch][p]; });
      }
    }
  }
}

}  // namespace tav

// --- the table of spectra and their picture as outputs: one bank of oscillators ---

namespace tav {

// Shared by the table and the picture. settled records that the bank has already been settled.
struct SpectraGathering {
  SpectraTracker tracker;
  bool settled = false;
};

OutputFeed spectraFeed(const OutputRun& run, SharedGathering& shared) {
  OutputFeed feed;
  // Only the first caller creates the tracker and sets observe. Later callers get a feed without
  // observe, so the bank is advanced once per step.
  if (!shared.spectra) {
    shared.spectra = std::make_shared<SpectraGathering>();
    shared.spectra->tracker = makeSpectraTracker(run.model, run.selection, run.choices.spectra);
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

const SpectraTracker& settledSpectra(SpectraGathering& spectra) {
  // The settled flag makes the second output read the same bank without settling it again.
  if (!spectra.settled) settleOscillators(spectra.tracker.bank);
  spectra.settled = true;
  return spectra.tracker;
}

OutputFeed startSpectra(const OutputRun& run, std::span<const int32_t>, SharedGathering& shared,
                        OutputWriter&) {
  OutputFeed feed = spectraFeed(run, shared);
  feed.finish = [&run, spectra = shared.spectra](OutputWriter& out, bool) {
    writeSpectraTable(out, settledSpectra(*spectra), run.model);
  };
  return feed;
}

}  // namespace tav
