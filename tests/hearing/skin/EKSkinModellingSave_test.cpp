// The final save's decisions: output format by the order's reference, the
// typed ID kept inside the save folder, the milling and printer frames
// applied to the written files, order references made relative only by a
// leading order folder, the missing list, the template name and the stored
// save folder.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingSave.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SafeNameUnit.h"
#include "support/TempDir.h"

namespace {

// Angles go to EulerToMatrix4x4f in radians, so kPi / 2 is the quarter turn in the expected
// matrices below.
constexpr float kPi = 3.14159265358979f;

// A closed unit cube, off the origin so that translations show.
void MakeCube(TSysModel& m) {
  TSysVertex* v[8];
  // The bits of i pick the corner: bit 0 adds to X, bit 1 to Y, bit 2 to Z. Corner 5 is (3, -1,
  // 6), and the cube spans X 2..3, Y -1..0, Z 5..6.
  for (int i = 0; i < 8; ++i) v[i] = m.AddVertex({2.0f + (i & 1), -1.0f + ((i >> 1) & 1), 5.0f + ((i >> 2) & 1)});
  // Each row walks one face so that its normal points outward; reordering a row would turn that
  // face inside out.
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& s : q) {
    // Both triangles share the diagonal s[0]-s[2] and keep the row's winding. Six faces give the
    // 12 facets that ExpectWrittenAsMoved asks for.
    m.AddFacet(v[s[0]], v[s[1]], v[s[2]]);
    m.AddFacet(v[s[0]], v[s[2]], v[s[3]]);
  }
}

// A placement with a turn and a shift, as the electronics would have.
TMatrix4x4f Placement() {
  // All three angles differ from zero, so a wrong multiplication order or a missing inverse
  // changes the result. The shift sits in the W of the first three rows, which puts the
  // placement's origin at (4, -2, 1.5).
  TMatrix4x4f m = EulerToMatrix4x4f(0.3, -0.2, 0.7);
  m[0].W = 4;
  m[1].W = -2;
  m[2].W = 1.5f;
  return m;
}

// Reads File back and checks every vertex is a cube vertex moved by M.
void ExpectWrittenAsMoved(const std::string& file, const TMatrix4x4f& m) {
  TSysModel source, written;
  MakeCube(source);
  written.LoadFromFile(file, nullptr, 0, 100, /*Repair=*/false);
  ASSERT_EQ(written.Facets.Count, 12) << file;
  for (TSysVertex* w : written.Vertices) {
    // Vertices are matched by nearest distance, not by index, so the order in the file does not
    // matter. Cube corners lie at least 1 apart and the placements are rigid, so a neighbouring
    // corner cannot pass the 1e-4 limit.
    double best = 1e9;
    for (TSysVertex* s : source.Vertices) {
      TVector3f p = PointTransform4x4f(s->Position(), m);
      best = std::min(best, std::hypot(double(p.X) - w->Position().X, double(p.Y) - w->Position().Y,
                                       double(p.Z) - w->Position().Z));
    }
    EXPECT_LT(best, 1e-4) << file;
  }
}

TEST(ModellingSave, TheOutputFormatFollowsTheOrdersReference) {
  // Only a real extension at the end counts, in either case: "out/hps" has no dot, and the dot in
  // "out.hps/a" belongs to the folder. An empty reference falls back to stl.
  const struct {
    const char* reference;
    const char* ext;
  } cases[] = {{"", "stl"},          {"C:\\orders\\a_OutputModel.stl", "stl"},
               {"out/a.hps", "hps"}, {"out/a.HpS", "hps"},
               {"out/hps", "stl"},   {"out.hps/a", "stl"}};
  for (const auto& c : cases) EXPECT_EQ(ModellingOutputExt(c.reference), c.ext) << c.reference;
}

TEST(ModellingSave, ATypedIDThatWouldLeaveTheSaveFolderIsRefused) {
  EXPECT_EQ(CheckedOutputBase("Order 17_L"), "Order 17_L");
  // Both kinds of slash are refused on every platform, and a bad ID throws instead of being
  // altered.
  for (const char* bad : {"../x", "a/b", "a\\b", "..", "."}) EXPECT_THROW(CheckedOutputBase(bad), EUnsafeName) << bad;
}

