// The launcher against stand-in converters and solvers.

#include <csignal>
#include <ostream>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "launcher_fixture.h"

namespace {

// Runs the launcher against fake programs named corvel and kestrel and checks its exit status, its
// output streams, ./tmp and the records the fakes leave. The first three arguments go to corvel,
// whose output is gathered in ./tmp; kestrel then reads that on standard input and gets the last
// two arguments as options. Failures up to the end of the conversion give 255 and the usage text,
// while later ones give the solver's status or 127. A test must place its fakes and files before
// the run, because the records appear only once the fakes have started.
const std::vector<std::string> kFiles = {"pattern.gml", "target.gml", "weights.txt"};
const std::vector<std::string> kArgs = {"pattern.gml", "target.gml", "weights.txt", "1", "3"};
// The fakes copy and record bytes without parsing them, so this need not be a complete model. It
// must not be empty, since the launcher treats an empty model as a failed conversion.
const std::string kCostModel = "Graph {\nnbVertices = 1\n...\n";

// The kestrel command line to expect: "-V 2" is fixed, the rest comes from the caller. For kArgs,
// ("1", "3") gives -V 2 -C 1 -S 3.
std::vector<std::string> solverArgs(const std::string &cut, const std::string &count) {
  return {"-V", "2", "-C", cut, "-S", count};
}

// ---- command line ---------------------------------------------------------

class ArgumentCountTest : public LauncherTest, public ::testing::WithParamInterface<int> {};

TEST_P(ArgumentCountTest, WrongCountPrintsReasonAndUsageAndTouchesNothing) {
  // Both programs are in place, so a missing argument record means the launcher chose not to start
  // them, not that it failed to.
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");
  std::vector<std::string> args;
  for (int i = 0; i < GetParam(); ++i)
    args.push_back(std::to_string(i + 1));

  ProgramRun run = runLauncher(args);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_EQ(run.err, "Tessera: expected 5 arguments, got " + std::to_string(GetParam()) + "\n");
  EXPECT_FALSE(exists("tmp"));
  EXPECT_FALSE(argumentsOf("corvel"));
  EXPECT_FALSE(argumentsOf("kestrel"));
}

// 5 is left out because it is the accepted count; 4 and 6 are its nearest neighbours on either
// side.
INSTANTIATE_TEST_SUITE_P(Counts, ArgumentCountTest, ::testing::Values(0, 1, 4, 6, 7));

// ---- failed conversions ---------------------------------------------------

struct ConverterCase {
  const char *name;
  bool present;           // false: no ./corvel at all
  const char *output;     // what it writes on standard output
  // Steps are read as pairs of a word and a number, so each step needs its number.
  const char *plan;       // what it does afterwards
  const char *scratch;    // what ./tmp holds afterwards
  // nullptr is stricter than a text: standard error must then be empty, whereas a text only has to
  // occur somewhere in it.
  const char *diagnostic; // expected in the launcher's standard error, if any
};

// GoogleTest finds this overload by argument-dependent lookup and prints the row's name in place
// of the struct's raw bytes.
void PrintTo(const ConverterCase &c, std::ostream *os) { *os << c.name; }

// A plain non-zero exit expects no message from the launcher; a signal, a failed start or an empty
// model does. The last row shows that status 0 alone is not success. The "Interrupted" text stops
// at the parenthesis, leaving the signal's description unchecked.
const ConverterCase kConverterCases[] = {
    {"Missing", false, "", "", "", "Tessera: cannot start ./corvel: "},
    {"SyntaxError", true, "", "exit 1", "", nullptr},
    {"FeatureCountMismatch", true, "", "exit 255", "", nullptr},
    {"FailsAfterPartialOutput", true, "Graph {\n", "exit 1", "Graph {\n", nullptr},
    {"Killed", true, "Graph {\n", "raise 9", "Graph {\n",
     "Tessera: ./corvel was ended by signal 9 (Killed)\n"},
    {"Interrupted", true, "", "raise 2", "", "Tessera: ./corvel was ended by signal 2 ("},
    {"SucceedsWithoutOutput", true, "", "exit 0", "", "Tessera: ./corvel wrote no cost model\n"},
};

class ConverterFailureTest : public LauncherTest,
                             public ::testing::WithParamInterface<ConverterCase> {};

TEST_P(ConverterFailureTest, UsageAndScratchFileLeftBehind) {
  const ConverterCase &c = GetParam();
  if (c.present)
    placeStandIn("corvel", c.output, c.plan);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  if (c.diagnostic != nullptr) {
    EXPECT_NE(run.err.find(c.diagnostic), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
  // After a failed conversion ./tmp stays, with any partial output in it; once a conversion has
  // succeeded, the launcher removes it whatever the solver does.
  EXPECT_EQ(readFileIfAny("tmp"), std::string(c.scratch));
  EXPECT_FALSE(argumentsOf("kestrel")) << "the solver must not run";
  if (c.present) {
    EXPECT_EQ(argumentsOf("corvel"), kFiles);
  }
}

// The row names become part of the test names, so they must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Cases, ConverterFailureTest, ::testing::ValuesIn(kConverterCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LauncherTest, ConverterThatIsNotExecutableCountsAsNotStarted) {
  writeFile("corvel", "#!/bin/sh\nexit 0\n");
  // The script itself would succeed, so only its mode decides the result. With no execute bit set
  // for anyone, starting it fails even for root.
  chmod(path("corvel").c_str(), 0644);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_NE(run.err.find("cannot start ./corvel"), std::string::npos) << run.err;
  EXPECT_FALSE(argumentsOf("kestrel"));
}

TEST_F(LauncherTest, NewScratchFileGetsPermissionsLessTheUmask) {
  // The conversion has to fail here, because a successful one would end with ./tmp removed and
  // leave no mode to inspect.
  placeStandIn("corvel", "", "exit 1");
  // The mask can only be read by setting it. It is put back before the launcher starts, which
  // would otherwise inherit a mask of 0.
  mode_t mask = umask(0);
  umask(mask);

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  struct stat st;
  ASSERT_EQ(lstat(path("tmp").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  // With a mask of 022, for example, 0666 & ~022 gives 0644.
  EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);
}

// ---- successful conversions -----------------------------------------------

struct SolverCase {
  const char *name;
  bool present;
  const char *output;
  const char *plan;
  // The solver's own exit status, 128 plus the signal number if a signal ended it, or 127 if it
  // could not be started.
  int status; // the launcher's
  const char *diagnostic;
};

void PrintTo(const SolverCase &c, std::ostream *os) { *os << c.name; }

// Signal 15 gives 143 and signal 9 gives 137. A solver's own 255 equals the status of a failed
// conversion, but the two differ on standard output, where only the failed conversion prints the
// usage text.
const SolverCase kSolverCases[] = {
    {"Succeeds", true, "solution 1\nstatus optimal\n", "exit 0", 0, nullptr},
    {"Fails", true, "", "exit 1", 1, nullptr},
    {"FailsAfterOutput", true, "solution 1\n", "exit 3", 3, nullptr},
    {"FailsWithStatus255", true, "", "exit 255", 255, nullptr},
    {"Killed", true, "solution 1\n", "raise 15", 128 + 15,
     "Tessera: ./kestrel was ended by signal 15 (Terminated)\n"},
    {"KilledUncatchably", true, "", "raise 9", 128 + 9, "Tessera: ./kestrel was ended by signal 9"},
    {"Missing", false, "", "", 127, "Tessera: cannot start ./kestrel: "},
};

class SolverOutcomeTest : public LauncherTest, public ::testing::WithParamInterface<SolverCase> {};

TEST_P(SolverOutcomeTest, SolverStatusIsTheLaunchersAndScratchFileIsRemoved) {
  const SolverCase &c = GetParam();
  placeStandIn("corvel", kCostModel);
  if (c.present)
    placeStandIn("kestrel", c.output, c.plan);

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(c.status)) << run.waitStatus;
  EXPECT_EQ(run.out, c.output) << "only the solver writes on standard output";
  if (c.diagnostic != nullptr) {
    EXPECT_NE(run.err.find(c.diagnostic), std::string::npos) << run.err;
  } else {
    EXPECT_EQ(run.err, "");
  }
  EXPECT_FALSE(exists("tmp"));
  EXPECT_EQ(argumentsOf("corvel"), kFiles);
  if (c.present) {
    EXPECT_EQ(argumentsOf("kestrel"), solverArgs("1", "3"));
    // Matching bytes here show that the model went through ./tmp whole and was read from its
    // start.
    EXPECT_EQ(readFile("kestrel.stdin"), kCostModel);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SolverOutcomeTest, ::testing::ValuesIn(kSolverCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(LauncherTest, ExistingScratchFileIsEmptiedFirstAndRemovedAfter) {
  // Far longer than the model, so if the old content were merely overwritten, the remaining x's
  // would follow the model into kestrel's input.
  writeFile("tmp", std::string(100000, 'x'));
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(0));
  EXPECT_EQ(readFile("kestrel.stdin"), kCostModel);
  EXPECT_FALSE(exists("tmp"));
}

TEST_F(LauncherTest, LargeCostModelIsCarriedWhole) {
  std::string model;
  // Size ends the loop, at 4 MiB or just above. The running number makes every line different, so
  // a lost, repeated or swapped block would show in the comparison.
  for (int i = 0; model.size() < (4u << 20); ++i)
    model += "\t" + std::to_string(i) + ".000000\n";
  placeStandIn("corvel", model);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(0));
  EXPECT_EQ(readFile("kestrel.stdin"), model);
}

// ---- arguments pass through untouched ------------------------------------

struct ArgumentSet {
  const char *name;
  // Needs five entries: the test takes the first three for corvel and indexes 3 and 4 for kestrel.
  std::vector<std::string> args;
};

void PrintTo(const ArgumentSet &set, std::ostream *os) { *os << set.name; }

class ArgumentPassingTest : public LauncherTest, public ::testing::WithParamInterface<ArgumentSet> {
};

TEST_P(ArgumentPassingTest, EachArgumentArrivesAsOneUnchangedArgument) {
  const std::vector<std::string> &args = GetParam().args;
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(args);
  EXPECT_TRUE(run.exitedWith(0)) << run.err;
  EXPECT_EQ(argumentsOf("corvel"), std::vector<std::string>(args.begin(), args.begin() + 3));
  EXPECT_EQ(argumentsOf("kestrel"), solverArgs(args[3], args[4]));
  // These names come from the touch commands in the "ShellSyntax" row; a shell expanding the
  // arguments would create the files.
  EXPECT_FALSE(exists("pwned")) << "an argument was run as a command";
  EXPECT_FALSE(exists("pwned2")) << "an argument was run as a command";
}

// "three" and the twenty-digit number show that the launcher does not check the last two arguments
// itself. An empty argument must still arrive as one of its own. The 100000-character one stays
// below Linux's limit of 128 KiB for a single argument.
const ArgumentSet kArgumentSets[] = {
    {"ShellSyntax",
     {"my pattern.gml", "it's \"the\" target.gml", "a;b && c | d > e.txt", "$(touch pwned)",
      "`touch pwned2`"}},
    {"Wildcards", {"*", "?.gml", "~/w\\eights\t.txt", "-1", "three"}},
    {"OddBytes", {"", "line\nbreak", "\xff\xfe\x01", "  1  ", "99999999999999999999"}},
    {"OptionLikeAndLong", {"-V", "--", "-S", "0", std::string(100000, 'n')}},
};

INSTANTIATE_TEST_SUITE_P(Sets, ArgumentPassingTest, ::testing::ValuesIn(kArgumentSets),
                         [](const auto &info) { return std::string(info.param.name); });

// ---- the scratch file path cannot be turned against other files -----------

TEST_F(LauncherTest, SymbolicLinkAtScratchPathIsRefusedAndItsTargetKept) {
  writeFile("victim.txt", "precious\n");
  // The relative target is resolved from the link's own directory, so it names the victim file
  // beside it.
  std::filesystem::create_symlink("victim.txt", path("tmp"));
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_NE(run.err.find("Tessera: cannot create the scratch file ./tmp"), std::string::npos)
      << run.err;
  EXPECT_EQ(readFile("victim.txt"), "precious\n");
  EXPECT_TRUE(std::filesystem::is_symlink(path("tmp")));
  EXPECT_FALSE(argumentsOf("corvel")) << "nothing to convert into";
  EXPECT_FALSE(argumentsOf("kestrel"));
}

TEST_F(LauncherTest, DanglingSymbolicLinkAtScratchPathCreatesNothing) {
  std::filesystem::create_symlink("elsewhere", path("tmp"));
  placeStandIn("corvel", kCostModel);

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  // Opening a dangling link with plain creation flags would create the file it points to.
  EXPECT_FALSE(exists("elsewhere"));
  EXPECT_TRUE(std::filesystem::is_symlink(path("tmp")));
}

TEST_F(LauncherTest, HardLinkAtScratchPathIsRefusedAndTheOtherNameKept) {
  writeFile("victim.txt", "precious\n");
  // A hard link is an ordinary regular file, so refusing symbolic links does not catch it; the
  // link count of 2 gives it away. Emptying ./tmp would empty victim.txt too, as both names share
  // one file.
  std::filesystem::create_hard_link(path("victim.txt"), path("tmp"));
  placeStandIn("corvel", kCostModel);

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_NE(run.err.find("other hard links"), std::string::npos) << run.err;
  EXPECT_EQ(readFile("victim.txt"), "precious\n");
  EXPECT_FALSE(argumentsOf("corvel"));
}

TEST_F(LauncherTest, FifoAtScratchPathIsRefusedWithoutWaiting) {
  // Opening a FIFO for writing normally blocks until a reader appears, so a launcher that waited
  // would hang here.
  ASSERT_EQ(mkfifo(path("tmp").c_str(), 0600), 0);
  placeStandIn("corvel", kCostModel);

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_NE(run.err.find("not a regular file"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_fifo(path("tmp")));
  EXPECT_FALSE(argumentsOf("corvel"));
}

TEST_F(LauncherTest, DirectoryAtScratchPathIsLeftAlone) {
  std::filesystem::create_directory(path("tmp"));
  writeFile("tmp/inside", "kept");
  placeStandIn("corvel", kCostModel);

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
  EXPECT_EQ(readFile("tmp/inside"), "kept");
  EXPECT_FALSE(argumentsOf("corvel"));
}

TEST_F(LauncherTest, ScratchFileTurnedIntoLinkIsNotReadButTheLinkIsRemoved) {
  writeFile("victim.txt", "secret\n");
  // The model is written first, then ./tmp is replaced by the link, so the swap falls between the
  // launcher's writing and its reading. The 0 only fills the step's number.
  placeStandIn("corvel", kCostModel, "link-scratch 0 exit 0");
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  // The conversion itself succeeded, so this counts as a solver that could not be started: 127,
  // without the usage check.
  EXPECT_TRUE(run.exitedWith(127));
  EXPECT_NE(run.err.find("Tessera: cannot open the scratch file ./tmp for reading"),
            std::string::npos)
      << run.err;
  EXPECT_FALSE(argumentsOf("kestrel"));
  EXPECT_FALSE(exists("tmp"));
  EXPECT_EQ(readFile("victim.txt"), "secret\n");
}

// ---- what the children inherit --------------------------------------------

TEST_F(LauncherTest, ChildrenGetOnlyTheStandardDescriptors) {
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(0));
  // The fake lists its descriptors before opening anything, so a scratch file descriptor left open
  // across the start would add a line.
  EXPECT_EQ(readFile("corvel.fds"), "0\n1\n2\n");
  EXPECT_EQ(readFile("kestrel.fds"), "0\n1\n2\n");
}

TEST_F(LauncherTest, ChildrenStartWithDefaultInterruptHandlingEvenIfLauncherIgnoresIt) {
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");

  // An ignored signal stays ignored across exec, so the launcher has to restore the default in its
  // children for these records to hold.
  ProgramRun run = runLauncher(kArgs, {.ignoreInterrupts = true});
  EXPECT_TRUE(run.exitedWith(0));
  EXPECT_EQ(readFile("corvel.signals"), "INT default\nQUIT default\n");
  EXPECT_EQ(readFile("kestrel.signals"), "INT default\nQUIT default\n");
}

TEST_F(LauncherTest, InterruptsDuringTheConversionDoNotEndTheLauncher) {
  // Signals 2 and 3 are SIGINT and SIGQUIT, sent to the launcher while it waits for corvel.
  placeStandIn("corvel", kCostModel, "kill-parent 2 kill-parent 3 exit 0");
  placeStandIn("kestrel");

  ProgramRun run = runLauncher(kArgs);
  EXPECT_TRUE(run.exitedWith(0));
  EXPECT_EQ(readFile("kestrel.stdin"), kCostModel);
  EXPECT_FALSE(exists("tmp"));
}

TEST_F(LauncherTest, InterruptsDuringTheSolverStillRemoveTheScratchFile) {
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel", "", "kill-parent 2 kill-parent 3 raise 2");

  ProgramRun run = runLauncher(kArgs);
  // kestrel ends itself with SIGINT after signalling the launcher, which must still exit normally
  // with 128 + 2 = 130 and not die of the signal.
  EXPECT_TRUE(run.exitedWith(128 + SIGINT)) << run.waitStatus;
  EXPECT_EQ(readFile("kestrel.stdin"), kCostModel);
  EXPECT_FALSE(exists("tmp"));
}

TEST_F(LauncherTest, IgnoredChildSignalInheritedFromCallerDoesNotLoseStatuses) {
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");

  // While SIGCHLD is ignored, the kernel discards the statuses of ended children and waiting for
  // them fails. That setting also survives exec, so the launcher must undo it before starting a
  // child.
  ProgramRun run = runLauncher(kArgs, {.ignoreChildSignals = true});
  EXPECT_TRUE(run.exitedWith(0)) << run.out << run.err;
  EXPECT_EQ(readFile("kestrel.stdin"), kCostModel);
}

TEST_F(LauncherTest, ClosedStandardOutputNeitherLosesTheModelNorPollutesIt) {
  placeStandIn("corvel", kCostModel);
  placeStandIn("kestrel");
  // With descriptor 1 closed, the next file opened takes that number, so the scratch file itself
  // could become standard output.
  ProgramRun run = runLauncher(kArgs, {.closeStandardOutput = true});
  EXPECT_TRUE(run.exitedWith(0));
  EXPECT_EQ(readFile("kestrel.stdin"), kCostModel);
  EXPECT_EQ(readFile("kestrel.fds"), "0\n2\n");

  // Only the plan changes: corvel still writes the model but now fails, so the launcher has usage
  // text to print while its standard output is closed.
  writeFile("corvel.plan", "exit 1");
  run = runLauncher(kArgs, {.closeStandardOutput = true});
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(readFile("tmp"), kCostModel) << "the usage text must not land in the scratch file";
}

} // namespace
