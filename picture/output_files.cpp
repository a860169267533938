/*
 * Writes each text to a temporary file and then renames it over its path, so a path never holds
 * half a picture. The first rename waits until all temporaries are complete, so a failed write
 * leaves the paths as they were.
 */
#include "output_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace picture {
namespace {

[[noreturn]] void fail(const std::string &path, const char *what, int error) {
  throw OutputError("cannot " + std::string(what) + " " + path + ": " + std::strerror(error));
}

// write may take only part of the text, so the loop goes on from `done`; a call interrupted by a
// signal is repeated.
bool writeAll(int fd, const std::string &text) {
  std::size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// A temporary file beside `path` holding `text`, with the permissions a new
// file gets. Returns its name.
std::string writeTemporary(const std::string &path, const std::string &text) {
  std::string name = path + ".XXXXXX";
  int fd = ::mkstemp(name.data());
  if (fd < 0) fail(path, "create a file beside", errno);
  // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives mode
  // 0644 instead of mkstemp's 0600.
  mode_t mask = ::umask(0);
  ::umask(mask);
  int error = 0;
  if (::fchmod(fd, 0666 & ~mask) != 0 || !writeAll(fd, text)) error = errno;
  // Closing can report a late write error, but the first error is kept.
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error != 0) {
    ::unlink(name.c_str());
    fail(path, "write", error);
  }
  return name;
}

}  // namespace

void writeFiles(const std::vector<std::pair<std::string, std::string>> &files) {
  std::vector<std::string> temporaries;
  try {
    for (const auto &[path, text] : files) temporaries.push_back(writeTemporary(path, text));
    for (std::size_t i = 0; i < files.size(); ++i) {
      if (std::rename(temporaries[i].c_str(), files[i].first.c_str()) != 0) fail(files[i].first, "write", errno);
      // An empty name tells the handler below that this file is already in place.
      temporaries[i].clear();
    }
  } catch (...) {
    for (const std::string &name : temporaries)
      if (!name.empty()) ::unlink(name.c_str());
    throw;
  }
}

void writeStandardOutput(const std::string &text) {
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size() || std::fflush(stdout) != 0)
    throw OutputError(std::string("cannot write the picture to standard output: ") + std::strerror(errno));
}

}  // namespace picture
