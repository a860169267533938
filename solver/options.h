// The command line of kestrel.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "cuts.h"
#include "problem.h"

namespace kestrel {

struct Options {
  int verbosity = 0;
  CutKind cut = CutKind::SameNodeMap;
  int count = 1;
  std::optional<double> seconds;  // time limit for the whole run
  std::optional<double> costCap;  // no solution costing more is reported
  bool directed = false;
  MatchMode mode = MatchMode::Subgraph;
  bool help = false;
  std::optional<std::string> file;  // cost model; standard input when absent
};

class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Parses argv[1..argc-1]. Throws UsageError on a bad command line.
Options parseOptions(int argc, const char *const *argv);

const char *usageText();

}  // namespace kestrel
