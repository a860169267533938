// Runs the built corvel as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status;  // exit status, or 128 + signal number when killed
  std::string out;
  std::string err;
};

// Runs `program` with `args` in the working directory `dir`. Standard output
// is captured unless `stdoutPath` names a file to write it to instead ("-":
// standard output closed); standard input is `stdinPath` when given, else
// empty. A non-zero `addressSpaceLimit` caps the child's virtual memory (bytes).
RunResult runProgram(const std::string &program,
                     const std::vector<std::string> &args,
                     const std::string &dir,
                     const char *stdoutPath = nullptr,
                     unsigned long addressSpaceLimit = 0,
                     const char *stdinPath = nullptr);

// runProgram on the built corvel.
inline RunResult runCorvel(const std::vector<std::string> &args,
                           const std::string &dir,
                           const char *stdoutPath = nullptr,
                           unsigned long addressSpaceLimit = 0) {
  return runProgram(CORVEL_PATH, args, dir, stdoutPath, addressSpaceLimit);
}
