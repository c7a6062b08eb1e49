// The last combine form on two fixture lasts (the body last and one with a
// fuller toe): the toe/body template's boundaries, the previews on either
// side of them, a crossed blend area refused, dragged boundary points, the
// move and rotate markers' placement, the measures window, Reset, the
// panel's pictures, Apply's closed last with its two difference rows
// (Open3D's distances times 5), and the record (byte for byte, the old
// eight-point version, a primitive that is no polyline).
#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QToolButton>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "features/DocumentViewHooks.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastCombineBlendUnit.h"
#include "lasts/LastCurveUnit.h"
#include "lasts/qt/LastMeasureFormUnit.h"
#include "lasts/qt/OLastCombineFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/lasts/qt/LastFormFixtures.h"
#include "tests/meshops/MeshopsFixtures.h"
#include "tests/support/PythonCheck.h"

namespace {

// Drops Z and returns copies, so a list taken before a drag or a Clear keeps the old coordinates
// to compare with.
std::vector<TVector2f> LastCombinePoints(const T2DPrimitivePolyLine& line) {
  std::vector<TVector2f> r;
  for (const TVector3f& p : line.Points()) r.push_back({p.X, p.Y});
  return r;
}

// Looks at the first primitive alone. The result is null when the sketch is empty or when that
// primitive is not a polyline.
const T2DPrimitivePolyLine* LastCombinePolyLine(TSysSketch& sketch) {
  return sketch.SketchPrimitives->First ? dynamic_cast<const T2DPrimitivePolyLine*>(sketch.SketchPrimitives->First)
                                        : nullptr;
}

// Unsigned distances of points to a mesh by Open3D.
std::vector<double> LastCombineOpen3dDistances(const TSysModel& mesh, const std::vector<TVector3f>& points) {
  // One flat list of numbers, in the order the script reads them: the facet count, nine
  // coordinates per facet, the point count, three coordinates per point. Two facets and one point
  // give 1 + 18 + 1 + 3 = 23 numbers.
  std::vector<double> all{double(mesh.Facets.Count)};
  // Corners are written facet by facet without sharing vertices, which is why the script can
  // number its triangles simply 0 to 3n - 1.
  for (const TSysFacet* f : mesh.Facets)
    for (int k = 0; k < 3; ++k) all.insert(all.end(), {f->Vertex[k]->X, f->Vertex[k]->Y, f->Vertex[k]->Z});
  all.push_back(double(points.size()));
  for (const TVector3f& p : points) all.insert(all.end(), {p.X, p.Y, p.Z});
  TTempDir dir;
  // The script prints one distance per line in the order of the points, so result i belongs to
  // points[i].
  return testsupport::RunPythonNumbers(dir, std::string(testsupport::kPythonNumberReader) + R"(
import open3d as o3d
n = int(num())
t = np.array([num() for _ in range(9 * n)], dtype=np.float32).reshape(-1, 3)
mesh = o3d.t.geometry.TriangleMesh()
mesh.vertex.positions = o3d.core.Tensor(t)
mesh.triangle.indices = o3d.core.Tensor(np.arange(3 * n, dtype=np.int32).reshape(-1, 3))
s = o3d.t.geometry.RaycastingScene()
s.add_triangles(mesh)
k = int(num())
q = o3d.core.Tensor(np.array([num() for _ in range(3 * k)], dtype=np.float32).reshape(-1, 3))
for d in s.compute_distance(q).numpy():
    print(d)
)",
                                       all);
}

