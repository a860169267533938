// Numbers as the standard formats write them, and as graph files must.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace graphimport {

// The value of a decimal number text, [+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([Ee][+-]?[0-9]+)?,
// with blanks around it allowed: ".5", "-.20", "1.E-05", "1e3" and "7" are
// numbers; "nan", "inf", "0x10", "1,5" and "" are not. The value is rounded
// to the nearest double; beyond the double range it is infinite.
std::optional<double> numberFromText(std::string_view text);

// A finite double written so that a graph file reads exactly it back: a
// 32-bit integer as digits, anything else as the shortest round-trip digits
// in the form [+-]?[0-9]+\.[0-9]+([Ee][+-]?[0-9]+)?.
std::string graphFileNumber(double value);

}  // namespace graphimport
