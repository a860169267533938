/*
 * Keeps a running count of the decisions that hold in each remembered set, so testing an option
 * only compares counters.
 */
#include "restart_nogoods.h"

namespace kestrel {

void RestartNogoods::clear() {
  sizes_.clear();
  held_.clear();
  setsWith_.clear();
}

void RestartNogoods::add(const std::vector<std::pair<int, int>> &path, int i, int t) {
  const int id = static_cast<int>(sizes_.size());
  // An empty path gives size 1 with 0 held, which forbids (i, t) outright.
  sizes_.push_back(static_cast<int>(path.size()) + 1);
  held_.push_back(static_cast<int>(path.size()));  // the path holds now, (i, t) does not
  for (const auto &[node, target] : path) setsWith_[key(node, target)].push_back(id);
  setsWith_[key(i, t)].push_back(id);
}

void RestartNogoods::shift(int i, int t, int by) {
  if (sizes_.empty()) return;
  auto it = setsWith_.find(key(i, t));
  if (it == setsWith_.end()) return;
  for (int id : it->second) held_[id] += by;
}

bool RestartNogoods::forbids(int i, int t) const {
  if (sizes_.empty()) return false;
  auto it = setsWith_.find(key(i, t));
  if (it == setsWith_.end()) return false;
  // A set of 3 with 2 held lacks one decision, which is (i, t) provided that it does not hold
  // already.
  for (int id : it->second)
    if (held_[id] == sizes_[id] - 1) return true;
  return false;
}

}  // namespace kestrel
