// The target that owns the test programs' precompiled GoogleTest header
// (tests/CMakeLists.txt); it has no code of its own.
