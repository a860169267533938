// Writing finished pictures: all of them or none.
#pragma once

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace picture {

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Writes each text to a temporary file beside its path, then renames them all
// into place; when any step fails, the temporary files are removed and no
// path is touched (renames already done stay). Throws OutputError.
void writeFiles(const std::vector<std::pair<std::string, std::string>> &files);

// The text on standard output, flushed; OutputError when it cannot be written.
void writeStandardOutput(const std::string &text);

}  // namespace picture
