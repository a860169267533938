// The pairs of a batch: which pattern graph is matched in which target graph,
// read from a manifest (one pair per line) or from two lists of graph files
// (every pattern in every target).
//
// Every line holds fields separated by tabs, or, on a line without a tab, by
// runs of spaces. Empty lines and lines starting with '#' are skipped; a
// carriage return before the line feed is ignored.
//   manifest line:  PATTERN TARGET [PATTERN_MAP TARGET_MAP]
//   list line:      GRAPH [MAP]
// A map is the importer's map file of that graph (results then name the
// original identifiers); "-" or an empty field stands for none.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace matchpairs {

struct GraphFile {
  std::string path;
  std::string map;  // empty: none

  bool operator==(const GraphFile &) const = default;
};

struct GraphPair {
  GraphFile pattern;
  GraphFile target;

  bool operator==(const GraphPair &) const = default;
};

// A manifest or list that is not well formed; what() is "NAME:LINE: message".
class PairListError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `name` stands for the file in messages. Throw PairListError.
std::vector<GraphPair> parseManifest(std::string_view text, const std::string &name);
std::vector<GraphFile> parseGraphList(std::string_view text, const std::string &name);

// The pairs of a batch by their index: those of a manifest, or every pattern
// in every target, target by target (pair t * patterns + p is pattern p in
// target t), without holding the product of the two lists.
class PairTable {
 public:
  PairTable() = default;
  static PairTable listed(std::vector<GraphPair> pairs);
  static PairTable crossed(std::vector<GraphFile> patterns, std::vector<GraphFile> targets);

  std::size_t size() const;
  GraphPair at(std::size_t index) const;

  // Every graph without a map takes the map file beside it, when there is
  // one, named as the importer names them: X.map.json for X.gml (for other
  // names, the whole name followed by .map.json).
  void useMapsBeside();

 private:
  std::vector<GraphPair> listed_;
  std::vector<GraphFile> patterns_, targets_;
  bool crossed_ = false;
};

// The whole content of a file; throws PairListError naming the file and the
// system's reason.
std::string readTextFile(const std::string &path);

}  // namespace matchpairs
