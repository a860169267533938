// LAPACK reports a routine called with an invalid argument through xerbla_,
// whose standard version writes with the Fortran run time and stops the
// process. The static kestrel links its own instead, which returns: the
// routine then returns with its error code, and nothing the simplex method
// answers is trusted unchecked anyway (lp_relaxation.h), so at worst a
// relaxation proves less. (Linked as an object of the program, so that it
// comes before the LAPACK archive.)
#include <cstddef>

extern "C" void xerbla_(const char *, const int *, std::size_t) {}
