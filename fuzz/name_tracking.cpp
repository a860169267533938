/*
 * Keeps a per-thread list of strdup copies between startNameTracking and releaseUnownedNames. The
 * wrapped strdup adds a copy, the wrapped free drops it, and releaseUnownedNames frees what
 * remains.
 */
#include "name_tracking.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

extern "C" char *__real_strdup(const char *text);
extern "C" void __real_free(void *pointer);

namespace {

// Only the thread that runs the inputs records; libFuzzer's own threads free
// memory too.
thread_local bool tracking = false;
thread_local std::vector<void *> *liveNames = nullptr;

}  // namespace

extern "C" char *__wrap_strdup(const char *text) {
  char *copy = __real_strdup(text);
  if (tracking && copy != nullptr) liveNames->push_back(copy);
  return copy;
}

extern "C" void __wrap_free(void *pointer) {
  if (tracking && pointer != nullptr) {
    auto at = std::find(liveNames->begin(), liveNames->end(), pointer);
    // Order does not matter, so the last entry fills the gap. Pointers not in the list go straight
    // to the real free.
    if (at != liveNames->end()) {
      *at = liveNames->back();
      liveNames->pop_back();
    }
  }
  __real_free(pointer);
}

void startNameTracking() {
  if (liveNames == nullptr) liveNames = new std::vector<void *>;
  liveNames->clear();
  tracking = true;
}

void releaseUnownedNames() {
  tracking = false;
  if (liveNames == nullptr) return;
  for (void *name : *liveNames) __real_free(name);
  liveNames->clear();
}
