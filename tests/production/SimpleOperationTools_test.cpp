// The simple-operation form's mesh and file tools without the form: the
// one-call edits checked against independent measures (numpy over the
// vertex array, admesh), the long-edge split's targets and result, the axis
// plane cut with its hole closed, the batch repair's report, the z3
// conversion, the raw scan file, the curvature colours and the safety
// contour's DXF read back with ezdxf.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "formats/wyCompressionComponentA.h"
#include "foundation/math/ColorScaleUnit.h"
#include "geometry/OrientNormalsUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/SmallHoleClosingUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "production/OSimpleOperationRepairBatchUnit.h"
#include "production/OSimpleOperationToolsUnit.h"
#include "support/AdmeshReport.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"

namespace {

// A closed box of 10 mm sides, wound outwards.
void SimpleOpToolsBox(TSysModel& box, float size = 10) {
  TSysVertex* v[8];
  // The bits of i choose the corner: bit 0 sets X, bit 1 Y and bit 2 Z. With size 10, corner 5
  // (binary 101) lies at (10, 0, 10).
  for (int i = 0; i < 8; ++i) v[i] = box.AddVertex({i & 1 ? size : 0.0f, i & 2 ? size : 0.0f, i & 4 ? size : 0.0f});
  // Corner order gives the outward side. For {0, 2, 1} the edges run along +Y and then +X, so
  // their cross product points to -Z, out of the bottom face. Reordering a triple turns that facet
  // inwards and changes the signed volume.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) box.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
  box.RecalcNormals(nullptr, true, true);
}

// Rebuilds the unit sphere fixture in m, scaled by radius and then moved by dx along X, so the
// shift itself is not scaled.
void SimpleOpToolsSphere(TSysModel& m, int levels, float radius, float dx = 0) {
  TSysModel unit;
  meshfix::MakeSphere(unit, levels);
  std::vector<TSysVertex*> v;
  for (TSysVertex* p : unit.Vertices) {
    const TVector3f q = p->Position();
    v.push_back(m.AddVertex({q.X * radius + dx, q.Y * radius, q.Z * radius}));
    // Tag keeps the index of the vertex's copy in v. The facet loop below uses it to find the
    // copies, so every vertex has to be tagged before any facet is added.
    p->Tag = static_cast<int32_t>(v.size()) - 1;
  }
  for (TSysFacet* f : unit.Facets) m.AddFacet(v[f->Vertex[0]->Tag], v[f->Vertex[1]->Tag], v[f->Vertex[2]->Tag]);
  m.RecalcNormals(nullptr, true, true);
}

// Flattens the model to nine numbers per facet, three corners of X, Y and Z in facet list order.
// The Python snippets depend on this layout when they reshape to (-1, 3, 3).
std::vector<double> SimpleOpToolsTriangles(const TSysModel& m) {
  std::vector<double> t;
  for (TSysFacet* f : m.Facets)
    for (int i = 0; i < 3; ++i) {
      const TVector3f p = f->Vertex[i]->Position();
      t.insert(t.end(), {p.X, p.Y, p.Z});
    }
  return t;
}

// Volume by the divergence theorem and area, from numpy over the facets.
std::vector<double> SimpleOpToolsNumpyVolumeArea(const TTempDir& dir, const TSysModel& m) {
  return testsupport::RunPythonNumbers(dir,
                                       std::string(testsupport::kPythonNumberReader) +
                                           "t = np.array(data).reshape(-1, 3, 3)\n"
                                           "c = np.cross(t[:, 1] - t[:, 0], t[:, 2] - t[:, 0])\n"
                                           "print(np.einsum('ij,ij->i', t[:, 0], c).sum() / 6)\n"
                                           "print(np.linalg.norm(c, axis=1).sum() / 2)\n",
                                       SimpleOpToolsTriangles(m));
}

// Saves the model as STL in the temporary folder and returns admesh's report on it. The result is
// empty when admesh is not installed, and callers take that as a reason to skip their admesh
// checks, not as a failure.
std::string SimpleOpToolsAdmesh(const TTempDir& dir, TSysModel& m, const char* name) {
  if (!testsupport::HaveTool("admesh")) return {};
  const std::string stl = dir.File(name);
  m.SaveToSTLFile(stl, nullptr);
  return testsupport::RunCommand("admesh '" + stl + "'");
}

// Zero edges fixed, facets added and backwards edges mean that admesh found nothing to repair. The
// file name is the same in each call, so a later model replaces the earlier one on disk.
void SimpleOpToolsExpectClosed(const TTempDir& dir, TSysModel& m, const char* what) {
  const std::string r = SimpleOpToolsAdmesh(dir, m, "closed.stl");
  if (r.empty()) return;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Edges fixed", true), 0) << what << "\n" << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets added", true), 0) << what << "\n" << r;
  EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << what << "\n" << r;
}

