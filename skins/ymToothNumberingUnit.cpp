/*
 * Checks and converts tooth numbers, builds library file names from them and mirrors a pontic
 * mesh. ValidatePonticSaveInput ties the number functions together: it parses the typed text,
 * checks it in the chosen notation and stores universal numbers. The converters throw on a bad
 * number, while the validator checks first and returns an error code.
 */
#include "skins/ymToothNumberingUnit.h"

#include <cstdio>
#include <optional>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/NumberText.h"

namespace {

constexpr char kInvalidToothNumber[] = "Invalid tooth number.";

}  // namespace

bool IsValidUniversalTooth(int32_t n) { return n >= 1 && n <= 32; }

// 18 splits into quadrant 1, tooth 8 and is valid; 19 fails on the tooth, a negative number on the
// quadrant.
bool IsValidFDITooth(int32_t n) {
  const int32_t quadrant = n / 10;
  const int32_t tooth = n % 10;
  return quadrant >= 1 && quadrant <= 4 && tooth >= 1 && tooth <= 8;
}

bool IsValidToothNumber(int32_t n, int32_t notation) {
  if (notation == tnUniversal) return IsValidUniversalTooth(n);
  if (notation == tnFDI) return IsValidFDITooth(n);
  return false;
}

// Quadrants 1 and 3 run against the universal count, 2 and 4 with it: 18 to 11 give 1 to 8, 21 to
// 28 give 9 to 16, 38 to 31 give 17 to 24, and 41 to 48 give 25 to 32.
int32_t FDIToUniversal(int32_t n) {
  if (!IsValidFDITooth(n)) throw Exception(kInvalidToothNumber);
  switch (n / 10) {
    case 1:
      return 19 - n;
    case 2:
      return n - 12;
    case 3:
      return 55 - n;
    default:
      return n - 16;
  }
}

int32_t MirrorUniversalTooth(int32_t n) {
  if (!IsValidUniversalTooth(n)) throw Exception(kInvalidToothNumber);
  // Mirror pairs add up to 17 in the upper jaw (3 and 14) and to 49 in the lower (19 and 30).
  return n <= 16 ? 17 - n : 49 - n;
}

TPonticInputError ValidatePonticSaveInput(TPonticSaveInput& input) {
  input.ToothNumber = 0;
  input.MirrorToothNumber = 0;
  std::string& folder = input.LibraryFolder;
  if (folder.empty()) return pieNoLibrary;
  if (folder.back() != '\\' && folder.back() != '/') folder += '\\';
  if (!DirectoryExists(NativePath(folder))) return pieNoSuchLibrary;
  const std::optional<int64_t> number = ParseInt(input.ToothText);
  // Without the range test the cast below would narrow 4294967304 to 8, a valid tooth.
  if (!number || *number < INT32_MIN || *number > INT32_MAX) return pieNotANumber;
  const auto n = static_cast<int32_t>(*number);
  if (!IsValidToothNumber(n, input.Notation)) return pieUnidentified;
  input.ToothNumber = input.Notation == tnFDI ? FDIToUniversal(n) : n;
  if (input.Mirror) input.MirrorToothNumber = MirrorUniversalTooth(input.ToothNumber);
  return pieNone;
}

const char* PonticInputErrorText(TPonticInputError error) {
  switch (error) {
    case pieNoLibrary:
      return "Library folder not specified.";
    case pieNoSuchLibrary:
      return "Library folder does not exist.";
    case pieNotANumber:
      return kInvalidToothNumber;
    case pieUnidentified:
      return "Unidentified tooth number.";
    default:
      return "";
  }
}

// The folder must end in a separator, as ValidatePonticSaveInput leaves it.
std::string PonticLibraryFileName(const std::string& libraryFolder, int32_t toothNumber) {
  char name[40];
  std::snprintf(name, sizeof name, "Pontic Unn%d.stl", toothNumber);
  return libraryFolder + name;
}

void MirrorPonticModel(TSysModel& model) {
  TMatrix4x4f mirror = IdentityMatrix4x4f;
  mirror[0][0] = -1;
  model.TransformBy(mirror, /*TransformCornerNormals=*/false);
  // A reflection turns the winding inside out; flipping restores outward
  // facets before the normals are computed from the corners again.
  model.Facets.FlipFacets();
  model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}
