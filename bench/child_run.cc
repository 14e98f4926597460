/*
 * Runs a program as a child through fork and execv, optionally on core 0 only, with its standard
 * output and error sent to files, and measures it. Wall time is taken with steady_clock around
 * fork and wait4. CPU time, peak resident memory and block input come from the rusage that wait4
 * returns for that child alone.
 */
#include "child_run.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace tav::bench {
namespace {

// In the child between fork and exec: only async-signal-safe calls, and _exit on failure.
[[noreturn]] void execChild(const std::string& program, std::vector<char*>& argv,
                            const ChildOptions& options) {
  // Affinity is set in the child before exec, so the program starts with it. Setup failures exit
  // 126 and a failed execv exits 127; both show up only as the cost's exit status.
  if (options.pinned) {
    cpu_set_t cores;
    CPU_ZERO(&cores);
    CPU_SET(0, &cores);
    if (sched_setaffinity(0, sizeof cores, &cores) != 0) _exit(126);
  }
  const int out = open(options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = open(options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0) _exit(126);
  execv(program.c_str(), argv.data());
  _exit(127);
}

}  // namespace

Expected<ChildCost> runChild(const std::string& program, const std::vector<std::string>& arguments,
                             const ChildOptions& options) {
  std::vector<std::string> strings{program};
  strings.insert(strings.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into `strings`, which outlives the exec in the child and the wait in the parent.
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The clock starts before fork, so the fork itself counts toward wall time.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = fork();
  if (child < 0) return Error{std::string("fork failed: ") + std::strerror(errno), 1};
  if (child == 0) execChild(program, argv, options);
  int status = 0;
  rusage usage{};
  pid_t waited;
  do {
    waited = wait4(child, &status, 0, &usage);
  } while (waited < 0 && errno == EINTR);
  const auto end = std::chrono::steady_clock::now();
  if (waited < 0) return Error{std::string("wait4 failed: ") + std::strerror(errno), 1};

  ChildCost cost;
  cost.wallSeconds = std::chrono::duration<double>(end - start).count();
  const auto toSeconds = [](const timeval& t) {
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
  };
  cost.cpuSeconds = toSeconds(usage.ru_utime) + toSeconds(usage.ru_stime);
  cost.peakRssBytes = static_cast<double>(usage.ru_maxrss) * 1024.0;  // ru_maxrss is in KiB
  // Block input counts the 512-byte units the child's reads and read-ahead asked of the device.
  cost.readBytes = static_cast<double>(usage.ru_inblock) * 512.0;
  // A child killed by a signal reports 128 plus the signal number, as shells do.
  cost.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return cost;
}

}  // namespace tav::bench
