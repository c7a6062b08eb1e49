// The difference map operation form: distances of a ball to a larger
// reference ball with their statistics (scaled models too), the reference
// drops, the wall thickness of a closed box, the band-edge refinement of a
// plane under a tilted one, the edition panels, the record and the
// failures that must not fail the rebuild.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>
#include <QTabWidget>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "features/DocumentSkinUnit.h"
#include "foundation/math/ColorScaleUnit.h"
#include "inspection/qt/ColorMapFormUnit.h"
#include "meshops/wyDifferenceMapComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "support/PythonCheck.h"
#include "support/RunCommand.h"
#include "tests/editing/qt/EditingFormFixtures.h"
#include "view/qt/ValueEdits.h"

namespace {

// A face of Size x Size about Centre, N x N cells, its normal U x V.
void DiffMapFormFace(TSysModel& m, const TVector3f& centre, const TVector3f& u, const TVector3f& v, float size, int n) {
  // The vertices go in row by row, n + 1 to a row, and the list keeps their pointers for the
  // facets below. Faces share no vertices with each other, so the six faces of a cube meet by
  // position alone.
  std::vector<TSysVertex*> p;
  for (int j = 0; j <= n; ++j)
    for (int i = 0; i <= n; ++i) {
      // Both run from -size/2 to size/2. With size 10 and n 10, i = 3 gives (0.3 - 0.5) * 10 = -2.
      // An even n puts a vertex exactly on the centre, which the box test relies on.
      const float s = (float(i) / n - 0.5f) * size, t = (float(j) / n - 0.5f) * size;
      p.push_back(
          m.AddVertex({centre.X + s * u.X + t * v.X, centre.Y + s * u.Y + t * v.Y, centre.Z + s * u.Z + t * v.Z}));
    }
  auto at = [&](int i, int j) { return p[static_cast<size_t>(j * (n + 1) + i)]; };
  for (int j = 0; j < n; ++j)
    for (int i = 0; i < n; ++i) {
      // Both triangles of a cell share the diagonal from (i, j) to (i + 1, j + 1) and turn from U
      // towards V. Another order in one of them would flip its normal against U x V.
      m.AddFacet(at(i, j), at(i + 1, j), at(i + 1, j + 1));
      m.AddFacet(at(i, j), at(i + 1, j + 1), at(i, j + 1));
    }
}

// A cube of edge Size about the origin, facing out (or in).
void DiffMapFormCube(TSysModel& m, float size, int n, bool inward) {
  const float h = size / 2;
  struct TFace {
    TVector3f C, U, V;
  };
  // Each row gives centre, U and V with U x V pointing away from the origin: for the first, Y x Z
  // = X at centre (h, 0, 0).
  const TFace faces[] = {{{h, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {{-h, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                         {{0, h, 0}, {0, 0, 1}, {1, 0, 0}}, {{0, -h, 0}, {1, 0, 0}, {0, 0, 1}},
                         {{0, 0, h}, {1, 0, 0}, {0, 1, 0}}, {{0, 0, -h}, {0, 1, 0}, {1, 0, 0}}};
  // Exchanging U and V negates their cross product, which turns a face inward without a second
  // table.
  for (const TFace& f : faces) DiffMapFormFace(m, f.C, inward ? f.V : f.U, inward ? f.U : f.V, size, n);
}

void DiffMapFormBall(TSysModel& m, float radius) {
  meshfix::MakeSphere(m, 3);
  // The sphere's vertices are taken to lie at distance 1 from the origin, so the factor is the
  // radius. The vertices then lie on the ball and the flat facets cut slightly inside it.
  for (TSysVertex* v : m.Vertices) v->SetPosition({v->X * radius, v->Y * radius, v->Z * radius});
  m.RecalcNormals(nullptr, true, true);
}

// The largest gap between a sphere of the radius and its icosphere's facets.
float DiffMapFormSagitta(float radius) {
  TSysModel m;
  DiffMapFormBall(m, radius);
  float worst = 0;
  for (const TSysFacet* f : m.Facets) {
    const TVector3f c = f->Vertex[0]->Position();
    // The dot product of a corner with the unit normal is the distance of the facet's plane from
    // the origin, and it is the same for whichever corner is taken. What is missing to the radius
    // is the depth of the facet below the true sphere. The tests use the largest such depth as
    // their tolerance.
    const float plane = std::fabs(c.X * f->Normal.X + c.Y * f->Normal.Y + c.Z * f->Normal.Z);
    worst = std::max(worst, radius - plane);
  }
  return worst;
}

// A skin that records the defaults it is asked to keep.
class TDiffMapFormRecordingSkin : public TDocumentSkin {
 public:
  void StoreControlDefault(TObject* form, const std::string& control) override {
    // A missing form leaves its mark in the stored name, so the comparison of the list fails if
    // the caller passes none.
    Stored.push_back(control + (form ? "" : " without a form"));
  }
  void SaveControlDefaults() override { ++Saves; }
  std::vector<std::string> Stored;
  int Saves = 0;
};

class ODiffMapFormTest : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    RegisterDiffMapOperationForm();
    TDocumentFormTest::SetUp();
    // Edition and user level are global to the process and the tests below change them. They are
    // saved here and put back in TearDown, or a later test would start in the wrong edition.
    savedEdition = GlobalMordanaProperty().Edition;
    savedLevel = GlobalMordanaProperty().UserLevel;
  }
  void TearDown() override {
    GlobalMordanaProperty().Edition = savedEdition;
    GlobalMordanaProperty().UserLevel = savedLevel;
    TDocumentFormTest::TearDown();
  }
  TFeatureTreeItem* Open(const std::function<void(TSysModel&)>& make, const std::string& name) {
    TSysModel m;
    make(m);
    // The name becomes a file in the test's folder, so two models opened in one test need
    // different names or the second overwrites the first.
    m.SaveToSTLFile(dir.File(name), nullptr);
    return OpenFile(dir.File(name));
  }
  // A ball of radius 10 behind which the form measures against one of 10.3.
  TODiffMapFeatureForm* BallAgainstBall() {
    TFeatureTreeItem* input = Open([](TSysModel& m) { DiffMapFormBall(m, 10); }, "ball.stl");
    reference = Open([](TSysModel& m) { DiffMapFormBall(m, 10.3f); }, "reference.stl");
    auto* form = Insert<TODiffMapFeatureForm>(afODiffMap, input);
    // A helper that returns a value cannot use ASSERT_NE, so null goes to the caller, and each
    // test asserts it before using the form.
    if (!form) return nullptr;
    // The maximum has to stay above the 0.3 between the balls. Vertices beyond it drop out of the
    // statistics, as the scaled test shows with a smaller one.
    form->EditMaxDist->SetValue(1.0);
    form->AddFeatureLink(reference);
    return form;
  }
  uint8_t savedEdition = 0;
  int32_t savedLevel = 0;
  TFeatureTreeItem* reference = nullptr;
};

TEST_F(ODiffMapFormTest, BallInsideALargerBallIsMinusThreeTenthsWithItsStatistics) {
  TODiffMapFeatureForm* form = BallAgainstBall();
  ASSERT_NE(form, nullptr);
  ASSERT_EQ(form->ReferenceCount(), 1);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TSysModel& out = *form->GetOutputModel();
  const float sag = DiffMapFormSagitta(10.3f);
  double sum = 0;
  int64_t n = 0;
  for (const TSysVertex* v : out.Vertices) {
    // A vertex inside the reference counts as negative. The reference's facets lie up to sag
    // inside its sphere, so the measured gap may be smaller than 0.3 by that much.
    EXPECT_NEAR(v->Value, -0.3, sag + 1e-4) << "vertex " << n;
    sum += v->Value;
    ++n;
  }
  ASSERT_GT(n, 0);
  const double mean = sum / double(n);
  double squares = 0;
  for (const TSysVertex* v : out.Vertices) squares += (v->Value - mean) * (v->Value - mean);
  // The sum is divided by n and not by n - 1. The RMS check below needs this form, because mean² +
  // deviation² equals the mean of the squares only then. A mean of -0.3 and a deviation of 0.01
  // give the root of 0.0901, about 0.3002.
  const double deviation = std::sqrt(squares / double(n));
  EXPECT_NEAR(form->EditMean->GetValue(), mean, 1e-5);
  EXPECT_NEAR(form->EditStd->GetValue(), deviation, 1e-5);
  EXPECT_NEAR(form->EditRMS->GetValue(), std::sqrt(mean * mean + deviation * deviation), 1e-5);
  EXPECT_TRUE(form->EditMean->isEnabled());
  EXPECT_EQ(out.ColorFlags, 4) << "vertex colours";

  // Straight down onto the top of the ball.
  float under = 0;
  ASSERT_TRUE(form->DistanceUnderRay({0.01f, 0.02f, 50}, {0, 0, -1}, under));
  EXPECT_NEAR(under, -0.3, sag + 1e-4);
  EXPECT_EQ(form->MeasuredDifferenceText(true, under), "-0.30");
  // At x = y = 30 the ray runs about 42 from the axis and misses the ball of radius 10. A miss is
  // reported by the return value, and the text for it is -.-- whatever number comes along.
  EXPECT_FALSE(form->DistanceUnderRay({30, 30, 50}, {0, 0, -1}, under));
  EXPECT_EQ(form->MeasuredDifferenceText(false, 0), "-.--");
  form->ShowMeasuredDifference("-.--");
  EXPECT_EQ(form->LabelSorvikSkinCompareMeasuredDifference->text().toStdString(), "-.--");

  // numpy's statistics over the same values and Open3D's distances to the
  // same reference.
  const bool open3d =
      !testsupport::RunCommand(std::string(testsupport::kSystemPython) + " -c 'import open3d' && echo yes").empty();
  // The skip ends the test here, after the form's own numbers have been checked, so a machine
  // without the package loses nothing but the comparison with Open3D and numpy.
  if (!open3d) GTEST_SKIP() << "no python3-open3d";
  const TSysModel& ref = *doc.GetItemModel(reference);
  // The script cuts this flat list by position: the two counts, three coordinates per reference
  // vertex, three indices per facet, then x, y, z and value for each output vertex. A change of
  // the order here needs the same change in the slices there.
  std::vector<double> numbers{double(ref.Vertices.Count), double(ref.Facets.Count)};
  std::unordered_map<const TSysVertex*, int> index;
  for (const TSysVertex* v : ref.Vertices) {
    // The right side of an assignment is evaluated before the left one since C++17, so size() does
    // not yet count the new entry. The first vertex gets 0, as the index buffer needs.
    index[v] = int(index.size());
    numbers.insert(numbers.end(), {v->X, v->Y, v->Z});
  }
  for (const TSysFacet* f : ref.Facets)
    for (const TSysVertex* c : f->Vertex) numbers.push_back(index[c]);
  for (const TSysVertex* v : out.Vertices) numbers.insert(numbers.end(), {v->X, v->Y, v->Z, v->Value});
  TTempDir python;
  const std::vector<double> theirs =
      testsupport::RunPythonNumbers(python, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv, nf = int(num()), int(num())
data = np.array(data)
v = data[2:2 + 3 * nv].astype(np.float32).reshape(-1, 3)
t = data[2 + 3 * nv:2 + 3 * nv + 3 * nf].astype(np.uint32).reshape(-1, 3)
q = data[2 + 3 * nv + 3 * nf:].reshape(-1, 4)
scene = o3d.t.geometry.RaycastingScene()
scene.add_triangles(o3d.core.Tensor(v), o3d.core.Tensor(t))
d = scene.compute_signed_distance(o3d.core.Tensor(q[:, :3].astype(np.float32))).numpy().astype(np.float64)
ours = q[:, 3]
print("%.9g %.9g %.9g %.9g" % (np.max(np.abs(np.abs(d) - np.abs(ours))), ours.mean(), ours.std(), np.sqrt(np.mean(ours ** 2))))
)",
                                    numbers);
  // The script prints the largest difference, the mean, the deviation and the RMS, in this order.
  // A script that failed gives fewer numbers, so the count is asserted before they are indexed.
  ASSERT_EQ(theirs.size(), 4u);
  // Open3D's sign comes from its own inside test: the magnitudes compare.
  EXPECT_LT(theirs[0], 1e-4) << "Open3D's distances";
  EXPECT_NEAR(form->EditMean->GetValue(), theirs[1], 1e-5);
  // numpy's std divides by n by default, which matches the deviation computed above.
  EXPECT_NEAR(form->EditStd->GetValue(), theirs[2], 1e-5);
  EXPECT_NEAR(form->EditRMS->GetValue(), theirs[3], 1e-5);
}

TEST_F(ODiffMapFormTest, ScaledModelsDoubleTheDistancesAndHalveTheLimits) {
  TODiffMapFeatureForm* form = BallAgainstBall();
  ASSERT_NE(form, nullptr);
  form->chboxScaleModels->setChecked(true);
  form->editScaleFactor->SetValue(2.0);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // The factor 2 applies to every distance, and so to the error from the flat facets as well.
  const float sag = 2 * DiffMapFormSagitta(10.3f);
  for (const TSysVertex* v : form->GetOutputModel()->Vertices) ASSERT_NEAR(v->Value, -0.6, sag + 2e-4);
  EXPECT_NEAR(form->EditMean->GetValue(), -0.6, sag + 2e-4);
  EXPECT_GT(form->EditRMS->GetValue(), 0.55) << "the spread is taken over the same vertices as the mean";
  // All values lie within sag of -0.6 on the same side, so their spread must be smaller than that.
  // A deviation left in unscaled units around a scaled mean would show up in the RMS above.
  EXPECT_LT(form->EditStd->GetValue(), sag);
  float under = 0;
  // The ray is given in the unscaled coordinates of the model, as in the test before. The factor
  // goes into the returned distance alone.
  ASSERT_TRUE(form->DistanceUnderRay({0.01f, 0.02f, 50}, {0, 0, -1}, under));
  EXPECT_NEAR(under, -0.6, sag + 2e-4);

  // A maximum of 0.5 is 0.25 in model units: the 0.3 of every vertex lies
  // beyond it, so nothing counts in the mean.
  form->EditMaxDist->SetValue(0.5);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());
  // With no vertex counted the result has to be exactly 0. A division by the empty count would
  // give NaN, which equals nothing and fails here.
  EXPECT_EQ(form->EditMean->GetValue(), 0);
  EXPECT_EQ(form->EditRMS->GetValue(), 0);
}

TEST_F(ODiffMapFormTest, DropsTakeEachNodeOnceFiveAtMostAndOnlyOnTheSettingsTab) {
  const auto tetra = [](TSysModel& m) { meshfix::MakeTetrahedron(m); };
  TFeatureTreeItem* input = Open(tetra, "input.stl");
  std::vector<TFeatureTreeItem*> nodes;
  // Seven nodes are two more than the list takes, so the limit is met with candidates to spare.
  for (int i = 0; i < 7; ++i) nodes.push_back(Open(tetra, "node" + std::to_string(i) + ".stl"));
  auto* form = Insert<TODiffMapFeatureForm>(afODiffMap, input);
  ASSERT_NE(form, nullptr);
  form->AddFeatureLink(nodes[0]);
  form->AddFeatureLink(nodes[0]);
  EXPECT_EQ(form->ReferenceCount(), 1) << "the same node twice is added once";
  form->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(form->ReferenceCount(), 1) << "an operation is no reference";
  // The current tab decides whether a drop is taken, so the test goes back to tab 0 before it adds
  // the rest.
  form->TC1->setCurrentIndex(1);
  form->AddFeatureLink(nodes[1]);
  EXPECT_EQ(form->ReferenceCount(), 1) << "a drop on another tab is ignored";
  form->TC1->setCurrentIndex(0);
  // Node 0 is in the list already. Nodes 1 to 4 fill it to five, and nodes 5 and 6 are refused
  // without disturbing the order, so entry 4 is still node 4.
  for (int i = 1; i < 7; ++i) form->AddFeatureLink(nodes[static_cast<size_t>(i)]);
  EXPECT_EQ(form->ReferenceCount(), 5) << "a sixth is ignored";
  ASSERT_EQ(form->ListBoxReferenceModels->count(), 5);
  EXPECT_EQ(form->ListBoxReferenceModels->item(4)->text().toStdString(), nodes[4]->GetText());
  EXPECT_EQ(form->ReferenceItem(4), nodes[4]);
}

TEST_F(ODiffMapFormTest, ThicknessOfABoxWithAWallOfTwo) {
  TFeatureTreeItem* input = Open(
      [](TSysModel& m) {
        DiffMapFormCube(m, 10, 8, false);
        // The inner cube faces inward and makes the box hollow: (10 - 6) / 2 = 2 of wall on every
        // side. Facing outward it would be a second solid inside the first.
        DiffMapFormCube(m, 6, 8, true);
      },
      "box.stl");
  auto* form = Insert<TODiffMapFeatureForm>(afODiffMap, input);
  ASSERT_NE(form, nullptr);
  // Index 1 switches from differences to thickness. No reference is added, since the box is
  // measured against itself.
  form->ComboBoxType->setCurrentIndex(1);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  const TSysModel& out = *form->GetOutputModel();
  int checked = 0;
  for (const TSysVertex* v : out.Vertices) {
    const float ax = std::fabs(v->X), ay = std::fabs(v->Y), az = std::fabs(v->Z);
    // The middles of the outer faces: one coordinate at 5, the others 0.
    const float big = std::max({ax, ay, az});
    // The largest coordinate must be 5 and the other two must add up to 0. Vertices of the inner
    // cube reach 3 at most and drop out. Near an edge of the box the thickness need not be 2, so
    // just the face centres count.
    if (std::fabs(big - 5) > 1e-4f || ax + ay + az - big > 1e-4f) continue;
    EXPECT_NEAR(v->Value, 2.0, 0.1) << v->X << " " << v->Y << " " << v->Z;
    ++checked;
  }
  // One centre for each of the six faces. The count also keeps the loop from passing without
  // having compared anything.
  EXPECT_EQ(checked, 6);
  EXPECT_EQ(out.ColorFlags, 4);
}

// A flat grid of cells of 1 in z = 0 over 0..10, under a reference plane
// that rises along x, so that the distances sweep through the bands.
class ODiffMapRefineTest : public ODiffMapFormTest {};

TEST_F(ODiffMapRefineTest, SplitsOnlyAcrossBandsUntilTheBoundaryEdgesAreShort) {
  TFeatureTreeItem* input = Open(
      [](TSysModel& m) {
        DiffMapFormFace(m, {5, 5, 0}, {1, 0, 0}, {0, 1, 0}, 10, 10);
      },
      "plane.stl");
  TFeatureTreeItem* tilted = Open(
      [](TSysModel& m) {
        // The reference spans -3 to 13 and so reaches past the measured plane on all sides, which
        // keeps the border vertices under its inside and not at its rim.
        DiffMapFormFace(m, {5, 5, 0}, {1, 0, 0}, {0, 1, 0}, 16, 16);
        // The height grows from 0 at x = 0 to 0.8 at x = 10. The distance changes along x and not
        // along y, so the band boundaries run as lines across the grid.
        for (TSysVertex* v : m.Vertices) v->SetPosition({v->X, v->Y, 0.08f * v->X});
        m.RecalcNormals(nullptr, true, true);
      },
      "tilted.stl");
  auto* form = Insert<TODiffMapFeatureForm>(afODiffMap, input);
  ASSERT_NE(form, nullptr);
  form->AddFeatureLink(tilted);
  form->EditAcceptDist->SetValue(0.1);
  form->EditMaxDist->SetValue(1.0);
  form->EditBands->SetValue(4);
  // The cells have edges of 1, well above 0.3, so edges that cross a boundary do need splitting.
  form->EditRefineSize->SetValue(0.3);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  // This first run leaves refinement off. Its counts are the base for the comparison and tell the
  // old vertices from the new ones later.
  const int64_t before = form->GetOutputModel()->Facets.Count;
  const int64_t verticesBefore = form->GetOutputModel()->Vertices.Count;

  form->chboxRefine->setChecked(true);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  TSysModel& out = *form->GetOutputModel();
  EXPECT_EQ(form->FacetsBeforeRefine, before);
  EXPECT_EQ(form->FacetsAfterRefine, out.Facets.Count);
  EXPECT_GT(out.Facets.Count, before) << "facets before " << before << ", after " << out.Facets.Count;
  RecordProperty("FacetsBefore", std::to_string(before));
  RecordProperty("FacetsAfter", std::to_string(out.Facets.Count));

  // New vertices: their own distance, and all in the plane. The band edge
  // step never splits a border edge; the halving of a flat facet's long
  // edge may, which keeps the border where it was.
  TwyDifferenceMapComponentA& map = form->DifferenceMap();
  int64_t index = 0;
  for (TSysVertex* v : out.Vertices) {
    // Refinement appends its vertices behind the existing ones, so position in the list is enough
    // to recognise them. Inserting or reordering vertices would break this test's selection.
    if (index++ < verticesBefore) continue;
    // A value interpolated between the ends of a split edge would not do in general. Each new
    // vertex has to carry the distance measured at its own position.
    EXPECT_NEAR(v->Value, map.DistanceAt(v->Position()), 1e-5);
    EXPECT_EQ(v->Z, 0);
    EXPECT_TRUE(v->X >= 0 && v->X <= 10 && v->Y >= 0 && v->Y <= 10) << v->X << " " << v->Y;
  }
  // Where the run ended, every inner edge that still changes band and is
  // not nearly degenerate is shorter than the refine size.
  out.BuildVertexFacetLinks(true);
  const float size = 0.3f;
  int crossing = 0;
  for (TSysFacet* f : out.Facets)
    for (int j = 0; j < 3; ++j) {
      TSysVertex* a = f->Vertex[j];
      TSysVertex* b = f->Vertex[(j + 1) % 3];
      TSysFacet *f1 = nullptr, *f2 = nullptr;
      // An edge with one facet missing lies on the border. The band edge step leaves it alone, so
      // the length rule does not hold for it.
      if (!out.Facets.GetEdgeFacets(a, b, f1, f2) || !f1 || !f2) continue;
      if (form->BandOf(a->Value) == form->BandOf(b->Value)) continue;
      ++crossing;
      // These are the corners opposite the edge, o1 in f2 and o2 in f1. The shape test below needs
      // both, as either triangle may be the flat one.
      TSysVertex* o1 = nullptr;
      TSysVertex* o2 = nullptr;
      for (TSysVertex* c : f2->Vertex)
        if (c != a && c != b) o1 = c;
      for (TSysVertex* c : f1->Vertex)
        if (c != a && c != b) o2 = c;
      const float l = VectorDistance3f(a->Position(), b->Position());
      auto far = [&](TSysVertex* p, TSysVertex* q, TSysVertex* o) {
        // By the triangle inequality p to o is never longer than q to o plus l. Coming within one
        // percent means q lies almost on the line between them. With l = 1, q to o 1 and p to o
        // 1.99, 2.0099 > 2 marks the triangle as nearly degenerate.
        return 1.01f * VectorDistance3f(p->Position(), o->Position()) >
               VectorDistance3f(q->Position(), o->Position()) + l;
      };
      if (far(a, b, o1) || far(b, a, o1) || far(a, b, o2) || far(b, a, o2)) continue;
      EXPECT_LT(l, size + 1e-4f) << a->X << " " << a->Y << " - " << b->X << " " << b->Y;
    }
  // An inner edge is met once from each of its facets, so the count is not the number of edges. It
  // matters that it is above 0, or the length check had nothing to look at.
  EXPECT_GT(crossing, 0);

  // The edge step on its own: an edge inside one band and a border edge
  // across bands are never split.
  TSysVertex* sameA = nullptr;
  TSysVertex* sameB = nullptr;
  TSysVertex* borderA = nullptr;
  TSysVertex* borderB = nullptr;
  for (TSysFacet* f : out.Facets)
    for (int j = 0; j < 3; ++j) {
      TSysVertex* a = f->Vertex[j];
      TSysVertex* b = f->Vertex[(j + 1) % 3];
      TSysFacet *f1 = nullptr, *f2 = nullptr;
      if (!out.Facets.GetEdgeFacets(a, b, f1, f2)) continue;
      const bool same = form->BandOf(a->Value) == form->BandOf(b->Value);
      // The first inner edge within one band and the first border edge across two are kept. The
      // second kind exists because the borders along x pass through the bands.
      if (f1 && f2 && same && !sameA) sameA = a, sameB = b;
      if ((!f1 || !f2) && !same && !borderA) borderA = a, borderB = b;
    }
  ASSERT_TRUE(sameA && borderA);
  const int64_t facets = out.Facets.Count;
  EXPECT_FALSE(form->RefineEdge(out, sameA, sameB));
  EXPECT_FALSE(form->RefineEdge(out, borderA, borderB));
  // A refusal must leave the mesh as it was, so the facet count is checked besides the return
  // value.
  EXPECT_EQ(out.Facets.Count, facets);
}

TEST_F(ODiffMapFormTest, RecordHoldsTheTableAndBringsTheReferenceBack) {
  TODiffMapFeatureForm* form = BallAgainstBall();
  ASSERT_NE(form, nullptr);
  form->EditAcceptDist->SetValue(0.05);
  form->EditBands->SetValue(6);
  form->chboxBand->setChecked(true);
  form->CheckBoxUseTexture->setChecked(true);
  form->chboxScaleModels->setChecked(true);
  form->editScaleFactor->SetValue(1.5);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded());

  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  const size_t at = editfix::RecordAt(file, 3, 10);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  uint16_t version = 0;
  std::memcpy(&length, &file[at + 2], 4);
  std::memcpy(&version, &file[at + 10], 2);
  // A header of 288 bytes comes first and the form's block of 224 follows. Offsets in the table
  // below count from the start of that block.
  EXPECT_EQ(length, 288u + 224u);
  EXPECT_EQ(version, 4);
  // The block as the table lays it out.
  std::vector<uint8_t> expected(72, 0);
  auto put = [&](int offset, const void* p, size_t n) { std::memcpy(&expected[static_cast<size_t>(offset)], p, n); };
  auto single = [&](int offset, float f) { put(offset, &f, 4); };
  auto integer = [&](int offset, int32_t i) { put(offset, &i, 4); };
  integer(0, 0);
  int32_t link = 0;
  // The link's number is assigned at run time, so it is taken from the file and only required to
  // be positive. Whether it leads to the right node is checked after reading back, through the
  // text of the reference.
  std::memcpy(&link, &file[at + 288 + 4], 4);
  EXPECT_GT(link, 0);
  integer(4, link);
  single(24, 0.05f);
  single(28, 1.0f);
  expected[32] = 1;  // detailed
  expected[33] = form->ChBoxKeyFeature->isChecked() ? 1 : 0;
  expected[34] = form->ChBoxShowGauge->isChecked() ? 1 : 0;
  expected[35] = 0;
  single(36, 1.0f);
  single(44, 4.0f);
  integer(52, 6);
  single(56, 0.3f);
  expected[60] = 1;
  expected[62] = 1;
  single(64, 1.5f);
  expected[68] = 1;
  EXPECT_EQ(
      std::vector<uint8_t>(file.begin() + static_cast<long>(at) + 288, file.begin() + static_cast<long>(at) + 360),
      expected);

