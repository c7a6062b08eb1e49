// Auto carving without a window: a closed shell (spheres of radius 10 and 9)
// with a box pushed 0.5 mm into its inner wall is carved free (admesh finds
// it closed, CGAL finds no crossing with the box, Open3D measures less
// volume, but not more than the box's overlap and the carving band), left
// as it was when deeper than allowed or with "Do not carve", and a
// transformed reference is cut at its transform's plane and closed. The
// auto-carve feature object: an exact copy of its input whatever its
// parameters, its block byte for byte, and its link to the placement.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTestSupport.h"
#include "features/PModelFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/OAutoCarvingFeatureUnit.h"
#include "hearing/shell/OAutoCarvingOperationUnit.h"
#include "meshops/HoleFixtures.h"
#include "meshops/MeshopsFixtures.h"
#include "meshops/OffsetFixtures.h"
#include "meshops/ivAutoCarvingComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/AdmeshReport.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/SolidChecks.h"

namespace {

constexpr float kAutoCarvingBoxHalf = 0.5f;

// The shell and a box of side 1 centred at (9, 0, 0): its outer half lies
// in the wall.
void AutoCarvingShellAndBox(TSysModel& shell, TSysModel& box) {
  offsetfix::MakeSphere10(shell, 4);
  TSysModel inner;
  offsetfix::MakeSphere10(inner, 4);
  for (TSysVertex* v : inner.Vertices) v->SetPosition(VectorScale3f(v->Position(), 0.9f));
  inner.FlipNormals();
  shell.AppendModel(inner, false);
  shell.RecalcNormals(nullptr, true, true);
  offsetfix::MakeGridCube(box, 4, kAutoCarvingBoxHalf, [](const TVector3f& p) { return TVector3f{p.X + 9, p.Y, p.Z}; });
  box.RecalcNormals(nullptr, true, true);
}

std::vector<TVector3f> AutoCarvingPositions(TSysModel& m) {
  std::vector<TVector3f> p;
  for (TSysVertex* v : m.Vertices) p.push_back(v->Position());
  return p;
}

bool AutoCarvingSame(TSysModel& m, const std::vector<TVector3f>& before) {
  if (m.Vertices.Count != static_cast<int32_t>(before.size())) return false;
  size_t i = 0;
  for (TSysVertex* v : m.Vertices)
    if (VectorDistance3f(v->Position(), before[i++]) != 0) return false;
  return true;
}

// Open3D's volume of a closed mesh; NaN without Open3D or for an open one.
double AutoCarvingOpen3dVolume(TSysModel& m) {
  if (!meshopsfix::HaveOpen3d()) return std::nan("");
  TTempDir dir;
  const std::string obj = dir.File("m.obj"), script = dir.File("v.py");
  meshopsfix::WriteObj(m, obj);
  std::ofstream(script) << "import sys, open3d\n"
                           "m = open3d.io.read_triangle_mesh(sys.argv[1])\n"
                           "print('%.6f' % m.get_volume() if m.is_watertight() else 'nan')\n";
  std::istringstream answer(testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + obj + "'"));
  std::string text;
  answer >> text;
  return text.empty() || text == "nan" ? std::nan("") : std::stod(text);
}

// CGAL's answer whether two meshes cross ("0 ..." for no); empty without
// the tool.
std::string AutoCarvingCgalMeet(TSysModel& a, TSysModel& b) {
  const std::string tool = testsupport::ToolPath("cgal_soups_meet");
  if (tool.empty()) return "";
  TTempDir dir;
  holefix::WriteOff(a, dir.File("a.off"));
  holefix::WriteOff(b, dir.File("b.off"));
  return testsupport::RunCommand(tool + " '" + dir.File("a.off") + "' '" + dir.File("b.off") + "'");
}

// Admesh finds every part closed and consistently wound: nothing to
// connect, fill or turn (the shell has two parts, its outside and inside).
void AutoCarvingExpectAdmeshClosed(TSysModel& m) {
  const std::string r = meshopsfix::AdmeshReport(m);
  if (r.empty()) return;
  for (const char* label :
       {"Facets with 1 disconnected edge", "Facets with 2 disconnected edges", "Facets with 3 disconnected edges",
        "Edges fixed", "Facets added", "Facets reversed", "Backwards edges"})
    EXPECT_EQ(testsupport::AdmeshFigure(r, label, false), 0) << label << "\n" << r;
}

}  // namespace

