// What restarts remember: sets of decisions (pattern node i onto target t,
// or deleted when t is -1) that an abandoned run has shown to lead nowhere
// below the search limit. A run gives up at its budget with a path of
// decisions d1..dk; every option a level tried before its current one was
// searched to the end, so {d1, ..., d(j-1), that option} is such a set. The
// limit does not rise between restarts, so a later run may skip any option
// that would complete a remembered set, whatever order it decides in.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace kestrel {

class RestartNogoods {
 public:
  explicit RestartNogoods(int targetNodes) : targets_(targetNodes) {}

  bool empty() const { return sizes_.empty(); }
  void clear();

  // Remembers `path` plus the decision (i, t) as a failed set. `path` lists
  // (node, target) pairs that hold now.
  void add(const std::vector<std::pair<int, int>> &path, int i, int t);

  // The search decides (i, t), and takes it back.
  void decide(int i, int t) { shift(i, t, 1); }
  void undo(int i, int t) { shift(i, t, -1); }

  // Whether deciding (i, t) now would complete a remembered set.
  bool forbids(int i, int t) const;

 private:
  std::uint64_t key(int i, int t) const {
    return static_cast<std::uint64_t>(i) * (static_cast<std::uint64_t>(targets_) + 1) +
           static_cast<std::uint64_t>(t + 1);
  }
  void shift(int i, int t, int by);

  int targets_;
  std::vector<int> sizes_;  // decisions per set
  std::vector<int> held_;   // of them holding now
  std::unordered_map<std::uint64_t, std::vector<int>> setsWith_;  // decision -> sets holding it
};

}  // namespace kestrel
