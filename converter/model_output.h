// Buffered writing of the cost model to one stream.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>

#include "figure_format.h"

// Room that one list entry may take at most: a tab, a figure and a line feed.
inline constexpr std::size_t kMaxEntryChars = kMaxFigureChars + 2;

// The buffer is filled through a local cursor: cursor() gives the position to
// write at, and every producer hands its advanced cursor back through room()
// (before writing more) or commit(). A failed write throws ConversionError
// with status kStatusWriteError.
class ModelOutput {
 public:
  explicit ModelOutput(FILE *file);
  ModelOutput(const ModelOutput &) = delete;
  ModelOutput &operator=(const ModelOutput &) = delete;

  char *cursor() const { return filled_; }
  void commit(char *cursor) { filled_ = cursor; }
  // Makes sure at least kMaxEntryChars bytes are free after `cursor`,
  // writing out what is buffered if needed; returns the cursor to go on with.
  char *room(char *cursor) { return cursor <= roomLimit_ ? cursor : drain(cursor); }
  // Writes out what is buffered up to `cursor`; returns the start of the buffer.
  char *drain(char *cursor);
  // Writes out everything buffered.
  void flush();

 private:
  void writeOut(const char *data, std::size_t length);

  static constexpr std::size_t kBufferSize = 1 << 20;
  FILE *file_;
  std::unique_ptr<char[]> buffer_;
  char *filled_;     // end of the buffered bytes
  char *roomLimit_;  // last position after which kMaxEntryChars bytes are still free
  bool started_ = false;
};

// Appends text of at most kMaxEntryChars bytes.
char *putText(ModelOutput &out, char *cursor, const char *text, std::size_t length);
// Writes an int as "%d" does.
char *formatInt(int value, char *out);