TEST(AutoCarvingOperation, CarvesTheShellFreeOfTheBoxWithinTheAllowedDepth) {
  TSysModel shell, box;
  AutoCarvingShellAndBox(shell, box);
  const double before = AutoCarvingOpen3dVolume(shell);
  TOAutoCarvingOperation op;
  TAutoCarvingSettings settings;
  ASSERT_EQ(settings.MaxRemove, 1.0f);
  const TAutoCarvingOutcome outcome = op.Carve(shell, {{&box, false, {}}}, settings, nullptr, 0, 100);
  EXPECT_TRUE(outcome.HasBeenCarved);
  EXPECT_NEAR(outcome.MaxRemove, 0.5, 0.1);
  EXPECT_EQ(outcome.Result, 0) << outcome.Message;
  EXPECT_TRUE(op.TemporaryReferences().empty());
  EXPECT_TRUE(op.Carving().ObjectList.empty()) << "no pointer into the models stays";
  AutoCarvingExpectAdmeshClosed(shell);
  const std::string meet = AutoCarvingCgalMeet(shell, box);
  if (!meet.empty()) {
    EXPECT_EQ(meet.substr(0, 1), "0") << meet;
  }
  const double after = AutoCarvingOpen3dVolume(shell);
  if (!std::isnan(before)) {
    ASSERT_FALSE(std::isnan(after)) << "Open3D finds the carved shell watertight";
    const double removed = before - after;
    // The box's part in the wall, and the band of the carving radius around
    // it pushed back by the deepest intersection at most.
    const double overlap = 0.5 * 1.0 * 1.0;
    const float radius = 4.0f;
    const double band = 3.14159265 * radius * radius * outcome.MaxRemove * settings.AmplitudeFactor;
    EXPECT_GT(removed, 0);
    EXPECT_LT(removed, overlap + band);
  }
}

TEST(AutoCarvingOperation, TooDeepOrMeasureOnlyLeavesTheShellAsItWas) {
  struct TCase {
    float maxRemove;
    bool doNotCarve;
    bool carved;
    const char* what;
  };
  for (const TCase c : {TCase{0.3f, false, false, "deeper than allowed"}, TCase{1.0f, true, true, "do not carve"}}) {
    SCOPED_TRACE(c.what);
    TSysModel shell, box;
    AutoCarvingShellAndBox(shell, box);
    const std::vector<TVector3f> before = AutoCarvingPositions(shell);
    TOAutoCarvingOperation op;
    TAutoCarvingSettings settings;
    settings.MaxRemove = c.maxRemove;
    settings.DoNotCarve = c.doNotCarve;
    const TAutoCarvingOutcome outcome = op.Carve(shell, {{&box, false, {}}}, settings, nullptr, 0, 100);
    EXPECT_EQ(outcome.HasBeenCarved, c.carved);
    EXPECT_TRUE(AutoCarvingSame(shell, before));
    if (c.carved) {
      EXPECT_EQ(outcome.Message, "");
    } else {
      EXPECT_EQ(outcome.Message, TOAutoCarvingOperation::TooDeepMessage(outcome.MaxRemove));
      EXPECT_EQ(outcome.Message.rfind("Carving Distance (0.5", 0), 0u) << outcome.Message;
      EXPECT_NE(outcome.Message.find(" mm.) longer than accepted value. Auto carving has not been performed."),
                std::string::npos)
          << outcome.Message;
    }
  }
}

TEST(AutoCarvingOperation, TransformedReferenceIsCutAtItsPlaneAndClosed) {
  TSysModel box;
  offsetfix::MakeGridCube(box, 4, 1.0f);
  box.RecalcNormals(nullptr, true, true);
  TOAutoCarvingOperation op;
  // The transform turns its y axis onto x and moves to x = 0.5: the plane
  // x = 0.45 with normal +x.
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0] = {0, 1, 0, 0.5f};
  m[1] = {-1, 0, 0, 0};
  std::unique_ptr<TSysModel> cut = op.CutReference(box, m);
  ASSERT_TRUE(cut);
  ASSERT_GT(cut->Facets.Count, 0);
  float lo = 1e9f, hi = -1e9f;
  for (TSysVertex* v : cut->Vertices) {
    lo = std::min(lo, v->X);
    hi = std::max(hi, v->X);
  }
  // One side of the plane stays; the cut face closes it.
  EXPECT_TRUE((std::abs(lo - 0.45f) < 1e-3f && hi > 0.99f) || (std::abs(hi - 0.45f) < 1e-3f && lo < -0.99f))
      << lo << " " << hi;
  AutoCarvingExpectAdmeshClosed(*cut);
}

