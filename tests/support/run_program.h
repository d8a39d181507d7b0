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
  // to the environment.
  ChildProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
    outPath_ = dir_.file("out");
    errPath_ = dir_.file("err");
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
      const int e = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(o, 1);
      ::dup2(e, 2);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
  }
  ~ChildProgram() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      static_cast<void>(wait());
    }
  }
  ChildProgram(const ChildProgram&) = delete;
  ChildProgram& operator=(const ChildProgram&) = delete;

  void signal(int sig) const {
    if (pid_ > 0) ::kill(pid_, sig);
  }

  ProgramResult wait() {
    ProgramResult r;
    int status = 0;
    if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_ && WIFEXITED(status)) r.exitCode = WEXITSTATUS(status);
    waited_ = true;
    r.out = readFile(outPath_);
    r.err = readFile(errPath_);
    return r;
  }

 private:
  TempDir dir_;
  std::string outPath_, errPath_;
  pid_t pid_ = -1;
  bool waited_ = false;
};

inline ProgramResult runProgram(const std::vector<std::string>& args, const std::vector<std::string>& env = {}) {
  ChildProgram p(args, env);
  return p.wait();
}

}  // namespace vptest
