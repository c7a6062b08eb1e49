/*
 * Cuts the shown models with the plane through three user-placed points and shows the contours as
 * polylines in a 2-D window that floats in the 3-D view. Data runs from the points through
 * UpdatePlane, which sets PlanePoint and PlaneNormal, to ComputeSection, which refills the sketch
 * of the private window model. That order matters, because ComputeSection reads the plane and
 * afterwards moves PlanePoint to the middle of the section, so the plane has to be derived from
 * the points again before the next cut. Marker events run these two steps, while Refresh gathers
 * the models first. OpenGLDraw uses PlaneToWorld to carry points measured in the window back into
 * space.
 */
#include "inspection/I2DSliceFeatureUnit.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <pugixml.hpp>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "geometry/voSliceUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Rounding.h"
#include "view/ibRenderer.h"
#include "view/ni2DWindowUnit.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TI2DSliceFeature);

namespace {

constexpr const char* kCaptionKey = "Mordana_I2DSliceFeature_2DCrossSection";
constexpr const char* kCaptionText = "2D Cross section";
constexpr int32_t kPointCount = 3;
constexpr float kSketchSize = 10000;
// Window-system colour values (blue in the high byte); above $FFFFFF the top
// byte is an alpha.
constexpr TColor kSketchBorder = 0xFF0000;
// The top byte makes the grid translucent: 0x60 is 96 of 255, over a grey of 160 in each channel.
constexpr TColor kSketchGrid = 0x60A0A0A0;

// Red sits in the low byte, so Rgba(32, 128, 128, 128) gives 0x80808020.
constexpr TColor Rgba(uint32_t r, uint32_t g, uint32_t b, uint32_t a) { return r | (g << 8) | (b << 16) | (a << 24); }

// The polyline colour of a model's sections: its own, or black when bit 0
// of its attribute byte is set.
TColor SectionColour(const TSysModel& model) { return (model.BoundaryLineWidth & 1) != 0 ? 0 : model.Color; }

// Grows the box to take in p. The box has to start inverted, min above max, so that the first
// point sets both corners.
void Widen(TVector3f& min, TVector3f& max, const TVector3f& p) {
  min = {std::min(min.X, p.X), std::min(min.Y, p.Y), std::min(min.Z, p.Z)};
  max = {std::max(max.X, p.X), std::max(max.Y, p.Y), std::max(max.Z, p.Z)};
}

}  // namespace

TI2DSliceFeature::TI2DSliceFeature(TAssemblyForm* document)
    : TIMarkerFeature(document),
      PlaneToWorld(IdentityMatrix4x4f),
      FWindow(std::make_unique<Tni2DWindow>()),
      FWindowModel(std::make_unique<TSysModel>()) {
  // The three points exist from construction on, merely unset, so drawing and marker code can use
  // them without null checks.
  for (int32_t i = 0; i < kPointCount; ++i) {
    auto* p = new TniUserControlledPoint();
    p->HasBeenSet = false;
    FPoints.Add(p);
  }
  Tni2DWindow& w = *FWindow;
  w.PanelColor = 0x60C0C0C0;
  w.SetWidth(100);
  w.SetHeight(100);
  w.Scale = 0.2f;
  w.Cursor = TViewCursor::Default;
  w.MeasureEnabled = true;
  w.AreaEnabled = FShowArea;
  w.Resizable = true;
  // Without a document or renderer the window has no view yet; PlaceWindow assigns it later.
  if (TAssemblyForm* d = GetAssemblyForm())
    if (TRenderer* renderer = d->GetRenderer()) w.View = renderer->View;
  // The window receives a plain pointer; the model stays owned by this feature.
  w.Model = FWindowModel.get();

  // The window draws and picks its model in its own x-y plane, so the
  // sketch's plane coordinates are that plane's.
  auto* sketch = new TSysSketch();
  sketch->PlaneOrigin = {0, 0, 0};
  sketch->AxisU = {1, 0, 0};
  sketch->AxisV = {0, 1, 0};
  sketch->SetWidth(kSketchSize);
  sketch->SetHeight(kSketchSize);
  sketch->BorderColor = kSketchBorder;
  sketch->BorderWidth = 1;
  sketch->ShowGrid = true;
  sketch->SetGridSpacing(10);
  sketch->GridColor = kSketchGrid;
  sketch->ShowAxes = false;
  sketch->SketchVisible = true;
  FWindowModel->Sketches->Add(sketch);

  // The poll's callback captures this, which holds because the poll is itself a member of the
  // feature.
  FPoll = std::make_unique<TIFeatureTreePoll>(*this, [this] { Refresh(); });
  UpdateLanguage();
}