  TAssyForm back;
  back.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test").Complete);
  auto* again = editfix::FirstFormOf<TODiffMapFeatureForm>(back);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->EditBands->GetValue(), 6);
  EXPECT_TRUE(again->chboxScaleModels->isChecked());
  EXPECT_FLOAT_EQ(static_cast<float>(again->editScaleFactor->GetValue()), 1.5f);
  ASSERT_EQ(again->ReferenceCount(), 1);
  // The tree read back has nodes of its own, so the texts are compared and not the pointers.
  EXPECT_EQ(again->ReferenceItem(0)->GetText(), reference->GetText());
  EXPECT_EQ(again->ListBoxReferenceModels->count(), 1);
  // The statistics are results and not settings, and the form has to compute them again from the
  // restored reference.
  again->Rebuild();
  ASSERT_TRUE(again->GetRebuildSucceeded());
  EXPECT_NEAR(again->EditMean->GetValue(), form->EditMean->GetValue(), 1e-6) << "the colours come back after rebuild";

  // Version 1 holds the first 48 bytes: what lies behind keeps its default.
  std::vector<uint8_t> old = file;
  const uint16_t one = 1;
  // Just the version number changes, and the later bytes stay in the file. The six bands at offset
  // 52 and the scaling are still there, but a reader that honours version 1 stops at 48 and keeps
  // 3 bands and no scaling. The acceptable distance at 24 and the link at 4 lie before the limit
  // and come through.
  std::memcpy(&old[at + 10], &one, 2);
  TAssyForm older;
  older.InitFeatureTree();
  ASSERT_TRUE(ReadTreeFileBytes(older, old, GlobalMordanaProperty(), "test").Complete);
  auto* first = editfix::FirstFormOf<TODiffMapFeatureForm>(older);
  ASSERT_NE(first, nullptr);
  EXPECT_FLOAT_EQ(static_cast<float>(first->EditAcceptDist->GetValue()), 0.05f);
  EXPECT_EQ(first->EditBands->GetValue(), 3);
  EXPECT_FALSE(first->chboxScaleModels->isChecked());
  EXPECT_EQ(first->ReferenceCount(), 1);
}