// The box has exact answers, 10 * 10 * 10 = 1000 and 6 * 100 = 600, which also fix the wording and
// the three decimals. The sphere is faceted, so it is compared with numpy's figures for the same
// facets, not with the formula for a true sphere.
TEST(SimpleOperationToolsTest, VolumeAndAreaAgreeWithNumpy) {
  TTempDir dir;
  TSysModel box;
  SimpleOpToolsBox(box);
  EXPECT_EQ(SimpleOpVolumeText(box), "Object volume: 1000.000 mm^3");
  EXPECT_EQ(SimpleOpAreaText(box), "Surface area: 600.000 mm^2");
  TSysModel sphere;
  SimpleOpToolsSphere(sphere, 3, 5);
  const std::vector<double> numpy = SimpleOpToolsNumpyVolumeArea(dir, sphere);
  ASSERT_EQ(numpy.size(), 2u);
  // The tolerance is relative, a thousandth of numpy's value.
  EXPECT_NEAR(ModelVolume(&sphere), numpy[0], 1e-3 * numpy[0]);
  EXPECT_NEAR(sphere.Facets.GetArea(), numpy[1], 1e-3 * numpy[1]);
  const std::string r = SimpleOpToolsAdmesh(dir, sphere, "sphere.stl");
  if (!r.empty()) {
    EXPECT_NEAR(testsupport::AdmeshNumber(r, "Volume   :"), numpy[0], 1e-3 * numpy[0]) << r;
  }
}

// Mirroring alone would turn the box inside out, so SimpleOpMirrorXY also has to reverse the
// winding, while SimpleOpSwapNormals has to change the winding only. The sign of the volume tells
// the two results apart.
TEST(SimpleOperationToolsTest, MirrorAndSwapNormalsKeepOrTurnTheWinding) {
  TTempDir dir;
  TSysModel box;
  SimpleOpToolsBox(box);
  box.Vertices.First->SetPosition({0, 0, 1});  // no symmetry in z to hide a missing mirror
  // Taken before the mirror, because the edit changes the model in place.
  const std::vector<double> before = SimpleOpToolsTriangles(box);
  const float volume = ModelVolume(&box);
  SimpleOpMirrorXY(box);
  const std::vector<double> after = SimpleOpToolsTriangles(box);
  // The facets are turned over: the corners of facet k come back as a
  // permutation with z negated; numpy compares the sorted corner sets.
  const std::vector<double> numbers = testsupport::RunPythonNumbers(
      dir,
      std::string(testsupport::kPythonNumberReader) +
          "a = np.array(data).reshape(2, -1, 3, 3)\n"
          "b = a[0] * np.array([1, 1, -1])\n"
          "print(int(all(np.allclose(np.sort(b[k], axis=0), np.sort(a[1][k], axis=0)) for k in range(len(b)))))\n",
      [&] {
        // The two lists are joined end to end, and the script splits them again with reshape(2,
        // -1, 3, 3). That works only while both hold the same number of facets in the same order.
        std::vector<double> both = before;
        both.insert(both.end(), after.begin(), after.end());
        return both;
      }());
  ASSERT_FALSE(numbers.empty());
  EXPECT_EQ(numbers[0], 1);
  EXPECT_NEAR(ModelVolume(&box), volume, 1e-3) << "mirrored, still wound outwards";
  SimpleOpToolsExpectClosed(dir, box, "mirror");

  // Reversing every facet negates each term of the signed volume, so the size stays and the sign
  // changes.
  SimpleOpSwapNormals(box);
  EXPECT_NEAR(ModelVolume(&box), -volume, 1e-3);
  const std::string r = SimpleOpToolsAdmesh(dir, box, "swapped.stl");
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Facets reversed", true), 12) << "admesh turns every facet back\n" << r;
  }

  // A model without vertices has to pass through the mirror unchanged.
  TSysModel empty;
  SimpleOpMirrorXY(empty);
  EXPECT_EQ(empty.Vertices.Count, 0);
}

