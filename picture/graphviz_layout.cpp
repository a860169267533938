#include "graphviz_layout.h"

#include <graphviz/gvc.h>

#include <memory>
#include <string>

namespace picture {
namespace {

struct ContextCloser {
  void operator()(GVC_t *context) const { gvFreeContext(context); }
};
struct GraphCloser {
  void operator()(Agraph_t *graph) const { agclose(graph); }
};

}  // namespace

std::vector<Point> graphvizLayout(const Graph &graph) {
  std::vector<Point> points(graph.nodeCount);
  if (graph.nodeCount == 0) return points;

  std::unique_ptr<GVC_t, ContextCloser> context(gvContext());
  if (!context) throw LayoutError("Graphviz could not be started");
  char name[] = "g";
  std::unique_ptr<Agraph_t, GraphCloser> g(agopen(name, Agundirected, nullptr));
  if (!g) throw LayoutError("Graphviz could not create a graph");
  // neato's default start is a fixed seed: the same graph gets the same layout.
  agattr(g.get(), AGRAPH, const_cast<char *>("start"), const_cast<char *>("1"));

  std::vector<Agnode_t *> nodes(graph.nodeCount);
  for (std::size_t i = 0; i < graph.nodeCount; ++i) {
    std::string id = std::to_string(i);
    nodes[i] = agnode(g.get(), id.data(), 1);
  }
  for (auto [source, target] : graph.edges)
    agedge(g.get(), nodes[static_cast<std::size_t>(source)], nodes[static_cast<std::size_t>(target)], nullptr, 1);

  if (gvLayout(context.get(), g.get(), "neato") != 0)
    throw LayoutError("Graphviz could not lay out the graph (is its neato layout plugin installed?)");
  for (std::size_t i = 0; i < graph.nodeCount; ++i) points[i] = {ND_coord(nodes[i]).x, ND_coord(nodes[i]).y};
  gvFreeLayout(context.get(), g.get());
  return points;
}

}  // namespace picture
