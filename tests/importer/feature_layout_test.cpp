// One feature layout for graphs imported together: names, positions, numbers
// from strings, categories and missing values.
#include <gtest/gtest.h>

#include <sstream>

#include "feature_layout.h"

using namespace graphimport;

namespace {

// std::to_string writes six decimals, so 3 gets the text "3.000000". That text matters once an
// attribute is made categorical, because the category and its feature name come from it.
AttributeValue number(double value) {
  AttributeValue out;
  out.isNumber = true;
  out.number = value;
  out.text = std::to_string(value);
  return out;
}

// A text value is not marked as a number even if it reads like one; the layout decides that. The
// line number appears in messages about the value, as in "sym.gxl:12:".
AttributeValue text(const std::string &value, long line = 0) {
  AttributeValue out;
  out.text = value;
  out.line = line;
  return out;
}

// Also used for edges below: the layout looks at attributes alone, so identifiers and ends can
// stay empty.
Element node(std::vector<Attribute> attributes) {
  Element element;
  element.attributes = std::move(attributes);
  return element;
}

ImportedGraph graphOf(std::vector<Element> nodes, std::vector<Element> edges = {}) {
  ImportedGraph graph;
  graph.file = "g";
  graph.nodes = std::move(nodes);
  graph.edges = std::move(edges);
  return graph;
}

// Flattens the columns in order, giving one name per position of a value row. A numeric column
// adds one name, a categorical one adds a name for each category.
std::vector<std::string> names(const SideLayout &side) {
  std::vector<std::string> out;
  for (const Column &column : side.columns)
    for (const std::string &name : column.featureNames) out.push_back(name);
  return out;
}

}  // namespace