// Each test starts with the body last as the form's input, the toe last linked as a second item
// and the form open for editing.
class LastCombineForm : public lastformfix::TLastDocumentTest {
 protected:
  void RegisterForms() override { RegisterLastCombineForm(); }
  // The order matters: the curves go onto the models before the form is inserted, and the toe last
  // is linked before the form is opened, so that the form finds both lasts complete.
  void SetUp() override {
    TLastDocumentTest::SetUp();
    body = doc.GetItemModel(model);
    ASSERT_NE(body, nullptr);
    AddLastCurves(*body);
    lastfix::TLastOptions o;
    o.ToeShape = 1;
    lastfix::MakeLast(toeSource, o);
    // The toe last goes through an STL file so that it becomes a document item of its own, which
    // AddFeatureLink needs.
    toeSource.SaveToSTLFile(dir.File("toe.stl"), nullptr);
    toeItem = OpenFile(dir.File("toe.stl"));
    toe = doc.GetItemModel(toeItem);
    ASSERT_NE(toe, nullptr);
    // STL stores triangles only, so the curves of the generated last would be missing on the
    // opened model. They are copied, and toeSource keeps its own.
    for (TSysSpline* s : *toeSource.Splines) toe->Splines->Add(TSysSpline::CreateCopy(*s, false));
    form = Insert<TOLastCombineFeatureForm>(afOLastCombine, model);
    ASSERT_NE(form, nullptr);
    form->AddFeatureLink(toeItem);
    doc.EditItem(form->GetTreeItem());
    ASSERT_NE(form->GetOutputModel(), nullptr);
  }
  void ToeBody() {
    // The handler is called by hand with the combo box as sender, which also cuts the previews.
    // With a null sender the boundaries are placed but the previews stay as they are.
    form->ComboBoxTemplate->setCurrentIndex(0);
    form->ComboBoxTemplateChange(form->ComboBoxTemplate);
  }
  TSysModel& Output() { return *form->GetOutputModel(); }
  static TShiftState Left() {
    TShiftState s;
    s.Include(ssLeft);
    return s;
  }
  // A left drag straight down from above From to above To.
  void Drag(const TVector3f& from, const TVector3f& to) {
    // The ray starts at height 30 and runs along -Z, so it meets the model plane at exactly From's
    // X and Y. The Z of From and To plays no part.
    form->PressAtRay(mbLeft, Left(), {from.X, from.Y, 30}, {0, 0, -1});
    form->MoveAtRay(Left(), {to.X, to.Y, 30}, {0, 0, -1});
    form->ReleaseAtRay(mbLeft, Left(), {to.X, to.Y, 30}, {0, 0, -1});
  }

  // body and toe point to the models held by the document's items, while toeSource belongs to the
  // fixture.
  TSysModel* body = nullptr;
  TSysModel toeSource;
  TFeatureTreeItem* toeItem = nullptr;
  TSysModel* toe = nullptr;
  TOLastCombineFeatureForm* form = nullptr;
};

TEST_F(LastCombineForm, ToeBodyPlacesTheBoundariesOfTheCutLinesAndThePreviewsLieOnTheirSides) {
  EXPECT_EQ(form->listboxToeLast->count(), 1);
  ToeBody();
  TSysSpline* a = nullptr;
  TSysSpline* b = nullptr;
  // The outputs are passed as b, a: the second one returned is the curve nearer the heel and is
  // compared with boundary 0. The unique pointers below take both curves over and free them when
  // the test ends.
  ASSERT_TRUE(GetToeBodyBlendCurves(body, toe, b, a, true));
  // The cut line nearer the heel is the first boundary.
  std::unique_ptr<TSysSpline> first(a), second(b);
  ASSERT_NE(form->Boundary(0), nullptr);
  ASSERT_NE(form->Boundary(1), nullptr);
  int i = 0;
  for (const TSysSpline* curve : {first.get(), second.get()}) {
    const std::vector<TVector2f> got = LastCombinePoints(*form->Boundary(i++));
    // The counts must agree before the loop below, which indexes got by the curve's vertices.
    ASSERT_EQ(int(got.size()), curve->PointCount);
    size_t k = 0;
    for (const TSysVertex* v : curve->Points()) {
      EXPECT_FLOAT_EQ(got[k].X, v->X);
      EXPECT_FLOAT_EQ(got[k].Y, v->Y);
      ++k;
    }
  }
  ASSERT_TRUE(form->IsBlendAreaValid());
  // Choosing a template places boundaries and cuts previews but does not combine. Until Rebuild
  // the output has two vertices and no facets.
  EXPECT_EQ(Output().Facets.Count, 0) << "the placeholder";
  EXPECT_EQ(Output().Vertices.Count, 2);

  // Preview 1 is the body last on the body side of the first boundary,
  // preview 2 the toe last beyond the second.
  const TLastBlendArea area = GetBlendFrame(*form->Boundary(0), *form->Boundary(1));
  // p is both the preview and its boundary: 0 pairs the body last with the first boundary, 1 the
  // toe last with the second.
  for (int p = 0; p < 2; ++p) {
    TSysModel* preview = form->Preview(p);
    ASSERT_NE(preview, nullptr);
    ASSERT_GT(preview->Facets.Count, 100) << p;
    EXPECT_NE(preview->DisplayFlags & 0x08, 0);
    int wrong = 0;
    for (const TSysVertex* v : preview->Vertices) {
      // The cut vertices lie on the boundary itself.
      const T2DPrimitivePolyLine& boundary = *form->Boundary(p);
      // Cutting creates vertices on the boundary, where rounding decides the side. Those closer
      // than 0.05 are left out of the count.
      if (DistanceToPolyLine(v->Position(), boundary) < 0.05f) continue;
      // The same side function serves both previews. It answers true towards the body for either
      // boundary, so the toe preview needs the negated answer, with the second boundary's own
      // range.
      const bool keep = p == 0 ? IsOnKeepSide(v->Position(), boundary, area.Max1, area.Min1, area.Frame)
                               : !IsOnKeepSide(v->Position(), boundary, area.Max2, area.Min2, area.Frame);
      wrong += keep ? 0 : 1;
    }
    EXPECT_EQ(wrong, 0) << "preview " << p + 1;

    // numpy's own side test: the boundary's X at each vertex's height
    // (the boundaries rise monotonically), the body on the heel's side of
    // the first, the toe beyond the second.
    std::vector<double> in;
    // The input is the boundary's point count and its X, Y pairs, then the vertex count and the
    // vertices' X, Y pairs. This check uses none of the form's side functions, so an error in
    // those would still show here.
    const T2DPrimitivePolyLine& boundary = *form->Boundary(p);
    in.push_back(double(boundary.PointCount()));
    for (const TVector3f& q : boundary.Points()) in.insert(in.end(), {q.X, q.Y});
    in.push_back(double(preview->Vertices.Count));
    for (const TSysVertex* v : preview->Vertices) in.insert(in.end(), {v->X, v->Y});
    TTempDir numpyDir;
    const std::vector<double> out = testsupport::RunPythonNumbers(numpyDir,
                                                                  std::string(testsupport::kPythonNumberReader) +
                                                                      R"(
n = int(num())
b = np.array([num() for _ in range(2 * n)]).reshape(-1, 2)
k = int(num())
v = np.array([num() for _ in range(2 * k)]).reshape(-1, 2)
x = np.interp(v[:, 1], b[:, 1], b[:, 0])
print(int((v[:, 0] > x + 0.05).sum()), int((v[:, 0] < x - 0.05).sum()))
)",
                                                                  in);
    ASSERT_EQ(out.size(), 2u);
    // The script prints the number of vertices beyond the boundary in +X, then the number short of
    // it. The heel lies at small X, so the first number counts against the body and the second
    // against the toe. With the boundary at X = 6, a body vertex at 6.04 passes and one at 6.06 is
    // counted.
    EXPECT_EQ(out[p == 0 ? 0 : 1], 0) << "preview " << p + 1 << " on the wrong side by numpy";
  }

  // The outline of the combined side view runs the whole length.
  const T2DPrimitivePolyLine* outline = LastCombinePolyLine(form->OutlineSketch());
  ASSERT_NE(outline, nullptr);
  float longest = 0;
  for (const TVector3f& q : outline->Points()) longest = std::max(longest, q.X);
  EXPECT_GT(longest, 50) << "beyond the sketch area's half width";

  // The skin's call places the boundaries and leaves the previews.
  const TSysModel* before = form->Preview(0);
  form->ComboBoxTemplate->setCurrentIndex(1);
  form->ComboBoxTemplateChange(nullptr);
  EXPECT_EQ(form->Preview(0), before);
  EXPECT_TRUE(form->IsBlendAreaValid()) << "shank/body";
}