TEST(SimpleOperationToolsTest, SmallEditsOfFlagsPointsSplinesAndHoles) {
  TSysModel box;
  SimpleOpToolsBox(box);
  // All bits are set on the vertex and only bits 0 and 6 on the facet (0x41). The mask 62 is
  // binary 111110, so the vertex keeps 62 and the facet, which shares no bit with the mask, ends
  // at 0.
  box.Vertices.First->Flags = 0xFFFFFFFFu;
  box.Facets.First->Flags = 0x41u;
  SimpleOpAndFlags(box, 62);
  EXPECT_EQ(box.Vertices.First->Flags, 62u) << "bits 1 to 5 stay";
  EXPECT_EQ(box.Facets.First->Flags, 0u);

  // Extracting points drops the facets but has to keep all eight corners, although no facet uses
  // them any more.
  SimpleOpExtractPoints(box);
  EXPECT_EQ(box.Facets.Count, 0);
  EXPECT_EQ(box.Vertices.Count, 8);

  TSysModel splines;
  EXPECT_EQ(SimpleOpSplineLengthsText(splines), "No splines in model");
  auto* s = new TSysSpline;
  s->Name = "topCrv";
  s->AddPoint({0, 0, 0});
  // The step from (0, 0, 0) to (3, 4, 0) has length 5, which gives the 5.00 expected in the text.
  // Only this second point is selected, so the inversion below has one flag to set and one to
  // clear.
  s->AddPoint({3, 4, 0})->Flags = 1;
  splines.Splines->Add(s);
  EXPECT_EQ(SimpleOpSplineLengthsText(splines), "Spline (topCrv) length:5.00 \n\r");
  SimpleOpInvertSplineSelection(splines);
  EXPECT_EQ(s->FirstPoint->Flags, 1u);
  EXPECT_EQ(s->FirstPoint->Next->Flags, 0u);

  // A sphere with one facet taken out has a hole of three vertices.
  TTempDir dir;
  TSysModel sphere;
  SimpleOpToolsSphere(sphere, 2, 5);
  const int32_t facets = sphere.Facets.Count;
  // Taking out one facet opens a hole with three sides. Closing it needs exactly one new facet,
  // which is why the count has to return to its starting value.
  sphere.DeleteFacet(sphere.Facets.First, false);
  CloseSmallHoles(sphere, 4, 172);
  EXPECT_EQ(sphere.Facets.Count, facets);
  SimpleOpToolsExpectClosed(dir, sphere, "small hole closed");
}

// Bit 0 of a facet's flags marks it as selected. The counts before and after have to match: a
// facet lost, or a rim vertex left doubled between cap and body, would change one of them, and the
// closed check would catch an open seam.
TEST(SimpleOperationToolsTest, UnStitchWeldsTheSelectedFacetsBackOn) {
  TTempDir dir;
  TSysModel sphere;
  SimpleOpToolsSphere(sphere, 2, 5);
  // A cap of the sphere selected.
  for (TSysFacet* f : sphere.Facets)
    if (f->Vertex[0]->Z + f->Vertex[1]->Z + f->Vertex[2]->Z > 6) f->Flags |= 1;
  const int32_t facets = sphere.Facets.Count;
  const int32_t vertices = sphere.Vertices.Count;
  SimpleOpUnStitch(sphere);
  EXPECT_EQ(sphere.Facets.Count, facets);
  EXPECT_EQ(sphere.Vertices.Count, vertices);
  SimpleOpToolsExpectClosed(dir, sphere, "unstitched");
}

// The sphere spans about X 15 to 25, so the origin lies outside it, and a method that only
// compared normals with the direction from the origin would judge part of it wrongly.
TEST(SimpleOperationToolsTest, ForceNormalsOutsideTurnsAnInwardSphereOnly) {
  TSysModel sphere;
  SimpleOpToolsSphere(sphere, 2, 5, 20);
  const float volume = ModelVolume(&sphere);
  ASSERT_GT(volume, 0);
  // The first call has to leave a correct sphere alone. The second, after FlipNormals, has to
  // restore the positive volume, so a method that flips every time fails here.
  OrientNormalsOutward(sphere);
  EXPECT_NEAR(ModelVolume(&sphere), volume, 1e-3) << "an outward sphere stays";
  sphere.FlipNormals();
  ASSERT_LT(ModelVolume(&sphere), 0);
  OrientNormalsOutward(sphere);
  EXPECT_NEAR(ModelVolume(&sphere), volume, 1e-3);
  // With a vertex but no facets there is no winding to judge, and the point has to survive.
  TSysModel points;
  points.AddVertex({1, 2, 3});
  OrientNormalsOutward(points);
  EXPECT_EQ(points.Vertices.Count, 1);
}

