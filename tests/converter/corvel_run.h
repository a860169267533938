// Runs the built corvel as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

struct RunResult {
  int status;  // exit status, or 128 + signal number when killed
  std::string out;
  std::string err;
};

// Runs corvel with `args` in the working directory `dir`. Standard output is
// captured unless `stdoutPath` names a file to write it to instead ("-":
// standard output closed). A
// non-zero `addressSpaceLimit` caps the child's virtual memory (bytes).
RunResult runCorvel(const std::vector<std::string> &args, const std::string &dir,
                    const char *stdoutPath = nullptr, unsigned long addressSpaceLimit = 0);