TEST(FeatureLayout, GivesGraphsWithAttributesInAnyOrderTheSamePositions) {
  ImportedGraph pattern = graphOf({node({{"x", number(1)}, {"y", number(2)}})});
  ImportedGraph target = graphOf({node({{"y", number(20)}, {"x", number(10)}}), node({{"w", number(5)}})});
  std::ostringstream report;
  LayoutOptions options;
  FeatureLayout layout = buildLayout({&pattern, &target}, options, report);
  EXPECT_EQ(names(layout.nodes), (std::vector<std::string>{"w", "x", "y"}));
  EXPECT_EQ(layout.edges.width, 0u);
  // Values are one flat array, a row of three (w, x, y) per node. The target's first node gives 0,
  // 10, 20 and its second 5, 0, 0, whatever order the attributes were listed in.
  GraphValues p = layOut(pattern, "p", layout, options, report);
  GraphValues t = layOut(target, "t", layout, options, report);
  EXPECT_EQ(p.nodes, (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(t.nodes, (std::vector<double>{0, 10, 20, 5, 0, 0}));
  // Missing values are counted per column: the pattern's single node lacks w, while in the target
  // the first node lacks w and the second lacks x and y.
  EXPECT_EQ(p.nodesMissing, (std::vector<std::size_t>{1, 0, 0}));
  EXPECT_EQ(t.nodesMissing, (std::vector<std::size_t>{1, 1, 1}));
}

TEST(FeatureLayout, RenamesWhatAGraphFileCannotHoldAsAName) {
  // Reserved words gain a trailing underscore, matched whole and by case, so "Graph" and "ids"
  // pass unchanged. Other bytes than letters, digits and underscores each become an underscore,
  // which makes two of the two-byte é. A name that would not begin with a letter gets an f in
  // front, and the empty name becomes just "f".
  const std::pair<const char *, const char *> cases[] = {
      {"x", "x"}, {"id", "id_"}, {"directed", "directed_"}, {"source", "source_"}, {"edge", "edge_"},
      {"nodes_features_weights", "nodes_features_weights_"}, {"scalar", "scalar_"}, {"default", "default_"},
      {"2d", "f2d"}, {"_x", "f_x"}, {"x-pos", "x_pos"}, {"a\"b", "a_b"}, {"", "f"}, {"caf\xC3\xA9", "caf__"},
      {"Graph", "Graph"}, {"ids", "ids"}};
  for (const auto &[attribute, name] : cases) EXPECT_EQ(featureName(attribute), name) << attribute;
}

TEST(FeatureLayout, KeepsRenamedFeaturesDistinctAndReportsThem) {
  // Both "a b" and "a_b" lead to a_b. Attributes are taken in sorted order and a space sorts
  // before an underscore, so "a b" gets the plain name and the attribute really called a_b gets
  // the suffix _2.
  ImportedGraph graph = graphOf({node({{"a b", number(1)}, {"a_b", number(2)}, {"id", number(3)}})});
  std::ostringstream report;
  FeatureLayout layout = buildLayout({&graph}, {}, report);
  EXPECT_EQ(names(layout.nodes), (std::vector<std::string>{"a_b", "a_b_2", "id_"}));
  EXPECT_NE(report.str().find("node attribute \"a b\": feature named a_b\n"), std::string::npos) << report.str();
  EXPECT_NE(report.str().find("node attribute \"a_b\": feature named a_b_2\n"), std::string::npos) << report.str();
  EXPECT_NE(report.str().find("node attribute \"id\": feature named id_\n"), std::string::npos) << report.str();
}

TEST(FeatureLayout, MakesOneFeaturePerCategory) {
  ImportedGraph a = graphOf({node({{"type", text("line")}}), node({{"type", text("arc")}})});
  ImportedGraph b = graphOf({node({{"type", text("end point")}}), node({}), node({{"type", text("  ")}})});
  std::ostringstream report;
  LayoutOptions options;
  FeatureLayout layout = buildLayout({&a, &b}, options, report);
  // The categories are gathered over both graphs and sorted, so a graph has a position even for
  // categories it does not contain. Graph a has no "end point", yet its rows are three wide:
  // "line" gives 0, 0, 1 and "arc" gives 1, 0, 0.
  EXPECT_EQ(names(layout.nodes), (std::vector<std::string>{"type_arc", "type_end_point", "type_line"}));
  EXPECT_NE(report.str().find("node attribute \"type\": categorical, 3 categories, one feature each: \"arc\" \"end point\" \"line\"\n"),
            std::string::npos)
      << report.str();
  EXPECT_EQ(layOut(a, "a", layout, options, report).nodes, (std::vector<double>{0, 0, 1, 1, 0, 0}));
  GraphValues values = layOut(b, "b", layout, options, report);
  // The nodes without a usable value get a row of zeros. They are counted once for the whole
  // attribute and not once per category, so nodesMissing has one entry.
  EXPECT_EQ(values.nodes, (std::vector<double>{0, 1, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(values.nodesMissing, (std::vector<std::size_t>{2}));  // no value, a blank value
}

TEST(FeatureLayout, ReadsStringsAsNumbersWhenNumbersPrevail) {
  // Angles written as strings, one of them not a number.
  ImportedGraph graph = graphOf({node({{"angle", text("-.20")}}), node({{"angle", text(".76")}}),
                                 node({{"angle", text("?", 12)}}), node({{"angle", number(3)}})});
  std::ostringstream report;
  LayoutOptions options;
  // A fill value other than 0 shows that the "?" was replaced and not read as zero.
  options.missingNumber = -1;
  FeatureLayout layout = buildLayout({&graph}, options, report);
  ASSERT_EQ(layout.nodes.columns.size(), 1u);
  EXPECT_FALSE(layout.nodes.columns[0].categorical);
  EXPECT_NE(report.str().find("node attribute \"angle\": string values read as numbers; 1 that is not a number counts as missing\n"),
            std::string::npos)
      << report.str();
  // The message about "?" comes from layOut, which knows the name of the graph; buildLayout only
  // gives the total for the attribute.
  GraphValues values = layOut(graph, "sym.gxl", layout, options, report);
  EXPECT_EQ(values.nodes, (std::vector<double>{-0.2, 0.76, -1, 3}));
  EXPECT_NE(report.str().find("sym.gxl:12: node attribute \"angle\": \"?\" is not a finite number; counted as missing\n"),
            std::string::npos)
      << report.str();

  // The same attribute with as many words as numbers is categorical, and so
  // is any attribute named on the command line.
  ImportedGraph words = graphOf({node({{"angle", text("up")}}), node({{"angle", text("down")}})});
  // Together the graphs hold three numbers (-.20, .76 and 3) and three words (?, up and down). A
  // tie is not enough for a numeric column.
  EXPECT_TRUE(buildLayout({&graph, &words}, options, report).nodes.columns[0].categorical);
  options.categorical = {"angle"};
  FeatureLayout forced = buildLayout({&graph}, options, report);
  // Features follow the sorted category texts "-.20", ".76", "3.000000" and "?". Each is joined to
  // "angle" by an underscore and then cleaned, so "-.20" becomes angle___20. The "?" is now a
  // category like the others and no longer a missing value.
  EXPECT_EQ(names(forced.nodes), (std::vector<std::string>{"angle___20", "angle__76", "angle_3_000000", "angle__"}));
}

TEST(FeatureLayout, ReportsMissingAttributesInTotalAndPerGraph) {
  // Node x is missing once in a and the edge attribute once in b, so each graph has a complete
  // side and an incomplete one.
  ImportedGraph a = graphOf({node({{"x", number(1)}}), node({})}, {node({{"kind", text("k")}})});
  ImportedGraph b = graphOf({node({{"x", number(2)}})}, {node({})});
  std::ostringstream report;
  LayoutOptions options;
  FeatureLayout layout = buildLayout({&a, &b}, options, report);
  MissingReport missing(layout);
  std::ostringstream perGraph;
  // Each add writes the lines of its graph and adds to the totals that write prints at the end.
  // Sides with nothing missing give no line: a.gxl is silent about edges and b.gxl about nodes.
  missing.add("a.gxl", a, layOut(a, "a.gxl", layout, options, report), true, options, perGraph);
  missing.add("b.gxl", b, layOut(b, "b.gxl", layout, options, report), true, options, perGraph);
  EXPECT_EQ(perGraph.str(),
            "a.gxl: 1 of 2 nodes lack attribute \"x\"; 0 used there\n"
            "b.gxl: 1 of 1 edges lack attribute \"kind\"; all its features are 0 there\n");
  std::ostringstream total;
  missing.write(options, total);
  // Totals count the elements of both graphs: x is missing on 1 of 2 nodes in a and on none of 1
  // in b, hence 1 of 3. A numeric attribute names its fill value, while a categorical one has all
  // its features at 0.
  EXPECT_EQ(total.str(),
            "warning: node attribute \"x\" missing on 1 of 3 nodes (in 1 of 2 graphs); 0 used there\n"
            "warning: edge attribute \"kind\" missing on 1 of 2 edges (in 1 of 2 graphs); all its features are 0 there\n");
}