TEST(SimpleOperationToolsTest, SplitLongEdgesTargetsAndResult) {
  struct Case {
    int32_t Pass;
    float Longest, D, Target;
  };
  // With D 1, pass 0 takes a longest edge of 5 to a target of 3, and pass 2 takes 10 to 4. Pass 3
  // goes to 0.9 D although the longest edge is still 10. So do the earlier passes once the longest
  // edge is not above D, and the last case covers equality.
  for (const Case& c :
       {Case{0, 5, 1, 1 + 2}, Case{2, 10, 1, 4}, Case{3, 10, 1, 0.9f}, Case{0, 0.5f, 1, 0.9f}, Case{1, 1, 1, 0.9f}})
    EXPECT_FLOAT_EQ(SplitLongEdgesTarget(c.Pass, c.Longest, c.D), c.Target) << c.Pass << " " << c.Longest;

  TTempDir dir;
  // The longest edge of the box is a face diagonal, about 14.14. A limit of 2 therefore forces
  // splitting, while 20 is already met.
  for (const float d : {2.0f, 20.0f}) {
    TSysModel box;
    SimpleOpToolsBox(box);
    const float volume = ModelVolume(&box);
    TGauge gauge;
    SimpleOpSplitLongEdges(box, d, 1, &gauge);
    EXPECT_EQ(gauge.GetProgress(), 100);
    // Measures all three sides of each facet and prints the longest. The limit below allows 1e-4
    // for rounding.
    const std::vector<double> longest = testsupport::RunPythonNumbers(
        dir,
        std::string(testsupport::kPythonNumberReader) +
            "t = np.array(data).reshape(-1, 3, 3)\n"
            "print(max(np.linalg.norm(t[:, i] - t[:, (i + 1) % 3], axis=1).max() for i in range(3)))\n",
        SimpleOpToolsTriangles(box));
    ASSERT_FALSE(longest.empty());
    EXPECT_LE(longest[0], d + 1e-4) << d;
    // Entered only for 20, where the stricter bound is 18.
    if (d > 17.33f) {
      EXPECT_LE(longest[0], 0.9 * d + 1e-4) << "0.9 D in every pass";
    }
    // Splitting an edge adds points on the flat faces, so the volume may change only by rounding.
    EXPECT_NEAR(ModelVolume(&box), volume, 1e-2) << d;
    // The split may not leave any facet selected.
    for (TSysFacet* f : box.Facets) EXPECT_EQ(f->Flags & 1u, 0u);
    SimpleOpToolsExpectClosed(dir, box, "split");
  }
}

// Cuts at Z = 1 twice. Without swap the part below the plane stays, from about -5 to 1, and with
// swap the part above, from 1 to 5. Either way the opening has to be closed by a lid.
TEST(SimpleOperationToolsTest, PlaneCutRemovesOneSideAndClosesTheHole) {
  TTempDir dir;
  for (const bool swap : {false, true}) {
    TSysModel sphere;
    SimpleOpToolsSphere(sphere, 3, 5);
    TwyPlaneCutComponentA cut;
    TkuClosePlanarHoleComponentA close;
    // The remaining checks need a finished cut, so a result of -1 ends the test here.
    ASSERT_NE(SimpleOpPlaneCut(sphere, 2, 1.0f, swap, cut, close), -1);
    float minZ = 1e9f, maxZ = -1e9f;
    for (TSysVertex* v : sphere.Vertices) {
      minZ = std::min(minZ, v->Z);
      maxZ = std::max(maxZ, v->Z);
    }
    if (swap) {
      EXPECT_GT(minZ, 1.0f - 0.02f);
      EXPECT_NEAR(maxZ, 5, 0.01);
    } else {
      EXPECT_LT(maxZ, 1.0f + 0.02f);
      EXPECT_NEAR(minZ, -5, 0.01);
    }
    sphere.BuildVertexFacetLinks(true);
    sphere.FindBoundaries();
    // No boundary left means that the lid meets the cut edge all the way round.
    EXPECT_EQ(sphere.Boundaries.Count, 0) << swap;
    sphere.Boundaries.Clear();
    SimpleOpToolsExpectClosed(dir, sphere, swap ? "cut swapped" : "cut");
    // A positive volume shows that the closed remainder is still wound outwards.
    EXPECT_GT(ModelVolume(&sphere), 0);
  }
  // Checks the plane on its own: for axis 0 at 2, swap turns the normal to -1 in X while the point
  // keeps X = 2. Negating both would move the plane to the other side of the origin.
  float n[3], p[3];
  SimplePlaneCutPlane(0, 2, true, n, p);
  EXPECT_EQ(n[0], -1);
  EXPECT_EQ(p[0], 2) << "the point stays where it was";
}

