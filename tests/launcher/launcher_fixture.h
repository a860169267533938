// A fresh working directory per test, with helpers to place stand-in
// programs there and to run the launcher in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

struct ProgramRun {
  int waitStatus = 0;
  bool timedOut = false;
  std::string out; // the launcher's standard output (and its children's)
  std::string err; // the same for standard error

  bool exitedWith(int status) const;
  bool killedBy(int signal) const;
};

struct LaunchOptions {
  bool ignoreInterrupts = false;    // start with SIGINT and SIGQUIT ignored
  bool ignoreChildSignals = false;  // start with SIGCHLD ignored
  bool closeStandardOutput = false; // start with descriptor 1 closed
};

// A program started by LauncherTest::start and not yet waited for.
struct StartedProgram {
  int pid = -1; // -1: it could not be started
  std::string program;
  std::string name; // its output goes to NAME.stdout and NAME.stderr
};

// The usage text, byte for byte.
extern const char *const kUsageText;

class LauncherTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path path(const std::string &name) const { return dir_ / name; }
  void writeFile(const std::string &name, const std::string &bytes) const;
  std::string readFile(const std::string &name) const;
  std::optional<std::string> readFileIfAny(const std::string &name) const;
  bool exists(const std::string &name) const;

  // Places the stand-in program under name ("corvel" or "kestrel"), which
  // writes output on standard output and then follows plan (see stand_in.cpp).
  void placeStandIn(const std::string &name, const std::string &output = "",
                    const std::string &plan = "") const;
  // Places the real program at program under name.
  void placeProgram(const std::string &name, const std::string &program) const;

  // The arguments a stand-in received, or nothing if it never ran.
  std::optional<std::vector<std::string>> argumentsOf(const std::string &name) const;

  // Runs the launcher in the test's directory with args after its own name,
  // standard input from /dev/null and no descriptor beyond 0, 1 and 2.
  ProgramRun runLauncher(const std::vector<std::string> &args,
                          const LaunchOptions &options = {}) const {
    return runProgram(TESSERA_PATH, args, options);
  }
  // The same for any program.
  ProgramRun runProgram(const std::string &program, const std::vector<std::string> &args,
                         const LaunchOptions &options = {}) const;

  // The same in two halves, for runs side by side: start returns at once
  // (the outputs are caught in NAME.stdout and NAME.stderr), finish waits for
  // the end and removes those files.
  StartedProgram start(const std::string &program, const std::vector<std::string> &args,
                       const std::string &name, const LaunchOptions &options = {}) const;
  ProgramRun finish(const StartedProgram &started) const;

  // Starts one launcher per argument list, all at once in this directory,
  // then waits for every one of them; the runs come back in the same order.
  std::vector<ProgramRun> runLaunchersAtOnce(const std::vector<std::vector<std::string>> &runs) const;

  // The names in the directory, sorted.
  std::vector<std::string> listing() const;

  std::filesystem::path dir_;
};
