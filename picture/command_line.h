// The command line of draw-matches.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

#include "placement.h"

namespace picture {

struct Options {
  std::string patternFile;
  std::string targetFile;
  std::string solutionsFile;  // "-" for standard input
  std::string output;         // the SVG file; empty: standard output
  bool each = false;          // one picture per solution: OUTPUT with "-RANK" before its extension
  std::vector<int> ranks;     // the solutions to draw, in increasing order; empty: all
  PlacementOptions placement;
  std::string patternMap;     // map files of imported graphs; empty: none
  std::string targetMap;
  bool help = false;
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

const char *usageText();

// Throws UsageError for unknown options, missing values, bad rank lists,
// a wrong number of files, and --each without an output file.
Options parseOptions(int argc, const char *const *argv);

// The file of solution `rank` in --each mode: "out.svg" -> "out-3.svg".
std::string eachOutputName(const std::string &output, int rank);

}  // namespace picture
