/*
 * Rebuilds nodes, edges, features and weight entries from a flat token list in one forward pass,
 * without running the grammar again. Two pointers carry the state: the element that is open and
 * the weights section that was last begun, and a name followed by a number goes to the first of
 * them that is set. A list that was cut short yields the records up to the cut.
 */
#include "file_model.h"

#include <string_view>

#include "number_text.h"

namespace {

int integerValue(std::string_view text) {
  int value = 0;
  integerFromText(text.data(), static_cast<int>(text.size()), &value);
  return value;
}

// An integer token is converted as an int and then widened. For a real, the copy into a string
// supplies the terminating null that a view into the file lacks.
double numberValue(TokenKind kind, std::string_view text) {
  if (kind == TokenKind::Integer) return integerValue(text);
  return realFromText(std::string(text).c_str(), static_cast<int>(text.size()));
}

bool isNumber(TokenKind kind) { return kind == TokenKind::Integer || kind == TokenKind::Real; }

}  // namespace

FileModel modelFromTokens(std::span<const TokenEvent> tokens, const std::string &text) {
  FileModel model;
  // Looking past the last token gives EndOfInput, so the look-ahead below needs no bounds test of
  // its own.
  auto kindAt = [&](std::size_t i) { return i < tokens.size() ? tokens[i].kind : TokenKind::EndOfInput; };
  auto textAt = [&](std::size_t i) {
    const TokenEvent &t = tokens[i];
    // The test keeps substr from throwing on an offset past the end; a length that is too long is
    // cut by substr itself.
    return t.offset <= text.size() ? std::string_view(text).substr(t.offset, t.length) : std::string_view();
  };
  if (!tokens.empty()) {
    if (tokens[0].kind == TokenKind::Graph) model.form = FileForm::Graph;
    if (tokens[0].kind == TokenKind::NodesFeaturesWeights) model.form = FileForm::Weights;
  }
  if (model.form == FileForm::Graph) model.graph.offset = tokens[0].offset;

  // Points into a vector that may move its items when it grows, so it is taken anew after each
  // push_back.
  ElementAt *element = nullptr;                   // the node or edge whose features come next
  std::vector<WeightEntryAt> *entries = nullptr;  // the weights section whose entries come next
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const TokenEvent &t = tokens[i];
    switch (t.kind) {
      case TokenKind::Directed:
        model.graph.hasDirected = true;
        // The digit is the last character of the Directed token itself, not a token after it.
        model.graph.directed = textAt(i).back() == '1' ? 1 : 0;
        break;
      case TokenKind::Node:
      case TokenKind::Edge: {
        auto &list = t.kind == TokenKind::Node ? model.graph.nodes : model.graph.edges;
        // "node" "[" "id" INTEGER, or "edge" "[" "source" INTEGER "target" INTEGER
        const std::size_t header = t.kind == TokenKind::Node ? 4 : 6;
        // A header cut off by the end of the list makes no element: "edge [ source 3 target" is
        // five tokens of the six needed.
        bool whole = i + header <= tokens.size() && kindAt(i + 1) == TokenKind::OpenBracket &&
                     kindAt(i + 3) == TokenKind::Integer &&
                     (t.kind == TokenKind::Node || kindAt(i + 5) == TokenKind::Integer);
        element = nullptr;
        if (!whole) break;
        ElementAt e;
        e.offset = t.offset;
        e.first = integerValue(textAt(i + 3));
        e.firstOffset = tokens[i + 3].offset;
        if (t.kind == TokenKind::Edge) {
          e.second = integerValue(textAt(i + 5));
          e.secondOffset = tokens[i + 5].offset;
        }
        list.push_back(std::move(e));
        element = &list.back();
        // Leaves `i` on the last header token, and the loop's own step then moves to the first
        // feature.
        i += header - 1;
        break;
      }
      case TokenKind::NodesFeaturesWeights:
        entries = &model.weights.nodeEntries;
        break;
      case TokenKind::EdgesFeaturesWeights:
        entries = &model.weights.edgeEntries;
        break;
      case TokenKind::Name:
        // A name whose number is missing, as when the reading stopped between the two, is left
        // out.
        if (i + 1 < tokens.size() && isNumber(tokens[i + 1].kind)) {
          double value = numberValue(tokens[i + 1].kind, textAt(i + 1));
          if (element != nullptr)
            element->features.push_back({std::string(textAt(i)), value, t.offset});
          else if (entries != nullptr)
            entries->push_back({std::string(textAt(i)), value, t.offset});
          ++i;
        }
        break;
      case TokenKind::CloseBracket:
        // The bracket that closes the graph itself comes when no element is open and so changes
        // nothing.
        if (element != nullptr) element->closed = true;
        element = nullptr;
        break;
      default:
        break;
    }
  }
  return model;
}
