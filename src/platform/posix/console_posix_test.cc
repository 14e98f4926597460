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

namespace tav {
namespace {

struct Pipe {
  int ends[2] = {-1, -1};
  Pipe() {
    if (pipe(ends) != 0) ADD_FAILURE() << "no pipe";
  }
  ~Pipe() {
    closeEnd(0);
    closeEnd(1);
  }
  void closeEnd(int which) {
    if (ends[which] >= 0) close(ends[which]);
    ends[which] = -1;
  }
  void write(const std::string& bytes) {
    ASSERT_EQ(::write(ends[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  ConsoleInput input() const { return ConsoleInput{ends[0]}; }
};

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
    EXPECT_EQ(readConsoleLine(input.input()), c.first) << c.bytes;
    EXPECT_EQ(readConsoleLine(input.input()), c.second) << c.bytes;
  }
}

TEST(ConsoleInput, KeyWaitReturnsAtOnceWhenNoKeyCanCome) {
  Pipe open;  // not a terminal, and nothing written: waiting would never end
  Pipe closed;
  const int closedNumber = closed.ends[0];
  closed.closeEnd(0);
  for (const ConsoleInput input : {open.input(), ConsoleInput{closedNumber}, ConsoleInput{-1}}) {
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
  const int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  const int terminal = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(terminal, 0);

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
  close(terminal);
  close(master);
}

}  // namespace
}  // namespace tav
