// Stand-in for the converter and the solver in the launcher's tests. Started
// under the name "corvel" or "kestrel" in a test's working directory, it
// records what it was given in files named after itself, then acts as told:
//   NAME.args     its arguments, each followed by a NUL byte
//   NAME.stdin    everything it read on standard input
//   NAME.fds      the descriptor numbers it had open at start, one a line
//   NAME.signals  the handling of SIGINT and SIGQUIT it started with
// If NAME.out exists, its bytes are copied to standard output. If NAME.plan
// exists, it holds steps done in order afterwards:
//   exit N          end with status N
//   raise N         send signal N to itself
//   kill-parent N   send signal N to the process that started it
//   link-scratch N  replace ./tmp by a symbolic link to victim.txt (N unused)
//   copy-argument N copy the file named by argument N to standard output in
//                   small pieces with a pause after each, so that two runs
//                   writing one file at the same time would mix their bytes
//   echo-stdin N    write what it read on standard input to standard output
//                   (N unused)
// Without a plan it ends with status 0.

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

namespace {

std::set<int> openDescriptors() {
  std::set<int> fds;
  DIR *dir = opendir("/proc/self/fd");
  if (dir == nullptr)
    return fds;
  int own = dirfd(dir);
  while (dirent *entry = readdir(dir)) {
    if (entry->d_name[0] == '.')
      continue;
    int fd = std::atoi(entry->d_name);
    if (fd != own)
      fds.insert(fd);
  }
  closedir(dir);
  return fds;
}

const char *handling(int signal) {
  struct sigaction current {};
  sigaction(signal, nullptr, &current);
  if (current.sa_handler == SIG_IGN)
    return "ignore";
  if (current.sa_handler == SIG_DFL)
    return "default";
  return "handler";
}

void writeFile(const std::string &path, const std::string &bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

std::string readAll(int fd) {
  std::string bytes;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0)
      bytes.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  return bytes;
}

void writeAll(int fd, const std::string &bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n > 0)
      done += static_cast<std::size_t>(n);
    else if (n < 0 && errno != EINTR)
      return;
  }
}

void writeSlowly(int fd, const std::string &bytes) {
  constexpr std::size_t kPiece = 16;
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    writeAll(fd, bytes.substr(at, kPiece));
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

std::string readFile(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

} // namespace

int main(int argc, char **argv) {
  std::set<int> fds = openDescriptors(); // before this program opens anything
  std::string name = argv[0];
  if (std::size_t slash = name.rfind('/'); slash != std::string::npos)
    name.erase(0, slash + 1);

  std::string fdList;
  for (int fd : fds)
    fdList += std::to_string(fd) + "\n";
  writeFile(name + ".fds", fdList);
  writeFile(name + ".signals", std::string("INT ") + handling(SIGINT) + "\nQUIT " +
                                   handling(SIGQUIT) + "\n");
  std::string args;
  for (int i = 1; i < argc; ++i)
    args.append(argv[i], std::strlen(argv[i]) + 1);
  writeFile(name + ".args", args);
  std::string input = readAll(STDIN_FILENO);
  writeFile(name + ".stdin", input);

  writeAll(STDOUT_FILENO, readFile(name + ".out")); // nothing when there is no such file

  std::ifstream plan(name + ".plan");
  std::string step;
  int value = 0;
  while (plan >> step >> value) {
    if (step == "exit")
      return value;
    if (step == "raise")
      raise(value);
    else if (step == "kill-parent")
      kill(getppid(), value);
    else if (step == "link-scratch" && (unlink("tmp") != 0 || symlink("victim.txt", "tmp") != 0))
      return 99;
    else if (step == "copy-argument" && value > 0 && value < argc)
      writeSlowly(STDOUT_FILENO, readFile(argv[value]));
    else if (step == "echo-stdin")
      writeAll(STDOUT_FILENO, input);
  }
  return 0;
}
