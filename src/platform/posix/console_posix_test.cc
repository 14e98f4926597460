// Console input on POSIX: one line at a time, and a key wait that sleeps and never hangs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <future>
#include <optional>
#include <string>
#include <thread>

#include "platform/console.h"
#include "work_dir_fixture.h"

namespace tav {
namespace {

using testing::Pipe;
using testing::PseudoTerminal;

ConsoleInput readEnd(const Pipe& pipe) {
  return ConsoleInput{pipe.ends[0]};
}

double threadCpuSeconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

TEST(ConsoleInput, ReadsOneLineAtATime) {
  struct Case {
    std::string bytes;
    std::optional<std::string> first;
    std::optional<std::string> second;
  };
  const Case cases[] = {
      {"one\ntwo\n", "one", "two"},
      {"C:\\work\r\n", "C:\\work", std::nullopt},
      {"\nlast", "", "last"},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    Pipe input;
    input.write(c.bytes);
    input.closeEnd(1);
    EXPECT_EQ(readConsoleLine(readEnd(input)), c.first) << c.bytes;
    EXPECT_EQ(readConsoleLine(readEnd(input)), c.second) << c.bytes;
  }
}

TEST(ConsoleInput, KeyWaitReturnsAtOnceWhenNoKeyCanCome) {
  Pipe open;  // not a terminal, and nothing written: waiting would never end
  Pipe closed;
  const int closedNumber = closed.ends[0];
  closed.closeEnd(0);
  for (const ConsoleInput input : {readEnd(open), ConsoleInput{closedNumber}, ConsoleInput{-1}}) {
    // Should the wait hang, the guard ends it with a key after two seconds; the time check fails.
    std::promise<void> returned;
    std::thread guard([&open, finished = returned.get_future()] {
      if (finished.wait_for(std::chrono::seconds(2)) == std::future_status::timeout)
        open.write("x");
    });
    const auto start = std::chrono::steady_clock::now();
    waitForKeyStroke(input);
    const auto waited = std::chrono::steady_clock::now() - start;
    returned.set_value();
    guard.join();
    EXPECT_LT(waited, std::chrono::seconds(1)) << input.handle;
  }
}

TEST(ConsoleInput, KeyWaitOnATerminalSleepsUntilAKeyAndTakesIt) {
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  const int master = pty.master;
  const int terminal = pty.terminal;
  std::thread user([master] {
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(write(master, "\x1b[A", 3), 3);  // an arrow key: three bytes
  });
  const auto start = std::chrono::steady_clock::now();
  const double cpuBefore = threadCpuSeconds();
  waitForKeyStroke(ConsoleInput{terminal});
  const double cpuUsed = threadCpuSeconds() - cpuBefore;
  const auto waited = std::chrono::steady_clock::now() - start;
  user.join();

  EXPECT_GE(waited, std::chrono::milliseconds(250));
  EXPECT_LT(cpuUsed, 0.05) << "the wait used the processor";
  pollfd left{terminal, POLLIN, 0};
  EXPECT_EQ(poll(&left, 1, 0), 0) << "the key was left for the next program";
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "line input was not given back";
  EXPECT_NE(after.c_lflag & ECHO, 0u);
}

}  // namespace
}  // namespace tav
