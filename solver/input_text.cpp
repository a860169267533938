#include "input_text.h"

#include <fcntl.h>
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
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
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
