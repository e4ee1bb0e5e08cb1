// A process started by a test, always stopped and reaped by its owner: the
// destructor sends SIGTERM, waits a moment, then SIGKILL, so a failing test
// leaves nothing running.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace prncfg::e2e {

struct Spawn {
  std::string program;
  std::vector<std::string> args;
  // Where the child's stderr goes: a pipe read by Collect() (default), the
  // file stderr_file (created or truncated), or the descriptor stderr_fd.
  std::string stderr_file;
  int stderr_fd = -1;
};

class ChildProcess {
 public:
  explicit ChildProcess(const Spawn& spawn);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }

  // Reads one line of the child's stdout, without the newline. False when
  // none came within timeout_ms (scaled to the machine, test_time.h) or
  // stdout ended first.
  bool ReadLine(std::string& line, int timeout_ms);

  // Reads stdout (and stderr, when piped) until both end, then reaps the
  // child. A child still running after timeout_ms (scaled) is killed. Returns the exit
  // status, or 128 + the signal that ended it.
  int Collect(int timeout_ms);
  const std::string& out() const { return out_; }
  const std::string& err() const { return err_; }
  // User and system CPU time the child used; -1 until it has been reaped.
  double cpu_seconds() const { return cpu_seconds_; }

  // Stops the child (SIGTERM, then SIGKILL after a grace period) and reaps it.
  void Stop();

 private:
  int Reap(int timeout_ms);

  pid_t pid_ = -1;
  int out_fd_ = -1;
  int err_fd_ = -1;
  std::string out_;
  std::string err_;
  std::string pending_;  // stdout read past the last line ReadLine returned
  bool reaped_ = false;
  int status_ = -1;
  double cpu_seconds_ = -1;
};

struct RunResult {
  int status;
  std::string out;
  std::string err;
};

// Runs a program to its end with stdout and stderr captured.
RunResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                     int timeout_ms = 60000);

}  // namespace prncfg::e2e
