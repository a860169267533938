// Disjoint slices of a batch for many machines: slice I of N holds the pairs
// from floor((I-1)*M/N) to floor(I*M/N) - 1 of M pairs, so that slices 1..N
// written one after another are the results of the whole batch, in order.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string_view>

namespace matchpairs {

struct Shard {
  long index = 1;  // 1-based
  long count = 1;
};

struct PairRange {
  std::size_t begin = 0;
  std::size_t end = 0;
};

// "I/N" with 1 <= I <= N. Throws std::invalid_argument with a message.
Shard parseShard(std::string_view text);

PairRange shardRange(std::size_t pairs, const Shard &shard);

}  // namespace matchpairs
