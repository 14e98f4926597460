// Fuzz target: a whole batch run over a small work directory made from the input (comdin.dat and
// the three result files, packed as fuzz_support.h describes) with a fixed selection. Every run
// must end with its report or an Error, leave the input files as they were, write nothing but
// the report, and keep no file open. A run that got as far as its report is repeated with the
// step loop split into chunks of one step on two threads, which must give the same bytes and
// the same end.

#include <fcntl.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.h"
#include "driver/report_run.h"
#include "fuzz_support.h"
#include "model/file_errors.h"
#include "model/info_texts.h"
#include "model/selection_checks.h"
#include "model/typed_numbers.h"
#include "platform/file_system.h"
#include "platform/model_file.h"

namespace {

namespace fs = std::filesystem;

// Ends the run as a crash that names the broken rule, so libFuzzer keeps the input.
void require(bool condition, std::string_view rule) {
  if (condition) return;
  std::fprintf(stderr, "broken: %.*s\n", static_cast<int>(rule.size()), rule.data());
  std::abort();
}

// The directory every run works in; removed when the fuzzer ends.
struct Workspace {
  Workspace() {
    std::string pattern = (fs::temp_directory_path() / "tav-fuzz-XXXXXX").string();
    require(mkdtemp(pattern.data()) != nullptr, "a temporary work directory");
    dir = pattern;
  }
  ~Workspace() {
    std::error_code ignored;
    fs::remove_all(dir, ignored);
  }
  fs::path dir;
};

// The lowest descriptor not in use: a file left open after a run shows as a change.
int freeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

const Workspace& workspace() {
  static const Workspace instance;
  return instance;
}

void writeFile(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  require(out.good(), "input file written");
}

std::string readFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Report lines end with CR LF and never in a blank.
bool wellFormedLines(const std::string& report) {
  if (report.size() < 2 || report.compare(report.size() - 2, 2, "\r\n") != 0) return false;
  return report.find(" \r\n") == std::string::npos;
}

void checkOutcome(const tav::Status& status, const fs::path& report) {
  const bool written = fs::exists(report);
  if (status.ok()) {
    require(written && wellFormedLines(readFile(report)), "a finished report of whole lines");
    return;
  }
  const tav::Error& error = status.error;
  require(!error.message.empty(), "an error with a message");
  require(error.exitStatus >= 1 && error.exitStatus <= 3, "an exit status of 1, 2 or 3");
  // After any fault but a failed write the report holds whole lines only.
  if (written && error.message.rfind("write error", 0) != 0) {
    require(wellFormedLines(readFile(report)), "whole lines after a fault");
  }
}

tav::BatchOptions batchOptions(const fs::path& dir) {
  tav::BatchOptions options;
  options.workDir = dir.string();
  options.outputs.paths[tav::kReportOutputIndex] = (dir / "report.rez").string();
  options.nodes = "10,12";
  options.elements = "1,3";
  return options;
}

// The stages of runBatch after its checks, for a work directory that passed them, with the
// step loop in chunks of one step on two threads, reading through mapped windows.
tav::Status runInChunks(const tav::BatchOptions& options, const std::string& reportPath) {
  auto files = tav::findWorkFiles(options.workDir, tav::nativeFileSystem());
  auto model = tav::readModel(tav::nativeFileSystem(), files->model, tav::kModelUnit);
  const tav::InfoTexts texts = tav::buildInfoTexts(*model);
  auto selection = tav::batchSelection(options, *model);
  require(selection.ok(), "the options give a selection again");
  require(!tav::checkSelection(*selection, *model, [](std::string_view) {}),
          "the selection passes again");
  auto window = tav::prepareSteps(*model, *selection, *files);
  require(window.ok(), "the stages before the report pass again");
  tav::RunOutputs outputs;
  outputs.paths[tav::kReportOutputIndex] = reportPath;
  return tav::writeOutputs(tav::ReportRun{*model,
                                          *selection,
                                          texts,
                                          *window,
                                          *files,
                                          outputs,
                                          {},
                                          tav::StepLoopTuning{2, 1, tav::ResultReading::mapped}});
}

// The same end, but for the report's path, which a message naming what the outputs hold gives.
bool sameEnd(const tav::Status& chunked, const std::string& chunkedPath, const tav::Status& b,
             const std::string& path) {
  std::string message = chunked.error.message;
  for (std::size_t at = message.find(chunkedPath); at != std::string::npos;
       at = message.find(chunkedPath, at + path.size())) {
    message.replace(at, chunkedPath.size(), path);
  }
  return chunked.ok() == b.ok() && message == b.error.message &&
         chunked.error.exitStatus == b.error.exitStatus;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const Workspace& space = workspace();
  const std::vector<std::string_view> files =
      tav::fuzz::unpackWorkFiles(std::string_view(reinterpret_cast<const char*>(data), size));
  if (!tav::fuzz::tablesWithinFuzzBound(files[0])) return -1;

  for (const fs::directory_entry& entry : fs::directory_iterator(space.dir)) {
    fs::remove_all(entry.path());
  }
  std::set<fs::path> expected;
  for (std::size_t i = 0; i < files.size(); ++i) {
    writeFile(space.dir / tav::fuzz::kWorkFileNames[i], files[i]);
    expected.insert(space.dir / tav::fuzz::kWorkFileNames[i]);
  }

  const int firstFree = freeDescriptor();
  const tav::BatchOptions options = batchOptions(space.dir);
  tav::Platform console;
  console.writeLine = [](std::string_view) {};
  const tav::Status status = tav::runBatch(options, console, tav::StepProgress{});
  checkOutcome(status, options.outputs.paths[tav::kReportOutputIndex]);
  expected.insert(options.outputs.paths[tav::kReportOutputIndex]);

  if (fs::exists(options.outputs.paths[tav::kReportOutputIndex])) {
    const std::string chunked = (space.dir / "chunked.rez").string();
    require(sameEnd(runInChunks(options, chunked), chunked, status,
                    options.outputs.paths[tav::kReportOutputIndex]),
            "the same end in chunks");
    require(readFile(chunked) == readFile(options.outputs.paths[tav::kReportOutputIndex]),
            "the same report in chunks");
    expected.insert(chunked);
  }
  for (std::size_t i = 0; i < files.size(); ++i) {
    require(readFile(space.dir / tav::fuzz::kWorkFileNames[i]) == files[i],
            "input files unchanged");
  }
  for (const fs::directory_entry& entry : fs::directory_iterator(space.dir)) {
    require(expected.count(entry.path()) == 1, "nothing written but the report");
  }
  require(freeDescriptor() == firstFree, "no file left open");
  return 0;
}