TEST_F(ODiffMapFormTest, NothingToMeasureSucceedsAndAFailedCaptureSaysSo) {
  TFeatureTreeItem* input = Open([](TSysModel& m) { DiffMapFormBall(m, 10); }, "ball.stl");
  // A lone vertex without facets gives a reference that can be dropped but has no surface to
  // measure to.
  TFeatureTreeItem* empty = Open([](TSysModel& m) { m.AddVertex({0, 0, 0}); }, "points.stl");
  auto* form = Insert<TODiffMapFeatureForm>(afODiffMap, input);
  ASSERT_NE(form, nullptr);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << "no reference";
  EXPECT_FALSE(form->EditMean->isEnabled());
  form->AddFeatureLink(empty);
  form->Rebuild();
  EXPECT_TRUE(form->GetRebuildSucceeded()) << "a reference without facets";
  EXPECT_FALSE(form->EditMean->isEnabled());
  // Having nothing to measure is no error, so no message may have appeared. The check stands
  // before the capture, which is meant to produce one.
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();

  // The folder does not exist, so the image cannot be written.
  form->EditImageCapture->setText(QString::fromStdString(dir.File("no/such/folder/capture.png")));
  EXPECT_FALSE(form->ImageCaptureButtonClick());
  EXPECT_EQ(messages.LastText(), "Unable to save image ");
  // The capturing state must be taken back on the failing path too, not just after a saved image.
  EXPECT_EQ(form->FCapturing, 0);
}

