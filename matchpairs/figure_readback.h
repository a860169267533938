// A figure of the cost model exactly as kestrel has it after reading corvel's
// text: written with the converter's own formatter (six decimals), read back
// with the solver's own reader.
#pragma once

namespace matchpairs {

// Sets `out` and returns an empty string, or returns why the solver refuses
// the figure (NaN, -inf).
const char *figureAsRead(double value, double &out);

}  // namespace matchpairs
