#pragma once
// Tooth numbers of the pontic library. Library files are named by the
// universal number (1 to 32, upper right third molar first, round the upper
// jaw and back along the lower); operators may type the two-digit FDI
// number (quadrant 1 to 4, tooth 1 to 8) instead, which is converted here.
// The pontic's mirror tooth is the same tooth on the other side of the jaw.

#include <cstdint>
#include <string>

#include "platform/Exceptions.h"

class TSysModel;

// 0 universal (UNN), 1 FDI.
enum TToothNotation : int32_t { tnUniversal = 0, tnFDI = 1 };

bool IsValidUniversalTooth(int32_t n);
bool IsValidFDITooth(int32_t n);
// False for a notation other than the two above.
bool IsValidToothNumber(int32_t n, int32_t notation);
// Raise Exception "Invalid tooth number." outside their ranges.
int32_t FDIToUniversal(int32_t n);
int32_t MirrorUniversalTooth(int32_t n);

// The checks of the "Add to Library" dialog, in the order it shows them.
enum TPonticInputError : int32_t {
  pieNone = 0,
  pieNoLibrary,      // "Library folder not specified."
  pieNoSuchLibrary,  // "Library folder does not exist."
  pieNotANumber,     // "Invalid tooth number."
  pieUnidentified,   // "Unidentified tooth number."
};

struct TPonticSaveInput {
  // In: the folder as typed; out: with its trailing separator.
  std::string LibraryFolder;
  std::string ToothText;
  int32_t Notation = tnUniversal;
  bool Mirror = false;
  // Out, universal numbers; the mirror number is 0 without Mirror.
  int32_t ToothNumber = 0;
  int32_t MirrorToothNumber = 0;
};

// Checks Input and fills its outputs; stops at the first failure.
TPonticInputError ValidatePonticSaveInput(TPonticSaveInput& input);
const char* PonticInputErrorText(TPonticInputError error);

// Library folder + "Pontic Unn<n>.stl".
std::string PonticLibraryFileName(const std::string& libraryFolder, int32_t toothNumber);

// The pontic of the mirror tooth: X negated, every facet turned so that the
// mirrored mesh still faces outwards, normals recomputed.
void MirrorPonticModel(TSysModel& model);