TEST(AutoCarvingOperation, OpenReferenceFailsWithTheComponentsText) {
  TSysModel shell, box, patch;
  AutoCarvingShellAndBox(shell, box);
  // A flat square across the wall: its crossing with the shell is no
  // closed curve.
  TSysVertex* v[4] = {patch.AddVertex({8.5f, -1, -1}), patch.AddVertex({9.5f, -1, -1}), patch.AddVertex({9.5f, 1, 1}),
                      patch.AddVertex({8.5f, 1, 1})};
  patch.AddFacet(v[0], v[1], v[2]);
  patch.AddFacet(v[0], v[2], v[3]);
  patch.RecalcNormals(nullptr, true, true);
  TOAutoCarvingOperation op;
  TAutoCarvingSettings settings;
  // An unclosed crossing measures as too deep to carve at the usual limit.
  EXPECT_FALSE(op.Carve(shell, {{&patch, false, {}}}, settings, nullptr, 0, 100).HasBeenCarved);
  settings.MaxRemove = 1e5f;
  try {
    op.Carve(shell, {{&patch, false, {}}}, settings, nullptr, 0, 100);
    ADD_FAILURE() << "an open crossing carves nothing";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.what()), "Unable to determine closed intersections. Try to replace objects.");
  }
  EXPECT_TRUE(op.Carving().ObjectList.empty());
}

// ---- The feature object

namespace {

// The published-property stream as written by hand: names, a zero, sizes
// and values (4-byte integers, 10-byte extended reals).
class TAutoCarveImage {
 public:
  void Ordinal(const char* name, int32_t v) {
    Name(name, 4);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
  }
  void Real(const char* name, float f) {
    Name(name, 10);
    // Extended: 64-bit mantissa with its integer bit, 15-bit exponent.
    uint64_t mantissa = 0;
    uint16_t exponent = 0;
    const double d = f;
    if (d != 0) {
      int e = 0;
      const double frac = std::frexp(std::abs(d), &e);  // 0.5 <= frac < 1
      mantissa = static_cast<uint64_t>(std::ldexp(frac, 64));
      exponent = static_cast<uint16_t>(e - 1 + 16383);
      if (d < 0) exponent |= 0x8000;
    }
    for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<uint8_t>(mantissa >> (8 * i)));
    bytes.push_back(static_cast<uint8_t>(exponent));
    bytes.push_back(static_cast<uint8_t>(exponent >> 8));
  }
  std::vector<uint8_t> Block(uint16_t version) const {
    std::vector<uint8_t> stream = {0, 0};
    stream.insert(stream.end(), bytes.begin(), bytes.end());
    Put(stream, 0, stream.size());
    std::vector<uint8_t> block = {0, 0, 0, 0};
    block.insert(block.end(), stream.begin(), stream.end());
    Put(block, 0, block.size());
    Put(block, 2, version);
    return block;
  }

