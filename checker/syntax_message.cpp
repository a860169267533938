/*
 * Builds one line of text from the token found and the kinds expected in its place. syntaxMessage
 * joins the wording from foundText and expectedText, then appends in brackets the first hint that
 * fits. The hints depend only on the arguments, and an empty string means that there is none.
 */
#include "syntax_message.h"

#include <algorithm>

namespace {

bool expects(const std::vector<TokenKind> &expected, TokenKind kind) {
  return std::find(expected.begin(), expected.end(), kind) != expected.end();
}

// A name made of a keyword and digits written together, as in 'id0'.
std::string gluedKeyword(std::string_view text) {
  // 'id0' gives "id 0", while 'id' alone and 'idx' give nothing: at least one character must
  // follow the keyword, and digits only.
  for (std::string_view keyword : {"id", "source", "target"}) {
    if (text.size() > keyword.size() && text.substr(0, keyword.size()) == keyword &&
        text.substr(keyword.size()).find_first_not_of("0123456789") == std::string_view::npos)
      return std::string(keyword) + " " + std::string(text.substr(keyword.size()));
  }
  return {};
}

std::string hint(TokenKind found, std::string_view text, const std::vector<TokenKind> &expected) {
  // Must come before the general keyword case, which would also match, since the directed flag
  // counts as a keyword. The last character of the token is its 0 or 1.
  if (found == TokenKind::Directed && expects(expected, TokenKind::Name))
    return quoted(text) + " is the directed flag, so a feature named 'directed' cannot take the value " +
           std::string(text.substr(text.size() - 1)) + " written this way: rename the feature";
  if (isKeyword(found) && expects(expected, TokenKind::Name))
    return quoted(text) + " is a keyword and cannot be a feature name";
  if (found == TokenKind::Name && !gluedKeyword(text).empty())
    return "a keyword and its number need a space between them: " + quoted(gluedKeyword(text));
  // The hint would mislead where a real number is also allowed, hence the second test.
  if (found == TokenKind::Real && expects(expected, TokenKind::Integer) && !expects(expected, TokenKind::Real))
    return "node identifiers, sources and targets are integers";
  if (found == TokenKind::Node && expects(expected, TokenKind::Edge))
    return "all nodes come before the first edge";
  if (found != TokenKind::EndOfInput && expected.size() == 1 && expected[0] == TokenKind::EndOfInput)
    return "a file holds one graph, or one weights description, and nothing after it";
  if (found == TokenKind::EndOfInput) return "the file ends too early";
  return {};
}

}  // namespace

std::string syntaxMessage(TokenKind found, std::string_view text, const std::vector<TokenKind> &expected) {
  std::string message = "syntax error: found " + foundText(found, text);
  if (!expected.empty()) {
    message += ", expected ";
    for (std::size_t i = 0; i < expected.size(); ++i) {
      // The last item is joined with "or" and the others with commas, as in "a, b or c".
      if (i > 0) message += i + 1 == expected.size() ? " or " : ", ";
      message += expectedText(expected[i]);
    }
  }
  std::string h = hint(found, text, expected);
  if (!h.empty()) message += " (" + h + ")";
  return message;
}
