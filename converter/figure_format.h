// Text form of the cost model's figures.
#pragma once

#include <cstddef>

// Longest text formatFigure can produce: sign, 309 integer digits, point,
// six decimals ("-1.797...e308" written out in full is 317 characters).
inline constexpr std::size_t kMaxFigureChars = 320;

// Writes v exactly as printf("%lf", v) writes it in the C locale (including
// "inf", "-inf", "nan" and "-nan") at out, which must have room for
// kMaxFigureChars characters. Returns the position after the last character;
// no terminating NUL is written, and the bytes after it are left as they were.
char *formatFigure(double v, char *out);
