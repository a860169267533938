// The command line of matchpairs.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>

#include "options.h"
#include "pair_search.h"
#include "shard.h"

namespace matchpairs {

struct BatchOptions {
  std::string manifest;                        // --pairs FILE
  std::string patternList, targetList;         // --patterns FILE --targets FILE
  std::string distanceWeights;                 // -w FILE (empty: none)
  std::string creationWeights;                 // -c FILE (empty: none)
  std::string output;                          // -o FILE (empty: standard output, no resuming)
  SearchSettings search;
  int threads = 0;                             // -j N; 0: every core
  Shard shard;
  bool mapsBeside = false;                     // --maps: the map file beside each graph
  bool quiet = false;                          // -q: no progress
  bool help = false;
};

// A bad command line (the solver's own kind of error: the options shared
// with kestrel are read by its functions).
using BatchUsageError = kestrel::UsageError;

// Parses argv[1..argc-1]; throws BatchUsageError.
BatchOptions parseBatchOptions(int argc, const char *const *argv);

const char *batchUsageText();

// What decides the results of a pair besides its files, as one text kept in
// every pair's summary ("-m subgraph -C 1 -S 3 -t 5 -w weights.txt"): a run
// resumes only results made with the same.
std::string settingsText(const BatchOptions &options);

}  // namespace matchpairs
