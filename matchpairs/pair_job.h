// One pair from its files to its result lines.
#pragma once

#include <cstddef>
#include <string>

#include "pair_list.h"
#include "pair_model.h"
#include "pair_search.h"

namespace matchpairs {

struct PairLines {
  std::string text;     // the solutions, then the summary (with the error of a pair that failed)
  bool failed = false;  // the summary carries an error
};

// Converts and searches pair `index` and returns its lines; the summary
// keeps `settingsText`. A failing pair never throws; only running out of
// memory does.
PairLines runPair(std::size_t index, const GraphPair &pair, const WeightsFiles &weights, const SearchSettings &settings,
                  const std::string &settingsText);

}  // namespace matchpairs
