/*
 * Recomputes a matching's cost from the model and throws at the first broken rule. costTerms runs
 * first: it proves both maps well formed while it sums, so checkSolution can then compare the node
 * map with the earlier ones and hold the total against the cap and the claim. The magnitudes
 * gathered beside the total set the tolerance of both cost tests.
 */
#include "solution_check.h"

#include <cmath>
#include <string>

namespace kestrel {
namespace {

void fail(const std::string &what) { throw CheckError(what); }

// Sum of the cost terms, and of their magnitudes for the tolerance.
struct Sum {
  double total = 0;
  // Terms of opposite sign cancel in the total but not here: 5 and -5 leave total 0 and scale 10,
  // and rounding follows the 10.
  double scale = 0;
  void add(double v) {
    total += v;
    scale += std::fabs(v);
  }
};

Sum costTerms(const CostModel &model, const CheckRules &rules, const Matching &m) {
  const GraphCosts &pg = model.pattern, &tg = model.target;
  const int n1 = pg.nodeCount(), n2 = tg.nodeCount(), e1 = pg.edgeCount(), e2 = tg.edgeCount();
  if (static_cast<int>(m.nodes.size()) != n1) fail("node map has the wrong length");
  if (static_cast<int>(m.edges.size()) != e1) fail("edge map has the wrong length");
  std::vector<char> nodeUsed(n2, 0), edgeUsed(e2, 0);
  Sum s;
  for (int i = 0; i < n1; ++i) {
    int j = m.nodes[i];
    if (j == -1) {
      s.add(pg.nodeCost[i]);
      continue;
    }
    // Only -1 means deleted; -2, say, fails here before it can index nodeUsed.
    if (j < 0 || j >= n2) fail("pattern node " + std::to_string(i) + " maps outside the target");
    if (nodeUsed[j]) fail("target node " + std::to_string(j) + " is the image of two pattern nodes");
    nodeUsed[j] = 1;
    s.add(model.nodeDist(i, j));
  }
  for (int k = 0; k < e1; ++k) {
    int l = m.edges[k];
    if (l == -1) {
      s.add(pg.edgeCost[k]);
      continue;
    }
    if (l < 0 || l >= e2) fail("pattern edge " + std::to_string(k) + " maps outside the target");
    if (edgeUsed[l]) fail("target edge " + std::to_string(l) + " is the image of two pattern edges");
    edgeUsed[l] = 1;
    int a = m.nodes[pg.edgeSource[k]], b = m.nodes[pg.edgeTarget[k]];
    int x = tg.edgeSource[l], y = tg.edgeTarget[l];
    // A deleted end has image -1, so an edge can be mapped only if both its ends are. With images
    // 4 and 7, an undirected edge may take target edge 4-7 or 7-4, a directed one only 4-7.
    bool joins = a >= 0 && b >= 0 && ((x == a && y == b) || (!rules.directed && x == b && y == a));
    if (!joins)
      fail("pattern edge " + std::to_string(k) + " maps onto target edge " + std::to_string(l) +
           ", which does not join the images of its ends");
    s.add(model.edgeDist(k, l));
  }
  if (rules.mode == MatchMode::GraphEdit) {
    // The search sums graph-edit costs as the finite target creation costs
    // plus substitutions less the creation cost of their image, so its
    // rounding follows the size of those creation costs too.
    auto charge = [&s](bool used, double creation) {
      // An unused element with infinite creation cost makes the total infinite, which
      // checkSolution rejects. A used one is left out of the scale, as it would make the tolerance
      // infinite and let any claimed cost pass.
      if (!used)
        s.add(creation);
      else if (std::isfinite(creation))
        s.scale += 2 * std::fabs(creation);
    };
    for (int j = 0; j < n2; ++j) charge(nodeUsed[j], tg.nodeCost[j]);
    for (int l = 0; l < e2; ++l) charge(edgeUsed[l], tg.edgeCost[l]);
  }
  return s;
}

}  // namespace

double checkSolution(const CostModel &model, const CheckRules &rules, const std::vector<std::vector<int>> &earlier,
                     const Matching &m, double claimedCost) {
  Sum s = costTerms(model, rules, m);
  if (!std::isfinite(s.total)) fail("the matching has no finite cost");
  for (std::size_t e = 0; e < earlier.size(); ++e) {
    const std::vector<int> &prev = earlier[e];
    // A repeated node map fails under every cut kind, even if the edge maps differ.
    if (prev == m.nodes) fail("repeats the node map of solution " + std::to_string(e + 1));
    for (std::size_t i = 0; i < prev.size() && i < m.nodes.size(); ++i) {
      int j = m.nodes[i];
      if (j < 0) continue;
      if (rules.cut == CutKind::UsedPairs && prev[i] == j)
        fail("maps pattern node " + std::to_string(i) + " onto target node " + std::to_string(j) +
             " as solution " + std::to_string(e + 1) + " did");
      if (rules.cut == CutKind::UsedTargets)
        for (int pj : prev)
          if (pj == j)
            fail("uses target node " + std::to_string(j) + " of solution " + std::to_string(e + 1));
    }
  }
  double tolerance = 1e-9 * std::max(1.0, s.scale);
  if (rules.costCap && !(s.total <= *rules.costCap + tolerance))
    fail("costs " + std::to_string(s.total) + ", above the cost cap " + std::to_string(*rules.costCap));
  // The negated comparison makes a NaN claim fail too. At scale 50 the costs may differ by 5e-8;
  // below scale 1 the tolerance stays 1e-9.
  if (!(std::fabs(s.total - claimedCost) <= tolerance))
    fail("the search claimed cost " + std::to_string(claimedCost) + ", the model gives " +
         std::to_string(s.total));
  return s.total;
}

}  // namespace kestrel
