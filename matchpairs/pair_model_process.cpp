// The cost model of a pair from corvel run beside this program, its text
// read through a pipe (no scratch file) by kestrel's own reader.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "pair_model.h"

extern char **environ;

namespace matchpairs {
namespace {

// Looks in the directory of the running executable, not in the working directory. If the link
// cannot be read, the bare name is used, which posix_spawn resolves against the working directory
// without searching PATH.
std::string converterPath() {
  char self[PATH_MAX];
  // readlink adds no terminating zero, so the string is built from the returned length.
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "corvel";
  std::string path(self, static_cast<std::size_t>(n));
  std::size_t slash = path.rfind('/');
  // "/opt/bin/x" has its last slash at 8, so the first 9 characters are kept, giving
  // "/opt/bin/corvel".
  return path.substr(0, slash + 1) + "corvel";
}

// startError is an errno value and counts only while started is false; waitStatus is the raw value
// from waitpid, to be taken apart with the W macros.
struct Captured {
  bool started = false;
  int startError = 0;
  int waitStatus = 0;
  std::string out, err;
};

Captured runConverter(const std::vector<std::string> &args) {
  Captured c;
  int outPipe[2], errPipe[2];
  // Close-on-exec keeps the pipe ends out of other programs started at the same time; a write end
  // held there would delay the end of the stream. The copies made by dup2 for the child do not
  // carry the flag.
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    c.startError = errno;
    return c;
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    c.startError = errno;
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return c;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  // The child reads an empty input instead of sharing this program's.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  std::vector<char *> argv;
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns its error number directly, so rc is used and not errno.
  int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  // The parent's write ends had to be closed by now, or the reads below would not see the end of
  // the stream after the child exits.
  if (rc != 0) {
    c.startError = rc;
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    return c;
  }
  c.started = true;
  // Both pipes are drained together. Reading one to its end first could block for good once the
  // child fills the other and waits for room.
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  std::string *sinks[2] = {&c.out, &c.err};
  int open = 2;
  char buffer[65536];
  while (open > 0) {
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int k = 0; k < 2; ++k) {
      // Any event leads to a read, a hang-up too: data still in the pipe comes out first, and only
      // then does read return 0.
      if (fds[k].fd < 0 || fds[k].revents == 0) continue;
      ssize_t got = ::read(fds[k].fd, buffer, sizeof buffer);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[k].fd);
        // poll ignores negative descriptors, so the slot can stay in the array.
        fds[k].fd = -1;
        --open;
      } else {
        sinks[k]->append(buffer, static_cast<std::size_t>(got));
      }
    }
  }
  // Closes what a failed poll left open; after a normal end both slots are already -1.
  for (pollfd &f : fds)
    if (f.fd >= 0) ::close(f.fd);
  // Collects the child so that it does not remain a zombie, trying again when a signal interrupts
  // the wait.
  while (::waitpid(pid, &c.waitStatus, 0) < 0 && errno == EINTR) {
  }
  return c;
}

// The converter's messages without the usage text that follows a file it
// cannot open.
std::string trimmed(std::string s) {
  // Everything from the usage heading on is dropped, then line feeds and spaces at the end, then
  // line feeds at the start.
  std::size_t usage = s.find("Usage:\n");
  if (usage != std::string::npos) s.erase(usage);
  while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
  std::size_t start = s.find_first_not_of('\n');
  return start == std::string::npos ? std::string() : s.substr(start);
}

}  // namespace

PairModel buildPairModel(const PairSpec &pair, const WeightsFiles &weights) {
  std::vector<std::string> args{converterPath(), pair.pattern.path, pair.target.path};
  // Arguments go by position, so an empty distance name is still passed when only creation weights
  // are given, to keep those in the next place.
  if (!weights.distance.empty() || !weights.creation.empty()) args.push_back(weights.distance);
  if (!weights.creation.empty()) args.push_back(weights.creation);
  PairModel result;
  Captured c = runConverter(args);
  if (!c.started) {
    result.failure = {"convert", -1, "cannot start " + args[0] + ": " + std::strerror(c.startError)};
    return result;
  }
  // A normal exit reports its own code and messages; a death by signal has no exit code, so the
  // status is -1 and the message names the signal.
  if (!WIFEXITED(c.waitStatus) || WEXITSTATUS(c.waitStatus) != 0) {
    int status = WIFEXITED(c.waitStatus) ? WEXITSTATUS(c.waitStatus) : -1;
    std::string message = trimmed(c.err);
    if (!WIFEXITED(c.waitStatus)) message = "the converter was killed by signal " + std::to_string(WTERMSIG(c.waitStatus));
    result.failure = {"convert", status, message};
    return result;
  }
  // After a successful exit, whatever the converter wrote to its error stream is kept as warnings,
  // even if its output then fails to parse.
  result.warnings = trimmed(c.err);
  try {
    result.model = kestrel::parseCostModel(c.out);
  } catch (const kestrel::ModelError &e) {
    result.failure = {"model", 1, std::string("malformed cost model: ") + e.what()};
  }
  return result;
}

}  // namespace matchpairs
