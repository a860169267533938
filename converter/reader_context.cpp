/*
 * Keeps the state that one reader's scanning, parsing and record building share: the records, what
 * is current among them, and the file and token position that errors carry. resetRecords gives a
 * blank start, startGraphs selects the first graph, and beginFile attaches a stream to a scanner
 * that is created once and then reused. The functions at the end work on graphs already read: they
 * turn edge ends into node positions and check that two graphs can be compared.
 */
#include "reader_context.h"

#include <cstdarg>
#include <cstdio>
#include <unordered_map>
#include <utility>

#include "exit_status.h"
#include "scanner_control.h"

std::string formatText(const char *format, ...) {
  va_list arguments;
  va_start(arguments, format);
  va_list again;
  // The first vsnprintf uses up its argument list, so the second pass needs its own copy.
  va_copy(again, arguments);
  int length = std::vsnprintf(nullptr, 0, format, arguments);
  va_end(arguments);
  std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
  // The first pass only measured: for "%d" and 42 it gives 2, and this one may write 3 bytes, the
  // NUL falling on the string's own terminator.
  if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, again);
  va_end(again);
  return text;
}

ReaderContext::ReaderContext(Diagnostics sink) : diagnostics(std::move(sink)) {
  // Calling an empty std::function throws, so an absent sink becomes one that discards its text.
  if (!diagnostics) diagnostics = [](std::string_view) {};
  resetRecords();
}

ReaderContext::~ReaderContext() { destroyScanner(scanner); }

void ReaderContext::resetRecords() {
  graph1 = Graph{};
  graph2 = Graph{};
  currentGraph = nullptr;
  currentNode = nullptr;
  currentEdge = nullptr;
  currentFeature = 0;
  readingNode = 0;
  readingEdge = 0;
  // New systems are made rather than old ones cleared, because readConversion moves the old ones
  // out. The raw pointers and weightSystems have to follow, or they would refer to systems held
  // elsewhere or destroyed.
  distanceSystem = std::make_unique<OptionalData>();
  creationSystem = std::make_unique<OptionalData>();
  distanceWeights = distanceSystem.get();
  creationWeights = creationSystem.get();
  weightSystems.clear();
  initOneOptionalData(distanceWeights);
  initOneOptionalData(creationWeights);
  // Set after initOneOptionalData so that these starting scalars are the ones that hold.
  distanceWeights->nodeScalar = 0.0;
  distanceWeights->edgeScalar = 0.0;
  creationWeights->nodeScalar = 1e9;
  creationWeights->edgeScalar = 1e9;
}

void ReaderContext::startGraphs() {
  readingNode = 0;
  readingEdge = 0;
  currentGraph = &graph1;
}

// Registration order is the order of weightSystems: distances first when both files are given.
void ReaderContext::registerSystem(OptionalData *system) {
  system->provided = 1;
  weightSystems.push_back(system);
}

void ReaderContext::beginFile(FILE *file, std::string_view name) {
  // Rejected before anything changes; this error carries no file name and keeps offset -1.
  if (file == nullptr)
    throw ConversionError(kStatusRejected, "ERROR: could not open data file: " + std::string(name) + "\n");
  if (scanner == nullptr) scanner = createScanner(this);
  fileName.assign(name);
  // Positions restart for each file, so an error in the target is not reported with the pattern's
  // last token.
  consumed = 0;
  tokenOffset = 0;
  tokenLength = 0;
  restartScanner(scanner, file);
}

void ReaderContext::abandonScanner() {
  destroyScanner(scanner);
  // Makes the next beginFile create a fresh scanner.
  scanner = nullptr;
}

void ReaderContext::fail(int status, std::string message) const {
  ConversionError error(status, std::move(message));
  error.file = fileName;
  error.offset = tokenOffset;
  error.length = tokenLength;
  throw error;
}

// The message is the same for every syntax error; what was found and expected travels only in
// `syntax`.
void ReaderContext::syntaxError(std::optional<SyntaxErrorDetail> detail) const {
  ConversionError error(kStatusParseError, "\nParsing error : syntax error\n");
  error.file = fileName;
  error.offset = tokenOffset;
  error.length = tokenLength;
  error.syntax = std::move(detail);
  throw error;
}

