// Graphs and weight systems as a reader fills them.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

// The feature values of one node or edge: a view of values kept in the
// value store of the graph that holds the record.
class FeatureValues {
 public:
  using value_type = double;
  using iterator = double *;
  using const_iterator = const double *;

  FeatureValues() = default;
  // A view of `count` values kept elsewhere.
  FeatureValues(double *values, int count) : values_(values), count_(count) {}

  double *data() { return values_; }
  const double *data() const { return values_; }
  std::size_t size() const { return static_cast<std::size_t>(count_); }
  bool empty() const { return count_ == 0; }
  double &operator[](std::size_t i) { return values_[i]; }
  const double &operator[](std::size_t i) const { return values_[i]; }
  double *begin() { return values_; }
  double *end() { return values_ + count_; }
  const double *begin() const { return values_; }
  const double *end() const { return values_ + count_; }

 private:
  double *values_ = nullptr;
  int count_ = 0;
};

// Memory for the large arrays of a graph. Requests of 2 MB and more are
// aligned to 2 MB and offered to the kernel for huge pages, which saves most
// page faults when large graphs are read; smaller ones go to operator new.
void *allocateLarge(std::size_t bytes);
void releaseLarge(void *memory, std::size_t bytes);

// The allocator of a graph's node and edge arrays.
template <typename T>
struct RecordAllocator {
  using value_type = T;
  RecordAllocator() = default;
  template <typename U>
  RecordAllocator(const RecordAllocator<U> &) {}
  T *allocate(std::size_t n) { return static_cast<T *>(allocateLarge(n * sizeof(T))); }
  void deallocate(T *p, std::size_t n) { releaseLarge(p, n * sizeof(T)); }
  template <typename U>
  bool operator==(const RecordAllocator<U> &) const {
    return true;
  }
};

// Where the feature values of one graph's nodes (or edges) are kept: blocks
// that never move once allocated, each new one about as large as all before
// it together (up to a cap), so that the memory stays proportional to the
// values and one allocation serves many records.
class FeatureStore {
 public:
  FeatureStore() = default;
  FeatureStore(FeatureStore &&other) noexcept;
  FeatureStore &operator=(FeatureStore &&other) noexcept;
  ~FeatureStore() { releaseBlocks(); }

  // `count` zeroed values right after the last ones taken.
  double *take(std::size_t count);
  // The last take, `start` with `count` values, made `newCount` long; it
  // moves to a fresh block when its own has no room. Returns its start.
  double *resizeLast(double *start, std::size_t count, std::size_t newCount);

 private:
  double *newBlock(std::size_t atLeast);
  void releaseBlocks();

  struct Block {
    double *values;
    std::size_t size;
  };
  std::vector<Block> blocks_;
  double *next_ = nullptr;     // first free value of the newest block
  std::size_t room_ = 0;       // free values left in it
  std::size_t allocated_ = 0;  // values in all blocks
};

struct Node {
  int id;
  FeatureValues features;  // length: the graph's nbNodeFeatures
};

struct Edge {
  int source;  // node identifiers as the file wrote them
  int target;
  FeatureValues features;  // length: the graph's nbEdgeFeatures
};

struct Graph {
  int nbEdges = 0;
  int nbNodes = 0;
  int nbEdgeFeatures = 0;  // feature count of the graph's first edge
  int nbNodeFeatures = 0;  // feature count of the graph's first node
  std::vector<Edge, RecordAllocator<Edge>> edges;
  std::vector<Node, RecordAllocator<Node>> nodes;
  FeatureStore edgeValues;  // the values behind every edges[i].features
  FeatureStore nodeValues;  // the values behind every nodes[i].features
  // Feature names by position, as the first node (edge) gave them.
  std::vector<std::string> nodeFeatureNames;
  std::vector<std::string> edgeFeatureNames;
  // The positions (0-based, file order) of the nodes that edge ends name,
  // two per edge (source, target), once the whole graph has been read. Kept
  // only when some node's identifier is not its position; otherwise every
  // identifier is the position it names.
  std::vector<int> edgeEndPositions;

  int sourcePosition(std::size_t edge) const {
    return edgeEndPositions.empty() ? edges[edge].source : edgeEndPositions[2 * edge];
  }
  int targetPosition(std::size_t edge) const {
    return edgeEndPositions.empty() ? edges[edge].target : edgeEndPositions[2 * edge + 1];
  }
};

// One weight system, filled from one weights file and bound to the feature
// positions of the graphs while they are read. The field order is deliberate.
struct OptionalData {
  int provided = 0;   // 1 when this system's weights file was given and opened
  int beingRead = 0;  // 1 only while this system's weights file is parsed
  std::vector<std::string> nodeWeightNames;
  std::vector<std::string> edgeWeightNames;
  std::vector<int> nodeWeightUses;
  std::vector<int> edgeWeightUses;
  std::vector<double> nodeWeights;
  std::vector<double> edgeWeights;
  std::vector<double *> nodeFeatureWeightRefs;  // one per node feature position
  std::vector<double *> edgeFeatureWeightRefs;  // one per edge feature position
  double defaultEdgeWeight = 0.0;
  double defaultNodeWeight = 0.0;
  int nbNodeWeights = 0;
  int nbEdgeWeights = 0;
  double edgeScalar = 0.0;
  double nodeScalar = 0.0;
};

// Empty name lists, no weights, default weights 0, no position bindings.
// Leaves provided, beingRead, the use counters and the scalars alone.
void initOneOptionalData(OptionalData *system);
