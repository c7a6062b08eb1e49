// The best-fit alignment with the scan processing's model registration
// installed: a cuboid's copy turned by 2 degrees and moved by 1 mm is
// fitted back onto the cuboid, as Open3D's point-to-plane registration
// finds it on the same vertices; without a reference the rebuild fails and
// the placement stays.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "inspection/qt/ExtractionFormFixtures.h"
#include "inspection/qt/IBestFitAlignFeatureFormUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "scanproc/registration/AlignmentFitsUnit.h"
#include "support/PythonCheck.h"
#include "view/qt/ValueEdits.h"

namespace {

// The angle of the rotation part of M, degrees, from sine and cosine.
double TurnAngleOf(const TMatrix4x4f& m) {
  // The trace of a rotation matrix is 1 + 2 cos(angle). The first cast makes the whole sum run in
  // double, so the single-precision entries lose nothing more here.
  const double cosine = (double(m[0].X) + m[1].Y + m[2].Z - 1) / 2;
  // The differences across the diagonal are 2 sin(angle) times the unit axis, so half their length
  // is the sine, never negative. It is needed for small angles: at 0.05 degrees the sine is
  // 0.00087, while the cosine is only 0.0000004 below 1, close to what a float can still tell
  // apart.
  const double sine = std::hypot(double(m[2].Y) - m[1].Z, double(m[0].Z) - m[2].X, double(m[1].X) - m[0].Y) / 2;
  return std::atan2(sine, cosine) * 180.0 / std::numbers::pi;
}

class BestFitAlignment : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterAlignmentFits();
    doc = std::make_unique<extfix::TExtractionDocument>();
    // A cuboid 20 x 30 x 40: no symmetry a small turn could slip into.
    extfix::MakeFineBox(box, 10, 1.0f);
    // Unequal factors take the far corner from (10, 10, 10) to (20, 30, 40). The vertices are
    // written directly, so the normals have to be recalculated afterwards.
    for (TSysVertex* v : box.Vertices) v->SetPosition({2 * v->X, 3 * v->Y, 4 * v->Z});
    box.RecalcNormals(nullptr, true, true);
    // The right-hand factor acts first: a turn about the origin, then the shift. The shift's
    // length is sqrt(0.36 + 0.2304 + 0.4096) = 1.
    motion = MatrixMultiply4x4f(TranslationMatrix4x4f(0.6f, -0.48f, 0.64f),
                                Matrix4x4dTo4x4f(AxisAngleMatrix4x4d(VectorNormalize3d({1, 2, 2}), 2 * kDegree)));
    movedBox.Assign(box);
    movedBox.TransformBy(motion, true);
    reference = extfix::AddModel(*doc, box, dir.Path().string(), "reference.stl");
    moved = extfix::AddModel(*doc, movedBox, dir.Path().string(), "moved.stl");
    form = extfix::AddInspection<TIBestFitAlignFeatureForm>(*doc, afIBestFitAlign, "NONE");
    form->LinkModelNode(moved);
    // Every other feature in the tree is marked built, which leaves the form as the one whose
    // state is not touched. Items without a feature interface are skipped.
    for (int32_t i = 0; i < doc->FeatureTree.Count(); ++i)
      if (IFeatureInterface* f = GetItemFeatureInterface(doc->FeatureTree.GetItem(i)))
        if (f != GetFeatureInterface(form)) f->SetState(rsBuilt);
  }
  // The document goes before the fixture's members do. Left to the destructors, the models
  // declared after it would be destroyed first.
  void TearDown() override { doc.reset(); }

  static constexpr double kDegree = std::numbers::pi / 180.0;
  extfix::TExtractionSetting setting;
  TTempDir dir;
  std::unique_ptr<extfix::TExtractionDocument> doc;
  TSysModel box, movedBox;
  TMatrix4x4f motion{};
  TFeatureTreeItem* reference = nullptr;
  TFeatureTreeItem* moved = nullptr;
  TIBestFitAlignFeatureForm* form = nullptr;
};