TI2DSliceFeature::~TI2DSliceFeature() = default;

// Dereferences without a check: the constructor adds the one sketch, and it has to stay the first
// in the list.
TSysSketch& TI2DSliceFeature::Sketch() const { return *FWindowModel->Sketches->FirstSketch; }

TniUserControlledPoint* TI2DSliceFeature::GetPoint(int32_t index) const {
  return index >= 0 && index < FPoints.Count() ? FPoints.Get(index) : nullptr;
}

TIFeatureMarkers TI2DSliceFeature::Markers() const {
  TIFeatureMarkers markers;
  for (int32_t i = 0; i < FPoints.Count(); ++i) markers.push_back(FPoints.Get(i));
  return markers;
}

// The count is tested as well because the loop alone would answer true for an empty list.
bool TI2DSliceFeature::AllPointsSet() const {
  for (int32_t i = 0; i < FPoints.Count(); ++i)
    if (!FPoints.Get(i)->HasBeenSet) return false;
  return FPoints.Count() == kPointCount;
}

void TI2DSliceFeature::SetShowArea(bool value) {
  FShowArea = value;
  FWindow->AreaEnabled = value;
}

// Also called by the constructor, where the call resolves to this class's version. Without a
// document the English caption is used.
void TI2DSliceFeature::UpdateLanguage() {
  TIMarkerFeature::UpdateLanguage();
  TAssemblyForm* document = GetAssemblyForm();
  FWindow->SetCaption(document ? document->Text(kCaptionKey, kCaptionText) : kCaptionText);
}

// The error key and text are repeated as literals in Rebuild, so the two places have to be changed
// together.
void TI2DSliceFeature::RegisterLanguageKeys(const std::string& filter) {
  TIMarkerFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm()) {
    document->RegisterText(kCaptionKey, kCaptionText, filter);
    document->RegisterText("I2DSlice_str_Error1", "Unable to build 2D cross section", filter);
  }
}

// With a point missing the previous plane is kept. Example: points (0,0,0), (3,0,0), (0,3,0) and
// an offset of 2 give the centroid (1,1,0), the normal (0,0,1) and the plane point (1,1,2).
// Swapping the last two points flips the normal, and with it the direction of the offset.
void TI2DSliceFeature::UpdatePlane() {
  if (!AllPointsSet()) return;
  const TVector3f p0 = FPoints.Get(0)->Position, p1 = FPoints.Get(1)->Position, p2 = FPoints.Get(2)->Position;
  const TVector3f g = VectorScale3f(VectorAdd3f(VectorAdd3f(p0, p1), p2), 0.33333334f);
  TVector3f n = VectorCross3f(VectorSub3f(p1, p0), VectorSub3f(p2, p0));
  // The cross product's length is twice the triangle's area, so this also catches coinciding
  // points, not only points on a line.
  n = VectorLength3f(n) <= 1e-6f ? TVector3f{1, 0, 0} : VectorNormalize3f(n);
  PlanePoint = VectorAdd3f(g, VectorScale3f(n, PlaneOffset));
  PlaneNormal = n;
}

