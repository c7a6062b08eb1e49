// The vent editor in a document with an off-screen view looking down on the
// impression's upper side: the form's own mouse handlers drag the vent
// spline's first point (its start outline follows on the surface), drag the
// first section's outline in its sketch to scale it (with Shift) or turn it
// (the neighbour takes half), and drag a point of the start outline with
// "3D start". The view is pictured with the section being dragged.

#include <gtest/gtest.h>

#include <GL/gl.h>

#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/gl/DrawingView.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/features/VentFixtures.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qt/OVentFeatureBaseFormUnit.h"
#include "hearing/features/qt/qeVentRotateFormUnit.h"
#include "hearing/features/qt/qeVentScaleFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/PlaneControl.h"
#include "view/gl/OffscreenRender.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kVentDragViewSize = 400;

TVector3f VentDragCentroid(const TSysSplineList& list) {
  TVector3f c{0, 0, 0};
  int n = 0;
  for (TSysSpline* s : list)
    for (TSysVertex* v : s->Points()) {
      c = VectorAdd3f(c, v->Position());
      ++n;
    }
  return n ? VectorScale3f(c, 1.0f / static_cast<float>(n)) : c;
}

// A document on the view, the impression, a five-point vent spline with its
// section data, a standard vent chosen and a preview built.
class VentEditorDrags : public ::testing::Test {
 protected:
  void SetUp() override {
    GlobalBaseProperty().UseAcceleration = false;
    off = std::make_unique<TOffscreenGLView>(kVentDragViewSize, kVentDragViewSize);
    PinGLDriverModules();
    setenv("WB_PROGRAM_DIR", programDir.Path().c_str(), 1);
    doc = std::make_unique<TAssyForm>();
    doc->InitFeatureTree();
    doc->SetView(&off->View());
    unsetenv("WB_PROGRAM_DIR");
    TCamera& camera = *off->View().Camera;
    camera.Eye = {0, 250, 0};
    camera.Target = {0, 0, 0};
    camera.Up = {0, 0, -1};
    camera.FieldOfView = 25;
    camera.Aspect = 1;
    camera.Perspective = false;
    off->View().ObjectTransform->Scale = {4, 4, 4};
    off->View().ObjectTransform->Translation = {0, -80, 0};

    AddVent<TStandardVentData>("STD");
    feature.SetAssemblyForm(doc.get());
    feature.MaterialsFile = &materials;
    feature.SetSelectedVentID("STD");
    feature.SetInputModel(input.get());
    output.Assign(*input);
    feature.SetOutputModel(&output);
    std::unique_ptr<TSysSpline> path = ventfix::VentSpline(*input);
    for (TSysVertex* p : path->Points()) AttachVentSplineCPInfo(*feature.GetSpline()->AddPoint(p->Position()));
    feature.GetSpline()->AllSet = true;
    form = std::make_unique<TOVentFeatureBaseForm>(doc.get());
    form->SetFeature(&feature);
    form->Show();
    ASSERT_EQ(form->ComboBoxVentName->currentIndex(), 1);
  }
  // The models go before the document that drew them, the view last.
  void TearDown() override { form.reset(); }
  // An active vent of 1 mm.
  template <class TData>
  void AddVent(const std::string& id) {
    auto v = std::make_unique<TVent>();
    v->ID = id;
    v->Name = "Name " + id;
    v->Active = true;
    auto data = std::make_unique<TData>();
    data->Diameter = 1.0f;
    v->VentData = std::move(data);
    materials.GetVents()->Add(std::move(v));
  }
  void Pixel(const TVector3f& p, int& x, int& y) { drawfix::ModelPointPixel(off->View(), p, x, y); }
  // BeforeRelease runs with the button still down.
  void Drag(const TVector3f& from, const TVector3f& to, TShiftState extra = {},
            const std::function<void()>& beforeRelease = nullptr) {
    int x0, y0, x1, y1;
    Pixel(from, x0, y0);
    Pixel(to, x1, y1);
    TShiftState down = extra;
    down.Include(ssLeft);
    form->UserMouseMove(extra, x0, y0);
    form->UserMouseDown(mbLeft, down, x0, y0);
    for (int i = 1; i <= 4; ++i) form->UserMouseMove(down, x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    if (beforeRelease) beforeRelease();
    form->UserMouseUp(mbLeft, extra, x1, y1);
  }

  drawfix::TFormTestScope scope;
  const bool app = (QtTestApp(), true);
  struct TRestore {
    TGlobalBaseProperty Saved = GlobalBaseProperty();
    ~TRestore() { GlobalBaseProperty() = Saved; }
  } restore;
  std::unique_ptr<TOffscreenGLView> off;
  TTempDir programDir;
  std::unique_ptr<TAssyForm> doc;
  THearingInstrumentMaterialsFile materials;
  std::unique_ptr<TSysModel> input = ventfix::Impression();
  TSysModel output;
  TOVentFeature feature;
  std::unique_ptr<TOVentFeatureBaseForm> form;
};

}  // namespace

