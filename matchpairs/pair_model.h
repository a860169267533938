// The converter's part of one pair: the cost model of a pattern graph in a
// target graph, with the exact figures kestrel reads from corvel's text.
#pragma once

#include <optional>
#include <string>

#include "cost_model.h"
#include "pair_list.h"

namespace matchpairs {

struct WeightsFiles {
  std::string distance;  // empty: none
  std::string creation;  // empty: none
};

// Why a pair has no model: the stage that failed ("convert": the graph or
// weights files, with corvel's exit status and message; "model": figures the
// solver rejects, status 1 as kestrel's), and the message.
struct PairFailure {
  std::string stage;
  int status = 0;
  std::string message;
};

struct PairModel {
  std::optional<kestrel::CostModel> model;  // absent when the pair failed
  PairFailure failure;
  std::string warnings;  // the converter's warnings, if any
};

PairModel buildPairModel(const GraphPair &pair, const WeightsFiles &weights);

}  // namespace matchpairs
