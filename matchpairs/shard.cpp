/*
 * Turns an "I/N" argument into a checked shard and computes its half-open range of pairs.
 * shardRange divides by the count and subtracts 1 from the index, so it relies on the limits that
 * parseShard enforces.
 */
#include "shard.h"

#include <charconv>
#include <string>

namespace matchpairs {
namespace {

// The whole text must be digits that fit a long: "", "+3", "-3" and "3x" all fail.
bool wholeNumber(std::string_view s, long &out) {
  if (s.empty() || s.front() == '+' || s.front() == '-') return false;
  auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && ptr == s.data() + s.size();
}

}  // namespace

Shard parseShard(std::string_view text) {
  std::size_t slash = text.find('/');
  Shard s;
  if (slash == std::string_view::npos || !wholeNumber(text.substr(0, slash), s.index) ||
      !wholeNumber(text.substr(slash + 1), s.count) || s.count < 1 || s.index < 1 || s.index > s.count)
    throw std::invalid_argument("--shard needs I/N with 1 <= I <= N, not '" + std::string(text) + "'");
  return s;
}

PairRange shardRange(std::size_t pairs, const Shard &shard) {
  // 128-bit products: pairs * index cannot overflow.
  auto bound = [&](long i) {
    return static_cast<std::size_t>(static_cast<unsigned __int128>(pairs) * static_cast<unsigned long>(i) /
                                    static_cast<unsigned long>(shard.count));
  };
  return PairRange{bound(shard.index - 1), bound(shard.index)};
}

}  // namespace matchpairs