TEST_F(ODiffMapFormTest, EditionPanelsTakeTheFormsValues) {
  TODiffMapFeatureForm* form = BallAgainstBall();
  ASSERT_NE(form, nullptr);
  GlobalMordanaProperty().UserLevel = 0;

  GlobalMordanaProperty().Edition = 12;
  form->EditMaxDist->SetValue(8.0);
  form->EditAcceptDist->SetValue(1.0);
  form->CheckBoxUseTexture->setChecked(true);
  // Refinement is switched on so that the check after the show can tell that this edition turns it
  // off.
  form->chboxRefine->setChecked(true);
  // The panels are chosen and filled when the form is shown. Each change of edition below is
  // therefore placed between a hide and the next show.
  form->show();
  EXPECT_TRUE(form->PanelSorvikSkinCompare->isVisible());
  EXPECT_FALSE(form->PanelEKSkinVerify->isVisible());
  EXPECT_TRUE(form->chboxUse2DWindow->isChecked());
  // The maximum's bar covers 16 mm in 100 steps: 8.0 / 16 * 100 = 50, and a position of 25 gives 4
  // mm back.
  EXPECT_EQ(form->ScrollBarLastMaxDifference->value(), 50);
  EXPECT_EQ(form->ScrollBarLastAcceptableDiff->value(), 25);
  EXPECT_EQ(form->lblMaxDist->text().toStdString(), "Max difference: 8.0 mm");
  EXPECT_EQ(form->lblAcceptDist->text().toStdString(), "Acceptable difference: 1.0 mm");
  EXPECT_TRUE(form->checkboxLastUseBands->isChecked());
  EXPECT_TRUE(form->chboxBand->isChecked());
  EXPECT_FALSE(form->chboxRefine->isChecked());
  EXPECT_EQ(form->height(), form->PanelSorvikSkinCompare->height());
  editfix::SaveShot(*form, "diffmap-edition12.png");
  // The scroll bar drives the maximum: 25 of 100 is 4 mm.
  form->ScrollBarLastMaxDifference->setValue(25);
  EXPECT_DOUBLE_EQ(form->EditMaxDist->GetValue(), 4.0);
  form->hide();

  GlobalMordanaProperty().Edition = 6;
  form->ChBoxAutoScale->setChecked(true);
  form->CheckBoxEKVerifyUseBands->setChecked(false);
  form->show();
  EXPECT_TRUE(form->PanelEKSkinVerify->isVisible());
  EXPECT_FALSE(form->PanelSorvikSkinCompare->isVisible());
  EXPECT_TRUE(form->CheckBoxEKSkinVerifyAutoScale->isChecked());
  // The 4.0 was set by the scroll bar in the edition before. The panels share the main edit's
  // value, so it carries over to this one.
  EXPECT_DOUBLE_EQ(form->EditEKSkinVerifyMaxDiff->GetValue(), 4.0);
  // The main check box was on in the edition before, and the show takes over this panel's own
  // setting instead.
  EXPECT_FALSE(form->chboxBand->isChecked());
  EXPECT_EQ(form->height(), form->PanelEKSkinVerify->height());
  editfix::SaveShot(*form, "diffmap-edition6.png");
  auto skin = std::make_unique<TDiffMapFormRecordingSkin>();
  // Ownership moves to the document in the next line, so the plain pointer is kept to read the
  // records. It stays valid as long as the document holds this skin.
  TDiffMapFormRecordingSkin* recording = skin.get();
  doc.SetSkin(std::move(skin));
  form->btnEKSkinVerifySetAsDefaultsClick();
  // The comparison covers names, order and number, and an extra control or one stored without its
  // form fails as well. The single save afterwards shows that the four are written out together.
  EXPECT_EQ(recording->Stored, (std::vector<std::string>{"CheckBoxEKSkinVerifyAutoScale", "CheckBoxEKVerifyUseBands",
                                                         "EditEKSkinVerifyAcceptableDiff", "EditEKSkinVerifyMaxDiff"}));
  EXPECT_EQ(recording->Saves, 1);
  form->EditEKSkinVerifyMaxDiff->SetValue(0.75);
  // The value is set and then committed through ChangeValue, and the main edit must follow from
  // there.
  form->EditEKSkinVerifyMaxDiff->ChangeValue();
  EXPECT_DOUBLE_EQ(form->EditMaxDist->GetValue(), 0.75);
  form->hide();

  // The demo edition: the panel's top 200 pixels (picture and measured
  // difference) above the client area.
  GlobalMordanaProperty().Edition = 27;
  form->show();
  EXPECT_TRUE(form->PanelSorvikSkinCompare->isVisible());
  // The panel is moved up by 200, which cuts its top off at the form's edge. The form loses the
  // same 200 in height, so no empty strip remains below.
  EXPECT_EQ(form->PanelSorvikSkinCompare->y(), -200);
  EXPECT_EQ(form->height(), form->PanelSorvikSkinCompare->height() - 200);
  editfix::SaveShot(*form, "diffmap-edition27.png");
  form->hide();

  GlobalMordanaProperty().Edition = 0;
  form->show();
  EXPECT_FALSE(form->PanelEKSkinVerify->isVisible());
  EXPECT_FALSE(form->PanelSorvikSkinCompare->isVisible());
  editfix::SaveShot(*form, "diffmap-full.png");
  form->hide();
}

