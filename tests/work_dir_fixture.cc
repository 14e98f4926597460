/*
 * Builds work directories for tests and runs the tav executable against them. comdinText renders a
 * FixtureModel as model text, and writeWorkDir writes that text plus three binary result files
 * made by resultFile, which encodes each given record at the offset recordOffset gives for its
 * step and item. runTav runs tav through the shell and waits for it. startTav forks tav with
 * resource limits and redirected descriptors, and finish later polls it, kills it after about 30
 * seconds and reads the output captured in the Started's TempDir. Pipe and PseudoTerminal own
 * descriptors that their destructors close, and firstDifferingLines reports where two outputs
 * first part.
 */
#include "work_dir_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "results/record_layout.h"

namespace tav::testing {

// Each embedded single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's
// becomes 'it'\''s'.
std::string quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

namespace {

// The buffer holds steps times items records of length bytes, all zero, so any step and item
// missing from the map is read back as zeros. The sizes are multiplied as size_t, not int32_t.
// Each record is then encoded in place by fill.
template <class Record, class Fill>
std::string resultFile(const std::map<std::pair<int32_t, int32_t>, Record>& values, int32_t steps,
                       int32_t items, uint64_t length, Fill fill) {
  std::string bytes(static_cast<std::size_t>(steps) * static_cast<std::size_t>(items) * length,
                    '\0');
  for (const auto& [key, record] : values) {
    const uint64_t offset = recordOffset(length, key.first, items, key.second);
    fill(reinterpret_cast<unsigned char*>(bytes.data()) + offset, record);
  }
  return bytes;
}

}  // namespace

TempDir::TempDir() {
  // mkdtemp replaces the trailing XXXXXX in place and creates the directory, so pattern then names
  // it; a failure ends the whole test process.
  std::string pattern = (std::filesystem::temp_directory_path() / "tav-test-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  path = pattern;
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

std::string comdinText(const FixtureModel& model) {
  // The first line holds the node count, the number of code rows, the element count and K among
  // fixed zeros. The code rows, the time line with DT and TT, fixed zero lines, group 8, 75 zeros,
  // group 10, a title with two empty lines, the unit names and the language follow.
  std::ostringstream text;
  text << model.nodeCount << ' ' << model.codeRows.size() << " 0 " << model.elementCount << ' '
       << model.K << " 0 0 0\n";
  for (const auto& row : model.codeRows) text << row << '\n';
  text << "0 " << model.DT << ' ' << model.TT << " 0 0.0 0 0.0\n";
  text << "0 0.0 0.0 0\n0.0 0.0 0.0 0.0 0\n9*0.0\n";
  text << model.groupTable1 << "\n75*0.0\n" << model.groupLimits << '\n';
  text << "Fixture model\n\n\n";
  for (const auto& unit : model.unitNames) text << unit << '\n';
  text << model.language << '\n';
  return text.str();
}

FixtureResults varyingResults(int32_t steps, int32_t nodeCount, int32_t elementCount) {
  FixtureResults results;
  results.steps = steps;
  for (int32_t step = 0; step < steps; ++step) {
    for (int32_t node = 1; node <= nodeCount; ++node) {
      // v stays within -50..50 and changes with step and node: step 1, node 2 gives (13 + 14) %
      // 101 - 50 = -23.
      const float v = static_cast<float>((step * 13 + node * 7) % 101) - 50.0f;
      results.motion[{step, node}] = {{v, -v, v * 0.5f}, {v * 0.1f, v + 1.0f, -v * 2.0f}};
      results.acceleration[{step, node}] = {{v * 3.0f, v / 3.0f, -v}};
    }
    for (int32_t element = 1; element <= elementCount; ++element) {
      ElementResultRecord record;
      // Step 0, element 1 gives (0 + 1) % 97 * -125.5 = -125.5; only SIGMA is set.
      record.SIGMA = static_cast<float>((step * 5 + element) % 97) * -125.5f;
      results.element[{step, element}] = record;
    }
  }
  return results;
}

void writeWorkDir(const std::filesystem::path& dir, const FixtureModel& model,
                  const FixtureResults& results) {
  // K goes both to recordLength and to each encoder, so the record size and the layout written
  // into it agree.
  const int K = model.K;
  writeFile(dir / "comdin.dat", comdinText(model));
  writeFile(dir / "U01.unf", resultFile(results.motion, results.steps, model.nodeCount,
                                        recordLength(ResultFile::motion, K),
                                        [K](unsigned char* at, const NodeMotionRecord& record) {
                                          encodeNodeMotion(at, K, record);
                                        }));
  writeFile(dir / "U2.unf",
            resultFile(results.acceleration, results.steps, model.nodeCount,
                       recordLength(ResultFile::acceleration, K),
                       [K](unsigned char* at, const NodeAccelerationRecord& record) {
                         encodeNodeAcceleration(at, K, record);
                       }));
  writeFile(dir / "el.unf", resultFile(results.element, results.steps, model.elementCount,
                                       recordLength(ResultFile::element, K),
                                       [K](unsigned char* at, const ElementResultRecord& record) {
                                         encodeElementResult(at, K, record);
                                       }));
}

void writeFile(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string readFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

ProcessResult runTav(const std::vector<std::string>& arguments, const std::filesystem::path& dir) {
  TempDir capture;
  // The cd makes dir the current directory of tav. Standard input is /dev/null, and both outputs
  // go to files of a temporary directory that are read once system returns. A run that did not
  // exit normally keeps status -1.
  std::string command = "cd " + quoted(dir.string()) + " && " + quoted(TAV_BINARY);
  for (const auto& argument : arguments) command += " " + quoted(argument);
  command += " </dev/null >" + quoted((capture.path / "out").string()) + " 2>" +
             quoted((capture.path / "err").string());
  const int status = std::system(command.c_str());
  ProcessResult result;
  result.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  result.out = readFile(capture.path / "out");
  result.err = readFile(capture.path / "err");
  return result;
}

Started startTav(const std::vector<std::string>& arguments, const std::filesystem::path& dir,
                 const Launch& launch) {
  Started started;
  // The output paths and the argument pointers are prepared before fork; the pointers stay valid
  // because the strings in argv are not changed afterwards.
  const std::string out = (started.capture->path / "out").string();
  const std::string err = (started.capture->path / "err").string();
  std::vector<std::string> argv = {TAV_BINARY};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> pointers;
  for (std::string& argument : argv) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  const rlimit fileSize{launch.fileSizeLimit, launch.fileSizeLimit};
  const rlimit addressSpace{launch.addressSpaceLimit, launch.addressSpaceLimit};
  // fork returns 0 in the child only; the parent returns at once with the pid, which is -1 when
  // fork failed.
  started.pid = fork();
  if (started.pid == 0) {
    signal(SIGXFSZ, SIG_IGN);  // the write fails with EFBIG instead of ending the process
    if (chdir(dir.c_str()) != 0 || setrlimit(RLIMIT_FSIZE, &fileSize) != 0 ||
        setrlimit(RLIMIT_AS, &addressSpace) != 0) {
      // 126 marks a failed setup in the child. _exit is used so that the child runs none of the
      // parent's cleanup.
      _exit(126);
    }
    const int inFd = open("/dev/null", O_RDONLY);
    // A descriptor given in launch is used as it is, so the child writes, for example, straight
    // into a test's Pipe instead of a capture file.
    const int outFd = launch.standardOutput >= 0
                          ? launch.standardOutput
                          : open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int errFd = launch.standardError >= 0
                          ? launch.standardError
                          : open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (inFd < 0 || outFd < 0 || errFd < 0 || dup2(inFd, 0) < 0 || dup2(outFd, 1) < 0 ||
        dup2(errFd, 2) < 0) {
      _exit(126);
    }
    execv(pointers[0], pointers.data());
    // execv returns only on failure, which exits with 127.
    _exit(127);
  }
  return started;
}

ProcessResult finish(Started& started) {
  int status = 0;
  ProcessResult result;
  pid_t ended = 0;
  // Polls every 100 ms up to 300 times, about 30 seconds in all. A pid of -1 skips the loop, and
  // exitStatus stays -1.
  for (int tenths = 0; started.pid > 0 && ended == 0 && tenths < 300; ++tenths) {
    ended = waitpid(started.pid, &status, WNOHANG);
    if (ended == 0) usleep(100000);
  }
  if (ended == 0 && started.pid > 0) {
    // A process still running is killed and then waited for, so no zombie is left; its exitStatus
    // stays -1.
    kill(started.pid, SIGKILL);
    waitpid(started.pid, &status, 0);
  } else if (ended == started.pid && WIFEXITED(status)) {
    result.exitStatus = WEXITSTATUS(status);
  }
  result.out = readFile(started.capture->path / "out");
  result.err = readFile(started.capture->path / "err");
  return result;
}

Pipe::Pipe() {
  if (pipe(ends) != 0) std::abort();
}

Pipe::~Pipe() {
  // closeEnd sets each end to -1, so an end a test has already closed, for example the write end
  // to give the reader end of file, is not closed again.
  closeEnd(0);
  closeEnd(1);
}

void Pipe::closeEnd(int which) {
  if (ends[which] >= 0) close(ends[which]);
  ends[which] = -1;
}

void Pipe::write(const std::string& bytes) {
  // A single write without retry; any short or failed write aborts the test process.
  if (::write(ends[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    std::abort();
  }
}

PseudoTerminal::PseudoTerminal() {
  // O_NOCTTY keeps the pseudo-terminal from becoming the test's controlling terminal. grantpt and
  // unlockpt must succeed before the terminal side named by ptsname can be opened.
  master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) std::abort();
  terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  if (terminal < 0) std::abort();
}

PseudoTerminal::~PseudoTerminal() {
  closeTerminal();
  if (master >= 0) close(master);
}

void PseudoTerminal::closeTerminal() {
  if (terminal >= 0) close(terminal);
  terminal = -1;
}

std::string readAll(int descriptor) {
  std::string bytes;
  char chunk[4096];
  // The loop stops when read returns 0 at the end or -1 on an error. On a pipe the end comes only
  // once every write end is closed, so until then the call blocks.
  for (ssize_t got = 0; (got = read(descriptor, chunk, sizeof chunk)) > 0;) {
    bytes.append(chunk, static_cast<std::size_t>(got));
  }
  return bytes;
}

namespace {

// Every line keeps its '\n', and a last line without one is kept as well: "a\nb" gives "a\n" and
// "b", and "" gives no lines.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t begin = 0;
  while (begin < text.size()) {
    const std::size_t end = text.find('\n', begin);
    const std::size_t next = end == std::string::npos ? text.size() : end + 1;
    lines.push_back(text.substr(begin, next - begin));
    begin = next;
  }
  return lines;
}

// Lines first..last of a text, each shown with its number; "(end of text)" past its end.
std::string excerpt(const std::vector<std::string>& lines, std::size_t first, std::size_t last) {
  std::string shown;
  for (std::size_t i = first; i <= last; ++i) {
    // Only the first index past the end is shown as "(end of text)", and the loop stops there.
    std::string line = i < lines.size() ? lines[i] : "(end of text)";
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    shown += "  " + std::to_string(i + 1) + ": " + line + "\n";
    if (i >= lines.size()) break;
  }
  return shown;
}

}  // namespace

std::string firstDifferingLines(const std::string& actual, const std::string& expected) {
  if (actual == expected) return "";
  const std::vector<std::string> got = linesOf(actual);
  const std::vector<std::string> wanted = linesOf(expected);
  std::size_t line = 0;
  while (line < got.size() && line < wanted.size() && got[line] == wanted[line]) ++line;
  const std::size_t first = line > 0 ? line - 1 : 0;
  return "first difference in line " + std::to_string(line + 1) + "\nexpected:\n" +
         excerpt(wanted, first, line + 1) + "actual:\n" + excerpt(got, first, line + 1);
}

}  // namespace tav::testing
