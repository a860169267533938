// Tessera: runs the matching pipeline from one command. The converter writes
// the cost model into the scratch file, the solver reads it from there, and
// the scratch file is removed once the solver has ended.

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "scratch_file.h"
#include "usage.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 255;
constexpr int kExpectedArguments = 5;

char kConverterPath[] = "./corvel";
char kSolverPath[] = "./kestrel";
char kVerbosityOption[] = "-V";
char kVerbosityLevel[] = "2";
char kCutOption[] = "-C";
char kCountOption[] = "-S";

void reportStartFailure(const char *path, int error) {
  std::fprintf(stderr, "Tessera: cannot start %s: %s\n", path, std::strerror(error));
}

// Runs the converter into the scratch file. True when it ended with status 0
// and left a non-empty cost model behind.
bool convert(char *patternFile, char *targetFile, char *weightFile) {
  int scratch = createScratchFile();
  if (scratch < 0) {
    std::fprintf(stderr, "Tessera: cannot create the scratch file %s: %s\n", kScratchPath,
                 scratchFailureText(errno));
    return false;
  }
  char *argv[] = {kConverterPath, patternFile, targetFile, weightFile, nullptr};
  ChildOutcome converter = runChild(kConverterPath, argv, -1, scratch);
  if (!converter.started)
    reportStartFailure(kConverterPath, converter.startError);

  struct stat st;
  bool hasOutput = fstat(scratch, &st) == 0 && st.st_size > 0;
  close(scratch);
  return converter.exitedNormally && converter.exitStatus == 0 && hasOutput;
}

// Runs the solver on the scratch file. Its outcome is not used.
void solve(char *cut, char *count) {
  int scratch = openScratchFileForReading();
  if (scratch < 0) {
    std::fprintf(stderr, "Tessera: cannot open the scratch file %s for reading: %s\n",
                 kScratchPath, scratchFailureText(errno));
    return;
  }
  char *argv[] = {kSolverPath,  kVerbosityOption, kVerbosityLevel, kCutOption,
                  cut,          kCountOption,     count,           nullptr};
  ChildOutcome solver = runChild(kSolverPath, argv, scratch, -1);
  if (!solver.started)
    reportStartFailure(kSolverPath, solver.startError);
  close(scratch);
}

} // namespace

int main(int argc, char **argv) {
  if (argc != kExpectedArguments + 1) {
    print_usage();
    return kFailure;
  }
  // An ignored SIGCHLD inherited from the caller would have the children
  // reaped automatically and their exit statuses lost.
  signal(SIGCHLD, SIG_DFL);

  if (!convert(argv[1], argv[2], argv[3])) {
    print_usage();
    return kFailure;
  }
  solve(argv[4], argv[5]);
  unlink(kScratchPath); // a scratch file that cannot be removed is left behind
  return kSuccess;
}