void scanFile(ReaderContext &context, FILE *file, std::string_view name, const TokenObserver &observer) {
  context.beginFile(file, name);
  // The reader's own observer is set aside for this scan and put back on both ways out.
  TokenObserver saved = std::move(context.observer);
  context.observer = observer;
  try {
    YYSTYPE value;
    while (nextToken(&value, &context) != END_OF_INPUT) {
    }
  } catch (...) {
    context.observer = std::move(saved);
    // The scanner stopped in the middle of a file, so it is dropped instead of being reused.
    context.abandonScanner();
    throw;
  }
  context.observer = std::move(saved);
}

namespace {

// Sets the file but no offset, since the fault lies in the finished graph and not at the last
// token scanned.
[[noreturn]] void failIdentifiers(const ReaderContext &context, std::string message) {
  ConversionError error(kStatusRejected, std::move(message));
  error.file = context.fileName;
  throw error;
}

}  // namespace

// When every node's id equals its position, edgeEndPositions stays empty and the edge ids already
// are positions. Otherwise each edge appends two entries, so edge j has its source at 2j and its
// target at 2j + 1: with node ids 10, 20, 30, the edge 30 -> 10 appends 2 and 0.
void resolveEdgeEnds(ReaderContext &context, Graph *graph) {
  const auto &nodes = graph->nodes;
  const int n = static_cast<int>(nodes.size());
  bool idsArePositions = true;
  for (int i = 0; i < n && idsArePositions; ++i) idsArePositions = nodes[static_cast<std::size_t>(i)].id == i;

  std::unordered_map<int, int> positions;
  if (!idsArePositions) {
    positions.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
      // emplace keeps an existing entry, so `at` names the first holder: ids 5, 7, 5 fail at
      // position 2 and report position 0.
      auto [at, inserted] = positions.emplace(nodes[static_cast<std::size_t>(i)].id, i);
      if (!inserted)
        failIdentifiers(context,
                        formatText("ERROR: in graph file %s, the node at position %d has the identifier %d, "
                                   "already given to the node at position %d\n",
                                   context.fileName.c_str(),
                                   i,
                                   at->first,
                                   at->second));
    }
    graph->edgeEndPositions.reserve(2 * graph->edges.size());
  }
  auto position = [&](int id) {
    // With three nodes, ids 0 to 2 pass, while -1 and 3 give -1.
    if (idsArePositions) return id >= 0 && id < n ? id : -1;
    auto at = positions.find(id);
    return at == positions.end() ? -1 : at->second;
  };
  int index = 0;
  for (const Edge &edge : graph->edges) {
    const int source = position(edge.source);
    const int target = position(edge.target);
    if (source < 0 || target < 0)
      failIdentifiers(context,
                      formatText("ERROR: in graph file %s, the edge at position %d (%d -> %d) names the node "
                                 "identifier %d, which no node of the graph has\n",
                                 context.fileName.c_str(),
                                 index,
                                 edge.source,
                                 edge.target,
                                 source < 0 ? edge.source : edge.target));
    if (!idsArePositions) {
      graph->edgeEndPositions.push_back(source);
      graph->edgeEndPositions.push_back(target);
    }
    ++index;
  }
}

// Node feature counts must be equal, whereas the target's edges may carry more features than the
// pattern's: 2 against 3 passes, 3 against 2 fails. If either graph has no edges there is no edge
// pair to compare, and edge counts are not checked.
void checkComparable(const ReaderContext &context) {
  const Graph &pattern = context.graph1;
  const Graph &target = context.graph2;
  if (pattern.nbNodeFeatures != target.nbNodeFeatures)
    throw ConversionError(kStatusRejected, "the number of selected features has to be the same in each graph");
  // Every edge distance reads as many values of the target edge as the
  // pattern's edges carry; a target with fewer would need values it lacks.
  if (pattern.nbEdges > 0 && target.nbEdges > 0 && target.nbEdgeFeatures < pattern.nbEdgeFeatures)
    throw ConversionError(kStatusRejected,
                          formatText("the edges of the target graph carry fewer features (%d) than those of the "
                                     "pattern graph (%d)\n",
                                     target.nbEdgeFeatures,
                                     pattern.nbEdgeFeatures));
}
