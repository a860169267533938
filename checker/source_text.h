// A file's bytes with the start of each line, for turning byte offsets into
// the LINE:COLUMN positions of the checker's messages.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct TextPosition {
  std::size_t line;    // from 1
  std::size_t column;  // from 1, counted in bytes
};

class SourceText {
 public:
  SourceText(std::string path, std::string bytes);

  const std::string &path() const { return path_; }
  const std::string &bytes() const { return bytes_; }
  std::size_t size() const { return bytes_.size(); }
  std::string_view slice(std::size_t offset, std::size_t length) const;

  // The line and column of the byte at `offset`; an offset at or past the
  // end is the position just after the last byte.
  TextPosition position(std::size_t offset) const;

 private:
  std::string path_;
  std::string bytes_;
  std::vector<std::size_t> lineStarts_;  // offset of the first byte of each line
};
