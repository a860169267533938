#include "child_process.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// Ignores SIGINT and SIGQUIT for as long as it lives, then puts the previous
// handling back, so that an interrupt typed at the terminal ends the child
// but not the launcher that waits for it.
class InterruptsIgnored {
public:
  InterruptsIgnored() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &savedInt_);
    sigaction(SIGQUIT, &ignore, &savedQuit_);
  }
  ~InterruptsIgnored() {
    sigaction(SIGINT, &savedInt_, nullptr);
    sigaction(SIGQUIT, &savedQuit_, nullptr);
  }
  InterruptsIgnored(const InterruptsIgnored &) = delete;
  InterruptsIgnored &operator=(const InterruptsIgnored &) = delete;

private:
  struct sigaction savedInt_ {};
  struct sigaction savedQuit_ {};
};

class SpawnSetup {
public:
  SpawnSetup() {
    error_ = posix_spawn_file_actions_init(&actions_);
    if (error_ == 0)
      actionsReady_ = true;
    if (error_ == 0)
      error_ = posix_spawnattr_init(&attributes_);
    if (error_ == 0)
      attributesReady_ = true;
  }
  ~SpawnSetup() {
    if (actionsReady_)
      posix_spawn_file_actions_destroy(&actions_);
    if (attributesReady_)
      posix_spawnattr_destroy(&attributes_);
  }
  SpawnSetup(const SpawnSetup &) = delete;
  SpawnSetup &operator=(const SpawnSetup &) = delete;

  // The descriptor is opened close-on-exec; duplicating it onto the target
  // number clears that flag for the copy only (also when both numbers are
  // equal), so the child gets exactly this one extra stream.
  void redirect(int fd, int target) {
    if (error_ == 0 && fd >= 0)
      error_ = posix_spawn_file_actions_adddup2(&actions_, fd, target);
  }

  void defaultInterrupts() {
    if (error_ != 0)
      return;
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    error_ = posix_spawnattr_setsigdefault(&attributes_, &defaults);
    if (error_ == 0)
      error_ = posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGDEF);
  }

  int spawn(pid_t *pid, const char *path, char *const argv[]) {
    if (error_ != 0)
      return error_;
    return posix_spawn(pid, path, &actions_, &attributes_, argv, environ);
  }

private:
  posix_spawn_file_actions_t actions_{};
  posix_spawnattr_t attributes_{};
  bool actionsReady_ = false;
  bool attributesReady_ = false;
  int error_ = 0;
};

} // namespace

ChildOutcome runChild(const char *path, char *const argv[], int stdinFd, int stdoutFd) {
  ChildOutcome outcome;
  SpawnSetup setup;
  setup.redirect(stdinFd, STDIN_FILENO);
  setup.redirect(stdoutFd, STDOUT_FILENO);
  setup.defaultInterrupts();

  // Ignored before the child exists, so that no interrupt can slip in between
  // the start and the wait; the child itself starts with the default.
  InterruptsIgnored ignored;
  pid_t pid = 0;
  int error = setup.spawn(&pid, path, argv);
  if (error != 0) {
    outcome.startError = error;
    return outcome;
  }
  outcome.started = true;

  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      outcome.waitError = errno; // how it ended cannot be learnt: not a normal end
      return outcome;
    }
  }
  if (WIFEXITED(status)) {
    outcome.exitedNormally = true;
    outcome.exitStatus = WEXITSTATUS(status);
  } else if (WIFSIGNALED(status)) {
    outcome.termSignal = WTERMSIG(status);
  }
  return outcome;
}
