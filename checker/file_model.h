// What a graph file or a weights file holds, with where each part stands in
// the file: the records the checks work on.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "tokens.h"

struct FeatureAt {
  std::string name;
  double value;
  std::size_t nameOffset;
};

// A node (id in `first`) or an edge (source in `first`, target in `second`).
struct ElementAt {
  int first = 0;
  int second = 0;
  std::size_t offset = 0;        // its keyword, "node" or "edge"
  std::size_t firstOffset = 0;   // the id, or the source
  std::size_t secondOffset = 0;  // the target
  std::vector<FeatureAt> features;
  bool closed = false;  // its closing bracket was read
};

struct GraphModel {
  std::size_t offset = 0;  // "graph"
  bool hasDirected = false;
  int directed = 0;
  std::vector<ElementAt> nodes;
  std::vector<ElementAt> edges;
};

struct WeightEntryAt {
  std::string name;
  double value;
  std::size_t nameOffset;
};

struct WeightsModel {
  std::vector<WeightEntryAt> nodeEntries;
  std::vector<WeightEntryAt> edgeEntries;
};

enum class FileForm { Unknown, Graph, Weights };

// One file as read: its form (from its first token), what it holds up to
// where the reading stopped, and whether it was read to the end.
struct FileModel {
  FileForm form = FileForm::Unknown;
  GraphModel graph;
  WeightsModel weights;
  bool complete = false;
};

// The records that the tokens of one file describe. The tokens are those of a
// text the grammar accepted up to its last token (or the one that stopped
// the reading): each node, edge, feature and entry is taken from its tokens.
// `text` gives each token's text from its offset and length.
FileModel modelFromTokens(std::span<const TokenEvent> tokens, const std::string &text);
