/*
 * Loads an input into one string in two stages: a regular file is first read up to the size fstat
 * reports, then a block loop reads on until end of file, whatever kind of input it is.
 */
#include "input_text.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace kestrel {

std::string readAllInput(const char *path) {
  int fd = 0;
  if (path) {
    do {
      fd = ::open(path, O_RDONLY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) throw InputError(std::string("cannot open ") + path + ": " + std::strerror(errno));
  }
  std::string text;
  // A regular file is read straight into a string of its size (one pass over
  // fresh memory); anything else in blocks.
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    std::size_t size = static_cast<std::size_t>(st.st_size);
    text.resize(size);
    std::size_t got = 0;
    while (got < size) {
      ssize_t n = ::read(fd, text.data() + got, size - got);
      if (n < 0 && errno == EINTR) continue;
      // A failed read ends this loop just as an early end of file does; the block loop below reads
      // again and does the reporting.
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    text.resize(got);
  }
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      // Saved first because close may overwrite errno before the message is built.
      int err = errno;
      if (path) ::close(fd);
      throw InputError(std::string("cannot read ") + (path ? path : "standard input") + ": " + std::strerror(err));
    }
    if (n == 0) break;
    text.append(buf, static_cast<std::size_t>(n));
  }
  if (path) ::close(fd);
  return text;
}

}  // namespace kestrel