TEST(ModellingSave, TheMillingModelIsWrittenInTheMillingFrame) {
  // Tz(3) x Rz(+90) x Rx(-90) x inverse(P), written out by hand.
  TMatrix4x4f inverse = Placement();
  // MatrixInvert4x4f works in place, so the copy of the placement must be inverted before it
  // enters the product.
  ASSERT_TRUE(MatrixInvert4x4f(inverse));
  // The rightmost factor acts first. The placement's origin (4, -2, 1.5) goes to zero by the
  // inverse, stays there through both turns, and ends at (0, 0, 3).
  TMatrix4x4f expected = MatrixMultiply4x4f(
      TranslationMatrixZ4x4f(3), MatrixMultiply4x4f(EulerToMatrix4x4f(0, 0, kPi / 2),
                                                    MatrixMultiply4x4f(EulerToMatrix4x4f(-kPi / 2, 0, 0), inverse)));
  TMatrix4x4f mill = MillingModelMatrix(Placement());
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(mill[i][j], expected[i][j], 1e-5) << i << "," << j;

  TTempDir dir;
  TSysModel shell;
  MakeCube(shell);
  ASSERT_TRUE(WriteMovedModelCopy(shell, mill, dir.File("a_MillModel.stl")));
  ExpectWrittenAsMoved(dir.File("a_MillModel.stl"), mill);
  for (TSysVertex* v : shell.Vertices) EXPECT_GE(v->Position().X, 2.0f) << "the shell itself is not moved";
}

TEST(ModellingSave, PrinterModelsAreTurnedForBothRotations) {
  TTempDir dir;
  TSysModel shell;
  MakeCube(shell);

  // Faceplate horizontal: Rx(+90) x inverse(P).
  TMatrix4x4f inverse = Placement();
  ASSERT_TRUE(MatrixInvert4x4f(inverse));
  // The expected matrix holds no fitting direction: with the flag false the result depends on the
  // placement alone.
  TMatrix4x4f flat = PrinterModelMatrix(Placement(), false, {0, 0, 1});
  TMatrix4x4f expected = MatrixMultiply4x4f(EulerToMatrix4x4f(kPi / 2, 0, 0), inverse);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_NEAR(flat[i][j], expected[i][j], 1e-5);
  ASSERT_TRUE(WriteMovedModelCopy(shell, flat, dir.File("a_OutputModel_SLS.hps")));
  ExpectWrittenAsMoved(dir.File("a_OutputModel_SLS.hps"), flat);

  // Transducer exit upright: the reversed fitting direction becomes +Z
  // after the quarter turn, and the electronics' origin the origin.
  const TVector3f fitting = VectorNormalize3f(MakeVector3f(0.2f, -0.5f, 0.8f));
  TMatrix4x4f upright = PrinterModelMatrix(Placement(), true, fitting);
  // The inner transform carries the electronics' origin to (4, -2, 1.5) in the shell's space, and
  // the printer matrix has to bring that point back to zero.
  TVector3f origin = PointTransform4x4f(PointTransform4x4f(MakeVector3f(0, 0, 0), Placement()), upright);
  EXPECT_NEAR(std::hypot(origin.X, origin.Y, origin.Z), 0.0, 1e-4);
  TVector3f axis = VectorRotate4x4f(MakeVector3f(-fitting.X, -fitting.Y, -fitting.Z), upright);
  EXPECT_NEAR(axis.X, 0, 1e-5);
  EXPECT_NEAR(axis.Y, 0, 1e-5);
  EXPECT_NEAR(axis.Z, 1, 1e-5);
  ASSERT_TRUE(WriteMovedModelCopy(shell, upright, dir.File("a_OutputModel_SLA.stl")));
  ExpectWrittenAsMoved(dir.File("a_OutputModel_SLA.stl"), upright);
}

TEST(ModellingSave, AnEmptyModelWritesNothing) {
  TTempDir dir;
  TSysModel empty;
  // The false result and the absent file go together, so an empty model leaves no empty file
  // behind.
  EXPECT_FALSE(WriteMovedModelCopy(empty, IdentityMatrix4x4f, dir.File("a_OutputModel.stl")));
  EXPECT_FALSE(FileExists(dir.File("a_OutputModel.stl")));
}

