/*
 * Decides for both graphs together whether node positions come from two node features or from
 * Graphviz. One graph lacking a feature sends both to the layout, unless the features were named
 * explicitly; then an InputError names the graph. Presence is checked before any value is read,
 * because the reading step dereferences the feature index without testing it.
 */
#include "placement.h"

#include <cmath>

#include "graphviz_layout.h"

namespace picture {
namespace {

// A graph without nodes passes, so an empty pattern does not push a target that has coordinates
// into the layout.
bool carries(const Graph &graph, const std::string &feature) {
  return graph.nodeCount == 0 || graph.nodeFeatureIndex(feature).has_value();
}

std::string featureList(const Graph &graph) {
  if (graph.nodeFeatureNames.empty()) return "its nodes have no features";
  std::string list = "its node features:";
  for (const std::string &name : graph.nodeFeatureNames) list += " " + name;
  return list;
}

std::vector<Point> fromFeatures(const Graph &graph, const std::string &graphName, const PlacementOptions &options) {
  std::vector<Point> points(graph.nodeCount);
  // Must precede the index lookup: an empty graph passes carries() even when it lacks the feature,
  // and its optional would then be empty.
  if (graph.nodeCount == 0) return points;
  std::size_t fx = *graph.nodeFeatureIndex(options.xFeature), fy = *graph.nodeFeatureIndex(options.yFeature);
  for (std::size_t i = 0; i < graph.nodeCount; ++i) {
    double x = graph.nodeFeature(i, fx), y = graph.nodeFeature(i, fy);
    if (!std::isfinite(x) || !std::isfinite(y))
      throw InputError(graphName + ": node " + std::to_string(i) + " has a coordinate ('" + options.xFeature +
                       "', '" + options.yFeature + "') that is not a finite number");
    // Points are stored with y upwards, so with yDown a value of 3 becomes -3.
    points[i] = {x, options.yDown ? -y : y};
  }
  return points;
}

}  // namespace

Placement placeNodes(const Graph &pattern, const std::string &patternName, const Graph &target,
                     const std::string &targetName, const PlacementOptions &options) {
  Placement placement;
  bool withFeatures = !options.layout;
  for (auto [graph, name] : {std::pair{&pattern, &patternName}, std::pair{&target, &targetName}}) {
    for (const std::string *feature : {&options.xFeature, &options.yFeature}) {
      if (carries(*graph, *feature)) continue;
      // With layout requested, missing features do no harm, even named ones.
      if (options.featuresNamed && !options.layout)
        throw InputError(*name + ": no node feature named '" + *feature + "' (" + featureList(*graph) + ")");
      withFeatures = false;
    }
  }
  if (withFeatures) {
    placement.pattern = fromFeatures(pattern, patternName, options);
    placement.target = fromFeatures(target, targetName, options);
  } else {
    placement.pattern = graphvizLayout(pattern);
    placement.target = graphvizLayout(target);
    placement.laidOut = true;
  }
  return placement;
}

}  // namespace picture
