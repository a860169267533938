#include "label_places.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace picture {

std::vector<LabelPlace> labelPlaces(const Graph &graph, const std::vector<Point> &pixels, double gap, double size) {
  // The directions in which each node's edges leave it.
  std::vector<std::vector<double>> angles(pixels.size());
  for (auto [a, b] : graph.edges) {
    Point pa = pixels[static_cast<std::size_t>(a)], pb = pixels[static_cast<std::size_t>(b)];
    if (pa.x == pb.x && pa.y == pb.y) continue;
    double angle = std::atan2(pb.y - pa.y, pb.x - pa.x);
    angles[static_cast<std::size_t>(a)].push_back(angle);
    angles[static_cast<std::size_t>(b)].push_back(angle > 0 ? angle - std::numbers::pi : angle + std::numbers::pi);
  }
  std::vector<LabelPlace> places(pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    // The middle of the widest angle between two neighbouring edges.
    double direction = -std::numbers::pi / 4;  // up and to the right (y grows downwards)
    std::vector<double> &around = angles[i];
    if (!around.empty()) {
      std::sort(around.begin(), around.end());
      double widest = -1;
      for (std::size_t k = 0; k < around.size(); ++k) {
        double from = around[k];
        double to = k + 1 < around.size() ? around[k + 1] : around.front() + 2 * std::numbers::pi;
        if (to - from > widest + 1e-9) widest = to - from, direction = from + (to - from) / 2;
      }
    }
    double ux = std::cos(direction), uy = std::sin(direction);
    LabelPlace &place = places[i];
    place.anchor = ux > 0.38 ? "start" : ux < -0.38 ? "end" : "middle";
    place.x = pixels[i].x + ux * gap;
    // Centred on the node's height when beside it, above or below it otherwise.
    place.y = pixels[i].y + uy * gap + size * (0.35 + 0.45 * uy);
  }
  return places;
}

}  // namespace picture
