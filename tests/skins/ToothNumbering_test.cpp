// Tooth numbers of the pontic library, the checks of its "Add to Library"
// dialog and the mirrored pontic.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "skins/ymToothNumberingUnit.h"
#include "support/TempDir.h"

namespace {

// FDI counts teeth 1 to 8 within quadrants 1 to 4, while the universal scheme runs 1 to 32 around
// the mouth, so the direction alternates: FDI 18 down to 11 give 1 to 8, but 21 up to 28 give 9 to
// 16. Both ends of a quadrant are listed because one end alone would not show a reversed one.
TEST(ToothNumberingTest, FDIAndMirrorTable) {
  // FDI corners of each quadrant and their universal numbers.
  const int fdi[][2] = {{18, 1}, {11, 8}, {21, 9}, {28, 16}, {38, 17}, {31, 24}, {41, 25}, {48, 32}};
  for (const auto& c : fdi) {
    EXPECT_TRUE(IsValidToothNumber(c[0], tnFDI)) << c[0];
    EXPECT_EQ(FDIToUniversal(c[0]), c[1]) << c[0];
  }
  // Ninth teeth (19, 49), zero digits (10, 20, 30, 0), a fifth quadrant and a negative number. The
  // converter must throw for the numbers the check refuses.
  for (int bad : {19, 20, 30, 49, 10, 0, 51, -11}) {
    EXPECT_FALSE(IsValidToothNumber(bad, tnFDI)) << bad;
    EXPECT_THROW(FDIToUniversal(bad), Exception) << bad;
  }
  EXPECT_TRUE(IsValidToothNumber(32, tnUniversal));
  EXPECT_FALSE(IsValidToothNumber(33, tnUniversal));
  EXPECT_FALSE(IsValidToothNumber(0, tnUniversal));
  // Tooth 12 is valid in both notations, so only the unknown notation can cause this refusal.
  EXPECT_FALSE(IsValidToothNumber(12, 2)) << "no third notation";

  // A tooth and its mirror add up to 17 in the upper jaw (3 and 14) and to 49 in the lower (30 and
  // 19).
  const int mirror[][2] = {{3, 14}, {30, 19}, {16, 1}, {1, 16}, {17, 32}, {8, 9}};
  for (const auto& c : mirror) EXPECT_EQ(MirrorUniversalTooth(c[0]), c[1]) << c[0];
  for (int bad : {0, 33}) {
    try {
      MirrorUniversalTooth(bad);
      ADD_FAILURE() << bad;
    } catch (const Exception& e) {
      EXPECT_STREQ(e.what(), "Invalid tooth number.");
    }
  }
}

TEST(ToothNumberingTest, DialogChecksInOrderTable) {
  TTempDir dir;
  const std::string library = dir.Path().string();
  struct TCase {
    std::string Folder, Tooth;
    int32_t Notation;
    bool Mirror;
    TPonticInputError Error;
    std::string FolderAfter;
    int32_t Tooth_, MirrorTooth;
  };
  // An empty folder is reported before the bad text 12a, which fixes the order of the checks. A
  // folder without a closing slash or backslash gets a backslash, even when the tooth is then
  // refused. Both numbers are 0 after an error; otherwise they are universal, as FDI 21 gives 9
  // and its mirror 8.
  const TCase cases[] = {
      {"", "12a", tnFDI, false, pieNoLibrary, "", 0, 0},
      {library + "/missing", "12", tnFDI, false, pieNoSuchLibrary, library + "/missing\\", 0, 0},
      {library + "/", "12a", tnFDI, false, pieNotANumber, library + "/", 0, 0},
      {library, "", tnUniversal, false, pieNotANumber, library + "\\", 0, 0},
      {library + "\\", "19", tnFDI, false, pieUnidentified, library + "\\", 0, 0},
      {library, "33", tnUniversal, false, pieUnidentified, library + "\\", 0, 0},
      {library + "/", "21", tnFDI, true, pieNone, library + "/", 9, 8},
      {library, " 30 ", tnUniversal, true, pieNone, library + "\\", 30, 19},
      {library, "16", tnUniversal, false, pieNone, library + "\\", 16, 0},
  };
  for (const TCase& c : cases) {
    TPonticSaveInput input;
    input.LibraryFolder = c.Folder;
    input.ToothText = c.Tooth;
    input.Notation = c.Notation;
    input.Mirror = c.Mirror;
    const std::string what = "'" + c.Folder + "' '" + c.Tooth + "'";
    EXPECT_EQ(ValidatePonticSaveInput(input), c.Error) << what;
    EXPECT_EQ(input.LibraryFolder, c.FolderAfter) << what;
    EXPECT_EQ(input.ToothNumber, c.Tooth_) << what;
    EXPECT_EQ(input.MirrorToothNumber, c.MirrorTooth) << what;
  }
  EXPECT_STREQ(PonticInputErrorText(pieUnidentified), "Unidentified tooth number.");
  EXPECT_STREQ(PonticInputErrorText(pieNotANumber), "Invalid tooth number.");
  EXPECT_EQ(PonticLibraryFileName("c:\\lib\\", 7), "c:\\lib\\Pontic Unn7.stl");
}

// Negating X alone would turn the facets inside out, so the winding has to be reversed along with
// it.
TEST(ToothNumberingTest, MirroredPonticIsTheXMirrorAndStillFacesOutwards) {
  // A tetrahedron off the mirror plane, wound outwards.
  TSysModel model;
  TSysVertex* v0 = model.AddVertex({1, 0, 0});
  TSysVertex* v1 = model.AddVertex({4, 0, 0});
  TSysVertex* v2 = model.AddVertex({1, 3, 0});
  TSysVertex* v3 = model.AddVertex({1, 0, 5});
  model.AddFacet(v0, v2, v1);
  model.AddFacet(v0, v1, v3);
  model.AddFacet(v1, v2, v3);
  model.AddFacet(v0, v3, v2);
  ASSERT_GT(ModelVolume(&model), 0);
  TSysModel mirror;
  mirror.Assign(model);
  MirrorPonticModel(mirror);
  ASSERT_EQ(mirror.Vertices.Count, 4);
  ASSERT_EQ(mirror.Facets.Count, 4);
  // Vertices are compared by position in the list, so mirroring must keep their order.
  std::vector<TSysVertex*> before;
  for (TSysVertex* v : model.Vertices) before.push_back(v);
  size_t i = 0;
  for (TSysVertex* v : mirror.Vertices) {
    EXPECT_FLOAT_EQ(v->X, -before[i]->X);
    EXPECT_FLOAT_EQ(v->Y, before[i]->Y);
    EXPECT_FLOAT_EQ(v->Z, before[i]->Z);
    ++i;
  }
  EXPECT_NEAR(ModelVolume(&mirror), ModelVolume(&model), 1e-3);
  // The stored normals agree with the new winding: the bottom facet (z = 0)
  // still points down.
  for (TSysFacet* f : mirror.Facets) {
    // One facet of the four has all its corners at z = 0, and mirroring in X leaves those heights
    // alone.
    if (f->Vertex[0]->Z == 0 && f->Vertex[1]->Z == 0 && f->Vertex[2]->Z == 0) {
      EXPECT_LT(f->Normal.Z, -0.99f);
    }
  }
}

}  // namespace
