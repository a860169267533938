// Reading the whole cost-model text from a file or standard input.
#pragma once

#include <stdexcept>
#include <string>

namespace kestrel {

class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads everything from the file at `path`, or from standard input when
// `path` is null. Throws InputError with the system's reason on failure.
std::string readAllInput(const char *path);

}  // namespace kestrel