TEST_F(VentEditorDrags, TheFirstPointCarriesItsOutline) {
  TSysSpline& spline = *feature.GetSpline();
  const TVector3f first = spline.FirstPoint->Position();
  // A small outline round the vent's start.
  auto* ring = new TSysSpline();
  for (int i = 0; i < 6; ++i) {
    const float a = static_cast<float>(i) * std::numbers::pi_v<float> / 3;
    ring->AddPoint({first.X + 0.8f * std::cos(a), first.Y, first.Z + 0.8f * std::sin(a)});
  }
  ring->ProjectPoints(input.get(), false, false);
  feature.GetStartSplines3D()->Add(ring);
  const TVector3f before = VentDragCentroid(*feature.GetStartSplines3D());
  const TVector3f endBefore = VentDragCentroid(*feature.GetEndSplines3D());
  // Shown again, the editors see the outline's points.
  form->Hide();
  form->Show();

  Drag(first, {first.X + 1.5f, first.Y, first.Z + 1.0f});
  const TVector3f moved = VectorSub3f(spline.FirstPoint->Position(), first);
  ASSERT_GT(VectorLength3f(moved), 0.5f) << "the first point was dragged";
  const TVector3f carried = VectorSub3f(VentDragCentroid(*feature.GetStartSplines3D()), before);
  EXPECT_NEAR(carried.X, moved.X, 0.2f);
  EXPECT_NEAR(carried.Z, moved.Z, 0.2f);
  // Laid back onto the surface.
  for (TSysVertex* v : ring->Points()) EXPECT_NEAR(ventfix::SignedDistance(*input, v->Position()), 0, 0.01f);
  EXPECT_EQ(VentDragCentroid(*feature.GetEndSplines3D()).X, endBefore.X);

  // With "3D start" a point of the outline itself is dragged.
  form->ChBox3DStart->setChecked(true);
  const TVector3f p = ring->FirstPoint->Position();
  Drag(p, {p.X + 0.6f, p.Y, p.Z});
  EXPECT_GT(VectorLength3f(VectorSub3f(ring->FirstPoint->Position(), p)), 0.3f);
  EXPECT_NEAR(ventfix::SignedDistance(*input, ring->FirstPoint->Position()), 0, 0.01f) << "snapped on release";
}

TEST_F(VentEditorDrags, TheEndSectionScalesAndTurnsByItsSketch) {
  form->BtnPreviewClick();
  const TqeSplineModelList* sections = feature.GetComponent().Sections.get();
  ASSERT_NE(sections, nullptr);
  ASSERT_GT(sections->Count(), 2);
  TSysSpline& spline = *feature.GetSpline();
  TSysVertex* first = spline.FirstPoint;
  ASSERT_EQ(spline.PointCount, 5) << "showing the editor keeps the path's inner points";
  TSysVertex* second = first->Next;
  struct TCase {
    bool Shift;
    bool Turns;
  };
  for (const TCase& c : {TCase{true, false}, TCase{false, true}}) {
    SCOPED_TRACE(c.Shift ? "scale" : "turn");
    const float rotation = VentSplineCPInfoOf(first)->Rotation;
    const float secondRotation = VentSplineCPInfoOf(second)->Rotation;
    // Hovering over the first point puts its section into the sketch.
    int x, y;
    Pixel(first->Position(), x, y);
    form->UserMouseMove(TShiftState{}, x, y);
    TSysSketch& sketch = feature.GetSketch();
    ASSERT_EQ(sketch.SketchPrimitives->Count, 1);
    auto* line = dynamic_cast<T2DPrimitivePolyLine*>(sketch.SketchPrimitives->First);
    ASSERT_NE(line, nullptr);
    TMatrix4x4f m;
    sketch.GetPlaneMatrix(m);
    EXPECT_LT(VectorLength3f(VectorSub3f(sketch.PlaneOrigin, first->Position())), 1.0f) << "the outline at the point";
    const TVector3f onLine = PointTransform4x4f(line->GetPoint(0), m);
    const TVector3f from = VectorSub3f(onLine, sketch.PlaneOrigin);
    TVector3f to;
    if (c.Shift) {
      to = VectorAdd3f(sketch.PlaneOrigin, VectorScale3f(from, 1.5f));
    } else {
      // A quarter turn within the section's plane.
      const TVector3f n = VectorNormalize3f(VectorCross3f(sketch.AxisU, sketch.AxisV));
      to = VectorAdd3f(sketch.PlaneOrigin, VectorCross3f(n, from));
    }
    const float scaling = VentSplineCPInfoOf(first)->Scaling;
    const auto picture = [&] {
      const QImage image = RenderOffscreen(
                               *off,
                               [&] {
                                 glEnable(GL_LIGHTING);
                                 DrawSysModel(&output, {0, -1, 0}, 0, false, 1, nullptr, true, 1.0f);
                                 form->OpenGLDraw(0);
                                 form->OpenGLDraw(1);
                               },
                               "vent-section-drag")
                               .mirrored();
      std::filesystem::create_directories(testsupport::TestOutputDir());
      image.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/vent-section-" +
                                        (c.Shift ? "scale" : "turn") + ".png"));
    };
    Drag(onLine, to, c.Shift ? TShiftState{ssShift} : TShiftState{}, picture);
    EXPECT_EQ(sketch.SketchPrimitives->Count, 0) << "the sketch is cleared after the drag";
    if (c.Shift) {
      const float factor = VentSplineCPInfoOf(first)->Scaling / scaling;
      EXPECT_NEAR(factor, 1.5f, 0.25f) << "a few pixels of rounding on a small section";
      EXPECT_NEAR(VentSplineCPInfoOf(second)->Scaling, (factor - 1) * 0.5f + 1, 1e-5f) << "half on the neighbour";
    } else {
      const float turned = VentSplineCPInfoOf(first)->Rotation - rotation;
      EXPECT_GT(std::abs(turned), 0.3f);
      EXPECT_NEAR(VentSplineCPInfoOf(second)->Rotation - secondRotation, turned / 2, 1e-5f);
      EXPECT_FLOAT_EQ(VentSplineCPInfoOf(first)->Scaling, scaling) << "a turn keeps the scale";
    }
  }
}

