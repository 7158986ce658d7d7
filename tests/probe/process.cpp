// Child processes of the tests and the benchmark (see process.h).
#include "tests/probe/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstring>
#include <cstdlib>
#include <thread>

extern char** environ;

namespace probe {

namespace {

using Clock = std::chrono::steady_clock;

// The time `timeout` seconds from now; kForever as one far beyond any run.
Clock::time_point Deadline(double timeout) {
  constexpr double kLongest = 1e9;
  return Clock::now() + std::chrono::duration_cast<Clock::duration>(
                            std::chrono::duration<double>(std::min(timeout, kLongest)));
}

// What is left until `end` in whole milliseconds, for poll; -1 without end.
int MillisecondsLeft(Clock::time_point end, bool forever) {
  if (forever) return -1;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// What went wrong in the child before it ran the program: the step and its
// errno, read by the parent from a pipe that the exec closes.
struct Report {
  char step[16];
  int error;
};

[[noreturn]] void FailInChild(int report, const char* step, int code) {
  Report r{};
  for (size_t i = 0; step[i] && i + 1 < sizeof r.step; ++i) r.step[i] = step[i];
  r.error = errno;
  [[maybe_unused]] const ssize_t n = write(report, &r, sizeof r);
  _exit(code);
}

// Puts one of the child's standard outputs in place; false if it could not.
bool Redirect(const Output& o, int target) {
  const int fd = o.file.empty() ? o.fd : open(o.file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd < 0) return o.file.empty();  // nothing asked, or a file that cannot be opened
  // Already in place (ours was closed): only kept open across the exec.
  const bool done = fd == target ? fcntl(fd, F_SETFD, 0) == 0 : dup2(fd, target) >= 0;
  if (!o.file.empty() && fd != target) close(fd);
  return done;
}

// Everything from 3 up but the report pipe, which the exec closes itself.
void CloseFrom3(int keep) {
  if (keep > 3) close_range(3, static_cast<unsigned>(keep) - 1, 0);
  close_range(static_cast<unsigned>(keep) + 1, ~0U, 0);
}

// The child's side of a start: only calls that are safe after a fork.
[[noreturn]] void StartInChild(const Spawn& s, pid_t parent, int report, char** argv,
                               char** envp) {
  if (s.own_group) setpgid(0, 0);
  if (s.dies_with_us) {
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) FailInChild(report, "parent", 126);  // gone before the line above
  }
  if (!s.dir.empty() && chdir(s.dir.c_str()) != 0) FailInChild(report, "chdir", 126);
  const bool out = Redirect(s.out, 1), err = Redirect(s.err, 2);
  if (!(out && err) && s.outputs_required) FailInChild(report, "output", 126);
  if (s.close_from_3) CloseFrom3(report);
  for (int fd : s.close) close(fd);
  if (s.file_size_limit >= 0) {
    const rlimit limit{static_cast<rlim_t>(s.file_size_limit),
                       static_cast<rlim_t>(s.file_size_limit)};
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) FailInChild(report, "rlimit", 126);
  }
  execvpe(argv[0], argv, envp);
  FailInChild(report, "exec", 127);
}

std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> v;
  for (auto& s : strings) v.push_back(s.data());
  v.push_back(nullptr);
  return v;
}

}  // namespace

std::vector<std::string> OwnEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) env.push_back(*e);
  return env;
}

void SetVariable(std::vector<std::string>& env, const std::string& entry) {
  const std::string name = entry.substr(0, entry.find('=') + 1);
  std::erase_if(env, [&](const std::string& have) { return have.rfind(name, 0) == 0; });
  env.push_back(entry);
}

void AddSanitizerOptions(std::vector<std::string>& env, const std::string& variable,
                         const std::string& options) {
  const std::string name = variable + "=";
  const auto had = std::find_if(env.begin(), env.end(),
                                [&](const std::string& e) { return e.rfind(name, 0) == 0; });
  const std::string value = had == env.end() ? options : had->substr(name.size()) + ":" + options;
  SetVariable(env, name + value);
}

void Preload(std::vector<std::string>& env, const std::string& library) {
  env.push_back("LD_PRELOAD=" + library);
  AddSanitizerOptions(env, "ASAN_OPTIONS", "verify_asan_link_order=0");
}

