// The program's start that cannot go on (a description it cannot read, a
// window system without timers) ends with one line on the diagnostic output
// and exit code 2, before any window is shown, and not by a signal.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <chrono>
#include <string>

#include "tests/probe/process.h"

namespace {

// What a program left behind: its diagnostic output and its wait status.
struct Ended {
  bool ended = false;  // false: still running at the deadline, killed
  int status = 0;
  std::string err;
};

// Runs program with no arguments, its standard output thrown away, and
// collects its diagnostic output until it ends. A program that is still
// running after the deadline is killed.
Ended RunToEnd(const char* program, std::chrono::seconds deadline) {
  probe::Spawn spawn;
  spawn.argv = {program};
  // Under LeakSanitizer the count of the toolkit's suppressed allocations
  // would follow the line; a leak it reports still shows, and sets the code.
  spawn.env = probe::OwnEnvironment();
  probe::AddSanitizerOptions(*spawn.env, "LSAN_OPTIONS", "print_suppressions=0");
  spawn.out.file = "/dev/null";
  const probe::Ended r =
      probe::RunToEnd(spawn, 2, std::chrono::duration<double>(deadline).count());
  if (!r.started) ADD_FAILURE() << r.failed << ": " << r.error;
  return {r.ended, r.status, r.output};
}

// Far longer than a start that stops takes, even on a busy machine.
constexpr std::chrono::seconds kDeadline(60);

struct StartCase {
  const char* what;
  const char* program;
  const char* err;  // the whole diagnostic output
};

TEST(ProgramStart, AStartThatCannotGoOnEndsWithOneLineAndCode2) {
  const StartCase cases[] = {
      {"a colour the reader does not know", BROKEN_PROGRAM,
       "pyrovantika: Label5.Color: unknown colour 'clPink'\n"},
      {"a window system that gives no timers", NO_TIMERS_PROGRAM,
       "pyrovantika: No timers available\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Ended r = RunToEnd(c.program, kDeadline);
    if (!r.ended) {
      ADD_FAILURE() << "the program did not end within " << kDeadline.count()
                    << " s; its output: " << r.err;
      continue;
    }
    if (!WIFEXITED(r.status)) {
      ADD_FAILURE() << "the program was killed by signal " << WTERMSIG(r.status)
                    << "; its output: " << r.err;
      continue;
    }
    EXPECT_EQ(WEXITSTATUS(r.status), 2) << r.err;
    EXPECT_EQ(r.err, c.err);
  }
}

}  // namespace
