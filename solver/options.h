// The command line of kestrel.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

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
  int threads = 0;  // for a long search; 0: every core the process may use
  bool json = false;  // one JSON object per solution per line instead of blocks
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

// The value of option `opt`: a whole number from lo to hi, or a number of
// seconds (0 or more, finite). Throw UsageError naming the option.
int intArgument(std::string_view opt, std::string_view value, int lo, int hi);
double secondsArgument(std::string_view value);
double costArgument(std::string_view value);

}  // namespace kestrel
