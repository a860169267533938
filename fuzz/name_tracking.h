// Releasing the feature names that a run of corvel leaves behind.
//
// The scanner hands every NAME to the parser as a strdup copy, which the
// feature action frees. When the run ends inside a parse (a syntax error, an
// integer out of range), the names still on the parser's stack or in its
// lookahead are left to the process end, which never comes under a fuzzer.
// The fuzz build links with --wrap=strdup and --wrap=free, so that the names
// allocated during a run are known, and frees those the run left behind;
// every other allocation stays under the leak checker.
#pragma once

// Records strdup results from now on.
void startNameTracking();
// Frees the recorded copies that are still allocated and stops recording.
void releaseUnownedNames();
