#include "launcher_fixture.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

const char *const kUsageText =
    "\n\nUsage: Tessera PATTERN_FILE TARGET_FILE FEATURE_WEIGHT_FILE CUT_OPTION NB_INSTANCE\n\n"
    "PATTERN_FILE, TARGET_FILE, FEATURE_WEIGHT_FILE are mandatory. \n"
    "File formats are detailed on README.md at the top of the project's repository\n\n"
    "CUT_OPTION is an integer used for multiple search: \n"
    "\t1: Only previously found solution are cut in the new search.\n"
    "\t2: Any solution using a previously found node matching is cut in the new search.\n"
    "\t3: Any target node used in a previous matching can not be used in the new search.\n"
    "NB_INSTANCE is the number of solutions to be searched\n\n\n";

namespace {

// Bounds a hang. The time counts from the call of finish, not from the start of the program.
constexpr auto kRunLimit = std::chrono::seconds(60);

// A file that is missing or cannot be opened reads as an empty string; readFileIfAny tells the two
// cases apart.
std::string slurp(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

bool ProgramRun::exitedWith(int status) const {
  return !timedOut && WIFEXITED(waitStatus) && WEXITSTATUS(waitStatus) == status;
}

// A run that finish had to kill also carries SIGKILL in its status. The timedOut check keeps it
// from passing as killedBy(SIGKILL).
bool ProgramRun::killedBy(int signal) const {
  return !timedOut && WIFSIGNALED(waitStatus) && WTERMSIG(waitStatus) == signal;
}

void LauncherTest::SetUp() {
  const char *base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  std::string pattern = std::string(base != nullptr && *base != '\0' ? base : "/tmp") +
                        "/tessera-test-XXXXXX";
  // mkdtemp writes the real name over the X's. On failure the assertion returns here, dir_ stays
  // empty, and TearDown removes nothing.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr) << std::strerror(errno);
  dir_ = pattern;
}

void LauncherTest::TearDown() {
  if (!dir_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
}

void LauncherTest::writeFile(const std::string &name, const std::string &bytes) const {
  std::ofstream out(path(name), std::ios::binary);
  out << bytes;
  // The assertion leaves only this helper; the calling test is marked as failed but runs on.
  ASSERT_TRUE(out.good()) << name;
}

std::string LauncherTest::readFile(const std::string &name) const { return slurp(path(name)); }

std::optional<std::string> LauncherTest::readFileIfAny(const std::string &name) const {
  if (!exists(name))
    return std::nullopt;
  return readFile(name);
}

bool LauncherTest::exists(const std::string &name) const {
  struct stat st;
  // lstat does not follow links, so a link whose target is gone still counts as present.
  return lstat(path(name).c_str(), &st) == 0;
}

void LauncherTest::placeStandIn(const std::string &name, const std::string &output,
                                const std::string &plan) const {
  placeProgram(name, STAND_IN_PATH);
  if (!output.empty())
    writeFile(name + ".out", output);
  if (!plan.empty())
    writeFile(name + ".plan", plan);
}

void LauncherTest::placeProgram(const std::string &name, const std::string &program) const {
  // Throws when the name is already taken, so a program is placed once per test. To change its
  // behaviour later, rewrite its plan file.
  std::filesystem::create_symlink(program, path(name));
}

std::optional<std::vector<std::string>> LauncherTest::argumentsOf(const std::string &name) const {
  std::optional<std::string> bytes = readFileIfAny(name + ".args");
  if (!bytes)
    return std::nullopt;
  std::vector<std::string> args;
  std::size_t start = 0;
  // Each argument ends with a NUL, so the bytes a, NUL, NUL, b, NUL give "a", "" and "b". An empty
  // file gives an empty list, which is different from no file.
  for (std::size_t nul; (nul = bytes->find('\0', start)) != std::string::npos; start = nul + 1)
    args.push_back(bytes->substr(start, nul - start));
  return args;
}

ProgramRun LauncherTest::runProgram(const std::string &program,
                                     const std::vector<std::string> &args,
                                     const LaunchOptions &options) const {
  return finish(start(program, args, "launcher", options));
}

StartedProgram LauncherTest::start(const std::string &program,
                                   const std::vector<std::string> &args, const std::string &name,
                                   const LaunchOptions &options) const {
  // Everything the child needs is prepared before the fork.
  std::vector<std::string> storage{program};
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char *> argv;
  // The pointers lead into storage, so it must be complete by now; adding a string later could
  // move the others.
  for (std::string &arg : storage)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  StartedProgram started{-1, program, name};
  const std::string outPath = path(name + ".stdout"), errPath = path(name + ".stderr");
  const std::string workDir = dir_.string();

  pid_t pid = fork();
  if (pid < 0) {
    ADD_FAILURE() << "fork: " << std::strerror(errno);
    return started;
  }
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 stands for a failed setup and 127 below for a failed exec. _exit skips the exit handlers
    // and buffered output copied from the test process.
    if (in < 0 || out < 0 || err < 0 || chdir(workDir.c_str()) != 0)
      _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // Drops all descriptors from 3 up, including the three just duplicated and any the test has
    // open, such as a directory lock that the child would otherwise keep alive.
    close_range(3, ~0U, 0);
    // Done after the redirection, so the output file exists, though empty, and finish can read it.
    if (options.closeStandardOutput)
      close(1);
    // An ignored signal stays ignored across exec, so the default is set explicitly too: the test
    // runner may itself have been started with these signals ignored.
    signal(SIGINT, options.ignoreInterrupts ? SIG_IGN : SIG_DFL);
    signal(SIGQUIT, options.ignoreInterrupts ? SIG_IGN : SIG_DFL);
    signal(SIGCHLD, options.ignoreChildSignals ? SIG_IGN : SIG_DFL);
    execv(argv[0], argv.data());
    _exit(127);
  }
  started.pid = pid;
  return started;
}

ProgramRun LauncherTest::finish(const StartedProgram &started) const {
  ProgramRun run;
  if (started.pid < 0)
    return run;
  auto deadline = std::chrono::steady_clock::now() + kRunLimit;
  for (;;) {
    // WNOHANG returns 0 while the child still runs, which lets the loop check the deadline between
    // naps of 2 ms.
    pid_t done = waitpid(started.pid, &run.waitStatus, WNOHANG);
    if (done == started.pid)
      break;
    if (done < 0 && errno != EINTR) {
      ADD_FAILURE() << "waitpid: " << std::strerror(errno);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(started.pid, SIGKILL);
      // Waits for the killed child to be reaped, so no zombie remains and the output files are
      // read after its end.
      waitpid(started.pid, &run.waitStatus, 0);
      run.timedOut = true;
      ADD_FAILURE() << started.program << " did not end within the time limit";
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  run.out = readFile(started.name + ".stdout");
  run.err = readFile(started.name + ".stderr");
  std::filesystem::remove(path(started.name + ".stdout"));
  std::filesystem::remove(path(started.name + ".stderr"));
  return run;
}

std::vector<ProgramRun>
LauncherTest::runLaunchersAtOnce(const std::vector<std::vector<std::string>> &runs) const {
  std::vector<StartedProgram> started;
  // The names run0, run1 and so on keep the output files of the runs apart.
  for (std::size_t i = 0; i < runs.size(); ++i)
    started.push_back(start(TESSERA_PATH, runs[i], "run" + std::to_string(i)));
  std::vector<ProgramRun> ended;
  // Waiting in starting order is enough: a child that ends early keeps its status until its turn
  // comes.
  for (const StartedProgram &one : started)
    ended.push_back(finish(one));
  return ended;
}

std::vector<std::string> LauncherTest::listing() const {
  std::vector<std::string> names;
  for (const auto &entry : std::filesystem::directory_iterator(dir_))
    names.push_back(entry.path().filename().string());
  // The directory iterator gives no fixed order; sorting lets two listings be compared directly.
  std::sort(names.begin(), names.end());
  return names;
}
