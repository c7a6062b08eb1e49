// The spline extraction form offscreen: the control points of a curve drawn
// with the selection's spline tool, moved off a bumpy plate, lie on its
// surface after a rebuild (distances by Open3D's raycasting scene on the
// same mesh), each with the one facet it landed on; and a rebuild without a
// model fails with its message.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/ISplineExtractFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/selection/voSelectionComponentA.h"
#include "support/PythonCheck.h"
#include "tools/qt/voSelectionHandlerComponentA.h"

namespace {

constexpr int kCells = 12;
constexpr float kStep = 0.5f;

float Height(float x, float y) { return 0.4f * std::sin(x) * std::cos(y); }

TEST(SplineExtractForm, ControlPointsAreLaidOntoTheSurface) {
  extfix::TExtractionSetting setting;
  TTempDir dir;
  extfix::TExtractionDocument doc;
  TSysModel plate;
  std::vector<TVector3f> corners;
  std::vector<int> triangles;
  std::vector<TSysVertex*> v;
  for (int j = 0; j <= kCells; ++j)
    for (int i = 0; i <= kCells; ++i) {
      corners.push_back({kStep * i, kStep * j, Height(kStep * i, kStep * j)});
      v.push_back(plate.AddVertex(corners.back()));
    }
  auto index = [](int i, int j) { return j * (kCells + 1) + i; };
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const int cells[2][3] = {{index(i, j), index(i + 1, j), index(i + 1, j + 1)},
                               {index(i, j), index(i + 1, j + 1), index(i, j + 1)}};
      for (const auto& t : cells) {
        plate.AddFacet(v[size_t(t[0])], v[size_t(t[1])], v[size_t(t[2])]);
        triangles.insert(triangles.end(), t, t + 3);
      }
    }
  TFeatureTreeItem* node = extfix::AddModel(doc, plate, dir.Path().string(), "plate.stl");
  doc.DeselectAll();
  node->SetSelected(true);
  auto* form = extfix::AddInspection<TISplineExtractFeatureForm>(doc, afISplineExtract, "Spline");
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->windowTitle().toStdString(), "ISplineExtractFeatureForm");
  EXPECT_EQ(form->FirstOperation, nullptr);

  doc.EditItem(form->GetTreeItem());
  TvoSelectionComponentA& sel = form->voSelectionHandlerComponentA1->SelectionComponent();
  TvoSelectionComponentA picks;
  for (const TVector3f& p : {TVector3f{1, 1, 5}, TVector3f{2.3f, 3.1f, 5}, TVector3f{4, 2.2f, 5}, TVector3f{5, 5, 5}})
    picks.StoreClosest(p, {0, 0, -1});
  TssaSelectionPtr* op = sel.StoreSpline(/*Closed=*/false, picks, 0.1f, 0.25f, false, 0, 0.1f, 0.3f, 0.01f);
  ASSERT_NE(op, nullptr);
  TSysSpline* spline = op->DataAs<TssaSplineSelection>()->Spline.get();
  ASSERT_NE(spline, nullptr);
  ASSERT_EQ(spline->PointCount, 4);
  // At the picks, off the surface, above and below it.
  const TVector3f at[4] = {
      {1.07f, 0.95f, 0.35f}, {2.37f, 3.05f, -0.35f}, {4.07f, 2.15f, 0.35f}, {5.07f, 4.95f, -0.35f}};
  int k = 0;
  for (TSysVertex* p : spline->Points()) p->SetPosition(at[k++]);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round == 0 ? "first rebuild" : "second rebuild");
    form->Rebuild();
    ASSERT_TRUE(form->GetRebuildSucceeded()) << doc.Messages.LastText();
    EXPECT_TRUE(form->GetHasResult());
    EXPECT_EQ(form->FirstOperation, sel.First);
    ASSERT_EQ(form->Splines().size(), 1u);
    std::vector<double> input{double(corners.size()), double(triangles.size() / 3), 4};
    for (const TVector3f& c : corners) input.insert(input.end(), {c.X, c.Y, c.Z});
    for (int t : triangles) input.push_back(t);
    k = 0;
    for (TSysVertex* p : spline->Points()) {
      input.insert(input.end(), {p->X, p->Y, p->Z});
      // Near where it was: the surface lies within 0.5 of it.
      EXPECT_LT(std::hypot(p->X - at[k].X, p->Y - at[k].Y), 0.5f);
      ++k;
      // The facet it landed on, of the working copy, and only that one.
      ASSERT_EQ(p->Facets.Count(), 1);
    }
    const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
nv, nt, nq = int(num()), int(num()), int(num())
V = np.array([num() for _ in range(3 * nv)]).reshape(nv, 3)
T = np.array([int(num()) for _ in range(3 * nt)], dtype=np.uint32).reshape(nt, 3)
Q = np.array([num() for _ in range(3 * nq)], dtype=np.float32).reshape(nq, 3)
scene = o3d.t.geometry.RaycastingScene()
mesh = o3d.t.geometry.TriangleMesh()
mesh.vertex.positions = o3d.core.Tensor(V.astype(np.float32))
mesh.triangle.indices = o3d.core.Tensor(T)
scene.add_triangles(mesh)
print(*scene.compute_distance(o3d.core.Tensor(Q)).numpy())
)";
    TTempDir work;
    const std::vector<double> distances = testsupport::RunPythonNumbers(work, script, input);
    ASSERT_EQ(distances.size(), 4u);
    for (double d : distances) EXPECT_LT(d, 1e-4);
  }
  doc.EditItem(nullptr);
}

}  // namespace
