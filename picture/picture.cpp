/*
 * Builds the SVG document for one drawing and returns it as text. A single scale is worked out
 * first, then title and legend are placed, the target below them and the pattern copies in a
 * column to its right. What each solution covers on the target is computed best first, to count
 * how elements are shared, but painted worst first, so that the best ends on top. Parts are placed
 * from top to bottom while the canvas size grows along, and the size is written into the document
 * last.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <pugixml.hpp>

#include "label_places.h"
#include "palette.h"
#include "svg_elements.h"

namespace picture {
namespace {

constexpr double kMargin = 24;        // around the canvas
constexpr double kTargetPad = 40;     // around the target drawing: outlines and their labels
constexpr double kPatternPad = 18;    // around each pattern copy
constexpr double kColumnGap = 40;     // between the target and the pattern copies
constexpr double kNodeRadius = 2.5;
constexpr double kMatchedRadius = 4.5;
constexpr double kUsedWidth = 3;
constexpr double kLayerStep = 3;      // how much wider each shared layer is drawn
constexpr double kOutlinePad = 11;
// Added to an outline's padding for each better solution whose box it meets.
constexpr double kOutlineStep = 6;
constexpr double kLegendLine = 18;
constexpr std::size_t kLegendNodes = 16;  // nodes listed in a legend entry

// Starts inside out, with the minimum at infinity, so the first point added sets all four sides. A
// box around a single point has width 0 but is not empty.
struct Box {
  double minX = std::numeric_limits<double>::infinity(), minY = minX;
  double maxX = -minX, maxY = -minX;

  bool empty() const { return minX > maxX; }
  void add(Point p) {
    minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
  }
  double width() const { return empty() ? 0 : maxX - minX; }
  double height() const { return empty() ? 0 : maxY - minY; }
  // An empty box stays empty, since infinity less or plus a finite pad is still infinite. Callers
  // need no test before padding.
  Box padded(double pad) const { return {minX - pad, minY - pad, maxX + pad, maxY + pad}; }
  // Boxes that only touch count as meeting; an empty box meets nothing.
  bool meets(const Box &other) const {
    return !empty() && !other.empty() && minX <= other.maxX && other.minX <= maxX && minY <= other.maxY &&
           other.minY <= maxY;
  }
};

Box boundsOf(const std::vector<Point> &points) {
  Box box;
  for (Point p : points) box.add(p);
  return box;
}

// Drawing units to pixels: the box's top left corner (highest y) lands on
// (left, top), y flipped.
struct Frame {
  Box units;
  double scale = 1;
  double left = 0, top = 0;

  // With minX 2, maxY 5, scale 10, left 100 and top 50, the point (3, 4) lands on (110, 60).
  Point at(Point p) const {
    return {left + (p.x - units.minX) * scale, top + (units.maxY - p.y) * scale};
  }
  double width() const { return units.width() * scale; }
  double height() const { return units.height() * scale; }
};

// Legend entry, target image and pattern copy carry the same three attributes, which tie the
// groups of one solution together in the SVG.
void setColourData(pugi::xml_node group, const Solution &solution, const char *colour) {
  setInteger(group, "data-rank", solution.rank);
  group.append_attribute("data-cost") = solution.costText.c_str();
  group.append_attribute("data-colour") = colour;
}

// An edge from a to b, or a small loop above a when both ends are one node.
// A null colour leaves the stroke to the group.
pugi::xml_node addEdge(pugi::xml_node parent, const char *className, Point a, Point b, const char *colour,
                       double width) {
  if (a.x == b.x && a.y == b.y) {
    // The centre lies one radius above the node, so the loop passes through it. Width 3 gives
    // radius 8. Exact comparison is enough, because both ends of a loop come from the same point
    // by the same computation.
    double r = 5 + width;
    return addCircle(parent, className, a.x, a.y - r, r, colour != nullptr ? "none" : nullptr, colour, width);
  }
  return addLine(parent, className, a.x, a.y, b.x, b.y, colour, width);
}

// What one solution puts on the target, computed best solution first so that
// shared elements know how many better solutions lie over them.
struct Image {
  struct Element {
    std::size_t pattern;  // pattern node or edge
    std::size_t target;   // its image
    int layer;            // better solutions drawn over the same element
  };
  std::vector<Element> nodes;
  std::vector<Element> usedEdges;
  std::vector<std::size_t> unusedEdges;  // target edges between image nodes that no pattern edge uses
  std::vector<std::size_t> labelledNodes;  // image nodes whose label this solution draws
  Box outline;                             // in pixels
  std::string labelText;                   // rank and cost, above the outline
  Box label;
};

std::string occurrenceText(const Solution &s) {
  std::string text = "#";
  text += std::to_string(s.rank);
  text += " \u00b7 ";
  return text + s.costText;
}

// Each outline's label goes just above it, moved up (then right) until it
// meets neither another outline nor a label placed before (best solution
// first) nor the title and legend; where no such place is near, only those
// are avoided.
void placeLabels(std::vector<Image> &images, const std::vector<const Solution *> &solutions, double headerBottom) {
  const double far = std::numeric_limits<double>::max();
  // A box without limits to the left, right and top, so any place that reaches above
  // `headerBottom` meets it.
  std::vector<Box> taken{{-far, -far, far, headerBottom}};  // the title and legend
  for (std::size_t k = 0; k < images.size(); ++k) {
    Image &image = images[k];
    // A solution without image nodes has no outline and gets no label. Its label box stays empty
    // and so blocks nobody.
    if (image.outline.empty()) continue;
    image.labelText = occurrenceText(*solutions[k]);
    const double w = textWidth(image.labelText, 11);
    // Each step up is 14 pixels for a box 13 high, which leaves rows one pixel apart. For an
    // outline starting at y 200, step 0 spans 184 to 197 and step 1 spans 170 to 183. A step right
    // is the label's own width plus 8.
    auto at = [&](int up, int right) {
      double x = image.outline.minX + right * (w + 8), bottom = image.outline.minY - 3 - up * 14.0;
      return Box{x, bottom - 13, x + w, bottom};
    };
    // The label's own outline (j == k) is skipped. All other outlines count, including those of
    // worse solutions whose labels come later, so they must all be known by now.
    auto clearOf = [&](const Box &place, bool outlinesToo) {
      for (const Box &b : taken)
        if (b.meets(place)) return false;
      for (std::size_t j = 0; outlinesToo && j < images.size(); ++j)
        if (j != k && images[j].outline.meets(place)) return false;
      return true;
    };
    bool placed = false;
    // Eighteen places are tried: six heights at the outline's left side, then the same heights one
    // and two steps to the right.
    for (int right = 0; right < 3 && !placed; ++right)
      for (int up = 0; up < 6 && !placed; ++up)
        if (clearOf(at(up, right), true)) image.label = at(up, right), placed = true;
    // The fallback stays at the lowest height and moves right. Step 64 is accepted whatever it
    // meets, so the loop ends.
    for (int right = 0; !placed; ++right)
      if (clearOf(at(0, right), false) || right == 64) image.label = at(0, right), placed = true;
    taken.push_back(image.label);
  }
}

// Solutions must come best first. The two layer counters and `labelled` live across the loop and
// remember what better solutions have taken, while `inImage` and `used` start afresh for each
// solution.
std::vector<Image> imagesOf(const Drawing &d, const Frame &frame) {
  std::vector<int> nodeLayers(d.target.nodeCount, 0), edgeLayers(d.target.edges.size(), 0);
  std::vector<bool> labelled(d.target.nodeCount, false);
  std::vector<Image> images;
  std::vector<Box> bases;
  for (const Solution *s : d.solutions) {
    Image image;
    std::vector<bool> inImage(d.target.nodeCount, false), used(d.target.edges.size(), false);
    Box base;
    for (std::size_t i = 0; i < s->nodes.size(); ++i) {
      // A negative entry is a deleted pattern node, which has nothing to show on the target.
      if (s->nodes[i] < 0) continue;
      auto t = static_cast<std::size_t>(s->nodes[i]);
      // The element takes the count before it is raised. A target node shared by the first and
      // third solutions gets layer 0 in the first and layer 1 in the third.
      image.nodes.push_back({i, t, nodeLayers[t]++});
      inImage[t] = true;
      // Only the first solution to reach a node labels it. As that one is painted later than the
      // others, no worse solution's shapes cover the label.
      if (!labelled[t]) image.labelledNodes.push_back(t), labelled[t] = true;
      base.add(frame.at(d.placement.target[t]));
    }
    for (std::size_t j = 0; j < s->edges.size(); ++j) {
      if (s->edges[j] < 0) continue;
      auto t = static_cast<std::size_t>(s->edges[j]);
      image.usedEdges.push_back({j, t, edgeLayers[t]++});
      used[t] = true;
    }
    for (std::size_t t = 0; t < d.target.edges.size(); ++t) {
      auto [a, b] = d.target.edges[t];
      // The tests for both ends need the finished `inImage`, so this pass follows the node loop.
      if (!used[t] && inImage[static_cast<std::size_t>(a)] && inImage[static_cast<std::size_t>(b)])
        image.unusedEdges.push_back(t);
    }
    base = base.padded(kOutlinePad);
    double pad = 0;
    // The comparison uses the boxes before widening, so one widened outline does not push further
    // ones outwards. A third solution that meets both better ones gets 12 more pixels, 23 in all
    // around its nodes' centres, and its frame stays visible outside theirs.
    for (const Box &better : bases)
      if (better.meets(base)) pad += kOutlineStep;
    image.outline = base.padded(pad);
    bases.push_back(base);
    images.push_back(std::move(image));
  }
  // Subtracting the pad from the frame's top gives back the y where the legend ended, as write()
  // added it there.
  placeLabels(images, d.solutions, frame.top - kTargetPad);
  return images;
}

// Lists the images in pattern node order, so the position in the list tells the pattern node.
// Nodes {4, -1, 2} with position labels give " 4 - 2". The dots appear only from a 17th node on;
// exactly 16 are listed in full.
std::string nodeList(const Solution &s, const std::vector<std::string> &labels) {
  std::string list;
  for (std::size_t i = 0; i < s.nodes.size(); ++i) {
    if (i == kLegendNodes) return list + " ...";
    list += ' ';
    list += s.nodes[i] < 0 ? std::string("-") : labels[static_cast<std::size_t>(s.nodes[i])];
  }
  return list;
}

std::string legendText(const Solution &s, const std::vector<std::string> &targetLabels) {
  std::string text = "solution " + std::to_string(s.rank) + " \u00b7 cost " + s.costText;
  if (!s.optimal) text += " (not proven optimal)";
  return text + " \u00b7 target nodes" + nodeList(s, targetLabels);
}

// pugixml's output collected in one string, without a stream's extra copy.
struct StringWriter : pugi::xml_writer {
  std::string text;
  void write(const void *data, std::size_t size) override { text.append(static_cast<const char *>(data), size); }
};

// Good for one call of write(), because the document, the pixel list and the canvas size only ever
// grow. svgPicture makes a new one for each picture.
class Writer {
 public:
  explicit Writer(const Drawing &d) : d_(d) {}

  std::string write() {
    // Computed first, since it throws when the coordinates cannot be drawn and both target and
    // pattern copies need it.
    double scale = sharedScale(d_.placement.pattern, d_.placement.target);
    pugi::xml_node svg = document_.append_child("svg");
    svg.append_attribute("xmlns") = "http://www.w3.org/2000/svg";
    svg.append_attribute("font-family") = "DejaVu Sans, Verdana, sans-serif";
    // The background must be the first child to lie beneath everything else, but the canvas size
    // is not known yet. Its zero size is replaced at the end.
    pugi::xml_node background = addRect(svg, "background", 0, 0, 0, 0, "#ffffff", "none");

    double y = kMargin + 16;
    addText(svg, "title", kMargin, y, d_.title, {16, kTextColour, true, false});
    width_ = std::max(width_, kMargin + textWidth(d_.title, 16));
    y += 18;
    addText(svg, "note", kMargin, y, d_.note, {11, kLabelColour, false, false});
    width_ = std::max(width_, kMargin + textWidth(d_.note, 11));
    y += 6;
    y = writeLegend(svg, y);

    // Must be set before writeTarget, imagesOf and writeImage, which all convert through this
    // frame. The legend's end decides its top, so more solutions push the target down.
    target_ = {boundsOf(d_.placement.target), scale, kMargin + kTargetPad, y + kTargetPad};
    for (Point p : d_.placement.target) targetPixels_.push_back(target_.at(p));
    // The gap is measured from the larger matched circle, 4.5 + 2 pixels. Computed once here, as
    // every solution's image takes its label places from this list.
    matchedLabelPlaces_ = labelPlaces(d_.target, targetPixels_, kMatchedRadius + 2, 10);
    writeTarget(svg);
    std::vector<Image> images = imagesOf(d_, target_);
    // Worst first, so that the best solution ends on top.
    for (std::size_t k = images.size(); k-- > 0;) writeImage(svg, k, images[k]);
    // Labels may have been moved right, beyond the target's own area, so the canvas is widened for
    // them separately.
    for (const Image &image : images) width_ = std::max(width_, image.label.maxX);
    height_ = std::max(height_, target_.top + target_.height() + kTargetPad);
    width_ = std::max(width_, target_.left + target_.width() + kTargetPad);

    // Follows from the target's width alone, not from labels that reach beyond it.
    double column = target_.left + target_.width() + kTargetPad + kColumnGap;
    double top = y;
    // Copies are stacked in solution order, each starting where the one before said it ended. The
    // first starts level with the target area.
    for (std::size_t k = 0; k < d_.solutions.size(); ++k) top = writePattern(svg, k, column, top, scale);

    // Until here the two sizes are the furthest right and bottom edges drawn. The closing margin
    // is added once, when nothing more can be placed.
    width_ += kMargin;
    height_ += kMargin;
    setNumber(svg, "width", width_);
    setNumber(svg, "height", height_);
    svg.append_attribute("viewBox") = ("0 0 " + svgNumber(width_) + " " + svgNumber(height_)).c_str();
    background.attribute("width").set_value(svgNumber(width_).c_str());
    background.attribute("height").set_value(svgNumber(height_).c_str());

    StringWriter out;
    document_.save(out, "  ", pugi::format_default, pugi::encoding_utf8);
    // `out.text` is a member, not a local variable, so without the move the whole picture would be
    // copied.
    return std::move(out.text);
  }

 private:
  const char *colour(std::size_t k) const { return solutionColour(d_.firstColour + k); }

  // A node label at its place; the canvas grows to hold it.
  pugi::xml_node addLabel(pugi::xml_node parent, const LabelPlace &place, const std::string &text, double size,
                          const TextStyle &style) {
    pugi::xml_node label = addText(parent, "label", place.x, place.y, text, style);
    // A string_view compares the characters; comparing the plain pointers would compare addresses.
    std::string_view anchor = place.anchor;
    // `size` is passed separately because the target's labels take their font size from the group,
    // so their own style does not give it.
    double w = textWidth(text, size);
    // "start" is SVG's default, so the attribute is left out.
    if (anchor != "start") label.append_attribute("text-anchor") = place.anchor;
    // How far a text reaches right depends on its anchor. At x 100 and 40 pixels wide it ends at
    // 140 for start, 120 for middle and 100 for end.
    width_ = std::max(width_, anchor == "start" ? place.x + w : anchor == "middle" ? place.x + w / 2 : place.x);
    return label;
  }

  // Moves the baseline down 18 pixels per solution and returns the y where the drawing area may
  // begin. Two entries after y = 64 have baselines at 82 and 100, and 108 is returned.
  double writeLegend(pugi::xml_node svg, double y) {
    pugi::xml_node legend = addGroup(svg, "legend");
    for (std::size_t k = 0; k < d_.solutions.size(); ++k) {
      const Solution &s = *d_.solutions[k];
      y += kLegendLine;
      pugi::xml_node entry = addGroup(legend, "legend-entry");
      setColourData(entry, s, colour(k));
      addRect(entry, "swatch", kMargin, y - 10, 24, 12, colour(k), "none");
      std::string text = legendText(s, d_.targetLabels);
      addText(entry, "legend-text", kMargin + 32, y, text, {12, kTextColour, false, false});
      width_ = std::max(width_, kMargin + 32 + textWidth(text, 12));
    }
    return y + 8;
  }

  // The target in grey, its style on three groups (edges, nodes, labels),
  // which keeps a large target's picture small.
  void writeTarget(pugi::xml_node svg) {
    pugi::xml_node group = addGroup(svg, "target");
    const auto &at = d_.placement.target;
    const double edgeWidth = 1.3;
    pugi::xml_node edges = addStrokeGroup(group, "edges", kTargetEdgeColour, edgeWidth);
    for (std::size_t t = 0; t < d_.target.edges.size(); ++t) {
      auto [a, b] = d_.target.edges[t];
      // The null colour leaves the stroke to the group, yet the width is still passed, as a loop's
      // radius depends on it.
      pugi::xml_node edge = addEdge(edges, "edge", target_.at(at[static_cast<std::size_t>(a)]),
                                    target_.at(at[static_cast<std::size_t>(b)]), nullptr, edgeWidth);
      setInteger(edge, "data-edge", static_cast<long long>(t));
    }
    pugi::xml_node nodes = addGroup(group, "nodes");
    nodes.append_attribute("fill") = kTargetNodeColour;
    for (std::size_t i = 0; i < d_.target.nodeCount; ++i) {
      Point p = target_.at(at[i]);
      pugi::xml_node node = addCircle(nodes, "node", p.x, p.y, kNodeRadius, nullptr, nullptr, 0);
      setInteger(node, "data-node", static_cast<long long>(i));
    }
    // Marks the nodes matched by any drawn solution, not just the best. Those are labelled in
    // writeImage, and a second grey label would lie beneath.
    std::vector<bool> matched(d_.target.nodeCount, false);
    for (const Solution *s : d_.solutions)
      for (int t : s->nodes)
        if (t >= 0) matched[static_cast<std::size_t>(t)] = true;
    pugi::xml_node labels = addGroup(group, "labels");
    const TextStyle style{8, kLabelColour};
    setTextStyle(labels, style);
    std::vector<LabelPlace> places = labelPlaces(d_.target, targetPixels_, kNodeRadius + 1.5, style.size);
    for (std::size_t i = 0; i < d_.target.nodeCount; ++i) {
      if (matched[i]) continue;  // the solution drawn on top labels it
      pugi::xml_node label = addLabel(labels, places[i], d_.targetLabels[i], style.size, kGroupStyle);
      setInteger(label, "data-node", static_cast<long long>(i));
    }
  }

  // Later elements cover earlier ones, so the order is outline, unused edges, used edges, nodes
  // and then labels. Changing it would run lines across the node circles.
  void writeImage(pugi::xml_node svg, std::size_t k, const Image &image) {
    const Solution &s = *d_.solutions[k];
    const char *c = colour(k);
    const auto &at = d_.placement.target;
    pugi::xml_node group = addGroup(svg, "solution");
    setColourData(group, s, c);

    if (!image.outline.empty()) {
      const Box &o = image.outline;
      pugi::xml_node outline = addRect(group, "outline", o.minX, o.minY, o.width(), o.height(), c, c);
      outline.append_attribute("fill-opacity") = "0.07";
      outline.append_attribute("stroke-width") = "1.5";
      outline.append_attribute("rx") = "6";
    }
    for (std::size_t t : image.unusedEdges) {
      auto [a, b] = d_.target.edges[t];
      pugi::xml_node edge = addEdge(group, "unused-edge", target_.at(at[static_cast<std::size_t>(a)]),
                                    target_.at(at[static_cast<std::size_t>(b)]), c, 1.5);
      edge.append_attribute("stroke-dasharray") = "4 3";
      setInteger(edge, "data-edge", static_cast<long long>(t));
    }
    for (const Image::Element &e : image.usedEdges) {
      auto [a, b] = d_.target.edges[e.target];
      // Layers 0, 1 and 2 give widths 3, 6 and 9. The better solution's narrower line is painted
      // later, so 1.5 pixels of the worse one's colour show on either side.
      pugi::xml_node edge = addEdge(group, "used-edge", target_.at(at[static_cast<std::size_t>(a)]),
                                    target_.at(at[static_cast<std::size_t>(b)]), c, kUsedWidth + kLayerStep * e.layer);
      setInteger(edge, "data-edge", static_cast<long long>(e.target));
      setInteger(edge, "data-pattern-edge", static_cast<long long>(e.pattern));
    }
    for (const Image::Element &e : image.nodes) {
      Point p = target_.at(at[e.target]);
      // The same idea for nodes: layer 0 has radius 4.5 and layer 1 has 7.5, which leaves a ring
      // around the better solution's circle.
      double r = kMatchedRadius + kLayerStep * e.layer;
      pugi::xml_node node = addCircle(group, "matched-node", p.x, p.y, r, c, "#ffffff", 1);
      setInteger(node, "data-node", static_cast<long long>(e.target));
      setInteger(node, "data-pattern-node", static_cast<long long>(e.pattern));
    }
    for (std::size_t t : image.labelledNodes) {
      pugi::xml_node label = addLabel(group, matchedLabelPlaces_[t], d_.targetLabels[t], 10, {10, c, true});
      setInteger(label, "data-node", static_cast<long long>(t));
    }
    if (!image.outline.empty())
      addText(group, "solution-label", image.label.minX, image.label.maxY - 2, image.labelText, {11, c, true});
  }

  // The pattern as solution k matched it, below `top` in the column at `left`.
  // Returns the top of the next copy.
  double writePattern(pugi::xml_node svg, std::size_t k, double left, double top, double scale) {
    const Solution &s = *d_.solutions[k];
    const char *c = colour(k);
    pugi::xml_node group = addGroup(svg, "pattern");
    setColourData(group, s, c);
    std::string heading = "pattern as solution " + std::to_string(s.rank) + " matched it";
    addText(group, "pattern-heading", left, top + 14, heading, {12, c, true, false});
    width_ = std::max(width_, left + textWidth(heading, 12));

    // Uses the target's scale, so lengths compare directly between the two drawings. The 20 pixels
    // above the pad hold the heading.
    Frame frame{boundsOf(d_.placement.pattern), scale, left + kPatternPad, top + 20 + kPatternPad};
    const auto &at = d_.placement.pattern;
    for (std::size_t j = 0; j < d_.pattern.edges.size(); ++j) {
      auto [a, b] = d_.pattern.edges[j];
      // Relies on the solution holding one entry per pattern edge, and likewise per node below. A
      // negative entry means deleted.
      bool deleted = s.edges[j] < 0;
      pugi::xml_node edge = addEdge(group, deleted ? "deleted-edge" : "edge", frame.at(at[static_cast<std::size_t>(a)]),
                                    frame.at(at[static_cast<std::size_t>(b)]), deleted ? kDeletedColour : c,
                                    deleted ? 1.5 : kUsedWidth);
      if (deleted) edge.append_attribute("stroke-dasharray") = "3 3";
      setInteger(edge, "data-pattern-edge", static_cast<long long>(j));
    }
    for (std::size_t i = 0; i < d_.pattern.nodeCount; ++i) {
      Point p = frame.at(at[i]);
      bool deleted = s.nodes[i] < 0;
      pugi::xml_node node;
      if (deleted) {
        // Ring and cross share one group, so a deleted node is still a single element that can
        // carry the node number set below.
        node = addGroup(group, "deleted-node");
        pugi::xml_node ring = addCircle(node, "ring", p.x, p.y, kMatchedRadius, "#ffffff", kDeletedColour, 1.2);
        ring.append_attribute("stroke-dasharray") = "2 2";
        addLine(node, "cross", p.x - 3, p.y - 3, p.x + 3, p.y + 3, kDeletedColour, 1.2);
        addLine(node, "cross", p.x - 3, p.y + 3, p.x + 3, p.y - 3, kDeletedColour, 1.2);
      } else {
        node = addCircle(group, "node", p.x, p.y, kMatchedRadius, c, "#ffffff", 1);
      }
      setInteger(node, "data-pattern-node", static_cast<long long>(i));
    }
    std::vector<Point> pixels;
    for (Point p : at) pixels.push_back(frame.at(p));
    std::vector<LabelPlace> places = labelPlaces(d_.pattern, pixels, kMatchedRadius + 2, 9);
    for (std::size_t i = 0; i < d_.pattern.nodeCount; ++i) {
      bool deleted = s.nodes[i] < 0;
      // Gives "2 → 7" for pattern node 2 matched to target node 7, or "2 deleted". The condition
      // also keeps a negative entry from being used as an index.
      std::string text = d_.patternLabels[i] + (deleted ? " deleted"
                                                        : " \u2192 " + d_.targetLabels[static_cast<std::size_t>(s.nodes[i])]);
      pugi::xml_node label = addLabel(group, places[i], text, 9, {9, deleted ? kLabelColour : kTextColour});
      setInteger(label, "data-pattern-node", static_cast<long long>(i));
    }
    double bottom = frame.top + frame.height() + kPatternPad;
    // Many copies can reach lower than the target, so the column takes part in the canvas height
    // too.
    height_ = std::max(height_, bottom);
    width_ = std::max(width_, frame.left + frame.width() + kPatternPad);
    return bottom + 12;
  }

  // Only a reference, so the drawing must outlive the writer.
  const Drawing &d_;
  pugi::xml_document document_;
  // Empty until write() has placed the title and legend.
  Frame target_;
  std::vector<Point> targetPixels_;             // each target node's place in the picture
  std::vector<LabelPlace> matchedLabelPlaces_;  // where a solution labels a target node
  // The furthest right and bottom edges so far, raised with std::max by whatever is added.
  double width_ = 0, height_ = 0;
};

}  // namespace

// The smallest ratio of room to span wins, so that pattern and target both fit at one scale. If
// their widths are 10 and 40, the width of 40 sets the limit.
double sharedScale(const std::vector<Point> &pattern, const std::vector<Point> &target) {
  double scale = std::numeric_limits<double>::infinity();
  for (const std::vector<Point> *points : {&pattern, &target}) {
    Box box = boundsOf(*points);
    // Finite coordinates can still have an infinite distance: from -1e308 to 1e308 the difference
    // overflows.
    if (!std::isfinite(box.width()) || !std::isfinite(box.height()))
      throw InputError("the node coordinates span too far to be drawn");
    // A span of zero sets no limit and must not be divided by. Nodes on a vertical line are scaled
    // by their height alone.
    if (box.width() > 0) scale = std::min(scale, kDrawingWidth / box.width());
    if (box.height() > 0) scale = std::min(scale, kDrawingHeight / box.height());
  }
  // Still infinite when neither drawing has any extent, as with a single node each. Any scale
  // would do then, so 1 is used.
  if (!std::isfinite(scale)) return 1;
  // A zero scale would collapse the drawing into one point, and a subnormal one has lost digits,
  // so both are refused.
  if (scale == 0 || !std::isnormal(scale)) throw InputError("the node coordinates span too far to be drawn");
  return scale;
}

std::string svgPicture(const Drawing &drawing) { return Writer(drawing).write(); }

}  // namespace picture