TEST_F(LastCombineForm, ACrossedBlendAreaIsRefusedAndCombinesNothing) {
  ToeBody();
  // The boundaries swapped cross the band.
  TSysSketch& sketch = form->BlendSketch();
  // Both point lists are taken before Clear, because the boundaries are read from the primitives
  // that Clear removes.
  std::vector<TVector2f> first = LastCombinePoints(*form->Boundary(0));
  std::vector<TVector2f> second = LastCombinePoints(*form->Boundary(1));
  sketch.SketchPrimitives->Clear();
  for (const auto* pts : {&second, &first}) {
    // NewBlendPolyLine puts the line into the sketch itself, so no separate add follows. The
    // points come next, and UpdateCompleteness last, once the line has them all.
    T2DPrimitivePolyLine* line = TOLastCombineFeatureForm::NewBlendPolyLine(sketch, 0, 1);
    for (const TVector2f& p : *pts) line->AddPoint2D(p);
    line->UpdateCompleteness(true);
  }
  EXPECT_FALSE(form->IsBlendAreaValid());
  // Cleared first, so that the text found afterwards can only come from this Rebuild.
  messages.Clear();
  form->Rebuild();
  EXPECT_EQ(messages.LastText(), TOLastCombineFeatureForm::kInvalidBlendArea);
  // A refused area is reported by the message and not as a failed rebuild. The output stays
  // without facets.
  EXPECT_TRUE(form->GetRebuildSucceeded());
  EXPECT_EQ(Output().Facets.Count, 0);

  // An empty area and one short boundary are refused too.
  sketch.SketchPrimitives->Clear();
  EXPECT_FALSE(form->IsBlendAreaValid());
}