TEST(ODiffMapSchemeTest, TextureDecidesTheSchemeWhateverDetailedSays) {
  // Qt needs its application object before a widget is made. This test has no fixture to provide
  // one, so the call has to come first.
  QtTestApp();
  RegisterDiffMapOperationForm();
  TODiffMapFeatureForm form;
  TSysModel m;
  DiffMapFormBall(m, 1);
  struct TCase {
    bool Texture, Bands, Detailed;
    int32_t Scheme;
  };
  // The scheme is 2 for texture plus 1 for bands: texture and bands together give 3. The third and
  // the last case differ in Detailed alone and must both give 2.
  const TCase cases[] = {{false, false, false, 0},
                         {false, true, true, 1},
                         {true, false, true, 2},
                         {true, true, false, 3},
                         {true, false, false, 2}};
  for (const TCase& c : cases) {
    form.CheckBoxUseTexture->setChecked(c.Texture);
    form.chboxBand->setChecked(c.Bands);
    form.ChBoxDetailed->setChecked(c.Detailed);
    form.ApplyColors();
    EXPECT_EQ(form.ColorMap().Scheme, c.Scheme) << c.Texture << c.Bands << c.Detailed;
  }
  form.cbUseGrayColor->setChecked(true);
  // setChecked does not emit Qt's clicked signal, so the click handler is called by hand before
  // the colours are applied.
  form.cbUseGrayColorClick();
  form.ApplyColors();
  // All three channels are 0x80, so the check does not depend on the order of red and blue.
  EXPECT_EQ(form.ColorMap().ColorAbove, 0x808080u);
  EXPECT_EQ(form.ColorMap().ColorBelow, 0x808080u);
}

}  // namespace