Child::Child(const Spawn& spawn) : own_group_(spawn.own_group) {
  // Everything the child needs is made here: after a fork only the calls
  // that are safe there.
  std::vector<std::string> args = spawn.argv, vars = spawn.env ? *spawn.env : OwnEnvironment();
  std::vector<char*> argv = Pointers(args), envp = Pointers(vars);
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    failed_ = "pipe";
    error_ = errno;
    return;
  }
  const pid_t parent = getpid();
  pid_ = fork();
  if (pid_ == 0) {
    close(report[0]);
    StartInChild(spawn, parent, report[1], argv.data(), envp.data());
  }
  if (pid_ < 0) {
    failed_ = "fork";
    error_ = errno;
  }
  close(report[1]);
  // Nothing comes before the exec closes the pipe, unless the start failed.
  Report r{};
  ssize_t n;
  while ((n = read(report[0], &r, sizeof r)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  if (n == static_cast<ssize_t>(sizeof r)) {
    failed_.assign(r.step, strnlen(r.step, sizeof r.step));
    error_ = r.error;
  }
}

bool Child::Running() {
  if (pid_ <= 0 || reaped_) return false;
  int st = 0;
  pid_t r;
  while ((r = waitpid(pid_, &st, WNOHANG)) < 0 && errno == EINTR) {
  }
  if (r == 0) return true;
  reaped_ = true;
  if (r == pid_) status_ = st;
  return false;
}

bool Child::Wait(double timeout, double every) {
  if (std::isinf(timeout)) {
    if (pid_ > 0 && !reaped_) {
      int st = 0;
      pid_t r;
      while ((r = waitpid(pid_, &st, 0)) < 0 && errno == EINTR) {
      }
      reaped_ = true;
      if (r == pid_) status_ = st;
    }
    return true;
  }
  const auto end = Deadline(timeout);
  for (;;) {
    if (!Running()) return true;
    if (Clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::duration<double>(every));
  }
}

void Child::Signal(int sig) {
  if (pid_ <= 0) return;
  if (own_group_)
    kill(-pid_, sig);
  else if (!reaped_)
    kill(pid_, sig);
}

void Child::Kill() {
  Signal(SIGKILL);
  Wait(kForever);
}

void Child::End(int sig, double grace, double every) {
  Signal(sig);
  if (!Wait(grace, every)) Kill();
}

std::string ReadFrom(int fd, double timeout, char stop) {
  const bool forever = std::isinf(timeout);
  const auto end = Deadline(timeout);
  std::string text;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    const int n = poll(&p, 1, MillisecondsLeft(end, forever));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;  // the deadline, or a poll that cannot go on
    char buf[512];
    const ssize_t got = read(fd, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    text.append(buf, static_cast<size_t>(got));
    if (stop && text.find(stop, text.size() - static_cast<size_t>(got)) != std::string::npos)
      break;
  }
  return text;
}

Ended RunToEnd(Spawn spawn, int capture, double timeout, double every) {
  Ended out;
  const auto end = Deadline(timeout);
  const auto left = [&] {
    if (std::isinf(timeout)) return kForever;
    return std::max(0.0, std::chrono::duration<double>(end - Clock::now()).count());
  };
  int fds[2] = {-1, -1};
  if (capture >= 0) {
    if (pipe2(fds, O_CLOEXEC) != 0) {
      out.failed = "pipe";
      out.error = errno;
      return out;
    }
    Output& to = capture == 2 ? spawn.err : spawn.out;
    to = Output();
    to.fd = fds[1];
  }
  Child child(spawn);
  out.started = child.started();
  out.failed = child.failed();
  out.error = child.error();
  if (capture >= 0) {
    close(fds[1]);
    out.output = ReadFrom(fds[0], left());
    close(fds[0]);
  }
  if (!out.started) return out;
  // The end follows the output's at once, but a busy machine may take its time.
  out.ended = child.Wait(left(), every) && child.status();
  if (child.Running()) child.Kill();
  out.status = child.status().value_or(0);
  return out;
}

}  // namespace probe
