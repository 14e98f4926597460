#pragma once
// Each output of a run as one unit: what it needs read beyond the selection, what it gathers
// from each step and how it writes its text. The driver goes through the table of units and
// never asks which output it is.

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "driver/run_outputs.h"
#include "platform/output_writer.h"
#include "results/step_loop.h"

namespace tav {

struct ReportRun;
struct SharedGathering;
struct FloorGathering;
struct SpectraGathering;

/// What one asked output does in the single pass over the steps; every member may be empty.
struct OutputFeed {
  /// Appends one step's text from its values, step by step (may run on several threads).
  std::function<void(const StepValues&, OutputWriter&)> formatStep;
  int64_t bytesPerStep = 0;  ///< about the bytes of one step's text
  /// Sees every step's values in step order, on the calling thread.
  std::function<void(const StepValues&)> observe;
  /// Writes what it gathered once the pass is over; `complete` when it saw the whole window.
  std::function<void(OutputWriter&, bool complete)> finish;
  /// The steps it took, for an output written after the pass.
  std::function<OutputHeld()> held;
};

/// How one output takes part in a run.
struct OutputUnit {
  OutputKind kind;
  /// The nodes it needs read at every step beyond the selection (any order), or nullptr.
  std::vector<int32_t> (*watches)(const ReportRun& run);
  /// Prepares what it gathers and writes its first lines; `watched` are the nodes of
  /// StepValues::watchedMotion and watchedAcceleration, ascending; `shared` is what the
  /// outputs of one run gather together (one bank of oscillators for the spectra and their
  /// picture).
  OutputFeed (*start)(const ReportRun& run, std::span<const int32_t> watched,
                      SharedGathering& shared, OutputWriter& out);
};

/// What the outputs of one run gather together, made by the first unit that needs it.
struct SharedGathering {
  std::shared_ptr<FloorGathering> floors;     ///< the demands of the drift table and demand file
  std::shared_ptr<SpectraGathering> spectra;  ///< the oscillators of the spectra and their picture
};

/// The unit of every output, by OutputKind.
extern const std::array<OutputUnit, kOutputKinds> kOutputUnits;

}  // namespace tav
