// Texts that the scanner reads otherwise than a person most likely meant:
// characters it drops, words it splits into several tokens ('.5', '1e3',
// '12abc', 'x-1'), the directed flag written with other spacing, numbers it
// cannot hold. Works on the token stream of one file with the tokens'
// offsets, so that it can be given any list of tokens.
#pragma once

#include <cstddef>
#include <vector>

#include "findings.h"
#include "source_text.h"
#include "tokens.h"

// `tokens` are the tokens the scanner delivered for `file`, in order; the
// text after the last of them (which is the end of the input when the whole
// file was read) has not been scanned and is not looked at.
void lintText(const SourceText &file, const std::vector<TokenEvent> &tokens, Report &report);
