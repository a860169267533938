#include "text_lint.h"

#include <cmath>
#include <string>
#include <string_view>

#include "number_text.h"

namespace {

// Text that the scanner drops as a whole without a word about it.
constexpr std::string_view kSkippedText = "feature \"ZMIN\"";

bool isSeparator(unsigned char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

bool isLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// One piece of a word: a token, or bytes the scanner dropped.
struct Piece {
  enum Kind { Token, Dropped, Skipped } kind;
  std::size_t offset;
  std::size_t length;
  TokenKind token = TokenKind::EndOfInput;
};

// The bytes of a file between two separators (white space outside tokens, or
// a bracket), with what the scanner made of them.
struct Word {
  std::vector<Piece> pieces;
  std::size_t begin() const { return pieces.front().offset; }
  std::size_t end() const { return pieces.back().offset + pieces.back().length; }
};

// The value of a number token as the converter takes it, for messages.
std::string numberValueText(TokenKind kind, std::string_view text) {
  if (kind == TokenKind::Integer) {
    int value;
    if (integerFromText(text.data(), static_cast<int>(text.size()), &value)) return std::to_string(value);
  }
  return std::string(text);
}

std::string pieceText(const SourceText &file, const Piece &p) {
  std::string_view text = file.slice(p.offset, p.length);
  switch (p.token) {
    case TokenKind::Integer: return "the integer " + numberValueText(p.token, text);
    case TokenKind::Real: return "the real number " + std::string(text);
    case TokenKind::Name: return "the name " + quoted(text);
    default: return quoted(text);
  }
}

// "a", "a and b", "a, b and c".
std::string listText(const std::vector<std::string> &items) {
  std::string out;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) out += i + 1 == items.size() ? " and " : ", ";
    out += items[i];
  }
  return out;
}

// The number of decimal digits in `text` from `at` on.
std::size_t digitsAt(std::string_view text, std::size_t at) {
  std::size_t n = 0;
  while (at + n < text.size() && text[at + n] >= '0' && text[at + n] <= '9') ++n;
  return n;
}

// The length of the exponent ([eE][+-]?[0-9]+) at `at` in `text`, 0 when
// there is none.
std::size_t exponentAt(std::string_view text, std::size_t at) {
  if (at >= text.size() || (text[at] != 'e' && text[at] != 'E')) return 0;
  std::size_t n = 1;
  if (at + n < text.size() && (text[at + n] == '+' || text[at + n] == '-')) ++n;
  const std::size_t digits = digitsAt(text, at + n);
  return digits == 0 ? 0 : n + digits;
}

// The number the writer of a misread word most likely meant, written the way
// the scanner reads it as one token; empty when the word is no such number.
// The whole word is one of
//   [+-]?.D+E?        a full stop with no digits before it: [+-]?0.D+E?
//   [+-]?D+.?E        an exponent with no fraction:         [+-]?D+.0E
//   [+-]?D+.          a full stop with no digits after it:  [+-]?D+.0
// (D+ digits, E an exponent [eE][+-]?D+).
std::string suggestedNumber(std::string_view text) {
  const std::size_t sign = !text.empty() && (text[0] == '+' || text[0] == '-') ? 1 : 0;
  const std::size_t whole = digitsAt(text, sign);
  if (whole == 0) {
    if (sign >= text.size() || text[sign] != '.') return {};
    const std::size_t fraction = digitsAt(text, sign + 1);
    const std::size_t end = sign + 1 + fraction;
    if (fraction == 0 || end + exponentAt(text, end) != text.size()) return {};
    return std::string(text.substr(0, sign)) + "0." + std::string(text.substr(sign + 1));
  }
  const std::size_t stop = sign + whole;
  const bool hasStop = stop < text.size() && text[stop] == '.';
  const std::size_t exponent = exponentAt(text, stop + hasStop);
  if (exponent > 0 && stop + hasStop + exponent == text.size())
    return std::string(text.substr(0, stop)) + ".0" + std::string(text.substr(stop + hasStop));
  if (hasStop && stop + 1 == text.size()) return std::string(text.substr(0, stop)) + ".0";
  return {};
}

