// Running the programs of the build from the tests, in a scratch directory.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

struct ProgramResult {
  int status = -1;  // the exit status, or -1 when the program did not exit normally
  std::string out, err;
};

// Runs `program` with `args` in `directory`, standard input from /dev/null.
ProgramResult runProgram(const std::string &program, const std::vector<std::string> &args,
                         const std::filesystem::path &directory);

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
