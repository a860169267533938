#include "idle_classes.h"

#include <array>
#include <cstddef>

namespace kestrel {

void IdleClasses::build(const std::vector<int> &classOf, int classCount, const std::vector<char> &present) {
  const int n = static_cast<int>(classOf.size());
  first_.assign(classCount + 1, 0);
  for (int c : classOf) ++first_[c + 1];
  for (int c = 0; c < classCount; ++c) first_[c + 1] += first_[c];
  members_.assign(n, 0);
  position_.assign(n, 0);
  std::vector<int> fill(first_.begin(), first_.end() - 1);
  for (int i = 0; i < n; ++i) {  // by index within each class
    position_[i] = fill[classOf[i]]++;
    members_[position_[i]] = i;
  }
  width_ = 1;
  while (width_ < n) width_ *= 2;
  present_.assign(2 * static_cast<std::size_t>(width_), 0);
  classOf_ = classOf;
  count_.assign(classCount, 0);
  for (int i = 0; i < n; ++i) {
    present_[width_ + position_[i]] = present[i] ? 1 : 0;
    count_[classOf[i]] += present[i] ? 1 : 0;
  }
  for (int at = width_ - 1; at >= 1; --at) present_[at] = present_[2 * at] + present_[2 * at + 1];
}

void IdleClasses::setPresent(int i, bool present) {
  std::size_t at = static_cast<std::size_t>(width_) + position_[i];
  const int value = present ? 1 : 0;
  if (present_[at] == value) return;
  const int change = value - present_[at];
  count_[classOf_[i]] += change;
  for (; at >= 1; at /= 2) present_[at] += change;
}

int IdleClasses::lowest(int c) const {
  const int lo = first_[c], hi = first_[c + 1];
  if (hi - lo == 1) return present_[width_ + lo] ? members_[lo] : -1;
  const int at = firstPresent(lo, hi);
  return at < 0 ? -1 : members_[at];
}

// The first position in [lo, hi) whose leaf is present, or -1: climbs from
// lo to the smallest tree nodes that cover the range in order, then goes
// down into the first that holds one.
int IdleClasses::firstPresent(int lo, int hi) const {
  int l = lo + width_, r = hi + width_;  // half-open range of tree nodes on one level
  std::array<int, 64> right;             // covering nodes from the right end, in reverse
  int rightCount = 0;
  int found = -1;
  while (l < r && found < 0) {
    if (l & 1) {
      if (present_[l] > 0) found = l;
      ++l;
    }
    if (found < 0 && (r & 1)) {
      --r;
      right[rightCount++] = r;
    }
    l /= 2;
    r /= 2;
  }
  if (found < 0)
    for (int q = rightCount - 1; q >= 0 && found < 0; --q)
      if (present_[right[q]] > 0) found = right[q];
  if (found < 0) return -1;
  while (found < width_) found = present_[2 * found] > 0 ? 2 * found : 2 * found + 1;
  return found - width_;
}

}  // namespace kestrel
