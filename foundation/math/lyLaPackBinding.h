#pragma once
// The binding of the double-precision LAPACK library (linked, so the program
// does not start without it).
//
// Every argument is passed by address and matrices column by column with the
// row count as leading dimension, which is TMatrix's own layout. The Fortran
// routines take one hidden length per character option after the listed
// arguments; pass 1 for each.
//
// Integer results of the routines are LAPACK's info codes: 0 success,
// negative an illegal argument (reported, never fatal), positive a numerical
// failure.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

// The names are the library's own entry points.
// NOLINTBEGIN(readability-identifier-naming)
extern "C" {
void dgesvd_(const char* jobu, const char* jobvt, const int32_t* m, const int32_t* n, double* a, const int32_t* lda,
             double* s, double* u, const int32_t* ldu, double* vt, const int32_t* ldvt, double* work,
             const int32_t* lwork, int32_t* info, size_t jobuLength, size_t jobvtLength);
void dgeev_(const char* jobvl, const char* jobvr, const int32_t* n, double* a, const int32_t* lda, double* wr,
            double* wi, double* vl, const int32_t* ldvl, double* vr, const int32_t* ldvr, double* work,
            const int32_t* lwork, int32_t* info, size_t jobvlLength, size_t jobvrLength);
void dsysv_(const char* uplo, const int32_t* n, const int32_t* nrhs, double* a, const int32_t* lda, int32_t* ipiv,
            double* b, const int32_t* ldb, double* work, const int32_t* lwork, int32_t* info, size_t uploLength);
void dgetrf_(const int32_t* m, const int32_t* n, double* a, const int32_t* lda, int32_t* ipiv, int32_t* info);
void dgetrs_(const char* trans, const int32_t* n, const int32_t* nrhs, const double* a, const int32_t* lda,
             const int32_t* ipiv, double* b, const int32_t* ldb, int32_t* info, size_t transLength);
void dpotrf_(const char* uplo, const int32_t* n, double* a, const int32_t* lda, int32_t* info, size_t uploLength);
void dpotri_(const char* uplo, const int32_t* n, double* a, const int32_t* lda, int32_t* info, size_t uploLength);
}
// NOLINTEND(readability-identifier-naming)

// Run once by the program's start-up: resolves the table of entry points by
// name and lets the library do one decomposition before any caller asks for
// one. Does nothing when already loaded.
void LoadLapackLibrary();
// Run at program end: empties the table.
void UnloadLapackLibrary();
bool LapackLibraryLoaded();

// The table's routine names, in alphabetical order.
std::span<const char* const> LapackRoutineNames();
// The resolved entry point of a routine of the table; nullptr when the library
// lacks it, the name is not in the table or the library is not loaded.
void* LapackEntryPoint(std::string_view name);
