// Reference answers for small instances by enumerating every matching.
// Written apart from the search: it knows only the definition of the cost.
#pragma once

#include <array>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "cost_model.h"
#include "cuts.h"
#include "matching.h"

namespace kestrel::test {

struct Rules {
  bool directed = false;
  bool graphEdit = false;
};

// An exact sum of finite doubles: a fixed-point number with a bit for every
// power of two a double can hold, in 32-bit digits. It lives on the stack (no
// allocation: the enumeration below makes one per matching) and carries only
// when it is read or after many additions.
class ExactTotal {
 public:
  void add(double v);
  bool operator==(const ExactTotal &o) const { return compare(o) == 0; }
  bool operator<(const ExactTotal &o) const { return compare(o) < 0; }
  int compare(const ExactTotal &o) const;
  double approx() const;  // within a few units in the last place

 private:
  // Bit 0 is 2^-1074, the smallest double; 70 digits of 32 bits reach
  // 2^1166, room for many sums of the largest.
  static constexpr int kDigits = 70;
  // An addition moves each digit by less than 2^32: a digit of 64 bits takes
  // this many of them before it has to carry.
  static constexpr int kAdditionsBeforeCarry = 1 << 30;
  void normalise() const;
  mutable std::array<long long, kDigits> digits_{};  // little-endian, base 2^32
  mutable int uncarried_ = 0;                        // additions since the last carry
};

// Cost of a matching by the definition; nullopt when it is not a matching
// (not injective, an edge not joining the images of its ends) or a term is
// infinite.
std::optional<ExactTotal> definitionCost(const CostModel &m, const Rules &r, const Matching &x);

// The cheapest matching whose node map the cuts of `earlier` allow, by
// enumeration of all node maps and edge maps; nullopt when none has a finite
// cost. With `cap`, only matchings costing at most *cap count.
std::optional<ExactTotal> bruteForceOptimum(const CostModel &m, const Rules &r, CutKind cut,
                                            const std::vector<std::vector<int>> &earlier,
                                            std::optional<double> cap = std::nullopt);

struct RandomShape {
  int maxPatternNodes = 4, maxTargetNodes = 5, maxPatternEdges = 5, maxTargetEdges = 6;
  bool cheapDeletions = true;  // else every creation cost is 1e9
  double infProbability = 0.1;
  // Figures of every size from 1e-320 to 1e300 in one model, negative ones
  // too, with differences far below the rounding of the largest.
  bool mixedMagnitudes = false;
  // Costs as in graph-edit pairs of molecules: a few decimal figures (node
  // creation 2.75, distance 0 or 5.5; edge creation 0.825, distance 0 or
  // 0.825), whose sums round in binary, so that many matchings tie.
  bool unitLike = false;
};

CostModel randomModel(std::mt19937 &rng, const RandomShape &shape);

// Many matchings of equal cost: the complete graph on `patternNodes` nodes
// against a rows x cols torus grid (no triangles, every node alike), all
// distances 0, pattern creation costs as given, target ones 1e9.
CostModel completeInTorus(int patternNodes, int rows, int cols, double nodeCreation, double edgeCreation);

// "Is the pattern inside the target?": a random target of `targetNodes`
// nodes and about `targetEdges` edges; the pattern a connected piece of it
// of up to `patternNodes` nodes with some of the edges between them, now and
// then with an edge the target lacks there, its nodes shuffled. Nothing of
// the pattern may be deleted; every distance is 0, a few pairs forbidden.
CostModel pieceOfTarget(std::mt19937 &rng, int patternNodes, int targetNodes, int targetEdges);

// The model written as the converter writes it (for failure messages and
// for reading it back).
std::string modelText(const CostModel &m);

}  // namespace kestrel::test
