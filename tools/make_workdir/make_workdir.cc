// make_workdir: writes an example work directory (comdin.dat, U01.unf, U2.unf, el.unf) holding
// the time-history analysis of a small 3-D frame building under a synthetic earthquake.

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "comdin_text.h"
#include "frame_model.h"
#include "model/error.h"
#include "simulation.h"
#include "workdir_options.h"

namespace {

using tav::Error;
using tav::Status;

// Lets a File close its stream on any early return; closeFile releases it first so it can check
// fclose's result itself.
struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

void writeText(std::FILE* stream, std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stream);
}

/// Opens `path` for writing with a large buffer, so records go out in big blocks.
tav::Expected<File> openForWriting(const std::filesystem::path& path) {
  // Binary mode writes the bytes unchanged, so CRLF line ends in comdin.dat are not altered.
  File file(std::fopen(path.string().c_str(), "wb"));
  if (!file) return Error{"make_workdir: cannot create " + path.string(), 1};
  // A 4 MiB buffer (1 << 22 bytes); setvbuf must come before any other operation on the stream.
  std::setvbuf(file.get(), nullptr, _IOFBF, std::size_t{1} << 22);
  return file;
}

Status writeAll(std::FILE* file, std::span<const unsigned char> bytes,
                const std::filesystem::path& path) {
  if (std::fwrite(bytes.data(), 1, bytes.size(), file) != bytes.size()) {
    return Error{"make_workdir: cannot write " + path.string(), 1};
  }
  return {};
}

Status closeFile(File& file, const std::filesystem::path& path) {
  // ferror is read before fclose, after which the stream is gone. An earlier failed write and a
  // failing final flush both give the error.
  const bool failed = std::ferror(file.get()) != 0;
  if (std::fclose(file.release()) != 0 || failed) {
    return Error{"make_workdir: cannot write " + path.string(), 1};
  }
  return {};
}

/// Writes a whole text file.
Status writeTextFile(const std::filesystem::path& path, const std::string& text) {
  auto file = openForWriting(path);
  if (!file) return file.error();
  const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
  Status s = writeAll(file->get(), {bytes, text.size()}, path);
  if (s.ok()) s = closeFile(file.value(), path);
  return s;
}

/// What was written: bytes, and the steps of the result files (fewer after a collapse).
struct Written {
  uint64_t bytes = 0;
  int64_t steps = 0;
};

/// Writes the four files and the ground files.
tav::Expected<Written> writeWorkdir(const tav::WorkdirOptions& options) {
  const std::filesystem::path dir(options.directory);
  std::error_code ec;
  // With an error_code neither call throws. Success is judged by is_directory, so a directory that
  // already exists is accepted.
  std::filesystem::create_directories(dir, ec);
  if (!std::filesystem::is_directory(dir, ec)) {
    return Error{"make_workdir: cannot create directory " + dir.string(), 1};
  }
  const tav::FrameModel model = tav::buildFrameModel(options.size);
  // The text is built before the run but written only after the result files are closed.
  const std::string comdin = tav::comdinText(model, options.analysis, options.comdin);

  // Same order as the parts of each StepBlocks: node motion, node acceleration, element results.
  const std::filesystem::path paths[3] = {dir / "U01.unf", dir / "U2.unf", dir / "el.unf"};
  std::vector<File> files;
  for (const auto& path : paths) {
    auto file = openForWriting(path);
    if (!file) return file.error();
    files.push_back(std::move(file.value()));
  }
  uint64_t bytes = 0;
  int64_t steps = 0;
  // Called once per step with that step's blocks. It counts steps and appends each block to its
  // file, and the first failed write ends the run with its Status.
  const Status run = tav::runAnalysis(
      model, options.analysis, [&](int64_t, const tav::StepBlocks& blocks) -> Status {
        ++steps;
        const std::span<const unsigned char> parts[3] = {blocks.nodeMotion, blocks.nodeAcceleration,
                                                         blocks.elementResults};
        for (int i = 0; i < 3; ++i) {
          const Status s = writeAll(files[static_cast<std::size_t>(i)].get(), parts[i], paths[i]);
          if (!s.ok()) return s;
          bytes += parts[i].size();
        }
        return {};
      });
  // On an error the File destructors close the open result files without checking the outcome.
  if (!run.ok()) return run.error;
  for (std::size_t i = 0; i < 3; ++i) {
    const Status s = closeFile(files[i], paths[i]);
    if (!s.ok()) return s.error;
  }

  Status s = writeTextFile(dir / "comdin.dat", comdin);
  if (!s.ok()) return s.error;
  for (int d = 0; d < 3; ++d) {
    s = writeTextFile(dir / tav::kGroundFileNames[d],
                      tav::groundFileText(tav::groundHistory(options.analysis, d)));
    if (!s.ok()) return s.error;
  }
  // bytes covers the three result files and comdin.dat, not the ground files.
  return Written{bytes + comdin.size(), steps};
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  auto options = tav::parseWorkdirOptions(args);
  if (!options) {
    writeText(stderr, options.error().message + "\n");
    // Exit status 2 marks a usage error, so a hint follows.
    if (options.error().exitStatus == 2) writeText(stderr, "try make_workdir --help\n");
    return options.error().exitStatus;
  }
  if (options->help) {
    writeText(stdout, tav::workdirUsage());
    return 0;
  }
  auto written = writeWorkdir(*options);
  if (!written) {
    writeText(stderr, written.error().message + "\n");
    return written.error().exitStatus;
  }
  const int64_t planned = options->analysis.steps;
  // runAnalysis numbers steps from 0, so the last written step is steps - 1. If 1500 of 2001 steps
  // are written, the collapse is reported at step 1499.
  const std::string collapse = written->steps < planned
                                   ? " (collapsed at step " + std::to_string(written->steps - 1) +
                                         " of the " + std::to_string(planned) + " planned)"
                                   : "";
  writeText(stdout, "make_workdir: " + std::to_string(tav::nodeCountOf(options->size)) +
                        " nodes, " + std::to_string(tav::elementCountOf(options->size)) +
                        " elements, " + std::to_string(written->steps) + " steps" + collapse +
                        ", " + std::to_string(written->bytes) + " bytes written to " +
                        options->directory + "\n");
  return 0;
}
