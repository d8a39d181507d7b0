// Runs a program as a child process with its output captured: for the tests
// that drive vphost as a user does.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace vptest {

extern "C" char** environ;

struct ProgramResult {
  int exitCode = -1;  // -1 when it did not exit normally
  std::string out;
  std::string err;
};

class ChildProgram {
 public:
  // Starts args[0] with the arguments; `env` entries (NAME=VALUE) are added
  // to the environment. With `errToPipe` its stderr is a pipe the test reads
  // (readErrUntil) and may close (closeErr), as a reader such as `head` does.
  ChildProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {},
               bool errToPipe = false) {
    outPath_ = dir_.file("out");
    errPath_ = dir_.file("err");
    int pipeFds[2] = {-1, -1};
    if (errToPipe && ::pipe2(pipeFds, O_CLOEXEC) == 0) errPipe_ = pipeFds[0];
    piped_ = errPipe_ >= 0;
    std::vector<std::string> envs;
    for (char** e = environ; *e != nullptr; ++e) envs.emplace_back(*e);
    for (const std::string& e : env) envs.push_back(e);
    std::vector<char*> argv, envp;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    for (const std::string& e : envs) envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      const int o = ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int e = errPipe_ >= 0 ? pipeFds[1] : ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    if (pipeFds[1] >= 0) ::close(pipeFds[1]);
  }
  ~ChildProgram() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      static_cast<void>(wait());
    }
    closeErr();
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  void signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  // With a stderr pipe: reads until `text` has come, or to the pipe's end
  // for an empty text; everything read so far.
  const std::string& readErrUntil(const std::string& text) {
    char buf[256];
    while (errPipe_ >= 0 && (text.empty() || errRead_.find(text) == std::string::npos)) {
      const ssize_t n = ::read(errPipe_, buf, sizeof buf);
      if (n <= 0) break;
      errRead_.append(buf, static_cast<size_t>(n));
    }
    return errRead_;
  }
  // Closes the reading end of the stderr pipe: the program's next write to
  // stderr meets a pipe without a reader.
  void closeErr() {
    if (errPipe_ >= 0) ::close(errPipe_);
    errPipe_ = -1;
  }

  ProgramResult wait() {
    ProgramResult r;
    readErrUntil("");
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) {
      if (WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
      if (WIFSIGNALED(status)) signal_ = WTERMSIG(status);
    }
    waited_ = true;
    r.out = readFile(outPath_);
    r.err = piped_ ? errRead_ : readFile(errPath_);
    return r;
  }
  // The signal that ended the program, or 0.
  int terminatingSignal() const { return signal_; }

 private:
  TempDir dir_;
  std::string outPath_, errPath_;
  bool piped_ = false;
  int errPipe_ = -1;
  std::string errRead_;
  pid_t pid_ = -1;
  bool waited_ = false;
  int signal_ = 0;
};

inline ProgramResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  ChildProgram p(args, env);
  return p.wait();
}

}  // namespace vptest
