// Child processes of the tests and the benchmark, started, waited for and
// ended in one way: what a start needs (arguments, environment, working
// directory, outputs, descriptors, limits) is said in a Spawn, and a Child
// is waited for with a deadline and signalled, alone or with its group.
// No googletest, so the benchmark builds it without the suite; no X, so a
// test that only runs programs needs none.
#pragma once

#include <sys/types.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace probe {

// A timeout that never comes: waits block.
constexpr double kForever = std::numeric_limits<double>::infinity();

// ---- environments, as NAME=value entries

std::vector<std::string> OwnEnvironment();
// Sets NAME=value, every entry of that name dropped first: of two, a lookup
// finds the first.
void SetVariable(std::vector<std::string>& env, const std::string& entry);
// Adds `options` to a sanitizer's options variable (ASAN_OPTIONS,
// LSAN_OPTIONS), after those it holds already; the entry goes last.
void AddSanitizerOptions(std::vector<std::string>& env, const std::string& variable,
                         const std::string& options);
// Preloads a library (the clock library) into the child. A sanitizer build
// wants its runtime first and refuses to start otherwise; a library that
// only wraps the clock is harmless before it.
void Preload(std::vector<std::string>& env, const std::string& library);

// ---- starting

// Where one of the child's standard outputs goes; neither: where ours goes.
struct Output {
  std::string file;  // created or emptied; relative to the child's working directory
  // Or a descriptor as the child has it then: one of ours it inherits (a
  // pipe's end), or 1 for the diagnostic output, which then shares the
  // standard output's file and offset.
  int fd = -1;
};

struct Spawn {
  std::vector<std::string> argv;  // argv[0] looked up in PATH unless it holds a '/'
  std::optional<std::vector<std::string>> env;  // none: ours
  std::string dir;                              // working directory; empty: ours
  Output out, err;                              // the standard output first
  // false: an output that cannot be set up is left as inherited, and the
  // child runs all the same; true: the child ends with 126.
  bool outputs_required = true;
  bool close_from_3 = false;  // it starts with none of our descriptors from 3 up
  // Descriptors it starts without, closed once its outputs are in place: a
  // pipe's other end, our X connection, a standard one.
  std::vector<int> close;
  long file_size_limit = -1;  // RLIMIT_FSIZE in bytes; -1: ours
  bool own_group = false;     // a process group of its own, signalled as one
  bool dies_with_us = false;  // SIGKILL when this process ends, however it ends
};

// A child process. Nothing happens to it at the object's end: each caller
// ends its children as it needs.
class Child {
 public:
  Child() = default;
  // Starts it and returns once it runs the program or has failed to.
  explicit Child(const Spawn& spawn);

  pid_t pid() const { return pid_; }
  bool started() const { return pid_ > 0; }
  // Where the start failed ("pipe", "fork": no child; "chdir", "output",
  // "rlimit", "exec" and the like: a child that ends with 126 or 127), and
  // its errno; empty and 0 when the program runs.
  const std::string& failed() const { return failed_; }
  int error() const { return error_; }

  // Not yet ended; reaps it once it has, keeping its wait status.
  bool Running();
  // The wait status once reaped; nullopt before, or if it was not ours to reap.
  std::optional<int> status() const { return status_; }
  // Looks every `every` seconds until it has ended or `timeout` seconds have
  // passed (kForever: blocks until the end). Whether it has ended.
  bool Wait(double timeout, double every = 0.02);

  // `sig` to its group if it has one of its own (which may outlive it),
  // else to it unless it has been reaped already.
  void Signal(int sig);
  // SIGKILL, then waits for the end however long it takes.
  void Kill();
  // `sig`; what is still running `grace` seconds later (looked at every
  // `every` seconds) is killed.
  void End(int sig, double grace, double every);

 private:
  pid_t pid_ = -1;
  bool own_group_ = false;
  bool reaped_ = false;
  std::optional<int> status_;
  std::string failed_;
  int error_ = 0;
};

// What a child run to its end left.
struct Ended {
  bool started = false;
  bool ended = false;  // false: not started, or still running at the deadline and killed
  int status = 0;      // its wait status
  std::string output;  // what it wrote on the captured descriptor
  std::string failed;  // as Child::failed(), also "pipe" for the capture's
  int error = 0;
};

// Starts `spawn` with its descriptor `capture` (1 or 2; -1: none) on a pipe,
// collects what comes there until the child closes it, and waits for its
// end, looking every `every` seconds, all within `timeout` seconds
// (kForever: however long it takes). What still runs then is killed.
Ended RunToEnd(Spawn spawn, int capture, double timeout, double every = 0.01);

// Reads `fd` until every writer has closed it, `timeout` seconds have
// passed, or (if `stop` is not 0) the character `stop` has come.
std::string ReadFrom(int fd, double timeout, char stop = 0);

}  // namespace probe