void TI2DSliceFeature::ComputeSection() {
  // The extent starts inverted so that the first section point sets both corners. Without
  // ZoomToWindow the earlier extent is left as it was.
  if (ZoomToWindow) {
    ExtentMin = {1e6f, 1e6f, 1e6f};
    ExtentMax = {-1e6f, -1e6f, -1e6f};
  }
  TSysSketch& sketch = Sketch();
  // Cleared before the points are checked, so an incomplete set of points leaves an empty sketch
  // instead of the last section.
  if (sketch.SketchPrimitives) sketch.SketchPrimitives->Clear();
  if (!AllPointsSet()) {
    ClearMeasure();
    return;
  }
  const TVector3f n = PlaneNormal;
  // Builds the in-plane axes from world Y. For n = (1,0,0), u is (0,0,-1) and v is (0,1,0), so
  // world up is also up in the window.
  const TVector3f u = VectorNormalize3f(VectorCross3f({0, 1, 0}, n));
  const TVector3f v = VectorNormalize3f(VectorCross3f(n, u));
  TMatrix4x4f worldToPlane = IdentityMatrix4x4f;
  InverseMatrixFromAxes(u, v, n, worldToPlane, PlanePoint);
  // Both matrices use the plane point as it is here, before the end of this method moves it. The
  // polylines and PlaneToWorld thus share one origin, and measured points map back to the right
  // place.
  PlaneToWorld = worldToPlane;
  MatrixInvert4x4f(PlaneToWorld);

  TVector3f boxMin{1e6f, 1e5f, 1e5f}, boxMax{-1e5f, -1e5f, -1e5f};
  if (TAssemblyForm* document = GetAssemblyForm())
    if (std::unique_ptr<TFeatureLinkList> list = document->GetFeatureList(/*onlyVisible=*/true, nullptr)) {
      // The feature itself is in the document's list too and is passed over, as are entries
      // without a feature interface.
      IFeatureInterface* self = GetFeatureInterface(this);
      for (int32_t i = 0; i < list->Count(); ++i) {
        IFeatureInterface* f = GetFeatureInterface(list->Get(i));
        TFeatureModelList* models = f && f != self ? f->GetModelList() : nullptr;
        for (int32_t m = 0; models && m < models->Count(); ++m) {
          TSysModel* model = models->Get(m);
          if (model == nullptr || model->Facets.Count == 0) continue;
          const TColor colour = SectionColour(*model);
          model->BuildVertexFacetLinks(/*UsePool=*/true);
          // The layer is owned here and freed after each model; the polylines take only plane
          // coordinates from it. A null layer just skips the model.
          std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(model, PlanePoint, n));
          if (!layer) continue;
          for (TvoSlice* contour : *layer) {
            auto line = std::make_unique<T2DPrimitivePolyLine>();
            line->Colour = colour;
            line->SetLineWidth(0);
            line->SetDrawLineWidth(1);
            line->SetAreaWidth(kSketchSize);
            line->SetAreaHeight(kSketchSize);
            line->SetThinLine(true);
            line->SetOutlineOnly(false);
            for (TvoSliceVertex* sv : *contour) {
              // Two boxes are kept: this one in world coordinates sizes the disc, the extent below
              // is in plane coordinates.
              Widen(boxMin, boxMax, sv->Position);
              const TVector3f q = PointTransform4x4f(sv->Position, worldToPlane);
              if (ZoomToWindow) {
                // The point lies on the cutting plane, so q.Z is about zero and only X and Y go
                // into the polyline.
                Widen(ExtentMin, ExtentMax, q);
                HasExtent = true;
              }
              // Points beyond the sketch area (5000 from the plane point) are
              // refused by the polyline.
              line->AddPoint2D({q.X, q.Y});
            }
            line->SetClosed(contour->Closed);
            if (sketch.SketchPrimitives) sketch.SketchPrimitives->Add(std::move(line));
          }
        }
      }
    }
  // Both calls come after the loop, when the sketch holds the complete new section.
  FWindow->SnapMeasureToModel();
  FWindow->BuildAreaGraph();

  // boxMin.X starts at 1e6 and drops with the first contour point, so a value still this high
  // means that nothing was cut. The plane point then stays where UpdatePlane put it.
  if (boxMin.X >= 1e5f) {
    DiscHalfSize = 10;
  } else {
    // The centre of an axis-aligned box need not lie on a slanted plane. A triangle (1,0,0),
    // (0,1,0), (0,0,1) has the box centre (0.5,0.5,0.5), which projects to (1/3,1/3,1/3). Half the
    // box diagonal, here about 0.87, is the disc's size.
    const TVector3f centre = VectorMidpoint3f(boxMin, boxMax);
    ProjectPointOntoPlaneN(centre, PlanePoint, n, PlanePoint);
    DiscHalfSize = VectorDistance3f(boxMin, boxMax) / 2;
  }
}

void TI2DSliceFeature::Refresh() {
  GatherModels();
  UpdatePlane();
  ComputeSection();
}

void TI2DSliceFeature::Rebuild() {
  // Without a document the body does nothing, and the sketch keeps its contents.
  RunRebuild(4, "I2DSlice_str_Error1", "Unable to build 2D cross section", [this] {
    if (GetAssemblyForm() != nullptr) Refresh();
  });
}

void TI2DSliceFeature::PlaceWindow() {
  TAssemblyForm* document = GetAssemblyForm();
  TRenderer* renderer = document ? document->GetRenderer() : nullptr;
  TwyOpenGLWindowComponentA* view = renderer ? renderer->View : nullptr;
  if (view == nullptr) return;
  Tni2DWindow& w = *FWindow;
  w.View = view;
  // The anchors are dropped while size and position change and set again once both are final. A
  // view of 1000 x 800 gives a window of 350 x 640 at left 648, top 158, which leaves a margin of
  // 2 pixels.
  w.Anchors = TAnchors{};
  const int32_t width = view->GetViewWidth(), height = view->GetViewHeight();
  w.SetWidth(static_cast<int32_t>(RoundHalfEven(0.35 * width)));
  w.SetHeight(static_cast<int32_t>(RoundHalfEven(0.8 * height)));
  w.SetLeft(width - w.Width - 2);
  w.SetTop(height - w.Height - 2);
  w.Anchors = TAnchors{akRight, akBottom};
}

