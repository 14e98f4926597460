// The outputs of a batch run together: a run refused on any one of them leaves every existing
// file as it was, every message names the output it is about, and an output that fails part-way
// stops every output at the same whole step.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <map>
#include <regex>
#include <string>
#include <vector>

#include "work_dir_fixture.h"

namespace tav::testing {
namespace {

namespace fs = std::filesystem;

// One output of the command line: its option, the file it writes when nothing fails, and how
// its messages name it and its file.
struct Output {
  const char* option;
  const char* file;
  const char* title;
  const char* fileTitle;
};

const std::array<Output, 4> kOutputs{{
    {"--report", "old.rez", "the report, unit 2", "the report file"},
    {"--peaks", "oldp.txt", "the peak table", "the peak table file"},
    {"--csv", "old.csv", "the table of values", "the file of the table of values"},
    {"--plot", "old.svg", "the plot", "the plot file"},
}};

// A work directory of 21 steps beside a folder of outputs that hold an earlier run's files.
struct OutputsFrame {
  TempDir work;
  TempDir outputs;

  OutputsFrame() {
    FixtureResults results;
    results.steps = 21;
    writeWorkDir(work.path, FixtureModel{}, results);
    fs::create_directory(outputs.path / "sub");
    fs::create_directory_symlink(outputs.path / "sub", outputs.path / "sublink");
    for (const Output& output : kOutputs) {
      writeFile(outputs.path / output.file, std::string("earlier ") + output.file + "\r\n");
    }
  }

  // Every file of the outputs folder with its bytes and modification time.
  std::map<std::string, std::pair<std::string, fs::file_time_type>> files() const {
    std::map<std::string, std::pair<std::string, fs::file_time_type>> found;
    for (const auto& entry : fs::recursive_directory_iterator(outputs.path)) {
      if (!entry.is_regular_file() || entry.is_symlink()) continue;
      found[fs::relative(entry.path(), outputs.path).string()] = {readFile(entry.path()),
                                                                  fs::last_write_time(entry)};
    }
    return found;
  }
};

std::string replaced(std::string text, const std::string& key, const std::string& value) {
  for (std::size_t at; (at = text.find(key)) != std::string::npos;) {
    text.replace(at, key.size(), value);
  }
  return text;
}

// Each output refused in turn, for each reason, with the others pre-existing: the run ends before
// any file is emptied, changes no file that was there and leaves no new one behind.
TEST(OutputFiles, ARefusedOutputLeavesEveryFileAsItWas) {
  struct Case {
    const char* what;
    const char* path;       // {other}: the file of the output beside it; {work}: the work folder
    const char* otherPath;  // what the output beside it names instead of its own file, if not ""
    int exitStatus;
    const char* message;  // {title}, {fileTitle}, {dir}: the outputs folder, {work}
  };
  const Case cases[] = {
      {"a missing folder", "nodir/x.svg", "", 1,
       "cannot open {title}, file {dir}/nodir/x.svg: No such file or directory"},
      {"a read-only folder", "readonly/x.svg", "", 1,
       "cannot open {title}, file {dir}/readonly/x.svg: Permission denied"},
      {"a file another run writes", "locked.svg", "", 1,
       "cannot open {title}, file {dir}/locked.svg: another run or program is writing it"},
      {"a file named twice that exists", "sub/../{other}", "", 2, ""},
      {"a file named twice that does not exist yet", "sublink/new.svg", "sub/new.svg", 2, ""},
      {"an input file", "{work}/comdin.dat", "", 2,
       "{fileTitle} {work}/comdin.dat is the input file {work}/comdin.dat, which is never written"},
  };
  for (std::size_t index = 0; index < kOutputs.size(); ++index) {
    const std::size_t other = (index + 1) % kOutputs.size();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kOutputs[index].option) + ", " + c.what);
      if (std::string(c.what) == "a read-only folder" && geteuid() == 0) continue;
      // The plot's name must end in .svg, which no input's does.
      const bool plot = kOutputs[index].title == std::string("the plot");
      if (std::string(c.what) == "an input file" && plot) continue;
      OutputsFrame frame;
      const fs::path& dir = frame.outputs.path;
      fs::create_directory(dir / "readonly");
      fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
      writeFile(dir / "locked.svg", "held by another run\r\n");
      const int held = open((dir / "locked.svg").c_str(), O_WRONLY);
      ASSERT_EQ(flock(held, LOCK_EX), 0);
      const auto past = fs::file_time_type::clock::now() - std::chrono::hours(24);
      for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (entry.is_regular_file()) fs::last_write_time(entry.path(), past);
      }
      const auto before = frame.files();
      std::vector<std::string> paths;
      for (const Output& output : kOutputs) paths.push_back(output.file);
      paths[index] = replaced(replaced(c.path, "{other}", kOutputs[other].file), "{work}",
                              frame.work.path.string());
      if (*c.otherPath != '\0') paths[other] = c.otherPath;
      if (!paths[3].ends_with(".svg")) {
        // The plot's name must end in .svg: the output beside it names the plot's file instead.
        paths[other] = replaced(c.path, "{other}", kOutputs[index].file);
        paths[index] = kOutputs[index].file;
      }
      std::vector<std::string> arguments = {
          "--workdir", frame.work.path.string(), "--nodes", "all", "--elements", "all"};
      for (std::size_t i = 0; i < kOutputs.size(); ++i) {
        arguments.insert(arguments.end(), {kOutputs[i].option, paths[i]});
      }
      const ProcessResult result = runTav(arguments, dir);
      close(held);
      std::string message = c.message;
      if (message.empty()) {
        // Named twice: the message is about the later of the two and names the earlier one.
        const std::size_t later = std::max(index, other);
        const std::size_t earlier = std::min(index, other);
        message = std::string(kOutputs[later].fileTitle) + " {dir}/" + paths[later] + " is " +
                  kOutputs[earlier].fileTitle + " as well; give each output its own file";
      }
      message = replaced(message, "{title}", kOutputs[index].title);
      message = replaced(message, "{fileTitle}", kOutputs[index].fileTitle);
      message = replaced(message, "{dir}", dir.string());
      message = replaced(message, "{work}", frame.work.path.string());
      EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
      EXPECT_EQ(result.err.rfind(message, 0), 0u) << result.err << "wanted: " << message;
      EXPECT_EQ(frame.files(), before);
    }
  }
}