TEST(ModellingSave, OrderReferencesLoseOnlyALeadingOrderFolder) {
  THNItem_Ear ear;
  ear.ScanModel = "/data/Orders/scan.stl";
  // The folder is matched without regard to case, and the backslashes in FaceplateModel below
  // match forward slashes too.
  ear.PrintModel = "/DATA/orders/a_OutputModel.hps";
  ear.MillModel = "/elsewhere/data/Orders/a_MillModel.stl";  // the folder further on stays
  ear.ModelTree = "/data/Orders/sub/a_ModellingTreeOut.qvm";
  ear.FaceplateModel = "\\data\\Orders\\a_FacePlateModel.stl";
  // The folder comes from the path of the tree file, here "/data/Orders/". What follows it is
  // kept, so a subfolder such as "sub/" survives.
  MakeOrderReferencesRelative(ear, "/data/Orders/a_ModellingTreeOut.xml");
  EXPECT_EQ(ear.ScanModel, "scan.stl");
  EXPECT_EQ(ear.PrintModel, "a_OutputModel.hps");
  EXPECT_EQ(ear.MillModel, "/elsewhere/data/Orders/a_MillModel.stl");
  EXPECT_EQ(ear.ModelTree, "sub/a_ModellingTreeOut.qvm");
  EXPECT_EQ(ear.FaceplateModel, "a_FacePlateModel.stl");
  // A reference shorter than the folder stays whole, even though it is the folder's own beginning.
  EXPECT_EQ(OrderRelativeReference("/data/Ord", "/data/Orders/"), "/data/Ord");
}

TEST(ModellingSave, TheMissingListNamesWhatWasSkipped) {
  // The separator appears only between two names, so a single missing item stands without a comma.
  EXPECT_EQ(SaveMissingList(false, false, "Vent", "Transducer exit"), "");
  EXPECT_EQ(SaveMissingList(true, false, "Vent", "Transducer exit"), "Vent");
  EXPECT_EQ(SaveMissingList(false, true, "Vent", "Transducer exit"), "Transducer exit");
  EXPECT_EQ(SaveMissingList(true, true, "Vent", "Transducer exit"), "Vent, Transducer exit");
}

TEST(ModellingSave, OnlyTheProgramsOwnTemplateCountsAsTheTemplate) {
  // The program folder may come with or without its closing slash, and case is ignored in the file
  // name. The whole name must match, so the prefix "a_" is enough to fail.
  EXPECT_TRUE(IsModellingTemplateTreeName("/opt/prog/ModellingTree.qvm", "/opt/prog/"));
  EXPECT_TRUE(IsModellingTemplateTreeName("/opt/prog/modellingtree.QVM", "/opt/prog"));
  EXPECT_FALSE(IsModellingTemplateTreeName("/home/u/ModellingTree.qvm", "/opt/prog/"));
  EXPECT_FALSE(IsModellingTemplateTreeName("/opt/prog/a_ModellingTree.qvm", "/opt/prog/"));
}

TEST(ModellingSave, TheSaveFolderComesFromTheCustomizationThenTheStoreThenTheProgram) {
  TTempDir dir;
  std::string saved;
  // The value is copied into a string before setenv, which may invalidate the pointer from getenv.
  // The redirect must come before the first lookup, or a save folder stored by the user would be
  // read and then overwritten.
  if (const char* config = std::getenv("XDG_CONFIG_HOME")) saved = config;
  ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);

  TjaOstravaCustomization customization;
  EXPECT_EQ(ModellingSaveDirectory(&customization, "/opt/prog"), "/opt/prog/");
  EXPECT_EQ(ModellingSaveDirectory(nullptr, "/opt/prog/"), "/opt/prog/");
  // Stored without a closing slash, but returned with one.
  StoreModellingSaveDirectory("/home/u/out");
  EXPECT_EQ(ModellingSaveDirectory(&customization, "/opt/prog/"), "/home/u/out/");
  // Set while the stored folder still exists, which proves that the customization wins over it.
  customization.GetFolders()->Save = "/lab/save/";
  EXPECT_EQ(ModellingSaveDirectory(&customization, "/opt/prog/"), "/lab/save/");

  // An empty string stands for a variable that was not set, so it is removed again instead of
  // being left pointing into the temporary folder.
  if (saved.empty())
    ::unsetenv("XDG_CONFIG_HOME");
  else
    ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
