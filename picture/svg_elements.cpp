/*
 * Appends SVG elements to a pugixml tree and returns each new node, so callers can nest further
 * elements or add attributes. Elements land after their earlier siblings, and SVG paints in
 * document order, so the order of calls decides what covers what. Lines, circles, rectangles and
 * texts share one builder that writes the class and the coordinates, and the shape's own function
 * then adds its paint attributes.
 */
#include "svg_elements.h"

#include <cstdio>
#include <initializer_list>
#include <utility>

namespace picture {

std::string svgNumber(double value) {
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", value == 0 ? 0.0 : value);  // no "-0.00"
  // A value such as -0.001 is not equal to zero and turns into "-0.00" only by rounding, so it has
  // to be caught in the finished text.
  if (text[0] == '-' && std::string_view(text) == "-0.00") return "0.00";
  return text;
}

void setNumber(pugi::xml_node node, const char *attribute, double value) {
  node.append_attribute(attribute) = svgNumber(value).c_str();
}

void setInteger(pugi::xml_node node, const char *attribute, long long value) {
  node.append_attribute(attribute) = value;
}

pugi::xml_node addGroup(pugi::xml_node parent, const char *className) {
  pugi::xml_node group = parent.append_child("g");
  group.append_attribute("class") = className;
  return group;
}

pugi::xml_node addStrokeGroup(pugi::xml_node parent, const char *className, const char *colour, double width) {
  pugi::xml_node group = addGroup(parent, className);
  // SVG fills shapes black by default, which would turn a loop drawn in this group into a blob.
  group.append_attribute("fill") = "none";
  group.append_attribute("stroke") = colour;
  setNumber(group, "stroke-width", width);
  group.append_attribute("stroke-linecap") = "round";
  return group;
}

void setTextStyle(pugi::xml_node node, const TextStyle &style) {
  setNumber(node, "font-size", style.size);
  node.append_attribute("fill") = style.colour;
  if (style.bold) node.append_attribute("font-weight") = "bold";
  // "start" is the SVG default and is left out. The string_view makes this compare the characters
  // rather than the pointers.
  if (style.anchor != std::string_view("start")) node.append_attribute("text-anchor") = style.anchor;
  if (style.halo) {
    node.append_attribute("stroke") = "#ffffff";
    // A quarter of the font size: 3 for text of size 12. The stroke is centred on the letter's
    // outline, so half of that shows outside it.
    setNumber(node, "stroke-width", style.size / 4);
    node.append_attribute("stroke-linejoin") = "round";
    // Paints the stroke before the fill; in the default order the white would cover part of the
    // letters.
    node.append_attribute("paint-order") = "stroke";
  }
}

namespace {

// An element of this tag and class with these coordinates.
pugi::xml_node addShape(pugi::xml_node parent, const char *tag, const char *className,
                        std::initializer_list<std::pair<const char *, double>> coordinates) {
  pugi::xml_node shape = parent.append_child(tag);
  shape.append_attribute("class") = className;
  for (auto [name, value] : coordinates) setNumber(shape, name, value);
  return shape;
}

}  // namespace

pugi::xml_node addLine(pugi::xml_node parent, const char *className, double x1, double y1, double x2, double y2,
                       const char *colour, double width) {
  pugi::xml_node line = addShape(parent, "line", className, {{"x1", x1}, {"y1", y1}, {"x2", x2}, {"y2", y2}});
  // The width goes with the colour: when colour is null, the width argument is ignored too.
  if (colour != nullptr) {
    line.append_attribute("stroke") = colour;
    setNumber(line, "stroke-width", width);
    line.append_attribute("stroke-linecap") = "round";
  }
  return line;
}

pugi::xml_node addCircle(pugi::xml_node parent, const char *className, double cx, double cy, double r,
                         const char *fill, const char *stroke, double strokeWidth) {
  pugi::xml_node circle = addShape(parent, "circle", className, {{"cx", cx}, {"cy", cy}, {"r", r}});
  if (fill != nullptr) circle.append_attribute("fill") = fill;
  if (stroke != nullptr) {
    circle.append_attribute("stroke") = stroke;
    setNumber(circle, "stroke-width", strokeWidth);
  }
  return circle;
}

pugi::xml_node addRect(pugi::xml_node parent, const char *className, double x, double y, double width,
                       double height, const char *fill, const char *stroke) {
  pugi::xml_node rect = addShape(parent, "rect", className, {{"x", x}, {"y", y}, {"width", width}, {"height", height}});
  rect.append_attribute("fill") = fill;
  rect.append_attribute("stroke") = stroke;
  return rect;
}

pugi::xml_node addText(pugi::xml_node parent, const char *className, double x, double y, const std::string &text,
                       const TextStyle &style) {
  pugi::xml_node node = addShape(parent, "text", className, {{"x", x}, {"y", y}});
  // kGroupStyle has a null colour, so its size of 0 is never written and the group's font size
  // applies.
  if (style.colour != nullptr) setTextStyle(node, style);
  // pugixml escapes characters such as & and < when the tree is saved, so the text is passed
  // unescaped.
  node.append_child(pugi::node_pcdata).set_value(text.c_str());
  return node;
}

// Assumes 0.62 of the font size per character: ten characters at size 10 give 62. A letter such as
// é takes two bytes in UTF-8 but counts once.
double textWidth(const std::string &text, double size) {
  std::size_t characters = 0;
  for (unsigned char c : text)
    if ((c & 0xc0) != 0x80) ++characters;  // count UTF-8 sequences, not bytes
  return 0.62 * size * static_cast<double>(characters);
}

}  // namespace picture
