/*
 * Turns token kinds and file text into the words used in messages. expectedText needs only the
 * kind, while foundText also shows the token's own text, passed through quoted so that control
 * bytes and long names cannot disturb the output.
 */
#include "tokens.h"

#include <cstdio>

bool isKeyword(TokenKind kind) {
  switch (kind) {
    case TokenKind::Graph:
    case TokenKind::Directed:
    case TokenKind::Node:
    case TokenKind::Edge:
    case TokenKind::Id:
    case TokenKind::Source:
    case TokenKind::Target:
    case TokenKind::NodesFeaturesWeights:
    case TokenKind::EdgesFeaturesWeights:
      return true;
    default:
      return false;
  }
}

std::string expectedText(TokenKind kind) {
  switch (kind) {
    case TokenKind::EndOfInput: return "the end of the file";
    case TokenKind::Graph: return "'graph'";
    case TokenKind::Directed: return "'directed 0' or 'directed 1'";
    case TokenKind::Node: return "'node'";
    case TokenKind::Edge: return "'edge'";
    case TokenKind::OpenBracket: return "'['";
    case TokenKind::CloseBracket: return "']'";
    case TokenKind::Id: return "'id'";
    case TokenKind::Source: return "'source'";
    case TokenKind::Target: return "'target'";
    case TokenKind::Name: return "a feature name";
    case TokenKind::Integer: return "an integer";
    case TokenKind::Real: return "a real number";
    case TokenKind::NodesFeaturesWeights: return "'nodes_features_weights'";
    case TokenKind::EdgesFeaturesWeights: return "'edges_features_weights'";
  }
  // Reached only by a value outside the enumeration, since the switch names each enumerator. A new
  // kind needs its own case above.
  return "?";
}

std::string foundText(TokenKind kind, std::string_view text) {
  switch (kind) {
    case TokenKind::EndOfInput: return "the end of the file";
    case TokenKind::Name: return "the name " + quoted(text);
    case TokenKind::Integer: return "the integer " + quoted(text);
    case TokenKind::Real: return "the real number " + quoted(text);
    // Keywords and brackets speak for themselves, so their text is shown without a description.
    default: return quoted(text);
  }
}

std::string quoted(std::string_view text, std::size_t limit) {
  std::string out = "'";
  // The limit counts bytes of the input, not of the result: 40 bytes that all need escapes become
  // 160 characters.
  std::size_t shown = text.size() > limit ? limit : text.size();
  for (std::size_t i = 0; i < shown; ++i) {
    // Where char is signed, a byte such as 0xe9 would be negative and print as more than two hex
    // digits.
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out += static_cast<char>(c);
    } else {
      // Room for the backslash, the x, two hex digits and the terminating null.
      char escape[5];
      std::snprintf(escape, sizeof escape, "\\x%02x", c);
      out += escape;
    }
  }
  if (shown < text.size()) out += "...";
  out += "'";
  return out;
}
