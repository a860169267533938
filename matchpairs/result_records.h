// The JSON Lines a batch writes, and reading them back to resume a run.
//
// Every line is one object naming its pair ("pair": index in the whole batch,
// "pattern", "target": the graph files as listed). A pair's lines are its
// solutions in rank order, then one summary line that closes the pair:
//   {"pair":0,"pattern":"p.gml","target":"t.gml","rank":1,"status":"optimal",
//    "cost":5.99,"nodes":[24,11,null],"edges":[50,null],"search_nodes":15,"seconds":0.001}
//   {"pair":0,"pattern":"p.gml","target":"t.gml","solutions":1,"end":"count reached",
//    "settings":"-m subgraph -C 1 -S 1 -w w.txt","convert_seconds":0.002,"search_seconds":0.001}
// or, for a pair that failed, a summary with "error": {"stage", "status", "message"}.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "pair_list.h"

namespace matchpairs {

using Json = nlohmann::ordered_json;

// The three members every line starts with.
Json pairHeader(std::size_t pair, const PairSpec &spec);

// An existing output that cannot be resumed (not this batch's results, or
// damaged before its end). what() names the line.
class ResumeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ResumePoint {
  std::size_t keepBytes = 0;  // the complete pairs at the start of the text
  std::size_t nextPair = 0;   // the first pair not yet done
};

// Reads the results of an interrupted run of the pairs [begin, end) of
// `pairs`: they must be those pairs in order, each closed by its summary
// made with the same `settings`.
// Lines after the last summary (solutions of an unfinished pair, a last line
// cut off or garbled by the interruption) are not kept. Throws ResumeError.
ResumePoint findResumePoint(std::string_view text, const std::vector<PairSpec> &pairs, std::size_t begin,
                            std::size_t end, const std::string &settings);

}  // namespace matchpairs