void lintWord(const SourceText &file, const Word &word, Report &report) {
  if (word.pieces.size() == 1 && word.pieces[0].kind == Piece::Token) return;  // read as written
  std::vector<std::string> read;
  std::vector<std::string> dropped;
  bool hasQuote = false;
  for (const Piece &p : word.pieces) {
    std::string_view text = file.slice(p.offset, p.length);
    if (p.kind != Piece::Skipped && text.find('"') != std::string_view::npos) hasQuote = true;
    if (p.kind == Piece::Token)
      read.push_back(pieceText(file, p));
    else if (p.kind == Piece::Skipped)
      dropped.push_back(quoted(text) + " (skipped as a whole)");
    else
      dropped.push_back(quoted(text));
  }
  if (read.size() == 1 && dropped.empty()) return;

  std::string_view text = file.slice(word.begin(), word.end() - word.begin());
  std::string message;
  if (read.empty()) {
    if (word.pieces.size() == 1 && word.pieces[0].kind == Piece::Skipped)
      message = quoted(text) + " is dropped: the scanner skips this exact text";
    else if (word.pieces.size() == 1)
      message = quoted(text) + " is dropped: it begins no token";
    else
      message = quoted(text) + " is dropped: " + listText(dropped);
    if (text.front() == '#' || text.substr(0, 2) == "//" || text.front() == ';' || text.front() == '%')
      message += "; there are no comments, so the words after it are read";
  } else {
    message = quoted(text) + " is read as " + listText(read);
    if (!dropped.empty()) message += "; " + listText(dropped) + (dropped.size() == 1 ? " is" : " are") + " dropped";
  }
  std::string number = suggestedNumber(text);
  if (!number.empty())
    message += " (a real number has digits on both sides of its full stop and an exponent only after them: write " +
               number + ")";
  else if (hasQuote)
    message += " (double quotes enclose nothing: a quote after the first letter of a name is part of the name)";
  report.warning(placeIn(file, word.begin()), message);
}

// Checks that concern one token by itself.
void lintToken(const SourceText &file, const TokenEvent &token, const TokenEvent *next, Report &report) {
  std::string_view text = file.slice(token.offset, token.length);
  const Place place = placeIn(file, token.offset);
  if (token.kind == TokenKind::Integer) {
    int value;
    if (!integerFromText(text.data(), static_cast<int>(text.size()), &value))
      report.error(place, quoted(text) + " does not fit in a 32-bit integer (-2147483648 to 2147483647): corvel stops here");
  } else if (token.kind == TokenKind::Real) {
    double value = realFromText(std::string(text).c_str(), static_cast<int>(text.size()));
    if (std::isinf(value))
      report.warning(place, quoted(text) + " is beyond the range of a double and is read as " +
                                (value < 0 ? "-infinity" : "infinity"));
    else if (value == 0 && text.find_first_of("123456789") < text.find_first_of("eE"))
      report.warning(place, quoted(text) + " is too small for a double and is read as 0");
  } else if (token.kind == TokenKind::Name && text == "directed") {
    std::string message = "'directed' is read as a feature name, not as the directed flag, which is written "
                          "'directed 0' or 'directed 1' with exactly one space";
    if (next != nullptr && (next->kind == TokenKind::Integer || next->kind == TokenKind::Real))
      message = quoted(file.slice(token.offset, next->offset + next->length - token.offset)) + ": " + message;
    report.warning(place, message);
  }
}

}  // namespace

void lintText(const SourceText &file, const std::vector<TokenEvent> &tokens, Report &report) {
  const std::string &bytes = file.bytes();
  Word current;  // the word being read, checked as soon as it ends
  auto endWord = [&] {
    if (current.pieces.empty()) return;
    lintWord(file, current, report);
    current.pieces.clear();
  };
  // Classifies the dropped bytes of [from, to): separators end words, the
  // skipped text is one piece, every other byte a dropped piece of its own
  // (joined with its neighbours below).
  auto gap = [&](std::size_t from, std::size_t to) {
    std::size_t i = from;
    while (i < to) {
      const unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (isSeparator(c)) {
        endWord();
        ++i;
      } else if (isLetter(c) && std::string_view(bytes).substr(i, kSkippedText.size()) == kSkippedText &&
                 i + kSkippedText.size() <= to) {
        current.pieces.push_back({Piece::Skipped, i, kSkippedText.size()});
        i += kSkippedText.size();
      } else {
        if (!current.pieces.empty() && current.pieces.back().kind == Piece::Dropped &&
            current.pieces.back().offset + current.pieces.back().length == i)
          current.pieces.back().length += 1;
        else
          current.pieces.push_back({Piece::Dropped, i, 1});
        ++i;
      }
    }
  };

  std::size_t position = 0;
  for (std::size_t t = 0; t < tokens.size(); ++t) {
    const TokenEvent &token = tokens[t];
    // Tokens lie in order within the file; anything else is not looked at.
    if (token.offset < position || token.offset > bytes.size() || token.length > bytes.size() - token.offset) break;
    gap(position, token.offset);
    position = token.offset + token.length;
    if (token.kind == TokenKind::EndOfInput) break;
    lintToken(file, token, t + 1 < tokens.size() ? &tokens[t + 1] : nullptr, report);
    if (token.kind == TokenKind::OpenBracket || token.kind == TokenKind::CloseBracket) {
      endWord();
      continue;
    }
    current.pieces.push_back({Piece::Token, token.offset, token.length, token.kind});
  }
  endWord();
}
