/*
 * Collects the model text in one buffer and sends it out in large writes. Producers advance a
 * local cursor, pass it through room(), which drains the buffer when space runs short, and store
 * it with commit(). flush() has to come last: it sends only committed bytes, and destruction
 * writes nothing.
 */
#include "model_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "exit_status.h"
#include "graph_reader.h"

ModelOutput::ModelOutput(FILE *file)
    : file_(file),
      buffer_(new char[kBufferSize]),
      filled_(buffer_.get()),
      roomLimit_(buffer_.get() + kBufferSize - kMaxEntryChars) {}

namespace {

[[noreturn]] void writeFailed(int error) {
  throw ConversionError(kStatusWriteError,
                        std::string("ERROR: could not write the cost model: ") + std::strerror(error) + "\n");
}

}  // namespace

// Straight to the stream's descriptor when it has one (after whatever the
// stream itself still buffers), through the stream otherwise.
void ModelOutput::writeOut(const char *data, std::size_t length) {
  const int fd = fileno(file_);
  if (!started_) {
    started_ = true;
    if (fd >= 0 && std::fflush(file_) != 0) writeFailed(errno);
  }
  if (fd < 0) {
    if (length > 0 && std::fwrite(data, 1, length, file_) != length) writeFailed(errno);
    return;
  }
  // write() may take only part of the data: after 4096 of 10000 bytes, the loop goes on with the
  // remaining 5904.
  while (length > 0) {
    ssize_t n = ::write(fd, data, length);
    if (n < 0) {
      if (errno == EINTR) continue;
      writeFailed(errno);
    }
    data += n;
    length -= static_cast<std::size_t>(n);
  }
}

char *ModelOutput::drain(char *cursor) {
  writeOut(buffer_.get(), static_cast<std::size_t>(cursor - buffer_.get()));
  filled_ = buffer_.get();
  return filled_;
}

void ModelOutput::flush() {
  drain(filled_);
  // Without a descriptor, writeOut left the bytes in the stream's own buffer, so they still have
  // to be pushed out.
  if (fileno(file_) < 0 && std::fflush(file_) != 0) writeFailed(errno);
}

char *putText(ModelOutput &out, char *cursor, const char *text, std::size_t length) {
  cursor = out.room(cursor);
  std::memcpy(cursor, text, length);
  return cursor + length;
}

char *formatInt(int value, char *out) {
  // Digits of the magnitude, computed unsigned so that INT_MIN needs no care.
  unsigned int magnitude = value < 0 ? 0u - static_cast<unsigned int>(value) : static_cast<unsigned int>(value);
  if (value < 0) *out++ = '-';
  char digits[10];
  int n = 0;
  // Digits come out lowest first and are copied backwards: -120 stores 0, 2, 1 and gives "-120".
  // The do loop lets 0 produce one digit.
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}