// While the point menu's dialog shows, the section nearest to the point is
// drawn as the dialog's value would make it, with the two discs that mark the
// channel's inner part.
TEST_F(VentEditorDrags, TheOpenDialogShowsItsPendingSection) {
  form->BtnPreviewClick();
  const TqeSplineModelList* sections = feature.GetComponent().Sections.get();
  ASSERT_NE(sections, nullptr);
  ASSERT_GT(sections->Count(), 10);
  TqeSplineEditVentComponentA& editor = *form->SplineEditor();
  TSysVertex* first = feature.GetSpline()->FirstPoint;
  std::vector<TVector3f> points;
  EXPECT_FALSE(form->PendingSection(points)) << "no dialog";
  editor.SetMenuPoint(first);
  editor.ScaleClick();
  ASSERT_TRUE(editor.ScaleDialog().isVisible());
  const TqeSplineModelItem* nearest = nullptr;
  for (int32_t i = 1; i <= sections->Count() - 2; ++i) {
    const TqeSplineModelItem* s = sections->GetItem(i);
    if (!nearest || VectorLength3f(VectorSub3f(s->GetPosition(), first->Position())) <
                        VectorLength3f(VectorSub3f(nearest->GetPosition(), first->Position())))
      nearest = s;
  }
  ASSERT_NE(nearest, nullptr);
  const TVector3f o = nearest->GetPosition();
  std::vector<TVector3f> base;
  ASSERT_TRUE(form->PendingSection(base));
  // 1.4 over the stored 1, less 0.15 of what is over 1.
  editor.ScaleDialog().Value = 1.4f;
  ASSERT_TRUE(form->PendingSection(points));
  ASSERT_EQ(points.size(), base.size());
  for (size_t i = 0; i < points.size(); ++i)
    EXPECT_NEAR(VectorLength3f(VectorSub3f(points[i], o)), 1.34f * VectorLength3f(VectorSub3f(base[i], o)), 1e-3f);

  const auto draw = [&] {
    glEnable(GL_LIGHTING);
    const TVector3f down{0, -1, 0};
    DrawSysModel(&output, down, 0, false, 1, nullptr, true, 1.0f);
    form->OpenGLDraw(0);
    form->OpenGLDraw(1);
  };
  const QImage picture = RenderOffscreen(*off, draw, "vent-pending-section").mirrored();
  std::filesystem::create_directories(testsupport::TestOutputDir());
  picture.save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/vent-pending-section.png"));
  // Thick lines in the pending colour (0xFF0000 is blue in the system's
  // colour order) round the first point.
  int px, py, lines = 0;
  Pixel(first->Position(), px, py);
  for (int y = std::max(py - 30, 0); y < std::min(py + 30, picture.height()); ++y)
    for (int x = std::max(px - 30, 0); x < std::min(px + 30, picture.width()); ++x) {
      const QColor c = picture.pixelColor(x, y);
      if (c.blue() > 200 && c.green() < 60 && c.red() < 60) ++lines;
    }
  EXPECT_GT(lines, 20) << "the pending section's thick lines";
  editor.ScaleDialog().hide();

  // A quarter turn keeps the section's size and moves its points.
  editor.RotateClick();
  ASSERT_TRUE(editor.RotateDialog().isVisible());
  editor.RotateDialog().Value = 90;
  ASSERT_TRUE(form->PendingSection(points));
  ASSERT_EQ(points.size(), base.size());
  float moved = 0;
  for (size_t i = 0; i < points.size(); ++i) {
    EXPECT_NEAR(VectorLength3f(VectorSub3f(points[i], o)), VectorLength3f(VectorSub3f(base[i], o)), 1e-3f);
    moved = std::max(moved, VectorLength3f(VectorSub3f(points[i], base[i])));
  }
  EXPECT_GT(moved, 0.3f);
  editor.RotateDialog().hide();
}

