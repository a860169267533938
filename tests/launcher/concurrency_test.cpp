// Launchers that share one working directory, and with it the scratch file:
// each must wait for the one before it and produce what it would alone.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "launcher_fixture.h"

namespace {

// Long enough that the slow stand-in converter writes it in many pieces.
std::string patternText(char tag) {
  // The tag stands in each of the 40 lines, so bytes from another run's pattern show up wherever
  // they land. With a one-letter tag the text is 710 bytes: ten lines of 17 and thirty of 18.
  std::string text;
  for (int line = 0; line < 40; ++line)
    text += std::string("pattern ") + tag + " line " + std::to_string(line) + "\n";
  return text;
}

std::vector<std::string> argsFor(const std::string &pattern) {
  return {pattern, "target.gml", "weights.txt", "1", "3"};
}

// The working directory opened the way the launcher locks it.
class DirectoryLockTest : public LauncherTest {
protected:
  // Gives up a lock still held, for instance after a failed assertion, before the base class
  // deletes the directory.
  void TearDown() override {
    if (held_ >= 0)
      close(held_);
    LauncherTest::TearDown();
  }
  // Takes the lock from outside, as another launcher (or flock(1)) would.
  bool tryLock() {
    // The lock belongs to this open descriptor, so the descriptor is kept in held_ for as long as
    // the lock should last. LOCK_NB makes a taken lock return false instead of blocking the test.
    if (held_ < 0)
      held_ = open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return held_ >= 0 && flock(held_, LOCK_EX | LOCK_NB) == 0;
  }
  // Closing the only descriptor drops the lock. The -1 makes a later tryLock open the directory
  // afresh and keeps TearDown from closing twice.
  void unlock() {
    close(held_);
    held_ = -1;
  }
  // Places stand-ins that carry the pattern file's bytes slowly through the
  // scratch file to the solver's standard output.
  void placeSlowPipeline() const {
    placeStandIn("corvel", "", "copy-argument 1 exit 0");
    placeStandIn("kestrel", "", "echo-stdin 0 exit 0");
    writeFile("a.gml", patternText('A'));
    writeFile("b.gml", patternText('B'));
  }

  int held_ = -1;
};

TEST_F(DirectoryLockTest, ManyLaunchersInOneDirectoryEachProduceWhatTheyWouldAlone) {
  placeSlowPipeline();
  // The two runs alone are the reference for the crowded ones, and are themselves checked against
  // the pattern text.
  ProgramRun aloneA = runLauncher(argsFor("a.gml"));
  ProgramRun aloneB = runLauncher(argsFor("b.gml"));
  ASSERT_TRUE(aloneA.exitedWith(0)) << aloneA.err;
  ASSERT_TRUE(aloneB.exitedWith(0)) << aloneB.err;
  ASSERT_EQ(aloneA.out, patternText('A'));
  ASSERT_EQ(aloneB.out, patternText('B'));
  const std::vector<std::string> before = listing();

  std::vector<std::vector<std::string>> runs;
  // Even runs take a.gml and odd ones b.gml, so run 3 is compared with aloneB below.
  for (int i = 0; i < 16; ++i)
    runs.push_back(argsFor(i % 2 == 0 ? "a.gml" : "b.gml"));
  std::vector<ProgramRun> ended = runLaunchersAtOnce(runs);

  for (std::size_t i = 0; i < ended.size(); ++i) {
    const ProgramRun &alone = i % 2 == 0 ? aloneA : aloneB;
    EXPECT_EQ(ended[i].waitStatus, alone.waitStatus) << "run " << i;
    EXPECT_EQ(ended[i].out, alone.out) << "run " << i;
    EXPECT_EQ(ended[i].err, alone.err) << "run " << i;
  }
  EXPECT_EQ(listing(), before) << "no scratch file or lock file is left behind";
}

TEST_F(DirectoryLockTest, LauncherWaitsWhileTheDirectoryIsLockedThenRuns) {
  placeSlowPipeline();
  ASSERT_TRUE(tryLock());

  // Uses start, not runLauncher, which would wait for an end that cannot come while this test
  // holds the lock.
  StartedProgram waiting = start(TESSERA_PATH, argsFor("a.gml"), "waiting");
  // Gives a launcher that ignored the lock time to show itself. The checks after it hold at any
  // moment before unlock.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_FALSE(exists("tmp")) << "the scratch file was touched while another run held the lock";
  EXPECT_FALSE(argumentsOf("corvel"));
  unlock();

  ProgramRun run = finish(waiting);
  EXPECT_TRUE(run.exitedWith(0)) << run.err;
  EXPECT_EQ(run.out, patternText('A'));
  EXPECT_EQ(run.err, "");
}

TEST_F(DirectoryLockTest, WaitingLauncherEndsOnInterruptWithoutTouchingAnything) {
  placeSlowPipeline();
  ASSERT_TRUE(tryLock());

  StartedProgram waiting = start(TESSERA_PATH, argsFor("a.gml"), "waiting");
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  // start has set SIGINT to its default action, so the launcher must die of the signal itself; an
  // ordinary exit would fail killedBy.
  kill(waiting.pid, SIGINT);
  ProgramRun run = finish(waiting);
  EXPECT_TRUE(run.killedBy(SIGINT)) << run.waitStatus;
  EXPECT_EQ(run.out, "");
  EXPECT_FALSE(exists("tmp"));
  EXPECT_FALSE(argumentsOf("corvel"));
}

TEST_F(DirectoryLockTest, LockIsReleasedWhenTheLauncherIsKilled) {
  placeSlowPipeline();
  // Replaces the plan that placeSlowPipeline wrote. SIGKILL cannot be caught, so the launcher gets
  // no chance to clean up and the lock has to go with its descriptor.
  writeFile("corvel.plan", "copy-argument 1 kill-parent 9 exit 0");
  ProgramRun killed = runLauncher(argsFor("a.gml"));
  ASSERT_TRUE(killed.killedBy(SIGKILL)) << killed.waitStatus;
  EXPECT_TRUE(tryLock()) << std::strerror(errno);
  unlock();

  writeFile("corvel.plan", "copy-argument 1 exit 0");
  ProgramRun next = runLauncher(argsFor("b.gml"));
  EXPECT_TRUE(next.exitedWith(0)) << next.err;
  EXPECT_EQ(next.out, patternText('B'));
  // The run after the killed one must cope with whatever that one left and still clear the scratch
  // file.
  EXPECT_FALSE(exists("tmp"));
}

TEST_F(DirectoryLockTest, WrongArgumentCountDoesNotWaitForTheLock) {
  // The lock stays held throughout, so a launcher that locked before counting its arguments would
  // hang here until the time limit.
  ASSERT_TRUE(tryLock());
  ProgramRun run = runLauncher({"a.gml"});
  EXPECT_TRUE(run.exitedWith(255));
  EXPECT_EQ(run.out, kUsageText);
}

} // namespace
