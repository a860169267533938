// Exit statuses of corvel, carried by the reader's and the writer's errors.
#pragma once

inline constexpr int kStatusSuccess = 0;
inline constexpr int kStatusParseError = 1;    // syntax error, exhausted parser stack, integer out of range
inline constexpr int kStatusScannerError = 2;  // read failure, scanner buffer cannot grow or be created
inline constexpr int kStatusWriteError = 3;    // the cost model could not be written
inline constexpr int kStatusOutOfMemory = 4;   // any other allocation failure
inline constexpr int kStatusRejected = 255;    // usage, feature counts, identifiers, internal guard