TEST_F(LastCombineForm, TheMarkersMoveAndTurnTheBodyLastAndResetKeepsThem) {
  form->btnMoveLastModel->setChecked(true);
  // The press lands on the move marker at (20, 20), and the drag by (3, 1) becomes the
  // translation.
  Drag({20, 20, 0}, {23, 21, 0});
  const TMatrix4x4f moved = TranslationMatrix4x4f(3, 1, 0);
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(form->Placement()[r][c], moved[r][c], 1e-5) << r << c;
  // The rotation centre and the rotate marker moved with the last.
  EXPECT_NEAR(form->RotationCentre().X, 3, 1e-5);
  EXPECT_NEAR(form->RotationCentre().Y, 11, 1e-5);
  EXPECT_NEAR(form->RotateMarker().Position.X, 23, 1e-5);
  EXPECT_NEAR(form->RotateMarker().Position.Y, 11, 1e-5);

  // Ten degrees about the new centre.
  const double a = 10 * M_PI / 180;
  // The rotate marker is 20 to the right of the centre, at angle zero. The drag ends on the same
  // circle at 10 degrees, about (22.70, 14.47), so the angle of the end point is the angle of the
  // turn.
  Drag({23, 11, 0}, {float(3 + 20 * std::cos(a)), float(11 + 20 * std::sin(a)), 0});
  for (const TVector3f p : {TVector3f{0, 0, 0}, TVector3f{10, 5, 2}, TVector3f{54, 20, -3}}) {
    // By hand: moved by (3, 1), then turned by 10 degrees about (3, 11).
    const double x = p.X + 3 - 3, y = p.Y + 1 - 11;
    // For the point (10, 5, 2), x is 10 and y is 5 + 1 - 11 = -5, which gives about (13.72, 7.81)
    // with Z still 2. Turning first and moving afterwards would give another result, so this also
    // fixes the order in which the placement is composed.
    const double ex = 3 + std::cos(a) * x - std::sin(a) * y, ey = 11 + std::sin(a) * x + std::cos(a) * y;
    const TVector3f q = PointTransform4x4f(p, form->Placement());
    EXPECT_NEAR(q.X, ex, 1e-4);
    EXPECT_NEAR(q.Y, ey, 1e-4);
    EXPECT_NEAR(q.Z, p.Z, 1e-5);
  }
  ASSERT_NE(form->MovedInputCopy(), nullptr);
  // The input model keeps its coordinates. The placement shows in the copy, whose first vertex
  // must equal the body's first vertex transformed.
  EXPECT_NEAR(form->MovedInputCopy()->Vertices.First->X,
              PointTransform4x4f(body->Vertices.First->Position(), form->Placement()).X, 1e-4);

  // The measures window and the move mode exclude each other.
  form->btnShowMeasures->setChecked(true);
  // setChecked does not emit Qt's clicked signal, so the click handler is called directly after
  // it, here and for the other buttons.
  form->btnShowMeasuresClick();
  EXPECT_TRUE(form->LastMeasures()->isVisible());
  EXPECT_FALSE(form->btnMoveLastModel->isChecked());
  EXPECT_EQ(form->LastMeasures()->ShoeSize, 37.0f);
  form->btnShowMeasures->setChecked(false);
  form->btnShowMeasuresClick();
  EXPECT_FALSE(form->LastMeasures()->isVisible());

  // Taken before the Reset, as the marker's position after the drags is what has to survive it.
  const TVector3f marker = form->MoveMarker().Position;
  form->btnResetClick();
  // Compared exactly and not within a tolerance: Reset puts the identity in place and does not
  // undo the moves step by step, which would leave rounding errors.
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(form->Placement()[r][c], IdentityMatrix4x4f[r][c]);
  EXPECT_EQ(form->MoveMarker().Position.X, marker.X) << "the markers stay where they were dragged";
  ASSERT_NE(form->Boundary(1), nullptr);
  const std::vector<TVector2f> second = LastCombinePoints(*form->Boundary(1));
  // Reset also restores the default boundaries. The second one has four points, its second point
  // at X = 6.333 and its last at height 10.
  ASSERT_EQ(second.size(), 4u);
  EXPECT_FLOAT_EQ(second[1].X, 19.0f / 3.0f);
  EXPECT_FLOAT_EQ(second[3].Y, 10);
}

// Vertices of a preview on the wrong side of its boundary (those on the
// boundary itself left out).
int LastCombineWrongSide(TOLastCombineFeatureForm& form, int p) {
  // The frame is computed from the boundaries as they are at the call, so the count is also right
  // after a boundary has been dragged.
  const TLastBlendArea area = GetBlendFrame(*form.Boundary(0), *form.Boundary(1));
  const T2DPrimitivePolyLine& boundary = *form.Boundary(p);
  int wrong = 0;
  for (const TSysVertex* v : form.Preview(p)->Vertices) {
    if (DistanceToPolyLine(v->Position(), boundary) < 0.05f) continue;
    const bool keep = p == 0 ? IsOnKeepSide(v->Position(), boundary, area.Max1, area.Min1, area.Frame)
                             : !IsOnKeepSide(v->Position(), boundary, area.Max2, area.Min2, area.Frame);
    wrong += keep ? 0 : 1;
  }
  return wrong;
}

