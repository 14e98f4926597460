// The outputs of a batch run together: a run refused on any one of them leaves every existing
// file as it was, and every message names the output it is about.

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <filesystem>
#include <map>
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
    const char* message;    // {title}, {fileTitle}, {dir}: the outputs folder, {work}
  };
  const Case cases[] = {
      {"a missing folder", "nodir/x.out", "", 1,
       "cannot open {title}, file {dir}/nodir/x.out: No such file or directory"},
      {"a read-only folder", "readonly/x.out", "", 1,
       "cannot open {title}, file {dir}/readonly/x.out: Permission denied"},
      {"a file another run writes", "locked.out", "", 1,
       "cannot open {title}, file {dir}/locked.out: another run or program is writing it"},
      {"a file named twice that exists", "sub/../{other}", "", 2, ""},
      {"a file named twice that does not exist yet", "sublink/new.out", "sub/new.out", 2, ""},
      {"an input file", "{work}/comdin.dat", "", 2,
       "{fileTitle} {work}/comdin.dat is the input file {work}/comdin.dat, which is never written"},
  };
  for (std::size_t index = 0; index < kOutputs.size(); ++index) {
    const std::size_t other = (index + 1) % kOutputs.size();
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(kOutputs[index].option) + ", " + c.what);
      if (std::string(c.what) == "a read-only folder" && geteuid() == 0) continue;
      OutputsFrame frame;
      const fs::path& dir = frame.outputs.path;
      fs::create_directory(dir / "readonly");
      fs::permissions(dir / "readonly", fs::perms::owner_read | fs::perms::owner_exec);
      writeFile(dir / "locked.out", "held by another run\r\n");
      const int held = open((dir / "locked.out").c_str(), O_WRONLY);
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
      std::vector<std::string> arguments = {"--workdir", frame.work.path.string(), "--nodes",
                                            "all", "--elements", "all"};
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

}  // namespace
}  // namespace tav::testing
