#pragma once
// What every output of a run is, as one record: its names, its option, its closing line in each
// language, what it needs read beyond the selection, and how it gathers each step and writes its
// text. Each output's header holds its record; the driver's table of outputs lists them and never
// asks which output a row is.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "model/error.h"
#include "model/info_texts.h"
#include "model/model_data.h"
#include "model/selection.h"
#include "platform/output_writer.h"
#include "results/step_loop.h"

namespace tav {

struct OutputChoices;
struct FloorGathering;
struct SpectraGathering;

/// What an output written after the pass took of the window.
struct OutputHeld {
  int64_t lastStep = kNoStep;   ///< the last step it took values of, or kNoStep for none
  bool wholeStepsOnly = false;  ///< it leaves out a step it did not get whole
};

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

/// What the outputs of one run gather together, made by the first unit that needs it.
struct SharedGathering {
  std::shared_ptr<FloorGathering> floors;     ///< the demands of the drift table and demand file
  std::shared_ptr<SpectraGathering> spectra;  ///< the oscillators of the spectra and their picture
};

/// The run as the outputs see it; it outlives the pass, so a feed may keep a reference to it.
struct OutputRun {
  const ModelData& model;
  const Selection& selection;
  const InfoTexts& texts;
  const StepWindow& window;
  const std::string& workDir;    ///< the work directory as found
  const OutputChoices& choices;  ///< the choices of the options only some outputs use
};

/// A text of the system in each language of the outputs.
struct LanguageText {
  std::string_view english;
  std::string_view romanian;
};

inline std::string_view inLanguage(const LanguageText& text, bool isRomanian) {
  return isRomanian ? text.romanian : text.english;
}

/// One output of a run.
struct OutputUnit {
  OutputName name;                   ///< in messages: "the peak table", "the peak table file"
  std::string_view option;           ///< the batch command's option that names its file
  LanguageText closingLine;          ///< the closing console line above its file's path
  std::string_view download;         ///< its file's name as a download of tav serve: "peaks.txt"
  std::string_view contentType;      ///< the download's media type: "text/plain"
  bool needsSelection = true;        ///< it shows selected nodes or elements (else floors suffice)
  bool mayBeStandardOutput = false;  ///< "-" writes it to standard output (the report only)
  /// What is wrong with a file name the output cannot honour (nothing when it can), or nullptr.
  std::optional<std::string> (*nameFault)(const std::string& given) = nullptr;
  /// The nodes it needs read at every step beyond the selection (any order), or nullptr.
  std::vector<int32_t> (*watches)(const OutputChoices& choices) = nullptr;
  /// Prepares what it gathers and writes its first lines; `watched` are the nodes of
  /// StepValues::watchedMotion and watchedAcceleration, ascending; `shared` is what the outputs
  /// of one run gather together (one bank of oscillators for the spectra and their picture).
  OutputFeed (*start)(const OutputRun& run, std::span<const int32_t> watched,
                      SharedGathering& shared, OutputWriter& out) = nullptr;
};

/// Appends a whole text to an output.
inline void appendText(OutputWriter& out, const std::string& text) {
  appendBlock(out, text.data(), text.size());
}

/// An output written after the pass from what it saw of each step, which may end with a part
/// of the step the reading stopped in.
template <class Gathered, class Observe, class Write>
OutputFeed gatheredFeed(std::shared_ptr<Gathered> gathered, Observe observe, Write write) {
  struct StepsSeen {
    int64_t last = kNoStep;
  };
  auto seen = std::make_shared<StepsSeen>();
  OutputFeed feed;
  feed.observe = [gathered, seen, observe](const StepValues& values) {
    observe(*gathered, values);
    if (broughtValues(values) || !values.watchedMotion.empty()) seen->last = values.step;
  };
  feed.finish = [gathered, write](OutputWriter& out, bool) { write(out, *gathered); };
  feed.held = [seen] { return OutputHeld{seen->last, false}; };
  return feed;
}

}  // namespace tav