// Curvature is nearly the same all over a sphere, so the colours may differ only a little. The
// facets are not perfectly regular, hence a spread of 16 in the low colour byte instead of
// equality.
TEST(SimpleOperationToolsTest, CurvatureColoursOfASphereAreUniform) {
  TSysModel sphere;
  SimpleOpToolsSphere(sphere, 3, 5);
  SimpleOpColourByCurvature(sphere, 0, 1);
  uint32_t lowRed = 255, highRed = 0;
  for (TSysVertex* v : sphere.Vertices) {
    lowRed = std::min(lowRed, v->VertexColor & 0xFFu);
    highRed = std::max(highRed, v->VertexColor & 0xFFu);
  }
  EXPECT_LE(highRed - lowRed, 16u) << "one band of the scale";
  // LinkTarget has to be null on every vertex once the colouring is done.
  for (TSysVertex* v : sphere.Vertices) EXPECT_EQ(v->LinkTarget, nullptr);
  // A range far above every curvature gives blue.
  SimpleOpColourByCurvature(sphere, 100, 200);
  // The expected colour comes from the scale itself at 0, below the range of 100 to 200, so the
  // check follows any change to the scale's end colour.
  EXPECT_EQ(ColorScaleBlueToRed(0, 100, 200), sphere.Vertices.First->VertexColor);
}

TEST(SimpleOperationToolsTest, RawScanFilesShorterThanTheirHeaderGiveNoPoints) {
  TTempDir dir;
  const std::string file = dir.File("scan.raw");
  {
    std::ofstream out(file, std::ios::binary);
    // The points start after 682 bytes. Two triples of 12 bytes each and 250 closing bytes follow,
    // 956 in all.
    out << std::string(682, 'h');
    const float xyz[6] = {1, 2, 3, 4, 5, 6};
    out.write(reinterpret_cast<const char*>(xyz), sizeof xyz);
    out << std::string(250, 't');
  }
  TSysModel model;
  // The model starts with a box in it, so the counts below also show that reading replaces the old
  // facets and vertices.
  SimpleOpToolsBox(model);
  SimpleOpReadRawScanPoints(model, file);
  EXPECT_EQ(model.Facets.Count, 0);
  // Triples are read while 250 bytes or more follow the read position:
  // the last one starts where exactly 250 remain.
  ASSERT_EQ(model.Vertices.Count, 3);
  // Reads start at offsets 682, 694 and 706, with 274, 262 and 250 bytes left. The next would
  // start at 718 with 238 left, so reading stops after three. The third triple comes from the
  // closing bytes, and so the Z of 6 is checked on the second.
  EXPECT_EQ(model.Vertices.First->Next->Z, 6);
  // The unnamed stream is destroyed at the end of the statement, which closes the file before it
  // is read.
  std::ofstream(dir.File("short.raw"), std::ios::binary) << std::string(100, 'h');
  SimpleOpReadRawScanPoints(model, dir.File("short.raw"));
  EXPECT_EQ(model.Vertices.Count, 0);
  // A missing file has to leave the model empty without throwing.
  SimpleOpReadRawScanPoints(model, dir.File("missing.raw"));
  EXPECT_EQ(model.Vertices.Count, 0);
}

