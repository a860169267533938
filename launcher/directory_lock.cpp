/*
 * Locks the current directory through its own descriptor, retrying waits that a signal
 * interrupted.
 */
#include "directory_lock.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

int lockWorkingDirectory() {
  int fd = open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0)
    return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) {
      // Saved because close may overwrite the errno that the caller reports.
      int error = errno;
      close(fd);
      errno = error;
      return -1;
    }
  }
  return fd;
}
