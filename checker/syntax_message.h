// The message for a token that the grammar cannot take: what was found, what
// the grammar expected there, and a hint where the likely slip is known.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "tokens.h"

std::string syntaxMessage(TokenKind found, std::string_view text, const std::vector<TokenKind> &expected);
