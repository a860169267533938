#include "model_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "exit_status.h"
#include "process_exit.h"

namespace {

constexpr std::size_t kBufferSize = 1 << 20;
char buffer[kBufferSize];
char *filled = buffer;  // end of the buffered bytes
constexpr int kModelFd = 1;

void writeOut(const char *data, std::size_t length) {
  while (length > 0) {
    ssize_t n = ::write(kModelFd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      int error = errno;
      std::fprintf(stderr, "ERROR: could not write the cost model: %s\n", std::strerror(error));
      endProcess(kStatusWriteError);
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

}  // namespace

char *modelCursor() { return filled; }

void modelCommit(char *cursor) { filled = cursor; }

char *const modelRoomLimit = buffer + kBufferSize - kMaxEntryChars;

char *drainModel(char *cursor) {
  writeOut(buffer, static_cast<std::size_t>(cursor - buffer));
  filled = buffer;
  return buffer;
}

void flushModel() {
  writeOut(buffer, static_cast<std::size_t>(filled - buffer));
  filled = buffer;
}

char *putText(char *cursor, const char *text, std::size_t length) {
  cursor = modelRoom(cursor);
  std::memcpy(cursor, text, length);
  return cursor + length;
}

char *formatInt(int value, char *out) {
  // Digits of the magnitude, computed unsigned so that INT_MIN needs no care.
  unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  if (value < 0) *out++ = '-';
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}
