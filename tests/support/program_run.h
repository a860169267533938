// Running the programs of the build from the tests, and the scratch
// directories and files they work in.
#pragma once

#include <filesystem>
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

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of its scope.
class ScratchDirectory {
 public:
  ScratchDirectory();
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory &) = delete;
  ScratchDirectory &operator=(const ScratchDirectory &) = delete;
  const std::filesystem::path &path() const { return path_; }
  std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

std::string fileText(const std::filesystem::path &path);
void writeText(const std::filesystem::path &path, const std::string &text);
