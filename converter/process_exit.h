// The one way corvel ends its process.
#pragma once

// Ends the process with the given status. Every exit of corvel, success and
// failure alike, passes through here, so that a harness (a fuzzing build, the
// in-process tests) can link its own definition in place of process_exit.cpp.
[[noreturn]] void endProcess(int status);
