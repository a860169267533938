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
Json pairHeader(std::size_t pair, const GraphPair &graphs);

// An existing output that cannot be resumed (not this batch's results, or
// damaged before its end). what() names the line.
class ResumeError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct ResumePoint {
  std::size_t keepBytes = 0;  // the complete pairs at the start of the file
  std::size_t nextPair = 0;   // the first pair not yet done
};

// Reads the results of an interrupted run of the pairs [begin, end) of
// `pairs`, line by line: they must be those pairs in order, each closed by
// its summary made with the same `settings`. Lines after the last summary
// (solutions of an unfinished pair, a last line cut off or garbled by the
// interruption) are not kept. Throws ResumeError.
class ResumeReader {
 public:
  ResumeReader(const PairTable &pairs, std::size_t begin, std::size_t end, std::string settings);

  // The next line without its line feed; `complete`: a line feed ended it
  // (only the last line of a file can lack one).
  void line(std::string_view text, bool complete);
  ResumePoint point() const { return point_; }

 private:
  const PairTable &pairs_;
  std::size_t end_;
  std::string settings_;
  ResumePoint point_;
  std::size_t offset_ = 0;      // where the next line starts
  std::size_t lineNumber_ = 0;
  std::size_t garbledLine_ = 0;  // a line that is no record (it must be the last)
};

// The same for the file open at `fd`, read from its current position a
// block at a time. Throws std::system_error when it cannot be read.
ResumePoint readResumePoint(int fd, ResumeReader &reader, std::size_t blockSize = std::size_t{1} << 20);

// The same for a whole text.
ResumePoint findResumePoint(std::string_view text, const PairTable &pairs, std::size_t begin, std::size_t end,
                            const std::string &settings);

}  // namespace matchpairs
