// The tokens of graph and weights files as the checker sees them: a kind and
// where the token's text lies in the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum class TokenKind : std::uint8_t {
  EndOfInput,
  Graph,
  Directed,
  Node,
  Edge,
  OpenBracket,
  CloseBracket,
  Id,
  Source,
  Target,
  Name,
  Integer,
  Real,
  NodesFeaturesWeights,
  EdgesFeaturesWeights,
};

struct TokenEvent {
  TokenKind kind;
  std::uint32_t length;  // bytes of text; 0 for the end of the input
  std::size_t offset;    // first byte of the token's text in the file
};

// True for the words the scanner reads as keywords rather than as names.
bool isKeyword(TokenKind kind);

// What the grammar calls for, as a reader would say it: "a feature name",
// "an integer", "'graph'", "the end of the file".
std::string expectedText(TokenKind kind);

// The token actually found, with its text: "the name 'abc'", "the integer 5",
// "'source'", "the end of the file". `text` is the token's text in the file.
std::string foundText(TokenKind kind, std::string_view text);

// A piece of file text made printable inside single quotes: bytes outside
// printable ASCII and the backslash become \xNN escapes, and text beyond
// `limit` bytes is cut with "...".
std::string quoted(std::string_view text, std::size_t limit = 40);