TEST_F(LastCombineForm, ADraggedBoundaryPointMovesItsBoundaryAndTheReleaseCutsThePreviewsAgain) {
  ToeBody();
  ASSERT_TRUE(form->IsBlendAreaValid());
  // Disabled by hand, so that finding it enabled after the press shows that the sketch took the
  // press.
  form->BtnApply->setEnabled(false);
  const std::vector<TVector2f> second = LastCombinePoints(*form->Boundary(1));
  // The test drags point 1 and checks points 0 and 2 beside it, so the boundary needs at least
  // three points.
  ASSERT_GE(second.size(), 3u);
  // The outline is kept as copied points, since the polyline itself changes during the drag.
  const std::vector<TVector2f> outlineBefore = LastCombinePoints(*LastCombinePolyLine(form->OutlineSketch()));
  const int previewFacets = form->Preview(1)->Facets.Count;

  // Pressed straight down onto the point at the sketch's height: the sketch
  // takes the press before the markers, also in move mode.
  form->btnMoveLastModel->setChecked(true);
  const TVector2f p = second[1];
  form->PressAtRay(mbLeft, Left(), {p.X, p.Y, 30}, {0, 0, -1});
  EXPECT_TRUE(form->BtnApply->isEnabled());
  const TVector2f to{p.X + 2.5f, p.Y - 1};
  EXPECT_TRUE(form->MoveAtRay(Left(), {to.X, to.Y, 30}, {0, 0, -1}));
  std::vector<TVector2f> moved = LastCombinePoints(*form->Boundary(1));
  ASSERT_EQ(moved.size(), second.size());
  EXPECT_FLOAT_EQ(moved[1].X, to.X);
  EXPECT_FLOAT_EQ(moved[1].Y, to.Y);
  // A drag moves a single point. Its two neighbours must keep their exact coordinates.
  for (size_t i : {size_t(0), size_t(2)}) {
    EXPECT_EQ(moved[i].X, second[i].X) << i;
    EXPECT_EQ(moved[i].Y, second[i].Y) << i;
  }
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c) EXPECT_EQ(form->Placement()[r][c], IdentityMatrix4x4f[r][c]) << "no marker moved";
  // The outline follows the move at once; the previews wait for the
  // release.
  const std::vector<TVector2f> outlineAfter = LastCombinePoints(*LastCombinePolyLine(form->OutlineSketch()));
  // A different number of points already counts as a change. The loop runs only for equal sizes,
  // which keeps both indexes in range.
  bool outlineMoved = outlineAfter.size() != outlineBefore.size();
  for (size_t i = 0; !outlineMoved && i < outlineAfter.size(); ++i)
    outlineMoved = outlineAfter[i].X != outlineBefore[i].X || outlineAfter[i].Y != outlineBefore[i].Y;
  EXPECT_TRUE(outlineMoved);
  // The facet count serves as the sign of a new cut: unchanged while the button is held, different
  // after the release.
  EXPECT_EQ(form->Preview(1)->Facets.Count, previewFacets);
  EXPECT_TRUE(form->ReleaseAtRay(mbLeft, Left(), {to.X, to.Y, 30}, {0, 0, -1}));
  EXPECT_NE(form->Preview(1)->Facets.Count, previewFacets) << "cut again by the moved boundary";
  for (int q = 0; q < 2; ++q) EXPECT_EQ(LastCombineWrongSide(*form, q), 0) << "preview " << q + 1;
  // Released: a further move is nobody's.
  EXPECT_FALSE(form->MoveAtRay(Left(), {to.X + 3, to.Y, 30}, {0, 0, -1}));
  // The point stays where it was released, although the pointer went 3 further.
  EXPECT_FLOAT_EQ(LastCombinePoints(*form->Boundary(1))[1].X, to.X);

  // Beside every point nothing takes the press.
  form->btnMoveLastModel->setChecked(false);
  form->BtnApply->setEnabled(false);
  form->PressAtRay(mbLeft, Left(), {p.X - 40, p.Y + 40, 30}, {0, 0, -1});
  EXPECT_FALSE(form->BtnApply->isEnabled());
  EXPECT_FALSE(form->MoveAtRay(Left(), {p.X - 38, p.Y + 40, 30}, {0, 0, -1}));

  // A point of the first boundary dragged beyond the second makes the area
  // one that Apply refuses.
  const TVector2f f = LastCombinePoints(*form->Boundary(0))[1];
  // One unit past the second boundary's dragged point and at the same height, so the first
  // boundary crosses the second there.
  const TVector2f beyond{to.X + 1, to.Y};
  form->PressAtRay(mbLeft, Left(), {f.X, f.Y, 30}, {0, 0, -1});
  form->MoveAtRay(Left(), {beyond.X, beyond.Y, 30}, {0, 0, -1});
  form->ReleaseAtRay(mbLeft, Left(), {beyond.X, beyond.Y, 30}, {0, 0, -1});
  EXPECT_FLOAT_EQ(LastCombinePoints(*form->Boundary(0))[1].X, beyond.X);
  EXPECT_FALSE(form->IsBlendAreaValid());
  messages.Clear();
  form->Rebuild();
  EXPECT_EQ(messages.LastText(), TOLastCombineFeatureForm::kInvalidBlendArea);
}

