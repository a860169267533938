// The scanner as the reader drives it (internal to the reading library).
#pragma once

#include <cstdio>
#include <string_view>

#include "parser.hpp"

struct ReaderContext;

// A scanner whose state belongs to `context`.
void *createScanner(ReaderContext *context);
void destroyScanner(void *scanner);
// The next read starts from the first byte of `file`; the buffer keeps its size.
void restartScanner(void *scanner, FILE *file);
// The next token of the context's file, with its value, its offset recorded
// in the context and the context's token observer told.
int nextToken(YYSTYPE *value, ReaderContext *context);
// The grammar's name of a token code.
std::string_view tokenKindName(int kind);
