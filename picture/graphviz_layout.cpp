#include "graphviz_layout.h"

#include <graphviz/gvc.h>

#include <memory>
#include <string>

namespace picture {
namespace {

// One Graphviz context for the whole process: each context reads Graphviz's
// plugin configuration anew (and this version keeps a copy of it that is never
// released), so the context is made once and kept.
GVC_t *context() {
  static GVC_t *const shared = gvContext();
  return shared;
}

struct GraphCloser {
  void operator()(Agraph_t *graph) const { agclose(graph); }
};

}  // namespace

std::vector<Point> graphvizLayout(const Graph &graph) {
  std::vector<Point> points(graph.nodeCount);
  if (graph.nodeCount == 0) return points;

  GVC_t *gvc = context();
  if (!gvc) throw LayoutError("Graphviz could not be started");
  char name[] = "g";
  std::unique_ptr<Agraph_t, GraphCloser> g(agopen(name, Agundirected, nullptr));
  if (!g) throw LayoutError("Graphviz could not create a graph");
  auto set = [&](int kind, const char *name, const char *value) {
    agattr(g.get(), kind, const_cast<char *>(name), const_cast<char *>(value));
  };
  set(AGRAPH, "start", "1");  // a fixed seed: the same graph gets the same layout
  // Nodes as points without text: there is no label to measure, which keeps
  // Graphviz's text layout plugin (fonts, and their caches) out of it.
  set(AGNODE, "shape", "point");
  set(AGNODE, "label", "");

  std::vector<Agnode_t *> nodes(graph.nodeCount);
  for (std::size_t i = 0; i < graph.nodeCount; ++i) {
    std::string id = std::to_string(i);
    nodes[i] = agnode(g.get(), id.data(), 1);
  }
  for (auto [source, target] : graph.edges)
    agedge(g.get(), nodes[static_cast<std::size_t>(source)], nodes[static_cast<std::size_t>(target)], nullptr, 1);

  if (gvLayout(gvc, g.get(), "neato") != 0)
    throw LayoutError("Graphviz could not lay out the graph (is its neato layout plugin installed?)");
  for (std::size_t i = 0; i < graph.nodeCount; ++i) points[i] = {ND_coord(nodes[i]).x, ND_coord(nodes[i]).y};
  gvFreeLayout(gvc, g.get());
  return points;
}

}  // namespace picture
