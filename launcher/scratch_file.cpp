#include "scratch_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// O_NOFOLLOW keeps a planted symbolic link from redirecting the truncation or
// the read to another file. O_NONBLOCK keeps the open itself from waiting
// forever on a FIFO; it is cleared again once the file is known to be regular.
int openRegular(int accessFlags) {
  int fd = open(kScratchPath, accessFlags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0)
    return -1;
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    errno = EINVAL;
    return -1;
  }
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    int saved = errno;
    close(fd);
    errno = saved;
    return -1;
  }
  return fd;
}

} // namespace

int createScratchFile() {
  // O_TRUNC is applied by the open itself; for anything but a regular file
  // it has no effect, and such a file is refused just after.
  return openRegular(O_WRONLY | O_CREAT | O_TRUNC);
}

int openScratchFileForReading() { return openRegular(O_RDONLY); }

const char *scratchFailureText(int error) {
  switch (error) {
  case ELOOP:
    return "it is a symbolic link";
  case EINVAL:
  case ENXIO:
    return "it is not a regular file";
  default:
    return std::strerror(error);
  }
}