TEST_F(BestFitAlignment, ATurnedAndMovedCopyIsFittedBackAsOpen3DFitsIt) {
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->SpinEditMaxIterations->GetValue(), 100);
  form->AddFeatureLink(reference);
  // The default 100 passes end about 0.05 degrees and 0.03 mm short on
  // this cuboid; the fit goes on converging.
  form->SpinEditMaxIterations->SetValue(300);
  ASSERT_EQ(form->ReferenceItem(), reference);
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << doc->Messages.LastText();
  TMatrix4x4f result{};
  form->ResultTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, result);
  // What remains after the motion and then the fitted result; a perfect fit gives the identity.
  const TMatrix4x4f rest = MatrixMultiply4x4f(result, motion);
  EXPECT_LT(TurnAngleOf(rest), 0.05);
  // The origin shows a leftover shift alone, the far corners a leftover turn as well. The far
  // corner is 53.9 from the origin, where 0.05 degrees could amount to 0.047, so the 0.02 limit is
  // the stricter one.
  for (const TVector3f& c : {TVector3f{0, 0, 0}, TVector3f{20, 30, 40}, TVector3f{20, 0, 40}}) {
    const TVector3f back = PointTransform4x4f(c, rest);
    EXPECT_LT(VectorLength3f(VectorSub3f(back, c)), 0.02f) << c.X << " " << c.Y << " " << c.Z;
  }
  EXPECT_TRUE(form->LinkedModel()->Transform->Equals(*form->ResultTransform));

  // Open3D's point-to-plane fit of the same vertices (the reference's with
  // its normals).
  std::vector<double> input;
  // Writes the count, then three numbers per vertex, or six with normals. cloud() in the script
  // reads exactly this order, so the two must change together.
  auto add = [&input](TSysModel& m, bool normals) {
    input.push_back(double(m.Vertices.Count));
    for (TSysVertex* v : m.Vertices) {
      for (float x : {v->X, v->Y, v->Z}) input.push_back(x);
      if (normals) {
        TVector3f n{};
        EstimateVertexNormal(v, /*AreaWeighted=*/true, n);
        for (float x : {n.X, n.Y, n.Z}) input.push_back(x);
      }
    }
  };
  // EstimateVertexNormal is handed only a vertex, so the links to the facets are built before add
  // runs.
  movedBox.BuildVertexFacetLinks(true);
  box.BuildVertexFacetLinks(true);
  add(movedBox, false);
  add(box, true);
  // The number reader goes in front because the script uses num() and np without defining them.
  // The search distance of 3.0 covers the start: the turn moves a corner by at most 53.9 * 0.0349
  // = 1.88, and with the shift 2.88.
  const std::string script = std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
def cloud(normals):
    n = int(num())
    pts, nrm = [], []
    for _ in range(n):
        pts.append([num(), num(), num()])
        if normals:
            nrm.append([num(), num(), num()])
    c = o3d.geometry.PointCloud(o3d.utility.Vector3dVector(np.array(pts)))
    if normals:
        c.normals = o3d.utility.Vector3dVector(np.array(nrm))
    return c
source = cloud(False)
target = cloud(True)
r = o3d.pipelines.registration.registration_icp(
    source, target, 3.0, np.eye(4),
    o3d.pipelines.registration.TransformationEstimationPointToPlane(),
    o3d.pipelines.registration.ICPConvergenceCriteria(max_iteration=200))
for v in np.asarray(r.transformation).reshape(-1):
    print(repr(float(v)))
)";
  const std::vector<double> open3d = testsupport::RunPythonNumbers(dir, script, input);
  ASSERT_EQ(open3d.size(), 16u);
  TMatrix4x4f theirs{};
  // The numbers come row by row, so number 7 lands in row 1, column 3, the shift along Y.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) theirs[i][j] = static_cast<float>(open3d[size_t(4 * i + j)]);
  // Inverted in place, it leads from the reference back to the moved copy. Applied after our
  // result it gives the identity where both fits agree.
  MatrixInvert4x4f(theirs);
  const TMatrix4x4f apart = MatrixMultiply4x4f(theirs, result);
  EXPECT_LT(TurnAngleOf(apart), 0.05);
  for (const TVector3f& c : {TVector3f{0, 0, 0}, TVector3f{20, 30, 40}})
    EXPECT_LT(VectorLength3f(VectorSub3f(PointTransform4x4f(c, apart), c)), 0.02f);
}

TEST_F(BestFitAlignment, WithoutAReferenceTheRebuildFailsAndThePlacementStays) {
  // A placement other than the default, so that a failed rebuild that still wrote a transform
  // would show. SetUp links no reference, which is what makes this rebuild fail.
  form->LinkedModel()->Transform->Translation = {1, 2, 3};
  form->Rebuild();
  EXPECT_FALSE(form->GetRebuildSucceeded());
  EXPECT_EQ(doc->Messages.LastText(), "Unable to rebuild free alignment (reference model is nil)");
  EXPECT_FLOAT_EQ(form->LinkedModel()->Transform->Translation.Y, 2);
  // Other items are no reference.
  form->AddFeatureLink(form->GetTreeItem());
  EXPECT_EQ(form->ReferenceItem(), nullptr);
}

}  // namespace
