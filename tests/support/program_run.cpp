/*
 * Runs a child program with its output and error streams sent to unlinked temporary files, and
 * reads them back once the child has ended. Since files and not pipes hold the output, a child
 * that prints a lot can't stall on a full pipe while the parent waits.
 */
#include "program_run.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

int scratchFile() {
  char name[] = "/tmp/corvel-run-XXXXXX";
  int fd = mkstemp(name);
  if (fd < 0) throw std::runtime_error("cannot create a scratch file");
  // The open descriptor keeps the nameless file alive until its last copy is closed.
  unlink(name);
  return fd;
}

std::string readAll(int fd) {
  std::string text;
  // The child's duplicated descriptor shares this offset, so it stands after the output; without
  // the rewind nothing would be read.
  lseek(fd, 0, SEEK_SET);
  char chunk[65536];
  ssize_t n;
  while ((n = read(fd, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(n));
  close(fd);
  return text;
}

}  // namespace

RunResult runProgram(const std::string &program,
                     const std::vector<std::string> &args,
                     const std::string &dir,
                     const char *stdoutPath,
                     unsigned long addressSpaceLimit,
                     const char *stdinPath) {
  int out = scratchFile();
  int err = scratchFile();
  std::vector<char *> argv;
  argv.push_back(const_cast<char *>(program.c_str()));
  for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
  argv.push_back(nullptr);

  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    // Changing directory first makes relative stdin, stdout and program paths resolve against
    // `dir`. Status 126 means this setup failed, 127 that execv did.
    if (chdir(dir.c_str()) != 0) _exit(126);
    int in = open(stdinPath != nullptr ? stdinPath : "/dev/null", O_RDONLY);
    if (in < 0 || dup2(in, 0) < 0) _exit(126);
    close(in);
    if (stdoutPath != nullptr && std::string(stdoutPath) == "-") {
      close(1);
    } else if (stdoutPath != nullptr) {
      // Without O_CREAT the file must already exist; `result.out` then stays empty.
      int target = open(stdoutPath, O_WRONLY);
      if (target < 0) _exit(126);
      dup2(target, 1);
      close(target);
    } else {
      dup2(out, 1);
    }
    dup2(err, 2);
    close(out);
    close(err);
    if (addressSpaceLimit != 0) {
      struct rlimit limit {
        addressSpaceLimit, addressSpaceLimit
      };
      setrlimit(RLIMIT_AS, &limit);
    }
    execv(program.c_str(), argv.data());
    _exit(127);
  }
  int wstatus = 0;
  while (waitpid(pid, &wstatus, 0) < 0) {
  }
  RunResult result;
  // A child killed by signal 9 yields 137.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : 128 + WTERMSIG(wstatus);
  result.out = readAll(out);
  result.err = readAll(err);
  return result;
}

ScratchDirectory::ScratchDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "program-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so `path_` is set afterwards.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a scratch directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::filesystem::remove_all(path_, ignored);
}

std::string fileText(const std::filesystem::path &path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void writeText(const std::filesystem::path &path, const std::string &text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}
