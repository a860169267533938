/*
 * Records where each line starts once, at construction, so that a position is later found by
 * binary search.
 */
#include "source_text.h"

#include <algorithm>
#include <utility>

SourceText::SourceText(std::string path, std::string bytes) : path_(std::move(path)), bytes_(std::move(bytes)) {
  lineStarts_.push_back(0);
  for (std::size_t i = 0; i < bytes_.size(); ++i)
    if (bytes_[i] == '\n') lineStarts_.push_back(i + 1);
}

std::string_view SourceText::slice(std::size_t offset, std::size_t length) const {
  // substr throws when its start is past the end, but merely shortens a length that runs over.
  if (offset > bytes_.size()) return {};
  return std::string_view(bytes_).substr(offset, length);
}

TextPosition SourceText::position(std::size_t offset) const {
  offset = std::min(offset, bytes_.size());
  // The last line start at or before the offset.
  auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  std::size_t line = static_cast<std::size_t>(after - lineStarts_.begin());
  return {line, offset - lineStarts_[line - 1] + 1};
}