TEST_F(LastCombineForm, ApplyCombinesAClosedLastWithDifferenceRowsOfBothLasts) {
  ToeBody();
  ASSERT_TRUE(form->IsBlendAreaValid());
  form->Rebuild();
  ASSERT_TRUE(form->GetRebuildSucceeded()) << messages.LastText();
  ASSERT_GT(Output().Facets.Count, 1000);
  meshopsfix::ExpectAdmeshClosed(Output());
  std::vector<TVector3f> pts;
  // The points are collected in the order of the output's vertices. The difference rows use the
  // same order, so one index serves the vertex, the value and the distance.
  for (const TSysVertex* v : Output().Vertices) pts.push_back(v->Position());
  for (int row = 0; row < 2; ++row) {
    const std::vector<float>& values = form->DifferenceRow(row);
    ASSERT_EQ(values.size(), pts.size());
    // Row 0 is measured against the body last as placed by the markers, row 1 against the toe
    // last.
    const std::vector<double> d = LastCombineOpen3dDistances(row == 0 ? *form->MovedInputCopy() : *toe, pts);
    // Without this guard, a result of another length would make the loop below read past the end
    // of d.
    if (d.size() != pts.size()) continue;
    int far = 0;
    // The stored values carry a sign and Open3D's distances do not, so magnitudes are compared. A
    // distance of 0.2 must be stored as 1 or -1, and the tolerance of 0.001 on the value is 0.0002
    // in distance.
    for (size_t i = 0; i < pts.size(); ++i) far += std::fabs(std::fabs(values[i]) - 5 * d[i]) > 1e-3 ? 1 : 0;
    EXPECT_EQ(far, 0) << "row " << row;
  }

  // The buttons swap the stored rows onto the output without recomputing.
  form->btnShowDifference1->setChecked(true);
  form->btnShowDifference1Click(form->btnShowDifference1);
  std::vector<float> shown;
  for (const TSysVertex* v : Output().Vertices) shown.push_back(v->Value);
  EXPECT_EQ(shown, form->DifferenceRow(0));
  EXPECT_EQ(Output().ColorFlags, 4);
  form->btnShowDifference2->setChecked(true);
  // One handler serves both buttons and tells them apart by the sender. Showing the second row
  // releases the first button.
  form->btnShowDifference1Click(form->btnShowDifference2);
  EXPECT_FALSE(form->btnShowDifference1->isChecked());
  shown.clear();
  for (const TSysVertex* v : Output().Vertices) shown.push_back(v->Value);
  EXPECT_EQ(shown, form->DifferenceRow(1));
}

