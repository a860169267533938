// Small helpers that add SVG elements to a pugixml tree, with coordinates
// written to two decimals.
#pragma once

#include <pugixml.hpp>

#include <string>

namespace picture {

struct TextStyle {
  double size = 10;
  const char *colour = "#000000";
  bool bold = false;
  bool halo = true;  // a white outline under the letters, readable over lines
  const char *anchor = "start";
};

// Texts whose style comes from their group (see setTextStyle).
inline constexpr TextStyle kGroupStyle{0, nullptr};

// A number as written into coordinates: fixed, two decimals.
std::string svgNumber(double value);

void setNumber(pugi::xml_node node, const char *attribute, double value);
void setInteger(pugi::xml_node node, const char *attribute, long long value);

pugi::xml_node addGroup(pugi::xml_node parent, const char *className);
// A group whose lines (and loops) all share one stroke.
pugi::xml_node addStrokeGroup(pugi::xml_node parent, const char *className, const char *colour, double width);
// The style of a text, on the text or on a group of texts.
void setTextStyle(pugi::xml_node node, const TextStyle &style);

// A null colour, fill or stroke leaves that attribute to the enclosing group.
pugi::xml_node addLine(pugi::xml_node parent, const char *className, double x1, double y1, double x2, double y2,
                       const char *colour, double width);
pugi::xml_node addCircle(pugi::xml_node parent, const char *className, double cx, double cy, double r,
                         const char *fill, const char *stroke, double strokeWidth);
pugi::xml_node addRect(pugi::xml_node parent, const char *className, double x, double y, double width,
                       double height, const char *fill, const char *stroke);
pugi::xml_node addText(pugi::xml_node parent, const char *className, double x, double y, const std::string &text,
                       const TextStyle &style);

// Roughly how wide a text is drawn (DejaVu Sans and its likes), for laying out
// the canvas without font metrics.
double textWidth(const std::string &text, double size);

}  // namespace picture
