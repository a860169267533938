// Values of the number tokens of graph and weights files.
#pragma once

// The value of an INTEGER token's text ([+-]?[0-9]+, `length` characters):
// stores it in *value and returns true when it lies within the signed 32-bit
// range, where it is what atoi gives; returns false otherwise.
bool integerFromText(const char *text, int length, int *value);

// The value of a REAL token's text ([+-]?[0-9]+\.[0-9]+([Ee][+-]?[0-9]+)?,
// `length` characters followed by a NUL), exactly as strtod (and so atof)
// gives it: correctly rounded to nearest, infinity beyond the double range.
double realFromText(const char *text, int length);