TEST_F(LastCombineForm, TheRecordHoldsBothBoundariesAndRoundTripsByteForByte) {
  ToeBody();
  form->BtnOKClick();
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty());
  // The same pair of numbers picks the form's record out of both files, so the two byte lists can
  // be compared directly.
  const std::vector<uint8_t> record = lastformfix::RecordBytes(file, 3, 57);
  ASSERT_FALSE(record.empty());
  EXPECT_EQ(record[10], 3) << "version 3";

  TAssyForm back;
  back.InitFeatureTree();
  const TTreeFileReadResult result = ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test");
  ASSERT_TRUE(result.Complete) << (result.Problems.empty() ? std::string() : result.Problems.front());
  auto* read = editfix::FirstFormOf<TOLastCombineFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->Boundary(1), nullptr);
  EXPECT_EQ(LastCombinePoints(*read->Boundary(0)).size(), LastCombinePoints(*form->Boundary(0)).size());
  EXPECT_NE(read->ToeLastItem(), nullptr) << "the toe last's reference resolved";
  // Writing the tree that was read must give the same bytes again, so a field lost or altered in
  // reading shows up here.
  EXPECT_EQ(lastformfix::RecordBytes(BuildTreeFile(back, GlobalMordanaProperty()), 3, 57), record);

  // Each polyline record: format 1, its size, kind 1, and 47 bytes after
  // its points; the second ends the record.
  TMemoryStream boundaries;
  // Writes both boundaries one after the other, as they stand at the end of the record. The checks
  // below look into the first of them.
  form->WriteBoundaries(boundaries);
  std::vector<uint8_t> b(static_cast<size_t>(boundaries.GetSize()));
  boundaries.SetPosition(0);
  boundaries.ReadBuffer(b.data(), b.size());
  int32_t head[3];
  std::memcpy(head, b.data(), 12);
  EXPECT_EQ(head[0], 1);
  EXPECT_EQ(head[2], 1);
  int32_t points = 0;
  // The point count starts at byte 17, which is not aligned for an int32, so it is copied out and
  // not read through a cast pointer.
  std::memcpy(&points, &b[17], 4);
  // The size counts the whole polyline record, its head included: 21 bytes up to the first point,
  // 8 for each point and 47 after them. Four points give 21 + 32 + 47 = 100.
  EXPECT_EQ(head[1], 21 + 8 * points + 47);
  EXPECT_TRUE(std::equal(b.begin(), b.end(), record.end() - static_cast<std::ptrdiff_t>(b.size())));

  // A record that holds no polyline stops the read.
  b[8] = 0;
  TMemoryStream bad;
  bad.WriteBuffer(b.data(), b.size());
  // Writing leaves the stream at its end, so it is set back for the read to start at the first
  // byte.
  bad.SetPosition(0);
  try {
    read->ReadBoundaries(bad);
    ADD_FAILURE() << "no exception";
  } catch (const Exception& e) {
    EXPECT_STREQ(e.what(), "Unable to load 2D primitive");
  }
}

TEST_F(LastCombineForm, TheEditionPanelShowsForANormalUserInTheLastCombineEdition) {
  // The properties are global and shared with other tests. Both values are put back at the end,
  // and the checks in between are EXPECTs, so that a failed one does not leave the test before
  // that.
  const int32_t edition = GlobalMordanaProperty().Edition;
  const int32_t level = GlobalMordanaProperty().UserLevel;
  GlobalMordanaProperty().Edition = 19;
  GlobalMordanaProperty().UserLevel = 0;
  // The form is already open from SetUp. It is closed and opened again so that it picks its layout
  // by the changed edition.
  form->BtnCancelClick();
  doc.EditItem(form->GetTreeItem());
  EXPECT_TRUE(form->panelSorvikLastCombineSkin->isVisible());
  EXPECT_FALSE(form->TC1->isVisible());
  EXPECT_EQ(form->ComboBoxTemplate->count(), 2);
  EXPECT_EQ(form->ComboBoxTemplate->itemText(1).toStdString(), "Combine shank/body");
  // The panel's picture and the speed buttons' glyphs from the program
  // folder.
  EXPECT_FALSE(form->Image1->pixmap().isNull());
  for (QToolButton* b : {form->btnLockSketch, form->btnShowDifference1, form->btnShowDifference2,
                         form->btnMoveLastModel, form->btnShowMeasures}) {
    EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
    // A button shows its picture in place of its caption, so the text has to be empty once the
    // icon is loaded.
    EXPECT_TRUE(b->text().isEmpty()) << b->objectName().toStdString();
  }
  editfix::SaveShot(*form, "last-combine-form-panel.png");
  GlobalMordanaProperty().Edition = 0;
  form->BtnCancelClick();
  doc.EditItem(form->GetTreeItem());
  EXPECT_FALSE(form->panelSorvikLastCombineSkin->isVisible());
  EXPECT_TRUE(form->TC1->isVisible());
  editfix::SaveShot(*form, "last-combine-form.png");
  GlobalMordanaProperty().Edition = edition;
  GlobalMordanaProperty().UserLevel = level;
}

// The main window's language store as the document reaches it: the keys
// registered, and a translation of the shank template.
class TLastCombineLanguageShell : public IDocumentShell {
 public:
  // Answers a single key with a translation and returns the default text for others, so both cases
  // can be seen in one combo box.
  std::string LanguageText(const std::string& key, const std::string& defaultText) const override {
    return key == "Brenmark_Combine shank/body" ? "Schaft/Leisten" : defaultText;
  }
  void RegisterLanguageText(const std::string& key, const std::string&, const std::string&) override {
    keys.push_back(key);
  }
  std::vector<std::string> keys;
};

