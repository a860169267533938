#include "records.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace {
// The first block is small, for the many small graphs; later ones double the
// store up to this many values (8 MB) at a time.
constexpr std::size_t kFirstBlockValues = 64;
constexpr std::size_t kLargestBlockValues = std::size_t{1} << 20;

constexpr std::size_t kHugePage = std::size_t{2} << 20;
}  // namespace

void *allocateLarge(std::size_t bytes) {
  if (bytes < kHugePage) return ::operator new(bytes);
  // A whole number of huge pages, so that the last one can be one as well.
  const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
  void *memory = std::aligned_alloc(kHugePage, rounded);
  if (memory == nullptr) throw std::bad_alloc();
  // Only advice: where the kernel does not follow it, small pages serve.
  madvise(memory, rounded, MADV_HUGEPAGE);
  return memory;
}

void releaseLarge(void *memory, std::size_t bytes) {
  if (bytes < kHugePage)
    ::operator delete(memory);
  else
    std::free(memory);
}

FeatureStore::FeatureStore(FeatureStore &&other) noexcept
    : blocks_(std::move(other.blocks_)), next_(other.next_), room_(other.room_), allocated_(other.allocated_) {
  other.blocks_.clear();
  other.next_ = nullptr;
  other.room_ = 0;
  other.allocated_ = 0;
}

FeatureStore &FeatureStore::operator=(FeatureStore &&other) noexcept {
  if (this != &other) {
    releaseBlocks();
    blocks_ = std::move(other.blocks_);
    next_ = other.next_;
    room_ = other.room_;
    allocated_ = other.allocated_;
    other.blocks_.clear();
    other.next_ = nullptr;
    other.room_ = 0;
    other.allocated_ = 0;
  }
  return *this;
}

void FeatureStore::releaseBlocks() {
  for (const Block &block : blocks_) releaseLarge(block.values, block.size * sizeof(double));
  blocks_.clear();
}

double *FeatureStore::newBlock(std::size_t atLeast) {
  std::size_t size = std::clamp(allocated_, kFirstBlockValues, kLargestBlockValues);
  size = std::max(size, atLeast);
  // Room in the list first, so that a failure leaves no block unlisted.
  blocks_.reserve(blocks_.size() + 1);
  // Left uninitialised: every value is zeroed when taken.
  double *values = static_cast<double *>(allocateLarge(size * sizeof(double)));
  blocks_.push_back(Block{values, size});
  allocated_ += size;
  next_ = values;
  room_ = size;
  return next_;
}

double *FeatureStore::take(std::size_t count) {
  if (count > room_) newBlock(count);
  double *start = next_;
  std::fill_n(start, count, 0.0);
  next_ += count;
  room_ -= count;
  return start;
}

double *FeatureStore::resizeLast(double *start, std::size_t count, std::size_t newCount) {
  if (newCount <= count) {
    // Values given back stay behind the last take as free room.
    next_ -= count - newCount;
    room_ += count - newCount;
    return start;
  }
  std::size_t more = newCount - count;
  if (more <= room_) {
    std::fill_n(next_, more, 0.0);
    next_ += more;
    room_ -= more;
    return start;
  }
  // The grown record moves to a fresh block, at least twice its size so
  // that growing one value at a time copies each value a bounded number of
  // times.
  double *moved = newBlock(std::max(newCount, 2 * count));
  std::copy(start, start + count, moved);
  std::fill_n(moved + count, more, 0.0);
  next_ += newCount;
  room_ -= newCount;
  return moved;
}

void initOneOptionalData(OptionalData *system) {
  // The name lists always exist, with room for one entry, so that a search in
  // them never meets a missing array.
  system->nodeWeightNames.clear();
  system->nodeWeightNames.reserve(1);
  system->edgeWeightNames.clear();
  system->edgeWeightNames.reserve(1);
  system->nodeWeights.clear();
  system->edgeWeights.clear();
  system->nbNodeWeights = 0;
  system->nbEdgeWeights = 0;
  system->defaultEdgeWeight = 0.0;
  system->defaultNodeWeight = 0.0;
  system->nodeFeatureWeightRefs.clear();
  system->edgeFeatureWeightRefs.clear();
}
