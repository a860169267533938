// Runs the built corvel as a child process and collects what it wrote.
#pragma once

#include <string>
#include <vector>

#include "program_run.h"

// runProgram on the built corvel.
inline RunResult runCorvel(const std::vector<std::string> &args,
                           const std::string &dir,
                           const char *stdoutPath = nullptr,
                           unsigned long addressSpaceLimit = 0) {
  return runProgram(CORVEL_PATH, args, dir, stdoutPath, addressSpaceLimit);
}