// With the points unset, ComputeSection takes its early exit, which empties the sketch. PlanePoint
// and PlaneNormal keep their last values.
void TI2DSliceFeature::ClearPoints() {
  for (int32_t i = 0; i < FPoints.Count(); ++i) {
    FPoints.Get(i)->HasBeenSet = false;
    FPoints.Get(i)->Dragging = false;
  }
  ClearMeasure();
  ComputeSection();
}

void TI2DSliceFeature::ClearMeasure() { FWindow->ClearMeasure(); }

// False from the base class means that no marker took the event, and the section is then left
// alone.
bool TI2DSliceFeature::MarkerMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (!TIMarkerFeature::MarkerMouseDown(button, shift, x, y)) return false;
  UpdatePlane();
  ComputeSection();
  return true;
}

// During a drag each move cuts all shown models again, so the cost of ComputeSection is felt
// directly here.
bool TI2DSliceFeature::MarkerMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (!TIMarkerFeature::MarkerMouseMove(shift, x, y)) return false;
  UpdatePlane();
  ComputeSection();
  return true;
}

bool TI2DSliceFeature::MarkerMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (!TIMarkerFeature::MarkerMouseUp(button, shift, x, y)) return false;
  UpdatePlane();
  ComputeSection();
  return true;
}

void TI2DSliceFeature::OpenGLDraw(int32_t mode) {
  TIMarkerFeature::OpenGLDraw(mode);
  if (!EditorVisible()) return;
  FWindow->Draw(mode == 1);
  if (mode == 0)
    for (int32_t i = 0; i < FPoints.Count(); ++i) FPoints.Get(i)->Draw();
  if (mode == 1 && AllPointsSet()) {
    // Culling is off so that the disc shows from both sides, and depth writes are off so that it
    // does not hide what is drawn after it.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    DrawDisc3D(PlanePoint, PlaneNormal, Rgba(32, 128, 128, 128), DiscHalfSize);
    glDepthMask(GL_TRUE);
  }
  // From here on the code runs in either pass, not just one.
  if (!ShowMeasurePointsIn3D) return;
  glEnable(GL_LIGHTING);
  glEnable(GL_CULL_FACE);
  std::vector<TVector3f> measured;
  for (TSysVertex* p : FWindow->MeasureLine->Points()) {
    // The window measures in plane coordinates; at most the first two points are carried into
    // space.
    measured.push_back(PointTransform4x4f(p->Position(), PlaneToWorld));
    if (measured.size() == 2) break;
  }
  if (measured.empty()) return;
  const float r = FPoints.Get(0)->Radius / 2;
  const TColor colour = Rgba(0, 0, 0, 192);
  DrawSphere3D(measured[0], colour, 10, r);
  // Coinciding points get one sphere and no cylinder, which would have no direction.
  if (measured.size() < 2 || VectorDistance3f(measured[0], measured[1]) == 0) return;
  DrawSphere3D(measured[1], colour, 10, r);
  DrawCylinder3D(measured[0], measured[1], colour, r / 6);
}

void TI2DSliceFeature::SaveToStream(TStream& stream) {
  TIMarkerFeature::SaveToStream(stream);
  SaveProperties(stream);
}

// Reads in the order SaveToStream writes: the base class's data, then the property block.
void TI2DSliceFeature::LoadFromStream(TStream& stream) {
  TIMarkerFeature::LoadFromStream(stream);
  LoadProperties(stream);
}

void TI2DSliceFeature::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "PointList", FPoints, /*utf8=*/true);
}

void TI2DSliceFeature::ReadFromXML(pugi::xml_node node) {
  XMLReadObjectList(node, "PointList", FPoints, TniUserControlledPoint::StaticClassInfo(), /*utf8=*/true);
  // A file may hold another number of points; the feature works on three.
  while (FPoints.Count() > kPointCount) FPoints.Delete(FPoints.Count() - 1);
  // Points added here are unset, so no section is built until the user has placed them.
  while (FPoints.Count() < kPointCount) {
    auto* p = new TniUserControlledPoint();
    p->HasBeenSet = false;
    FPoints.Add(p);
  }
}

void RegisterI2DSliceFeature() {
  RegisterFeatureClass("TI2DSliceFeature", [](TAssyForm* d) { return std::make_unique<TI2DSliceFeature>(d); });
}

namespace {
// Initialising this constant registers the class during static initialisation; the comma
// expression only supplies a value for it.
const bool kRegistered = (RegisterI2DSliceFeature(), true);
}  // namespace
