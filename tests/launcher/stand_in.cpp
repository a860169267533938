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
// Without a plan it ends with status 0.

#include <cerrno>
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
  writeFile(name + ".stdin", readAll(STDIN_FILENO));

  if (std::ifstream out(name + ".out", std::ios::binary); out) {
    std::string bytes((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    writeAll(STDOUT_FILENO, bytes);
  }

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
  }
  return 0;
}