// 2000 steps of four nodes and two elements: some 2 MB of report and 3 MB of values, so that
// the buffers go to the files many times during the pass.
struct LongFrame {
  TempDir work;
  TempDir outputs;

  LongFrame() {
    FixtureModel model;
    model.TT = "19.99";
    writeWorkDir(work.path, model, varyingResults(2000, 4, 2));
  }

  // The outputs of a whole run over steps 0 to `last`, written into a fresh folder, by option.
  std::map<std::string, std::string> completeRun(const std::vector<std::string>& options,
                                                 long last) const {
    TempDir dir;
    std::vector<std::string> arguments = {
        "--workdir", work.path.string(),          "--nodes", "all", "--elements", "all",
        "--end",     std::to_string(last) + "E-2"};
    for (std::size_t i = 0; i < options.size(); ++i) {
      arguments.insert(arguments.end(), {options[i], "out" + std::to_string(i) + ".svg"});
    }
    std::map<std::string, std::string> files;
    const ProcessResult result = runTav(arguments, dir.path);
    EXPECT_EQ(result.exitStatus, 0) << result.err;
    for (std::size_t i = 0; i < options.size(); ++i) {
      files[options[i]] = readFile(dir.path / ("out" + std::to_string(i) + ".svg"));
    }
    return files;
  }
};