// Places a half-length file between two good ones, checks which outputs exist after the failure,
// then removes it and converts the folder again.
TEST(SimpleOperationToolsTest, ZThreeFolderConversionStopsAtATruncatedFile) {
  TTempDir dir;
  std::filesystem::create_directories(dir.File("z3"));
  TSysModel box;
  SimpleOpToolsBox(box);
  TwyCompressionComponentA writer;
  writer.SaveToFile(&box, dir.File("z3/a.z3"));
  // The upper-case extension shows that the file search ignores case, since the second conversion
  // has to count this file too.
  writer.SaveToFile(&box, dir.File("z3/c.Z3"));
  std::ifstream in(dir.File("z3/a.z3"), std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::ofstream(dir.File("z3/b.z3"), std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  TSysModel output;
  try {
    SimpleOpConvertZ3Folder(dir.File("z3/"), output, nullptr);
    // Reached only when no exception was thrown.
    ADD_FAILURE() << "a truncated file converts";
  } catch (const Exception& e) {
    EXPECT_NE(std::string(e.what()).find("b.z3"), std::string::npos) << e.what();
  }
  // The file before the truncated one is already converted when the exception leaves the call, and
  // nothing is written under the truncated file's name.
  EXPECT_TRUE(std::filesystem::exists(dir.File("z3/a.stl")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("z3/b.stl")));
  std::filesystem::remove(dir.File("z3/b.z3"));
  // The second run converts a.z3 again although a.stl already exists, so the count is 2.
  EXPECT_EQ(SimpleOpConvertZ3Folder(dir.File("z3/"), output, nullptr), 2);
  TSysModel back;
  back.LoadFromFile(dir.File("z3/c.stl"), nullptr, 0, 100, false);  // the extension replaced
  EXPECT_EQ(back.Facets.Count, 12);
  EXPECT_EQ(output.Facets.Count, 12) << "the output holds the last file";
}

// googletest builds a new fixture for each test, so the folder and the batch's counters start
// fresh every time.
class SimpleOperationRepairBatchTest : public ::testing::Test {
 protected:
  // Runs the batch over a folder and returns the lines it reports, in order. The callback refers
  // to the local vector, so each call installs its own before the batch starts.
  std::vector<std::string> Run(const std::string& folder, bool overwrite) {
    std::vector<std::string> lines;
    batch.Overwrite = overwrite;
    batch.OnLine = [&lines](const std::string& line) { lines.push_back(line); };
    batch.Run(folder);
    return lines;
  }
  // Builds the closing eight lines, the dashes and seven totals, exactly as the batch has to print
  // them. The spaces inside the labels are part of the compared text.
  static std::vector<std::string> Totals(int ok, int fix, int error, int mult, int bad, int equal, int line) {
    auto n = [](const char* label, int v) { return std::string(label) + " = " + std::to_string(v); };
    return {std::string(34, '-'),
            n("Total OK   ", ok),
            n("Total Fix  ", fix),
            n("Total Error", error),
            n("Total MultVertexUse", mult),
            n("Total BadConfigs   ", bad),
            n("Total EqualCoords  ", equal),
            n("Total LineTriangles", line)};
  }
  TTempDir dir;
  TSimpleOpRepairBatch batch;
};

// Neither the empty subfolder nor the text file may count as a model or produce a line of its own.
TEST_F(SimpleOperationRepairBatchTest, AFolderWithoutModelsGivesTheDashesAndSevenZeros) {
  std::filesystem::create_directories(dir.File("empty/sub"));
  std::ofstream(dir.File("empty/notes.txt")) << "no model";
  EXPECT_EQ(Run(dir.File("empty"), false), Totals(0, 0, 0, 0, 0, 0, 0));
}

TEST_F(SimpleOperationRepairBatchTest, AnUnreadableFileStopsTheBatchWithItsLinesKept) {
  std::filesystem::create_directories(dir.File("bad"));
  TSysModel box;
  SimpleOpToolsBox(box);
  box.SaveToSTLFile(dir.File("bad/a.stl"), nullptr);
  // Read as binary STL, these bytes declare 16843009 facets after the 80-byte header, while only 6
  // bytes follow the count.
  std::ofstream(dir.File("bad/b.stl"), std::ios::binary) << std::string(90, '\x01');
  box.SaveToSTLFile(dir.File("bad/c.stl"), nullptr);
  // The fixture's Run returns its lines only on success, so this test keeps its own vector, which
  // still holds them after the exception.
  std::vector<std::string> lines;
  batch.OnLine = [&lines](const std::string& line) { lines.push_back(line); };
  EXPECT_THROW(batch.Run(dir.File("bad")), Exception);
  // The single line belongs to a.stl. The good file c.stl is not reached, because the exception
  // ends the whole batch.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "OK   : " + dir.File("bad/a.stl"));
}

// Covers the three verdicts in one folder tree, then the rewriting of the repaired file, then a
// second run in which that file is read-only.
TEST_F(SimpleOperationRepairBatchTest, OkFixableAndBrokenFilesWithOverwrite) {
  namespace fs = std::filesystem;
  fs::create_directories(dir.File("models/sub"));
  TSysModel box;
  SimpleOpToolsBox(box);
  box.SaveToSTLFile(dir.File("models/a_ok.stl"), nullptr);
  // One facet wound against the rest: the orientation pass turns it.
  TSysModel turned;
  SimpleOpToolsBox(turned);
  turned.BuildVertexFacetLinks(true);
  TSysFacet* f = turned.Facets.First;
  // Exchanging two corners reverses this one facet, so it disagrees with its neighbours while the
  // other eleven still agree.
  std::swap(f->Vertex[1], f->Vertex[2]);
  turned.FreeVertexFacetLinks();
  turned.RecalcNormals(nullptr, true, true);
  turned.SaveToSTLFile(dir.File("models/sub/b_fix.STL"), nullptr);
  // A Moebius strip cannot be oriented: the pass finds more than it fixes.
  TSysModel strip;
  const int n = 12;
  std::vector<TSysVertex*> inner, outer;
  for (int i = 0; i < n; ++i) {
    // The cross direction turns by t, half the angle a round the ring. At i = 0 the inner point
    // has radius 8 and the outer 12. After a full turn t is pi and the two radii have changed
    // places, which gives the half twist.
    const double a = 2 * M_PI * i / n, t = a / 2;
    const double r1 = 10 - 2 * std::cos(t), r2 = 10 + 2 * std::cos(t);
    inner.push_back(strip.AddVertex({float(r1 * std::cos(a)), float(r1 * std::sin(a)), float(-2 * std::sin(t))}));
    outer.push_back(strip.AddVertex({float(r2 * std::cos(a)), float(r2 * std::sin(a)), float(2 * std::sin(t))}));
  }
  for (int i = 0; i < n; ++i) {
    const int j = (i + 1) % n;
    TSysVertex* a = inner[i];
    TSysVertex* b = outer[i];
    // At the last segment j is 0 and the strip closes with its sides exchanged: inner[11] joins
    // outer[0], and outer[11] joins inner[0]. Joining like to like would tear the twist.
    TSysVertex* c = j ? inner[j] : outer[0];
    TSysVertex* d = j ? outer[j] : inner[0];
    strip.AddFacet(a, b, d);
    strip.AddFacet(a, d, c);
  }
  strip.RecalcNormals(nullptr, true, true);
  strip.SaveToSTLFile(dir.File("models/c_broken.stl"), nullptr);
  // A link back to the parent folder is not followed.
  fs::create_directory_symlink(dir.File("models"), dir.File("models/sub/loop"));

  // Overwrite is on, so the repaired file is written back in place.
  const std::vector<std::string> lines = Run(dir.File("models"), true);
  // Three files and the eight closing lines. Following the link would visit the same files again
  // and add more.
  ASSERT_EQ(lines.size(), 3u + 8u) << ::testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "OK   : " + dir.File("models/a_ok.stl"));
  // Searching backwards from position 0 makes this a test of the start of the line only, so the
  // strip's exact BadConfigs figures are left open.
  EXPECT_EQ(lines[1].rfind("Error: " + dir.File("models/c_broken.stl") + ",  MultVertexUse: 0-0,  BadConfigs: ", 0), 0u)
      << lines[1];
  // Each pair gives the number found and the number fixed. The one reversed facet reads 1-1, which
  // is why the file counts as fixed. It comes last because the folder's own files are reported
  // before those of its subfolder.
  EXPECT_EQ(lines[2], "Fix  : " + dir.File("models/sub/b_fix.STL") +
                          ",  MultVertexUse: 0-0,  BadConfigs: 1-1,  EqualCoords: 0-0,  LineTriangles: 0-0");
  EXPECT_EQ(batch.FilesOK, 1);
  EXPECT_EQ(batch.FilesFixed, 1);
  EXPECT_EQ(batch.FilesError, 1);
  EXPECT_GT(batch.TotalBadConfigs, 0) << "the strip's disagreeing sides stay";
  EXPECT_EQ(lines[3], std::string(34, '-'));
  EXPECT_EQ(lines.back(), "Total LineTriangles = " + std::to_string(batch.TotalLineTriangles));

  // The fixed file was replaced by its repair, which admesh finds sound;
  // no temporary file is left beside it.
  TSysModel back;
  back.LoadFromFile(dir.File("models/sub/b_fix.STL"), nullptr, 0, 100, false);
  const std::string r = SimpleOpToolsAdmesh(dir, back, "fixed.stl");
  if (!r.empty()) {
    // No backwards edges and a positive volume together show that the odd facet was turned to
    // match the others, not the others to match it.
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Backwards edges", true), 0) << r;
    EXPECT_GT(testsupport::AdmeshNumber(r, "Volume   :"), 0) << r;
  }
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(dir.File("models/sub"))) ++entries;
  EXPECT_EQ(entries, 2) << "the fixed file and the link";

  // A read-only file is analysed but left as it was.
  turned.SaveToSTLFile(dir.File("models/sub/b_fix.STL"), nullptr);
  ::chmod(dir.File("models/sub/b_fix.STL").c_str(), 0444);
  const auto size = fs::file_size(dir.File("models/sub/b_fix.STL"));
  std::ifstream before(dir.File("models/sub/b_fix.STL"), std::ios::binary);
  // The bytes are kept from before the second run, so the comparison covers the content and not
  // just the size.
  const std::string bytes((std::istreambuf_iterator<char>(before)), std::istreambuf_iterator<char>());
  // Overwrite is still on, so it is the file's mode that has to keep the batch from replacing it.
  Run(dir.File("models"), true);
  std::ifstream after(dir.File("models/sub/b_fix.STL"), std::ios::binary);
  const std::string again((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>());
  EXPECT_EQ(again.size(), size);
  EXPECT_EQ(again, bytes);
  ::chmod(dir.File("models/sub/b_fix.STL").c_str(), 0644);
}

TEST(SimpleOperationToolsTest, SafetyContourDXFHoldsOneSplinePerPolyline) {
  TTempDir dir;
  // The script counts the entities in the drawing's model space that are polylines or splines,
  // whichever of these kinds the writer uses.
  const std::string count = std::string(
      "import sys, ezdxf\n"
      "d = ezdxf.readfile(sys.argv[1])\n"
      "print(len([e for e in d.modelspace() if e.dxftype() in ('POLYLINE', 'LWPOLYLINE', 'SPLINE')]))\n");
  std::ofstream(dir.File("count.py")) << count;
  TSysModel model;
  // A model without a contour has to return false and leave no file behind.
  EXPECT_FALSE(SimpleOpSaveSafetyContourDXF(model, dir.File("none.dxf")));
  EXPECT_FALSE(std::filesystem::exists(dir.File("none.dxf")));
  // Adds the sketch the rest of the test relies on. Its first primitive is the closed polyline of
  // four points checked further down.
  SimpleOpAddCenterBox(model);
  ASSERT_TRUE(SimpleOpSaveSafetyContourDXF(model, dir.File("one.dxf")));
  auto* second = new T2DPrimitivePolyLine;
  second->AddPoint2D({3, 3});
  second->AddPoint2D({4, 3});
  second->AddPoint2D({4, 4});
  // The unique_ptr hands the polyline over to the sketch, so the test does not delete it.
  model.Sketches->FirstSketch->SketchPrimitives->Add(std::unique_ptr<T2DPrimitive>(second));
  auto* third = new T2DPrimitivePolyLine;
  third->AddPoint2D({6, 6});
  third->AddPoint2D({7, 6});
  model.Sketches->FirstSketch->SketchPrimitives->Add(std::unique_ptr<T2DPrimitive>(third));
  // The sketch now holds three polylines, with four, three and two points, while the count
  // expected from this file is 2.
  ASSERT_TRUE(SimpleOpSaveSafetyContourDXF(model, dir.File("two.dxf")));
  // Looked up after both saves, so it also shows that saving leaves the box closed and with its
  // four points.
  const auto* box = dynamic_cast<const T2DPrimitivePolyLine*>(model.Sketches->FirstSketch->SketchPrimitives->First);
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->GetClosed());
  EXPECT_EQ(box->PointCount(), 4);
  for (const char* file : {"one.dxf", "two.dxf"}) {
    const std::string out = testsupport::RunCommand(std::string(testsupport::kSystemPython) + " '" +
                                                    dir.File("count.py") + "' '" + dir.File(file) + "'");
    // The script's print ends with a newline, which is part of the compared text.
    EXPECT_EQ(out, std::string(file) == "one.dxf" ? "1\n" : "2\n") << file;
  }
}

}  // namespace