// A tube runs from the shell's inside to its outside: its first point is
// entered on the input model, the next ones on the Outer link's copy.
TEST_F(VentEditorDrags, ATubeStartsOnTheInputAndEndsOnTheOuterCopy) {
  AddVent<TTubeVentData>("TUBE");
  TPModelFeature outer(doc.get());
  ASSERT_NE(outer.GetModel(), nullptr);
  outer.GetModel()->Assign(*input);
  for (TSysVertex* v : outer.GetModel()->Vertices) v->SetPosition(VectorScale3f(v->Position(), 1.1f));
  outer.GetModel()->RecalcNormals(nullptr, true, true);
  form->Hide();
  feature.ClearSpline();
  feature.SetLinkOuter(&outer);
  feature.SetSelectedVentID("TUBE");
  form->Show();
  ASSERT_EQ(feature.Vent, materials.GetVents()->Find("TUBE"));
  ASSERT_NE(form->OuterCopy(), nullptr);
  const auto click = [&](float x, float z) {
    int px, py;
    Pixel({x, 20, z}, px, py);
    form->UserMouseDown(mbLeft, TShiftState{ssLeft}, px, py);
    form->UserMouseUp(mbLeft, TShiftState{}, px, py);
  };
  click(-6, 0);
  ASSERT_EQ(feature.GetSpline()->PointCount, 1);
  EXPECT_EQ(form->SplineEditor()->Model, input.get());
  EXPECT_NEAR(ventfix::SignedDistance(*input, feature.GetSpline()->FirstPoint->Position()), 0, 0.01f);
  click(6, 0);
  ASSERT_EQ(feature.GetSpline()->PointCount, 2);
  EXPECT_EQ(form->SplineEditor()->Model, form->OuterCopy());
  EXPECT_NEAR(ventfix::SignedDistance(*form->OuterCopy(), feature.GetSpline()->LastPoint->Position()), 0, 0.01f);
  EXPECT_GT(ventfix::SignedDistance(*input, feature.GetSpline()->LastPoint->Position()), 0.5f) << "outside the input";
  form->Hide();
}

// A straight bore in a solid shell is moved by its plane controls: a drag
// of a control's point through the mouse handlers stores its in-plane
// offsets as the sketch points the channel is built from.
TEST_F(VentEditorDrags, APlaneControlDragStoresItsOffsets) {
  // The bore's planes stand across it: seen from above and aside.
  off->View().Camera->Eye = {180, 180, 0};
  form->Hide();
  feature.SetSolidModel(true);
  form->Show();
  ASSERT_TRUE(feature.PlaneControlMode());
  form->BtnPreviewClick();
  TPlaneControlList& controls = feature.GetPlaneControls();
  ASSERT_GT(controls.Count(), 0);
  auto* c = dynamic_cast<TControlPointInPlane*>(controls.Get(0));
  ASSERT_NE(c, nullptr);
  const TVector3f p = c->GetPointPosition();
  Drag(p, VectorAdd3f(p, VectorScale3f(c->GetAxisU(), 1.0f)));
  EXPECT_GT(std::abs(c->U) + std::abs(c->V), 0.1f) << "the control's point moved in its plane";
  TSysSpline& offsets = *feature.GetInternalSketchPoints();
  ASSERT_EQ(offsets.PointCount, controls.Count());
  EXPECT_FLOAT_EQ(offsets.FirstPoint->X, c->U);
  EXPECT_FLOAT_EQ(offsets.FirstPoint->Y, c->V);
  EXPECT_FLOAT_EQ(offsets.FirstPoint->Z, 0);
}
