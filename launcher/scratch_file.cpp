#include "scratch_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Use { kWrite, kRead };

int failWith(int fd, int error) {
  close(fd);
  errno = error;
  return -1;
}

// O_NOFOLLOW keeps a planted symbolic link from redirecting the write or the
// read to another file, and a file with other hard links is refused before it
// is emptied for the same reason. O_NONBLOCK keeps the open itself from
// waiting forever on a FIFO; it is cleared once the file is known to be a
// regular one.
int openRegular(Use use) {
  int access = use == Use::kWrite ? O_WRONLY | O_CREAT : O_RDONLY;
  int fd = open(kScratchPath, access | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
  if (fd < 0)
    return -1;
  struct stat st;
  if (fstat(fd, &st) != 0)
    return failWith(fd, errno);
  if (!S_ISREG(st.st_mode))
    return failWith(fd, EINVAL);
  if (use == Use::kWrite && st.st_nlink > 1)
    return failWith(fd, EMLINK);
  int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
    return failWith(fd, errno);
  if (use == Use::kWrite && ftruncate(fd, 0) != 0)
    return failWith(fd, errno);
  return fd;
}

} // namespace

int createScratchFile() { return openRegular(Use::kWrite); }

int openScratchFileForReading() { return openRegular(Use::kRead); }

const char *scratchFailureText(int error) {
  switch (error) {
  case ELOOP:
    return "it is a symbolic link";
  case EINVAL:
  case ENXIO:
    return "it is not a regular file";
  case EMLINK:
    return "it has other hard links";
  default:
    return std::strerror(error);
  }
}
