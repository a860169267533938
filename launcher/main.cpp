// Tessera: runs the matching pipeline from one command. The converter writes
// the cost model into the scratch file, the solver reads it from there, and
// the scratch file is removed once the solver has ended. The launcher ends
// with the solver's status, so that a caller can tell a failed search.

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include "child_process.h"
#include "directory_lock.h"
#include "scratch_file.h"
#include "usage.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kFailure = 255;     // usage text: bad command line or failed conversion
constexpr int kSolverNotRun = 127; // the solver could not be started or waited for
constexpr int kSignalBase = 128;  // plus the signal that ended the solver
constexpr int kExpectedArguments = 5;

char kConverterPath[] = "./corvel";
char kSolverPath[] = "./kestrel";
char kVerbosityOption[] = "-V";
char kVerbosityLevel[] = "2";
char kCutOption[] = "-C";
char kCountOption[] = "-S";

// Says why a child gave no usable status, when nothing else would: a program
// that ends with a status of its own has said why itself.
void reportAbnormalEnd(const char *path, const ChildOutcome &child) {
  if (!child.started)
    std::fprintf(stderr, "Tessera: cannot start %s: %s\n", path, std::strerror(child.startError));
  else if (child.waitError != 0)
    std::fprintf(stderr, "Tessera: cannot learn how %s ended: %s\n", path,
                 std::strerror(child.waitError));
  else if (!child.exitedNormally)
    std::fprintf(stderr, "Tessera: %s was ended by signal %d (%s)\n", path, child.termSignal,
                 strsignal(child.termSignal));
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
  reportAbnormalEnd(kConverterPath, converter);

  struct stat st;
  bool hasOutput = fstat(scratch, &st) == 0 && st.st_size > 0;
  close(scratch);
  bool succeeded = converter.exitedNormally && converter.exitStatus == 0;
  if (succeeded && !hasOutput)
    std::fprintf(stderr, "Tessera: %s wrote no cost model\n", kConverterPath);
  return succeeded && hasOutput;
}

// Runs the solver on the scratch file and returns the launcher's status: the
// solver's own, 128 plus the signal that ended it, or kSolverNotRun.
int solve(char *cut, char *count) {
  int scratch = openScratchFileForReading();
  if (scratch < 0) {
    std::fprintf(stderr, "Tessera: cannot open the scratch file %s for reading: %s\n",
                 kScratchPath, scratchFailureText(errno));
    return kSolverNotRun;
  }
  char *argv[] = {kSolverPath,  kVerbosityOption, kVerbosityLevel, kCutOption,
                  cut,          kCountOption,     count,           nullptr};
  ChildOutcome solver = runChild(kSolverPath, argv, scratch, -1);
  close(scratch);
  reportAbnormalEnd(kSolverPath, solver);
  if (solver.exitedNormally)
    return solver.exitStatus;
  if (solver.started && solver.waitError == 0)
    return kSignalBase + solver.termSignal;
  return kSolverNotRun;
}

} // namespace

int main(int argc, char **argv) {
  if (argc != kExpectedArguments + 1) {
    std::fprintf(stderr, "Tessera: expected %d arguments, got %d\n", kExpectedArguments,
                 std::max(argc - 1, 0));
    print_usage();
    return kFailure;
  }
  // An ignored SIGCHLD inherited from the caller would have the children
  // reaped automatically and their exit statuses lost.
  signal(SIGCHLD, SIG_DFL);

  // Held until the process ends: a second launcher in this directory waits
  // here until the first has removed its scratch file.
  if (lockWorkingDirectory() < 0) {
    std::fprintf(stderr, "Tessera: cannot lock the working directory: %s\n", std::strerror(errno));
    print_usage();
    return kFailure;
  }
  if (!convert(argv[1], argv[2], argv[3])) {
    print_usage();
    return kFailure;
  }
  int status = solve(argv[4], argv[5]);
  unlink(kScratchPath); // a scratch file that cannot be removed is left behind
  return status;
}