// A folder on a small file system of its own where the test may mount one; elsewhere the
// process's file size limit stands in for it.
struct SmallDisk {
  fs::path path;
  bool mounted = false;
  SmallDisk(const fs::path& where, std::size_t bytes) : path(where) {
    fs::create_directory(path);
    const std::string options = "size=" + std::to_string(bytes);
    mounted = mount("tmpfs", path.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~SmallDisk() {
    if (mounted) umount(path.c_str());
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
};

// What the message after a failure says one output holds.
struct Held {
  std::string option;
  long last = -1;  // the last step held; -1 for none
  bool mayBeCut = false;
};

const Output* outputWithTitle(const std::string& title) {
  for (const Output& output : kOutputs) {
    if (title == output.title) return &output;
  }
  return nullptr;
}

// The lines after the failure: " TITLE, file PATH: steps 0 to N[ whole][, and it may end inside
// a line]", "no step" instead of the steps, or for a failed output written after the pass
// "nothing" or "a part of its text only", one per output asked.
std::vector<Held> heldSteps(const std::string& message) {
  static const std::regex kLine(
      R"(\n (.+), file [^\n]*: (?:steps 0 to (\d+)|no step|nothing|a part of its text only)(?: whole)?(, and it may end inside a line)?(?=\n))");
  std::vector<Held> held;
  for (std::sregex_iterator it(message.begin(), message.end(), kLine), end; it != end; ++it) {
    const Output* output = outputWithTitle((*it)[1]);
    if (output == nullptr) continue;
    held.push_back({output->option, (*it)[2].matched ? std::stol((*it)[2]) : -1, (*it)[3].matched});
  }
  return held;
}

// A full disk or a closed pipe under one output: every other output holds the same whole steps,
// exactly those of a whole run that ends there, and the message names each with its steps; the
// failed one holds a beginning of its whole text and no more than the others.
TEST(OutputFiles, AFailingOutputStopsEveryOutputAtTheSameWholeStep) {
  struct Case {
    const char* what;
    std::vector<std::string> options;
    std::vector<std::string> onTheDisk;  // the outputs written to the small disk
    std::size_t room;  // bytes of the small disk; 0: the report goes to a closed pipe
  };
  const Case cases[] = {
      {"a full disk under the report", {"--report", "--peaks", "--plot"}, {"--report"}, 600 << 10},
      {"a full disk under the report and the values",
       {"--report", "--peaks", "--csv", "--plot"},
       {"--report", "--csv"},
       900 << 10},
      {"a full disk under the plot", {"--peaks", "--plot", "--csv"}, {"--plot"}, 16 << 10},
      {"a closed pipe for the report", {"--report", "--peaks", "--csv", "--plot"}, {}, 0},
  };
  const LongFrame frame;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SmallDisk disk(frame.outputs.path / ("disk" + std::to_string(&c - cases)),
                   std::max<std::size_t>(c.room, 4096));
    std::vector<std::string> arguments = {
        "--workdir", frame.work.path.string(), "--nodes", "all", "--elements", "all"};
    std::map<std::string, fs::path> paths;
    for (const std::string& option : c.options) {
      const bool onDisk =
          std::find(c.onTheDisk.begin(), c.onTheDisk.end(), option) != c.onTheDisk.end();
      const std::string name = option.substr(2) + (option == "--plot" ? ".svg" : ".out");
      paths[option] = (onDisk ? disk.path : frame.outputs.path) / name;
      const bool piped = c.room == 0 && option == "--report";
      arguments.insert(arguments.end(), {option, piped ? "-" : paths[option].string()});
    }
    Pipe pipe;
    pipe.closeEnd(0);
    Launch launch;
    if (c.room == 0) launch.standardOutput = pipe.ends[1];
    // Without a disk of its own, every file of the run meets the size limit.
    if (c.room > 0 && !disk.mounted) launch.fileSizeLimit = c.room;
    Started started = startTav(arguments, frame.outputs.path, launch);
    pipe.closeEnd(1);
    const ProcessResult result = finish(started);
    EXPECT_EQ(result.exitStatus, 1) << result.err;
    std::smatch given;
    ASSERT_TRUE(std::regex_search(result.err, given,
                                  std::regex("every output was given steps 0 to (\\d+) of the "
                                             "window 0 to 1999, and holds:")))
        << result.err;
    const long common = std::stol(given[1]);
    const std::vector<Held> held = heldSteps(result.err);
    ASSERT_EQ(held.size(), c.options.size()) << result.err;
    const auto complete = frame.completeRun(c.options, common);
    const auto whole = frame.completeRun(c.options, 1999);
    for (const Held& output : held) {
      SCOPED_TRACE(output.option);
      if (c.room == 0 && output.option == "--report") continue;  // what the pipe took is gone
      const std::string written = readFile(paths[output.option]);
      if (!output.mayBeCut) {
        EXPECT_EQ(output.last, common) << result.err;
        // The plot's time axis spans the window, whatever the steps it shows.
        if (output.option != "--plot") {
          EXPECT_EQ(firstDifferingLines(written, complete.at(output.option)), "");
        }
        continue;
      }
      EXPECT_LE(output.last, common);
      EXPECT_EQ(whole.at(output.option).compare(0, written.size(), written), 0);
      if (output.last >= 0 && output.option != "--plot" && output.option != "--peaks") {
        const std::string prefix =
            frame.completeRun({output.option}, output.last).at(output.option);
        EXPECT_EQ(written.compare(0, prefix.size(), prefix), 0);
      }
    }
  }
}

}  // namespace
}  // namespace tav::testing
