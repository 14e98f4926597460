// Console input on POSIX: one line at a time, and a key wait that sleeps and never hangs.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <fstream>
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

// The scheduler's state letter of a thread of this process ('S' while it sleeps in a wait).
char threadState(long threadId) {
  std::ifstream stat("/proc/self/task/" + std::to_string(threadId) + "/stat");
  std::string line;
  std::getline(stat, line);
  const std::size_t nameEnd = line.rfind(')');  // the name in parentheses may hold blanks
  return nameEnd == std::string::npos || nameEnd + 2 >= line.size() ? '?' : line[nameEnd + 2];
}

// Waits until the thread sleeps; false when it has not done so after ten seconds.
bool waitUntilAsleep(const std::atomic<long>& threadId) {
  for (int i = 0; i < 10000; ++i) {
    if (threadId != 0 && threadState(threadId) == 'S') return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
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
    // Should the wait hang, the guard ends it with a key and says so.
    std::promise<void> returned;
    std::atomic<bool> keyNeeded{false};
    std::thread guard([&open, &keyNeeded, finished = returned.get_future()] {
      if (finished.wait_for(std::chrono::seconds(10)) == std::future_status::timeout) {
        keyNeeded = true;
        open.write("x");
      }
    });
    waitForKeyStroke(input);
    returned.set_value();
    guard.join();
    EXPECT_FALSE(keyNeeded) << input.handle;
  }
}

TEST(ConsoleInput, KeyWaitOnATerminalSleepsUntilAKeyAndTakesIt) {
  PseudoTerminal pty;
  ASSERT_GE(pty.terminal, 0);
  const int terminal = pty.terminal;
  std::atomic<long> waiterId{0};
  std::atomic<bool> keySent{false};
  bool returnedAfterKey = false;
  long wakeUps = -1;
  std::thread waiter([&] {
    waiterId = static_cast<long>(syscall(SYS_gettid));
    rusage before{};
    getrusage(RUSAGE_THREAD, &before);
    waitForKeyStroke(ConsoleInput{terminal});
    rusage after{};
    getrusage(RUSAGE_THREAD, &after);
    returnedAfterKey = keySent;
    wakeUps = after.ru_nvcsw - before.ru_nvcsw;
  });
  const bool asleep = waitUntilAsleep(waiterId);
  // A wait that looked for the key again and again would wake up meanwhile.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  keySent = true;
  const bool written = write(pty.master, "\x1b[A", 3) == 3;  // an arrow key: three bytes
  waiter.join();

  ASSERT_TRUE(asleep && written);
  EXPECT_TRUE(returnedAfterKey) << "the wait ended before the key came";
  EXPECT_LE(wakeUps, 3) << "the wait woke up without a key";
  pollfd left{terminal, POLLIN, 0};
  EXPECT_EQ(poll(&left, 1, 0), 0) << "the key was left for the next program";
  termios after{};
  ASSERT_EQ(tcgetattr(terminal, &after), 0);
  EXPECT_NE(after.c_lflag & ICANON, 0u) << "line input was not given back";
  EXPECT_NE(after.c_lflag & ECHO, 0u);
}

}  // namespace
}  // namespace tav