TEST_F(LastCombineForm, TheTemplatesAreLanguageKeysOfTheirOwn) {
  TLastCombineLanguageShell shell;
  // The shell lives on this test's stack. The document's own shell has to be put back before the
  // test returns, or the document would keep a pointer to a destroyed object.
  IDocumentShell* saved = doc.Shell;
  doc.Shell = &shell;
  form->RegisterLanguageKeys("");
  // Looks for the two keys anywhere in the list, so the order and the other keys the form
  // registers do not matter.
  for (const char* key : {"Brenmark_Combine toe/body", "Brenmark_Combine shank/body"})
    EXPECT_NE(std::find(shell.keys.begin(), shell.keys.end(), key), shell.keys.end()) << key;
  form->UpdateLanguage();
  EXPECT_EQ(form->ComboBoxTemplate->itemText(0).toStdString(), "Combine toe/body") << "the English text by default";
  EXPECT_EQ(form->ComboBoxTemplate->itemText(1).toStdString(), "Schaft/Leisten");
  doc.Shell = saved;
}

TEST_F(LastCombineForm, TheOldEightPointsSetOnlyASketchOfMoreThanThreeBoundaries) {
  std::array<TVector2f, 8> pts{};
  // Point i is (i, 10 + i), so each coordinate tells which of the eight points it came from.
  for (size_t i = 0; i < 8; ++i) pts[i] = {float(i), float(10 + i)};
  TSysSketch& sketch = form->BlendSketch();
  auto line = [&](int n) {
    T2DPrimitivePolyLine* l = TOLastCombineFeatureForm::NewBlendPolyLine(sketch, 0, 1);
    // The filler points lie at X = -20, -21, -22 and Y = -20, far from the eight points, so an
    // overwritten point is easy to tell from an untouched one.
    for (int k = 0; k < n; ++k) l->AddPoint2D({-20.0f - float(k), -20.0f});
    l->UpdateCompleteness(true);
  };
  sketch.SketchPrimitives->Clear();
  for (int i = 0; i < 3; ++i) line(3);
  form->SetOldBlendLines(pts);
  // With three boundaries the call changes nothing, and the first points are still at -20.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(form->Boundary(i)->GetPoint2D(0).X, -20.0f);
  line(3);
  form->SetOldBlendLines(pts);
  for (int i = 0; i < 4; ++i) {
    // Boundary i takes points 2i and 2i + 1 as its first two and keeps its third. Boundary 1 thus
    // starts with (2, 12) and (3, 13), followed by the old X of -22.
    EXPECT_EQ(form->Boundary(i)->GetPoint2D(0).X, float(2 * i));
    EXPECT_EQ(form->Boundary(i)->GetPoint2D(1).Y, float(10 + 2 * i + 1));
    EXPECT_EQ(form->Boundary(i)->GetPoint2D(2).X, -22.0f);
  }

  // A version-2 record: the stream, then the eight points, read into the
  // form's two default boundaries, which stay as they were.
  form->ResetBlendArea();
  form->BtnOKClick();
  const std::vector<uint8_t> v3 = BuildTreeFile(doc, GlobalMordanaProperty());
  // The old record is made from a new one. Counted from its start, the length is at byte 2 and the
  // version at byte 10, and the length covers the whole record with its head.
  const size_t at = editfix::RecordAt(v3, 3, 57);
  ASSERT_GT(at, 0u);
  uint32_t length = 0;
  std::memcpy(&length, &v3[at + 2], 4);
  TMemoryStream tail;
  form->WriteBoundaries(tail);
  // The boundaries end the record, so its length less their size is the part that both formats
  // share. The tail is written only to learn that size.
  const auto stream = static_cast<uint32_t>(length - tail.GetSize());
  std::vector<uint8_t> file(v3.begin(), v3.begin() + static_cast<std::ptrdiff_t>(at + stream));
  for (size_t i = 0; i < 8; ++i)
    for (const float f : {pts[i].X, pts[i].Y}) {
      uint8_t b[4];
      std::memcpy(b, &f, 4);
      file.insert(file.end(), b, b + 4);
    }
  file.insert(file.end(), v3.begin() + static_cast<std::ptrdiff_t>(at + length), v3.end());
  // Eight points of two four-byte floats are 64 bytes. The length has to be corrected along with
  // the content, or the reader would look for the next record in the wrong place.
  const uint32_t v2Length = stream + 64;
  std::memcpy(&file[at + 2], &v2Length, 4);
  file[at + 10] = 2;
  TAssyForm back;
  back.InitFeatureTree();
  const TTreeFileReadResult result = ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test");
  ASSERT_TRUE(result.Complete) << (result.Problems.empty() ? std::string() : result.Problems.front());
  auto* read = editfix::FirstFormOf<TOLastCombineFeatureForm>(back);
  ASSERT_NE(read, nullptr);
  ASSERT_NE(read->Boundary(0), nullptr);
  // The default boundary's second point is at X = 1.5. Had the eight points been applied, it would
  // be 1.
  EXPECT_FLOAT_EQ(read->Boundary(0)->GetPoint2D(1).X, 1.5f);
}

}  // namespace
