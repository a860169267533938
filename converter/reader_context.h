// The state of one reader: the records the parser's actions fill, and the
// scanner with what it tells about the token last read. Internal to the
// reading library (and its tests); programs use graph_reader.h.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "graph_reader.h"
#include "records.h"

struct ReaderContext {
  explicit ReaderContext(Diagnostics sink);
  ~ReaderContext();
  ReaderContext(const ReaderContext &) = delete;
  ReaderContext &operator=(const ReaderContext &) = delete;

  // The records.
  Graph graph1;  // pattern graph
  Graph graph2;  // target graph
  Graph *currentGraph = nullptr;
  Node *currentNode = nullptr;
  Edge *currentEdge = nullptr;
  int currentFeature = 0;
  int readingNode = 0;
  int readingEdge = 0;
  std::unique_ptr<OptionalData> distanceSystem;
  std::unique_ptr<OptionalData> creationSystem;
  OptionalData *distanceWeights = nullptr;
  OptionalData *creationWeights = nullptr;
  std::vector<OptionalData *> weightSystems;

  // Fresh records: empty graphs, both systems emptied (distance scalars 0,
  // creation scalars 1e9), nothing registered, no graph current.
  void resetRecords();
  // Makes graph1 current with no node or edge section open, as before the
  // first graph file of a run.
  void startGraphs();
  // Registers a system whose file was given and opened.
  void registerSystem(OptionalData *system);

  // The scanner (a reentrant flex scanner), created at the first read.
  void *scanner = nullptr;
  // Points the scanner at the first byte of `file` (creating it if needed).
  void beginFile(FILE *file, std::string_view name);
  // After a failed read: the scanner is dropped, to be made afresh.
  void abandonScanner();
  std::string fileName;       // of the file being read, for messages
  long long consumed = 0;     // bytes of the file matched so far
  long long tokenOffset = 0;  // of the last token matched
  int tokenLength = 0;
  // NAME texts handed to the parser. A name is used by the action of the
  // feature it starts, before at most one more name is scanned (the parser
  // looks one token ahead), so two places suffice.
  std::string names[2];
  int nextName = 0;
  TokenObserver observer;

  Diagnostics diagnostics;
  void note(std::string_view text) const { diagnostics(text); }
  // Ends the read: a ConversionError with this status and exact message,
  // placed at the last token read.
  [[noreturn]] void fail(int status, std::string message) const;
  // "\nParsing error : syntax error\n" at the last token, with what the
  // grammar found and expected there when it knows.
  [[noreturn]] void syntaxError(std::optional<SyntaxErrorDetail> detail = std::nullopt) const;
};

// printf-style formatting into a string (any length).
std::string formatText(const char *format, ...) __attribute__((format(printf, 1, 2)));

// Parses one file from its first byte with the context's scanner and parser.
// A failure throws ConversionError (the scanner is then made afresh at the
// next read); the file is left open.
void parseFile(ReaderContext &context, FILE *file, std::string_view name);
// The scanner alone: every token of the file, handed to `observer`.
void scanFile(ReaderContext &context, FILE *file, std::string_view name, const TokenObserver &observer);
// At the end of a graph block: every edge end resolved to the position of
// the node it names; a repeated identifier or an end naming no node fails.
void resolveEdgeEnds(ReaderContext &context, Graph *graph);
// The checks corvel makes between the two graphs before writing a model.
void checkComparable(const ReaderContext &context);
