// The three readers on small files of the shapes met in practice, and the
// inputs they refuse, each with its file and line.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "input_format.h"
#include "program_run.h"

using namespace graphimport;

namespace {

// Takes the same path as a real import: the format is chosen from path and content, then the text
// is parsed. The bare name, not the full path, is handed on as the name of the input.
std::vector<ImportedGraph> readFixture(const std::string &name) {
  std::string path = std::string(IMPORTER_FIXTURES) + "/" + name;
  std::string text = readFileText(path);
  return readGraphs(formatOf(path, text), name, text);
}

// Returns the first attribute of that name, or null when there is none. The pointer leads into the
// element, so it holds only while the graph lives and its attributes stay unchanged.
const Attribute *find(const Element &element, const std::string &name) {
  for (const Attribute &attribute : element.attributes)
    if (attribute.name == name) return &attribute;
  return nullptr;
}

// Keeps the order of the elements, so comparing with a list checks the order of reading as well as
// the identifiers.
std::vector<std::string> ids(const std::vector<Element> &elements) {
  std::vector<std::string> out;
  for (const Element &element : elements) out.push_back(element.id);
  return out;
}

}  // namespace

TEST(GxlReader, ReadsTypedValuesOfAnyCaseAndKeepsStringsAsText) {
  std::vector<ImportedGraph> graphs = readFixture("symbol.gxl");
  ASSERT_EQ(graphs.size(), 1u);
  const ImportedGraph &graph = graphs[0];
  EXPECT_FALSE(graph.directed);
  EXPECT_EQ(graph.name, "symbol-1");
  EXPECT_EQ(ids(graph.nodes), (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(graph.nodes[0].line, 4);
  const Attribute *y = find(graph.nodes[2], "y");
  ASSERT_TRUE(y);
  EXPECT_TRUE(y->value.isNumber);
  // Numbers are compared exactly, without a tolerance, because -3 has an exact double.
  EXPECT_EQ(y->value.number, -3);
  const Attribute *type = find(graph.nodes[2], "type");
  ASSERT_TRUE(type);
  EXPECT_FALSE(type->value.isNumber);
  EXPECT_EQ(type->value.text, "circle");
  ASSERT_EQ(graph.edges.size(), 3u);
  EXPECT_EQ(graph.edges[1].attributes.size(), 5u);  // two primitives
  // Compares the text, not the number: the spelling "-.20" has to survive and not come back as
  // "-0.2".
  EXPECT_EQ(find(graph.edges[0], "angle0")->value.text, "-.20");
  // A value carries a line of its own, apart from the line of its node or edge.
  EXPECT_EQ(find(graph.edges[2], "angle0")->value.line, 34);
  EXPECT_EQ(graph.edges[2].source, "2");
  EXPECT_EQ(graph.edges[2].target, "0");
  EXPECT_FALSE(graph.edges[2].edgeId);
}

TEST(GxlReader, ReadsEdgesWithoutAttributes) {
  // at(0) throws when no graph was read, which fails the test instead of reading past the end. The
  // graph is copied out because the vector is a temporary that dies with this statement; a
  // reference would dangle.
  const ImportedGraph graph = readFixture("letter.gxl").at(0);
  EXPECT_EQ(ids(graph.nodes), (std::vector<std::string>{"_0", "_1", "_2"}));
  // Exact again, although 0.001 has no exact double: the reader has to round to the same double as
  // the compiler does for the literal.
  EXPECT_EQ(find(graph.nodes[2], "y")->value.number, 1e-3);
  ASSERT_EQ(graph.edges.size(), 2u);
  EXPECT_TRUE(graph.edges[0].attributes.empty());
  EXPECT_EQ(graph.edges[1].line, 5);
}

TEST(GraphmlReader, ReadsKeysDefaultsAndBooleans) {
  std::vector<ImportedGraph> graphs = readFixture("molecule.graphml");
  ASSERT_EQ(graphs.size(), 1u);
  const ImportedGraph &graph = graphs[0];
  EXPECT_FALSE(graph.directed);
  EXPECT_EQ(ids(graph.nodes), (std::vector<std::string>{"a1", "a2", "a3"}));
  EXPECT_EQ(find(graph.nodes[0], "charge")->value.number, 0);  // the key's default
  EXPECT_EQ(find(graph.nodes[1], "charge")->value.number, -1);
  // Booleans arrive as numbers, with true as 1.
  EXPECT_EQ(find(graph.nodes[0], "aromatic")->value.number, 1);
  EXPECT_EQ(find(graph.nodes[2], "symbol")->value.text, "N");
  EXPECT_FALSE(find(graph.nodes[0], "class"));  // graph-level data
  ASSERT_EQ(graph.edges.size(), 2u);
  EXPECT_EQ(graph.edges[1].edgeId, "b2");
  EXPECT_EQ(find(graph.edges[1], "valence")->value.number, 1.5);
}

TEST(GraphmlReader, ReadsEveryGraphOfAFile) {
  // One key is declared ahead of two graphs that differ in direction. The second graph must hold c
  // alone, so nodes a and b of the first must not carry over into it.
  std::string text =
      "<graphml><key id='w' for='edge' attr.name='w' attr.type='float'/>\n"
      "<graph id='g1' edgedefault='directed'><node id='a'/><node id='b'/><edge source='a' target='b'><data key='w'>2</data></edge></graph>\n"
      "<graph id='g2' edgedefault='undirected'><node id='c'/></graph></graphml>";
  std::vector<ImportedGraph> graphs = readGraphs(Format::Graphml, "two.graphml", text);
  ASSERT_EQ(graphs.size(), 2u);
  EXPECT_TRUE(graphs[0].directed);
  EXPECT_FALSE(graphs[1].directed);
  EXPECT_EQ(ids(graphs[1].nodes), (std::vector<std::string>{"c"}));
}

TEST(GmlReader, ReadsNetworkxOutputAsMeant) {
  const ImportedGraph graph = readFixture("network.gml").at(0);
  EXPECT_TRUE(graph.directed);
  // The quotation marks inside the second identifier are part of it and must come through as plain
  // characters.
  EXPECT_EQ(ids(graph.nodes), (std::vector<std::string>{"alpha", "beta \"b\"", "gamma"}));
  EXPECT_EQ(find(graph.nodes[0], "weight")->value.number, 1e-05);
  EXPECT_EQ(find(graph.nodes[1], "weight")->value.number, 1000);
  EXPECT_EQ(find(graph.nodes[0], "size")->value.number, 0.5);
  EXPECT_EQ(find(graph.nodes[1], "size")->value.number, -0.5);
  // A label that became the identifier is not repeated as an attribute. The next test shows the
  // other case, where the label stays.
  EXPECT_FALSE(find(graph.nodes[0], "label"));
  ASSERT_EQ(graph.edges.size(), 2u);
  EXPECT_EQ(graph.edges[1].source, "gamma");
  EXPECT_EQ(graph.edges[1].target, "alpha");
  EXPECT_EQ(find(graph.edges[1], "capacity")->value.number, 150);
  EXPECT_EQ(graph.edges[1].line, 27);
}

TEST(GmlReader, NamesNodesByLabelThenNameThenId) {
  // Repeated labels name no node: they stay an attribute, and the ids identify.
  const char *text =
      "graph [ node [ id \"n-1\" label \"same\" ] node [ id 7 label \"same\" ] edge [ source 7 target \"n-1\" key 3 ] ]";
  // Both labels are "same", so neither can identify a node and the ids step in. The quoted "n-1"
  // and the bare 7 both become text, and the edge written as 7 to "n-1" keeps those ends.
  const ImportedGraph graph = readGraphs(Format::Gml, "ids.gml", text).at(0);
  EXPECT_FALSE(graph.directed);
  EXPECT_EQ(ids(graph.nodes), (std::vector<std::string>{"n-1", "7"}));
  EXPECT_EQ(find(graph.nodes[1], "label")->value.text, "same");
  EXPECT_EQ(graph.edges[0].source, "7");
  EXPECT_FALSE(graph.edges[0].edgeId);  // `key` names edges of multigraphs only
  EXPECT_TRUE(find(graph.edges[0], "key"));
  // As igraph writes them: names, and the labels do not cover every node.
  const ImportedGraph named = readGraphs(Format::Gml, "igraph.gml",
                                         "graph [ multigraph 1 node [ id 0 name \"a\" label \"x\" ] node [ id 1 name \"b\" ]"
                                         " edge [ source 1 target 0 key 3 ] ]")
                                  .at(0);
  // Only the first node has a label, while both have a name, so the names identify: id 0 becomes a
  // and id 1 becomes b.
  EXPECT_EQ(ids(named.nodes), (std::vector<std::string>{"a", "b"}));
  // The edge says source 1, an id, and the reader translates it to the name of that node.
  EXPECT_EQ(named.edges[0].source, "b");
  // With multigraph 1 the key 3 becomes the edge's identifier, as text, and so is no longer among
  // the attributes.
  EXPECT_EQ(named.edges[0].edgeId, "3");
  EXPECT_TRUE(named.edges[0].attributes.empty());
  // The label that did not identify stays as an attribute, while the name that did is taken out.
  EXPECT_EQ(find(named.nodes[0], "label")->value.text, "x");
  EXPECT_FALSE(find(named.nodes[0], "name"));
}

// One input that must be refused, with the start of the expected report. The pointers are to
// string literals, which live as long as the program, so the parameters can be copied and kept
// until the tests run.
struct Refused {
  Format format;
  const char *text;
  const char *message;  // the whole report starts with this
};

// GoogleTest finds this by argument-dependent lookup and prints the expected message for a
// parameter. Without it the struct would be shown as raw bytes, which are mostly pointers.
void PrintTo(const Refused &refused, std::ostream *out) { *out << refused.message; }

// An empty fixture that ties the single test body below to the three lists of inputs, one per
// format. A new refusal needs just a new entry in a list.
class RefusedInput : public ::testing::TestWithParam<Refused> {};

TEST_P(RefusedInput, IsReportedWithFileAndLine) {
  const Refused &refused = GetParam();
  try {
    // The name "in" is what the expected reports start with, as in "in:3:".
    readGraphs(refused.format, "in", refused.text);
    // Reached only when nothing was thrown. It records the failure and returns, so the handler
    // below is not involved.
    FAIL() << "accepted: " << refused.text;
  } catch (const ImportError &error) {
    // Compares as much of the report as the entry spells out: for "in:2: attribute x given twice"
    // that is the first 29 characters, and details after them may vary. substr stops at the end of
    // a shorter report, which then compares unequal.
    EXPECT_EQ(std::string(error.what()).substr(0, std::string(refused.message).size()), refused.message) << error.what();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Gxl, RefusedInput,
    ::testing::Values(
        Refused{Format::Gxl, "<gxl><graph>\n<node id='a'>\n</gxl>", "in:3: not well-formed XML"},
        Refused{Format::Gxl, "<gxl><graph>\n<node id='a'><attr name='v'>\n<seq><int>1</int></seq></attr></node></graph></gxl>",
                "in:3: attribute v is list-valued"},
        Refused{Format::Gxl, "<gxl><graph>\n<node id='a'><attr name='v'><attr name='w'><int>1</int></attr></attr></node></graph></gxl>",
                "in:2: attribute v has attributes of its own"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'/>\n<edge from='a' to='b'/></graph></gxl>",
                "in:2: edge end \"b\" names no node"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'/>\n<node id='a'/></graph></gxl>", "in:2: node identifier \"a\" given twice"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'>\n<attr name='x'><float>NaN</float></attr></node></graph></gxl>",
                "in:2: attribute x: \"NaN\" is not a finite decimal number"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'>\n<attr name='x'><float>1e400</float></attr></node></graph></gxl>",
                "in:2: attribute x: 1e400 lies beyond the range of a double"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'>\n<attr name='x'><int>1</int></attr><attr name='x'><int>2</int></attr></node></graph></gxl>",
                "in:2: attribute x given twice"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'>\n<graph/></node></graph></gxl>", "in:2: graph nested in a node"},
        Refused{Format::Gxl, "<gxl><graph edgemode='defaultdirected'><node id='a'/><edge from='a' to='a'/>\n<edge from='a' to='a' isdirected='false'/></graph></gxl>",
                "in:2: the graph mixes directed and undirected edges"},
        Refused{Format::Gxl, "<gxl><graph><node id='a'>\n<attr name='x'><locator xlink:href='x'/></attr></node></graph></gxl>",
                "in:2: attribute x has a value of type <locator>"},
        Refused{Format::Gxl, "<gxl><graph>\n<node/></graph></gxl>", "in:2: <node> without id"},
        Refused{Format::Gxl, "<graphml/>", "in:1: not a GXL file"},
        Refused{Format::Gxl, "<gxl>\n</gxl>", "in:1: the file holds no <graph>"},
        Refused{Format::Gxl, "", "in:1: not well-formed XML"}));

INSTANTIATE_TEST_SUITE_P(
    Graphml, RefusedInput,
    ::testing::Values(
        Refused{Format::Graphml, "<graphml><graph edgedefault='directed'>\n<node id='a'><data key='k'>1</data></node></graph></graphml>",
                "in:2: data for the undeclared key \"k\""},
        Refused{Format::Graphml, "<graphml><key id='k' for='node' attr.type='string'/><graph edgedefault='directed'>\n<node id='a'><data key='k'><b>1</b></data></node></graph></graphml>",
                "in:2: attribute k has a nested value"},
        Refused{Format::Graphml, "<graphml><key id='k' for='node' attr.type='int'/><graph edgedefault='directed'>\n<node id='a'><data key='k'>abc</data></node></graph></graphml>",
                "in:2: attribute k: \"abc\" is not a finite decimal number"},
        Refused{Format::Graphml, "<graphml><key id='k' for='edge' attr.type='int'/><graph edgedefault='directed'>\n<node id='a'><data key='k'>1</data></node></graph></graphml>",
                "in:2: key \"k\" is not declared for nodes"},
        Refused{Format::Graphml, "<graphml><graph edgedefault='directed'><node id='a'/>\n<hyperedge><endpoint node='a'/></hyperedge></graph></graphml>",
                "in:2: hyperedges are not supported"},
        Refused{Format::Graphml, "<graphml><graph edgedefault='undirected'><node id='a'/><edge source='a' target='a'/>\n<edge source='a' target='a' directed='true'/></graph></graphml>",
                "in:2: the graph mixes directed and undirected edges"},
        // Two identifiers that differ only in bytes that are no UTF-8 would
        // be the same in the map file (a fuzzer finding).
        Refused{Format::Graphml, "<graphml><graph edgedefault='directed'><node id='a\xD5'/>\n<node id='a\xF5'/></graph></graphml>",
                "in:1: node identifier is not UTF-8 text"}));

INSTANTIATE_TEST_SUITE_P(
    Gml, RefusedInput,
    ::testing::Values(
        Refused{Format::Gml, "graph [\n node [ id 1\n", "in:2: list of key node is not closed"},
        Refused{Format::Gml, "graph [\n node [ id 1\n graphics [ x 1 ] ] ]", "in:3: attribute graphics of a node is a nested list"},
        Refused{Format::Gml, "graph [\n node [ id 1 w 1\n w 2 ] ]", "in:3: attribute w given twice"},
        Refused{Format::Gml, "graph [ node [ id 1\n w NAN ] ]", "in:2: value NAN of key w is not finite"},
        Refused{Format::Gml, "graph [ node [ id 1\n w -INF ] ]", "in:2: value -INF of key w is not finite"},
        Refused{Format::Gml, "graph [ node [ id 1\n w 1e999 ] ]", "in:2: value 1e999 of key w lies beyond the range"},
        Refused{Format::Gml, "graph [ node [ id 1\n label \"open ] ]", "in:2: string of key label is not closed"},
        Refused{Format::Gml, "graph [\n node [ w 1 ] ]", "in:2: node without id"},
        Refused{Format::Gml, "graph [ node [ id 1 ]\n edge [ source 1 target 2 ] ]", "in:2: edge end \"2\" names no node"},
        Refused{Format::Gml, "graph [ node [ id 1 ]\n node [ id 1 ] ]", "in:2: node identifier \"1\" given twice"},
        Refused{Format::Gml, "graph [ node [ id 1\n w 1,5 ] ]", "in:2: value of key w is not a number"},
        Refused{Format::Gml, "graph [ ]\n]", "in:2: \"]\" without a matching \"[\""},
        Refused{Format::Gml, "graph [\n directed 2 ]", "in:2: directed is neither 0 nor 1"},
        Refused{Format::Gml, "graph [\n  { ]", "in:2: expected a key, found \"{\""},
        Refused{Format::Gml, "Creator \"x\"", "in: the file holds no graph"},
        Refused{Format::Gml, "graph [\n node [ id \"caf\xE9\" ] ]", "in:2: node identifier is not UTF-8 text"}));

// Builds 400008 bytes on a single line, opening 100000 lists and closing none. A parser that
// recursed once for each list could run out of stack, so the refusal has to come from a depth
// limit, long before the end of the text.
TEST(GmlReader, RefusesDeepNestingWithoutExhaustingTheStack) {
  std::string text = "graph [ ";
  for (int i = 0; i < 100000; ++i) text += "a [ ";
  try {
    readGraphs(Format::Gml, "deep", text);
    FAIL();
  } catch (const ImportError &error) {
    // The whole message is compared here, including the limit of 64. A report about an unclosed
    // list would show that the reader had gone on to the end.
    EXPECT_STREQ(error.what(), "deep:1: lists nested more than 64 deep");
  }
}

// Each call pins one rule of the choice, with contents that would mislead a simpler one.
TEST(InputFormat, ChoosesByExtensionThenByContent) {
  // The extension is matched in any case, and it decides even with no content to look at.
  EXPECT_EQ(formatOf("a/b.GXL", ""), Format::Gxl);
  // The content looks like GML, but a known extension wins.
  EXPECT_EQ(formatOf("b.graphml", "graph ["), Format::Graphml);
  // The extension xml fits more than one format, so the content decides, past the XML declaration
  // and the document type.
  EXPECT_EQ(formatOf("b.xml", "<?xml version='1.0'?>\n<!DOCTYPE gxl>\n<gxl>"), Format::Gxl);
  // A namespace prefix on the root element does not hide its name.
  EXPECT_EQ(formatOf("b", "<g:graphml xmlns:g='x'>"), Format::Graphml);
  EXPECT_EQ(formatOf("b.txt", "graph [ ]"), Format::Gml);
  // The dot belongs to the directory; the file b has no extension, so the content decides.
  EXPECT_EQ(formatOf("dir.gxl/b", "graph [ ]"), Format::Gml);
}