 private:
  void Name(const char* name, uint16_t size) {
    for (const char* c = name; *c; ++c) bytes.push_back(static_cast<uint8_t>(*c));
    bytes.push_back(0);
    bytes.push_back(static_cast<uint8_t>(size));
    bytes.push_back(static_cast<uint8_t>(size >> 8));
  }
  static void Put(std::vector<uint8_t>& b, size_t at, size_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  std::vector<uint8_t> bytes;
};

std::vector<uint8_t> AutoCarveBlock(TFeature& f) {
  TMemoryStream stream;
  f.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

}  // namespace

TEST(AutoCarveFeature, RebuildGivesAnExactCopyWhateverItsParameters) {
  TSysModel shell, box;
  AutoCarvingShellAndBox(shell, box);
  shell.AppendModel(box, false);
  for (const bool odd : {false, true}) {
    SCOPED_TRACE(odd);
    TOAutoCarvingFeature f;
    f.Radius = odd ? 7.5f : 0.0f;
    f.AutoRadius = !odd;
    f.Method = odd ? 3 : 0;
    f.Iterate = !odd;
    f.RefineMesh = odd;
    f.CutFacets = odd;
    TSysModel output;
    f.SetInputModel(&shell);
    f.SetOutputModel(&output);
    f.Rebuild();
    EXPECT_TRUE(f.GetRebuildSucceeded());
    EXPECT_TRUE(AutoCarvingSame(output, AutoCarvingPositions(shell)));
    EXPECT_EQ(output.Facets.Count, shell.Facets.Count);
  }
  std::string name;
  TOAutoCarvingFeature f;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Auto Carve");
  EXPECT_EQ(FeatureClassName(afOAutoCarveFeature), "TOAutoCarvingFeature");
  EXPECT_TRUE(IsFeatureClassRegistered("TOAutoCarvingFeature"));
}

TEST(AutoCarveFeature, BlockEqualsItsByteImageAndReadsBack) {
  TOAutoCarvingFeature f;
  f.Radius = 2.25f;
  f.Method = 2;
  f.CutFacets = true;
  TAutoCarveImage image;
  image.Real("Radius", 2.25f);
  image.Real("MaxFacetAngle", static_cast<float>(3.14159265358979 / 2));
  image.Ordinal("AutoRadius", 1);
  image.Real("AutoRadiusFactor", 3.0f);
  image.Real("AmplitudeFactor", 1.1f);
  image.Ordinal("CutFacets", 1);
  image.Ordinal("Iterate", 1);
  image.Ordinal("Method", 2);
  image.Ordinal("RefineMesh", 0);
  image.Ordinal("FeatureLinkPlaceComponents", 0);
  const std::vector<uint8_t> block = AutoCarveBlock(f);
  EXPECT_EQ(block, image.Block(1));

  TOAutoCarvingFeature back;
  std::vector<uint8_t> bytes = block;
  bytes.push_back(0x7f);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  back.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(block.size()));
  EXPECT_EQ(back.Radius, 2.25f);
  EXPECT_EQ(back.Method, 2);
  EXPECT_TRUE(back.CutFacets);
  EXPECT_EQ(AutoCarveBlock(back), block);
}

TEST(AutoCarveFeature, LinksOnlyAPlacementAndResolvesByIndex) {
  feature_test::TTestDocument document;
  document.Add(std::make_unique<feature_test::TTestModelNode>(&document), "Root", afNone);
  auto* node = document.Add(std::make_unique<TPModelFeature>(&document), "Model", afPModel);
  auto* place = document.Add(std::make_unique<TOPlaceComponentsFeature>(&document), "Place", afOPlaceComponentsFeature);
  auto* f = document.Add(std::make_unique<TOAutoCarvingFeature>(&document), "Carve", afOAutoCarveFeature);
  f->LinkFeature(node);
  EXPECT_EQ(f->GetPlaceComponents(), nullptr);
  EXPECT_EQ(f->GetFeatureLinkPlaceComponents(), 0);
  f->LinkFeature(place);
  ASSERT_EQ(f->GetPlaceComponents(), place);
  EXPECT_EQ(f->GetFeatureLinkPlaceComponents(), document.GetFeatureIndex(place));
  EXPECT_EQ(place->GetDependantFeature(0), f);

  // A cycle is refused: the placement made to depend on the carving first.
  auto* other = document.Add(std::make_unique<TOPlaceComponentsFeature>(&document), "Other", afOPlaceComponentsFeature);
  ASSERT_EQ(f->AddDependantFeature(other), 1);
  f->LinkFeature(other);
  EXPECT_EQ(f->GetPlaceComponents(), nullptr) << "the old link went, the new one closes a cycle";
  f->RemoveDependantFeature(other);

  // What a tree file gives: an index, resolved afterwards.
  f->SetFeatureLinkPlaceComponents(static_cast<uint16_t>(document.GetFeatureIndex(place)));
  EXPECT_EQ(f->GetPlaceComponents(), nullptr);
  f->ResolveReferences();
  EXPECT_EQ(f->GetPlaceComponents(), place);
  f->SetFeatureLinkPlaceComponents(static_cast<uint16_t>(document.GetFeatureIndex(node)));
  f->ResolveReferences();
  EXPECT_EQ(f->GetPlaceComponents(), nullptr);
  EXPECT_EQ(f->GetFeatureLinkPlaceComponents(), 0);

  f->LinkFeature(place);
  f->UnlinkPlaceComponents();
  EXPECT_EQ(f->GetPlaceComponents(), nullptr);
  EXPECT_EQ(place->GetDependantFeature(0), nullptr);
}
