/*
 * Cuts the document's visible models with a plane through three picked points and shows the
 * resulting outlines in a small 2-D window laid over the 3-D view, where two points can be
 * measured. Picks are kept as rays in the selection component; CollectPickedPoints shoots them at
 * WorkingModel again, and BuildSlice derives the plane and the sections from the hits. Rebuild,
 * the offset slider and dragging a pick all end in BuildSlice, which does not touch ListValid, so
 * its callers must clear that flag for the disc in the 3-D view to follow. The 2-D window works in
 * plane coordinates, with Z at 0.
 */
#include "inspection/qt/I2DSliceExtractFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/ViewRenderingUnit.h"
#include "view/ni2DWindowUnit.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TI2DSliceExtractFeatureForm);

namespace {

constexpr float kSketchSize = 10000;
// Window-system colours: blue in the high byte.
constexpr TColor kSketchColour = 0xFF0000;  // blue
// Red and green together, so a measuring point turns yellow while it is dragged and goes back to
// blue on release.
constexpr TColor kMeasureGrabbed = 0x00FFFF;
constexpr TColor kMeasureResting = 0xFF0000;
// RGBA, red in the lowest byte: (192, 192, 192, 96).
constexpr uint32_t kWindowColour = 0x60C0C0C0;
// A picked point is grabbed by a ray passing it closer than this, squared.
constexpr float kGrabSqrDistance = 0.25f;
// A measuring point is grabbed within this distance, plane units.
constexpr float kMeasureGrab = 2;
constexpr float kMeasureMarkPixels = 4;
constexpr int32_t kWindowMargin = 10;

// The values are item indexes of RadioGroupSketch, so their order must match the captions given to
// it in the constructor.
enum TApplyModels : int { amAll = 0, amInput = 1, amReference = 2 };

// Takes away the part of p - origin that runs along the line and squares what is left. With the
// origin at zero, direction (1, 0, 0) and p (3, 0.4, 0), the rest is (0, 0.4, 0) and the result
// 0.16, close enough to grab. The line is endless both ways, so points behind the origin count
// too.
float SqrDistanceToLine(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f d = VectorNormalize3f(direction);
  const TVector3f r = VectorSub3f(p, origin);
  const TVector3f off = VectorSub3f(r, VectorScale3f(d, VectorDot3f(r, d)));
  return VectorDot3f(off, off);
}

// The placement of a model's node in world coordinates, as a row-major
// matrix; false for none.
bool WorldMatrix(const TSysModel& model, TMatrix4x4f& m) {
  // m is left untouched here, so callers must test the result and otherwise keep the coordinates
  // they have.
  if (!model.Transform) return false;
  model.Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  return true;
}

}  // namespace

// The plane's frame: world to plane coordinates.
struct TSliceFrame {
  TMatrix4x4f WorldToPlane{};
};

TI2DSliceExtractFeatureForm::TI2DSliceExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window),
      AllSections(std::make_unique<TSysSplineList>()),
      InputSections(std::make_unique<TSysSplineList>()),
      ReferenceSections(std::make_unique<TSysSplineList>()),
      SectionSketch(std::make_unique<TSysSketch>()),
      MeasureSpline(std::make_unique<TSysSpline>()),
      FWindow2DModel(std::make_unique<TSysModel>()),
      FWindow2D(std::make_unique<Tni2DWindow>()) {
  setWindowTitle(QStringLiteral("v"));
  // Sections reach the sketch already in plane coordinates, so its frame is simply the XY plane at
  // the origin.
  SectionSketch->PlaneOrigin = {0, 0, 0};
  SectionSketch->AxisU = {1, 0, 0};
  SectionSketch->AxisV = {0, 1, 0};
  SectionSketch->SetWidth(kSketchSize);
  SectionSketch->SetHeight(kSketchSize);
  SectionSketch->BorderColor = kSketchColour;
  if (SectionSketch->SketchPrimitives) {
    SectionSketch->SketchPrimitives->SetAreaWidth(kSketchSize);
    SectionSketch->SketchPrimitives->SetAreaHeight(kSketchSize);
  }
  MeasureSpline->AllSet = false;

  Tni2DWindow& w = *FWindow2D;
  // The window gets a plain pointer; the form keeps ownership of the model and refills it in
  // BuildSlice.
  w.Model = FWindow2DModel.get();
  w.PanelColor = kWindowColour;
  // Kept below the 20 that FormShow tests for, so a window that has no stored size gets half the
  // view on first show.
  w.SetWidth(10);
  w.SetHeight(10);
  w.ColorScale_Legal = 0;
  w.ColorScale_Max = 10;
  w.ColorScale_Bands = 5;
  w.MeasureEnabled = false;
  w.Visible = false;
  // Each mouse handler returns whether it used the event. The coordinates are window pixels, which
  // the handlers turn into plane coordinates with ScreenToModel.
  w.OnMouseDown = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) { return Form2DMouseDown(b, s, x, y); };
  w.OnMouseMove = [this](TShiftState s, int32_t x, int32_t y) { return Form2DMouseMove(s, x, y); };
  w.OnMouseUp = [this](TMouseButton b, TShiftState s, int32_t x, int32_t y) { return Form2DMouseUp(b, s, x, y); };
  w.OnDraw = [this] { Form2DOpenGLDraw(); };

  auto* settings = new QVBoxLayout(TabSheetSettings);
  GroupBox5 = new QGroupBox(QStringLiteral("Slice settings"), TabSheetSettings);
  GroupBox5->setObjectName(QStringLiteral("GroupBox5"));
  auto* slice = new QVBoxLayout(GroupBox5);
  lblOffset = NewLabel(GroupBox5, "lblOffset", "Offset");
  ScrollBarOffset = new QScrollBar(Qt::Horizontal, GroupBox5);
  ScrollBarOffset->setObjectName(QStringLiteral("ScrollBarOffset"));
  ScrollBarOffset->setRange(-100, 100);
  ScrollBarOffset->setValue(0);
  btnClearMeasure = NewButton(GroupBox5, "btnClearMeasure", "Clear measure", nullptr);
  RadioGroupSketch = NewRadioGroup(GroupBox5, "RadioGroupSketch", "Apply models",
                                   {QStringLiteral("All"), QStringLiteral("Input"), QStringLiteral("Reference")});
  RadioGroupSketch->SetItemIndex(amAll);
  for (QWidget* c : std::initializer_list<QWidget*>{lblOffset, ScrollBarOffset, btnClearMeasure, RadioGroupSketch})
    slice->addWidget(c);
  voSelectionHandlerComponentA1 = NewSelectionHandlerBox(TabSheetSettings);
  settings->addWidget(GroupBox5);
  settings->addWidget(voSelectionHandlerComponentA1);
  settings->addStretch(1);
  connect(ScrollBarOffset, &QScrollBar::valueChanged, this, [this] { ScrollBarOffsetChange(); });
  connect(btnClearMeasure, &QPushButton::clicked, this, [this] { btnClearMeasureClick(); });
  KeyNewControls("I2DSliceExtractFeatureForm");
}

TI2DSliceExtractFeatureForm::~TI2DSliceExtractFeatureForm() {
  // The window's handlers point back here.
  FWindow2D->OnMouseDown = nullptr;
  FWindow2D->OnMouseMove = nullptr;
  FWindow2D->OnMouseUp = nullptr;
  FWindow2D->OnDraw = nullptr;
  DraggedPoint = nullptr;
}

// ---- References

TFeatureTreeItem* TI2DSliceExtractFeatureForm::ReferenceModelItem() const {
  // Returns null also for a link whose item has left the document, which lets
  // UpdateRefFeatureLinks choose a new reference.
  if (!RefFacetModelFeatureForm_SAVELINK || !FAssemblyForm) return nullptr;
  // Compared, never followed, until found among the document's items.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == RefFacetModelFeatureForm_SAVELINK) return item;
  }
}

// Makes a model item the reference. Anything that is not a model, this form's own item and the
// present reference are ignored. The dependency is taken from the old reference and registered
// with the new one, so this form's item is a dependant of the model it compares with.
void TI2DSliceExtractFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || item == FTreeItem || TAssyForm::KindOf(item) != afPModel) return;
  if (item->GetData() == RefFacetModelFeatureForm_SAVELINK) return;
  if (TFeatureTreeItem* old = ReferenceModelItem(); old && FTreeItem)
    if (IFeatureInterface* f = GetItemFeatureInterface(old)) f->RemoveDependant(FTreeItem);
  IFeatureInterface* f = GetItemFeatureInterface(item);
  if (!f) return;
  if (FTreeItem) f->AddDependant(FTreeItem);
  RefFacetModelFeatureForm_SAVELINK = item->GetData();
}

// Keeps a link that still resolves. Otherwise it takes the first model child of the first
// reference file in the tree; later reference files are not looked at, even when the first one
// holds no model.
void TI2DSliceExtractFeatureForm::UpdateRefFeatureLinks() {
  if (ReferenceModelItem() || !FAssemblyForm) return;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return;
    if (TAssyForm::KindOf(item) != afSReferenceFile) continue;
    for (TFeatureTreeItem* child = item->GetFirstChild(); child; child = child->GetNextSibling())
      if (TAssyForm::KindOf(child) == afPModel) {
        AddFeatureLink(child);
        return;
      }
    return;
  }
}

// ---- Models, picks and the slice

void TI2DSliceExtractFeatureForm::LoadModels() {
  WorkingModel->Clear();
  const int mode = RadioGroupSketch->GetItemIndex();
  if (mode == amAll || mode == amInput)
    if (TSysModel* input = LinkedModel()) {
      WorkingModel->AppendModel(*input, /*SelectedOnly=*/false);
      // The input in world coordinates, where the reference lies too.
      TMatrix4x4f m;
      if (WorldMatrix(*input, m)) WorkingModel->TransformBy(m, /*TransformCornerNormals=*/false);
      // The facets now carry the placement themselves. A fresh transform keeps it from being
      // applied a second time when BuildSlice puts the picks through WorkingModel's matrix.
      if (WorkingModel->Transform) WorkingModel->Transform = std::make_unique<TObjectTransform>();
    }
  if (mode == amAll || mode == amReference)
    if (TFeatureTreeItem* ref = ReferenceModelItem())
      if (TSysModel* model = FAssemblyForm->GetItemModel(ref)) WorkingModel->AppendModel(*model, false);
  if (WorkingModel->Facets.Count > 0) CollectPickedPoints();
  BuildSlice();
}

// Finds the facet a ray hits through the model's search cube. The result is false for an empty
// model or a miss, and hit means something only when it is true.
bool TI2DSliceExtractFeatureForm::HitWorkingModel(const TVector3f& origin, const TVector3f& direction,
                                                  TSysFacet*& facet, TVector3f& hit) const {
  facet = nullptr;
  if (!WorkingModel || WorkingModel->Facets.Count == 0) return false;
  WorkingModel->Facets.GetSearchCube()->IntersectSegment(origin, VectorNormalize3f(direction), facet, hit);
  return facet != nullptr;
}

// Rebuilds PickedPoints and PickedNormals by shooting every stored ray at the present
// WorkingModel, so picks follow a changed model. Rays that miss are skipped, which means an index
// into PickedPoints need not equal the index of its selection.
void TI2DSliceExtractFeatureForm::CollectPickedPoints() {
  PickedPoints.clear();
  PickedNormals.clear();
  // Runs while no models have been loaded yet and takes the selection model as the target. Rebuild
  // sets ModelsLoaded beforehand so that the model LoadModels has just put together is not
  // replaced here.
  if (!ModelsLoaded) {
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    if (SelectionModel) WorkingModel->Assign(*SelectionModel);
    ModelsLoaded = true;
  }
  TvoSelectionComponentA& sel = voSelectionHandlerComponentA1->SelectionComponent();
  // With no picks left there is nothing to measure or shift, so the measurement and the offset
  // start afresh.
  if (sel.Count == 0) {
    DraggedPoint = nullptr;
    MeasureSpline->Clear();
    sel.ClearSelections();
    sel.RefreshListBox();
    // The slider's signal is held back and its handler called by hand, so the slice is rebuilt
    // exactly once, even if the slider already stood at 0 and would have sent no signal.
    const QSignalBlocker quiet(ScrollBarOffset);
    ScrollBarOffset->setValue(0);
    ScrollBarOffsetChange();
  }
  for (int32_t i = 0; i < sel.Count; ++i) {
    TssaSelectionPtr* op = sel.GetSelection(i);
    auto* ray = op && op->SelType == ssast_Closest ? op->DataAs<TssaClosestSelection>() : nullptr;
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    if (!ray || !HitWorkingModel(ray->Point, ray->Direction, facet, hit)) continue;
    // HitFacet points into WorkingModel, whose facets are replaced on each load, so it has to be
    // set again here.
    ray->HitFacet = facet;
    ray->HitPoint = hit;
    ray->Found = true;
    PickedPoints.push_back(hit);
    PickedNormals.push_back(facet->Normal);
    HasPoints = true;
    ListValid = false;
  }
}

// Recomputes plane, sections, disc radius and the 2-D window's model from the first three picks.
// All earlier results are cleared first, so with fewer than three picks the sections stay empty
// and the radius 0. SliceOrigin and SliceNormal keep their old values in that case, which is why
// DrawSliceDisc checks the number of picks itself.
void TI2DSliceExtractFeatureForm::BuildSlice() {
  if (SectionSketch->SketchPrimitives) SectionSketch->SketchPrimitives->Clear();
  AllSections->Clear();
  InputSections->Clear();
  ReferenceSections->Clear();
  SliceRadius = 0;
  FWindow2DModel->Clear();
  if (PickedPoints.size() < 3) {
    SliceRotation = {0, 0, 0, 0};
    return;
  }
  TVector3f p[3] = {PickedPoints[0], PickedPoints[1], PickedPoints[2]};
  TMatrix4x4f m;
  if (WorldMatrix(*WorkingModel, m))
    for (TVector3f& q : p) q = PointTransform4x4f(q, m);
  // The plane goes through the centroid of the picks, and their order decides which way the normal
  // points. Picks (0, 0, 0), (3, 0, 0) and (0, 3, 0) give origin (1, 1, 0) and normal (0, 0, 1);
  // swapping the last two turns the normal round.
  SliceOrigin = VectorScale3f(VectorAdd3f(VectorAdd3f(p[0], p[1]), p[2]), 0.33333334f);
  SliceNormal = VectorNormalize3f(VectorCross3f(VectorSub3f(p[1], p[0]), VectorSub3f(p[2], p[0])));
  SliceOrigin = VectorAdd3f(SliceOrigin, VectorScale3f(SliceNormal, static_cast<float>(ScrollBarOffset->value()) / 5));
  // The window's horizontal axis is square to world Y, so a part standing upright along Y also
  // stands upright in the window. For normal (0, 0, 1) this gives u = (1, 0, 0) and v = (0, 1, 0).
  const TVector3f u = VectorNormalize3f(VectorCross3f({0, 1, 0}, SliceNormal));
  const TVector3f v = VectorNormalize3f(VectorCross3f(SliceNormal, u));
  TSliceFrame frame;
  InverseMatrixFromAxes(u, v, SliceNormal, frame.WorldToPlane, SliceOrigin);

  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TFeatureTreeItem* input = LinkedModelItem();
  TFeatureTreeItem* reference = ReferenceModelItem();
  if (document)
    for (TFeatureTreeItem* item = document->FeatureTree.GetFirst(); item; item = item->GetNext())
      if (TAssyForm::KindOf(item) == afPModel) SliceModelNode(item, input, reference, frame);

  // The measuring points belong to the previous cut. Each moves to the nearest place on the new
  // sections, or stays put when the plane meets no model.
  for (TSysVertex* point : MeasureSpline->Points()) {
    TVector3f q;
    if (SnapToSections(point->Position(), q)) point->SetPosition(q);
  }
  // The window's model gets its own copy, so clearing that model on the next build leaves
  // SectionSketch intact.
  FWindow2DModel->Sketches->Add(TSysSketch::CreateCopy(*SectionSketch));

  // The turn about world Y from the Z axis to the normal's horizontal part, with X made positive:
  // normal (-0.6, 0, 0.8) is treated as (0.6, 0, 0.8). A normal along Y has no horizontal part and
  // gives the same all-zero value as a form without a slice.
  TVector3f w{SliceNormal.X, 0, SliceNormal.Z};
  if (w.X < 0) w.X = -w.X;
  if (VectorLength3f(w) < 0.0001f)
    SliceRotation = {0, 0, 0, 0};
  else
    SliceRotation = QuaternionFromVectors({0, 0, 1}, VectorNormalize3f(w));
}

// Cuts one model node and adds its outlines to the sketch and the section lists. The input and the
// reference are cut even when they are not visible; other models only while visible.
void TI2DSliceExtractFeatureForm::SliceModelNode(TFeatureTreeItem* item, TFeatureTreeItem* input,
                                                 TFeatureTreeItem* reference, const TSliceFrame& frame) {
  const bool isInput = item == input, isReference = item == reference;
  IFeatureInterface* f = GetItemFeatureInterface(item);
  if (!isInput && !isReference && !(f && f->GetVisible())) return;
  // A collapsed parent hides its model nodes.
  if (item->GetParent() && !item->GetParent()->GetExpanded()) return;
  TSysModel* model = FAssemblyForm->GetItemModel(item);
  if (!model || model->Facets.Count == 0) return;
  // The work is done on a copy, because moving the facets to world coordinates and building the
  // links would otherwise change the document's model.
  TSysModel copy;
  copy.Assign(*model);
  TMatrix4x4f m;
  if (WorldMatrix(*model, m)) copy.TransformBy(m, /*TransformCornerNormals=*/false);
  copy.BuildVertexFacetLinks(/*UsePool=*/true);
  std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&copy, SliceOrigin, SliceNormal));
  if (!layer) return;
  std::unique_ptr<TSysSplineList> splines(SliceLayerToSplineList(*layer));
  if (!splines) return;
  splines->Transform(frame.WorldToPlane, /*TransformCornerNormals=*/false, /*TransformModels=*/false);
  for (TSysSpline* spline : *splines) {
    TSysVertex* farthest = nullptr;
    // The plane's origin is (0, 0, 0) in these coordinates, so the farthest vertex over all models
    // gives a disc about SliceOrigin that covers every section. FarthestSplineVertex returns a
    // squared distance, hence the root.
    SliceRadius = std::max(SliceRadius, std::sqrt(FarthestSplineVertex(*spline, {0, 0, 0}, farthest)));
    if (SectionSketch->SketchPrimitives)
      SectionSketch->SketchPrimitives->Add(SplineToNewPolyLine(*spline, model->Color, /*BandWidth=*/1,
                                                               /*DrawLineWidth=*/1, static_cast<int32_t>(kSketchSize),
                                                               static_cast<int32_t>(kSketchSize), /*ThinLine=*/true,
                                                               /*OutlineOnly=*/false));
  }
  if (isInput) AppendSplineList(*InputSections, *splines, /*Move=*/false);
  if (isReference) AppendSplineList(*ReferenceSections, *splines, /*Move=*/false);
  // This must come last: it moves the splines out of the list, while the two calls above copy from
  // it.
  AppendSplineList(*AllSections, *splines, /*Move=*/true);
}

// Finds the point of the sections nearest to p. The result is false when there are no sections,
// and q must not be used then.
bool TI2DSliceExtractFeatureForm::SnapToSections(const TVector3f& p, TVector3f& q) const {
  TSysSpline* spline = nullptr;
  TSysVertex* v = nullptr;
  float distance = 0;
  ClosestPointOnSplineList(*AllSections, p, spline, v, distance, q);
  return spline != nullptr;
}

// ---- Rebuild

void TI2DSliceExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  if (AnInputNeedsRebuild()) return;
  try {
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    ModelsLoaded = true;
    BeginRebuild(1);
    if (!SelectionModel) throw EExtraction("model is nil");
    ListValid = false;
    // The link has to be settled before LoadModels, which reads the reference through it.
    UpdateRefFeatureLinks();
    LoadModels();
    BuildSlice();
    HasSlice = true;
    MarkWorkingModelChanged();
    Redraw();
    EndRebuild(1);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract 2D slice (%s)", {e.Message()}));
  }
}

// ---- Form events

void TI2DSliceExtractFeatureForm::ScrollBarOffsetChange() {
  lblOffset->setText(
      QString::fromStdString(Format("Offset: %2.1f mm", {static_cast<double>(ScrollBarOffset->value())})));
  BuildSlice();
  // BuildSlice has moved the plane, so the compiled disc no longer fits and must be made again at
  // the next draw.
  ListValid = false;
  Redraw();
}

void TI2DSliceExtractFeatureForm::btnClearMeasureClick() {
  // DraggedPoint points at a vertex of MeasureSpline, so it is let go before the points are
  // removed.
  DraggedPoint = nullptr;
  MeasureSpline->Clear();
  Redraw();
}

// Places the window only when all four stored values are positive; otherwise it stays as it is.
// Called on showing the form and after its record has been read.
void TI2DSliceExtractFeatureForm::ApplyStoredPlacement() {
  if (i2DWindow_Top_SAVE > 0 && i2DWindow_Left_SAVE > 0 && i2DWindow_Height_SAVE > 0 && i2DWindow_Width_SAVE > 0) {
    FWindow2D->SetTop(i2DWindow_Top_SAVE);
    FWindow2D->SetLeft(i2DWindow_Left_SAVE);
    FWindow2D->SetHeight(i2DWindow_Height_SAVE);
    FWindow2D->SetWidth(i2DWindow_Width_SAVE);
  }
}

// FormShow and FormHide pass the same two points in opposite order, so hiding moves the view back.
// A view of 900 by 600 pixels gives (450, 300) and (300, 200).
void TI2DSliceExtractFeatureForm::PanViewBy(bool towardsWindow) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (!view) return;
  const float w = static_cast<float>(view->GetViewWidth()), h = static_cast<float>(view->GetViewHeight());
  // Pixels from the bottom left: the point a third across and two thirds
  // down lies a third up.
  const TVector2f centre{w / 2, h / 2}, aside{w / 3, h / 3};
  if (towardsWindow)
    PanViewByScreenPoints(centre, aside, *view);
  else
    PanViewByScreenPoints(aside, centre, *view);
}

void TI2DSliceExtractFeatureForm::FormShow() {
  TIFeatureExtractionFeatureForm::FormShow();
  SetSelectionToolbarVisible(false);
  LoadModels();
  Tni2DWindow& w = *FWindow2D;
  w.Visible = false;
  ApplyStoredPlacement();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (view) {
    // A view of 1000 by 800 gives a window of 500 by 400, which the lines below put at left 490
    // and top 390, ten pixels from the right and bottom edges.
    if (w.Width < 20) {
      w.SetWidth(view->GetViewWidth() / 2);
      w.SetHeight(view->GetViewHeight() / 2);
    }
    w.View = view;
    w.SetLeft(view->GetViewWidth() - w.Width - kWindowMargin);
    w.SetTop(view->GetViewHeight() - w.Height - kWindowMargin);
  }
  Rebuild();
  PanViewBy(/*towardsWindow=*/true);
  // The window stays hidden until the slice is built and the view has moved, and without a view it
  // is not shown at all.
  w.Visible = view != nullptr;
  HighLight_SAVE = hlt_active;
  Redraw();
}

void TI2DSliceExtractFeatureForm::FormHide() {
  i2DWindow_Top_SAVE = FWindow2D->Top;
  i2DWindow_Left_SAVE = FWindow2D->Left;
  i2DWindow_Height_SAVE = FWindow2D->Height;
  i2DWindow_Width_SAVE = FWindow2D->Width;
  FWindow2D->Visible = false;
  PanViewBy(/*towardsWindow=*/false);
  TIFeatureExtractionFeatureForm::FormHide();
  HighLight_SAVE = hlt_none;
}

// ---- The 3-D view

void TI2DSliceExtractFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // The clicks are the form's picks, never the selection box's tools.
  TExtFeatureForm::MouseDown(button, shift, x, y);
  // The 2-D window lies over the view and is asked first; a press becomes a pick in the models
  // only when the window does not take it.
  if (FWindow2D->Visible && FWindow2D->MouseDown(button, shift, x, y)) {
    Redraw();
    return;
  }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || button != mbLeft) return;
  TVector3f origin, direction;
  document->GetMouseRay(x, y, origin, direction);
  PressWithRay(origin, direction);
}

// Grabs the stored pick nearest to the ray or, if none is near and there are fewer than three
// selections, adds a new one. FActiveOperation receives the selection's index for DragWithRay, or
// -1 when nothing is grabbed.
void TI2DSliceExtractFeatureForm::PressWithRay(const TVector3f& origin, const TVector3f& direction) {
  TvoSelectionComponentA& sel = voSelectionHandlerComponentA1->SelectionComponent();
  FActiveOperation = -1;
  // The squared limit of 0.25 is a distance of 0.5, the radius of the balls OpenGLDraw puts on the
  // picks, so a press on a ball grabs its pick.
  float best = kGrabSqrDistance;
  for (int32_t i = 0; i < sel.Count; ++i) {
    TssaSelectionPtr* op = sel.GetSelection(i);
    const auto* ray = op && op->SelType == ssast_Closest ? op->DataAs<TssaClosestSelection>() : nullptr;
    if (!ray || !ray->Found) continue;
    const float d = SqrDistanceToLine(ray->HitPoint, origin, direction);
    if (d < best) {
      best = d;
      FActiveOperation = i;
    }
  }
  if (FActiveOperation >= 0) {
    HasPoints = true;
  } else if (sel.Count < 3) {
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    const bool hits = HitWorkingModel(origin, direction, facet, hit);
    TssaSelectionPtr* op = sel.StoreClosest(origin, VectorNormalize3f(direction));
    if (auto* ray = op ? op->DataAs<TssaClosestSelection>() : nullptr; ray && hits) {
      ray->HitFacet = facet;
      ray->HitPoint = hit;
      ray->Found = true;
    }
    CollectPickedPoints();
    if (PickedPoints.size() > 2) BuildSlice();
  }
  Redraw();
}

// Returns true only when the 2-D window used the move. Dragging a pick changes the slice but still
// returns false.
bool TI2DSliceExtractFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (FWindow2D->Visible && FWindow2D->MouseMove(shift, x, y)) {
    Redraw();
    return true;
  }
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document || !shift.Contains(ssLeft)) return false;
  TVector3f origin, direction;
  document->GetMouseRay(x, y, origin, direction);
  DragWithRay(origin, direction);
  return false;
}

void TI2DSliceExtractFeatureForm::DragWithRay(const TVector3f& origin, const TVector3f& direction) {
  if (FActiveOperation < 0) return;
  TssaSelectionPtr* op = voSelectionHandlerComponentA1->SelectionComponent().GetSelection(FActiveOperation);
  auto* ray = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  // When the ray leaves the model, the pick stays at its last hit.
  if (!ray || !HitWorkingModel(origin, direction, facet, hit)) return;
  // The ray itself is replaced, not just the hit, because CollectPickedPoints works the hits out
  // again from the rays and would otherwise bring the old point back.
  ray->Point = origin;
  ray->Direction = VectorNormalize3f(direction);
  ray->HitFacet = facet;
  ray->HitPoint = hit;
  ray->Found = true;
  HasPoints = true;
  CollectPickedPoints();
  BuildSlice();
  Redraw();
}

void TI2DSliceExtractFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TExtFeatureForm::MouseUp(button, shift, x, y);
  if (FWindow2D->Visible && FWindow2D->MouseUp(button, shift, x, y)) {
    Redraw();
    return;
  }
  ReleasePress();
}

void TI2DSliceExtractFeatureForm::ReleasePress() {
  // With no active selection, DragWithRay ignores further moves until another pick is grabbed.
  FActiveOperation = -1;
  Redraw();
}

// ---- The 2-D window

bool TI2DSliceExtractFeatureForm::Form2DMouseDown(TMouseButton button, TShiftState, int32_t x, int32_t y) {
  if (button != mbLeft) return false;
  TVector3f p;
  if (FWindow2D->ScreenToModel(x, y, p)) MeasureDownAt({p.X, p.Y, 0});
  // A left press counts as used even where it has no model position, so the handler does not offer
  // it for a pick behind the window.
  return true;
}

bool TI2DSliceExtractFeatureForm::Form2DMouseMove(TShiftState, int32_t x, int32_t y) {
  if (!DraggedPoint) return false;
  TVector3f p;
  if (FWindow2D->ScreenToModel(x, y, p)) MeasureMoveAt({p.X, p.Y, 0});
  Redraw();
  return true;
}

bool TI2DSliceExtractFeatureForm::Form2DMouseUp(TMouseButton button, TShiftState, int32_t, int32_t) {
  if (button != mbLeft || !DraggedPoint) return false;
  MeasureUpAt();
  return true;
}

// Takes hold of the nearest measuring point closer than kMeasureGrab or, if there is none, adds
// one on the sections. Two points are the limit: a third press away from both does nothing. A new
// point is not held yet and needs another press to be dragged.
void TI2DSliceExtractFeatureForm::MeasureDownAt(const TVector3f& p) {
  TSysVertex* nearest = nullptr;
  float best = kMeasureGrab;
  for (TSysVertex* v : MeasureSpline->Points()) {
    const float d = VectorDistance3f(v->Position(), p);
    if (d < best) {
      best = d;
      nearest = v;
    }
  }
  if (nearest) {
    DraggedPoint = nearest;
    // Keeps the point from jumping to the cursor. Pressed at (10, 5) with the point at (9, 5), the
    // offset is (1, 0); a move to (12, 5) then aims for (11, 5) before snapping to the sections.
    DragOffset = VectorSub3f(p, nearest->Position());
    DraggedPoint->VertexColor = kMeasureGrabbed;
    return;
  }
  if (MeasureSpline->PointCount >= 2) return;
  TVector3f q;
  if (SnapToSections(p, q)) MeasureSpline->AddPoint(q)->VertexColor = kMeasureResting;
}

void TI2DSliceExtractFeatureForm::MeasureMoveAt(const TVector3f& p) {
  if (!DraggedPoint) return;
  TVector3f q;
  if (SnapToSections(VectorSub3f(p, DragOffset), q)) DraggedPoint->SetPosition(q);
}

void TI2DSliceExtractFeatureForm::MeasureUpAt() {
  if (DraggedPoint) DraggedPoint->VertexColor = kMeasureResting;
  DraggedPoint = nullptr;
}

void TI2DSliceExtractFeatureForm::Form2DOpenGLDraw() {
  // Cleared first, so that no old distance remains while there are fewer than two points.
  MeasureLabel.clear();
  if (MeasureSpline->PointCount == 0) return;
  // A mark of a few pixels, whatever the window's zoom.
  const TVector3f o{0, 0, 0};
  // The length in pixels of one plane unit at the present zoom. At 8 pixels per unit the mark's
  // radius is 4 / 8 = 0.5 units; 0.1 stands in when the scale comes out as zero.
  const float pixelsPerUnit =
      VectorLength2f(VectorSub2f(FWindow2D->ModelToWindow({1, 0, 0}), FWindow2D->ModelToWindow(o)));
  const float radius = pixelsPerUnit > 0 ? kMeasureMarkPixels / pixelsPerUnit : 0.1f;
  glDisable(GL_LIGHTING);
  for (TSysVertex* v : MeasureSpline->Points()) DrawSphere3D(v->Position(), v->VertexColor, 10, radius);
  if (MeasureSpline->PointCount < 2) return;
  const TVector3f a = MeasureSpline->FirstPoint->Position(), b = MeasureSpline->LastPoint->Position();
  MeasureLabel = Format("%2.2f mm", {static_cast<double>(VectorDistance3f(a, b))});
  glColor3ub(0, 0, 0);
  glBegin(GL_LINES);
  glVertex3f(a.X, a.Y, a.Z);
  glVertex3f(b.X, b.Y, b.Z);
  glEnd();
  DrawText3D(VectorAdd3f(VectorScale3f(VectorAdd3f(a, b), 0.5f), {radius * 2, radius * 2, 0}), MeasureLabel);
}

// ---- Drawing

void TI2DSliceExtractFeatureForm::OpenGLDraw(int32_t mode) {
  TIFeatureExtractionFeatureForm::OpenGLDraw(mode);
  // A mode other than 0 is the transparent pass: the picked models are drawn only in the other
  // one, the slice disc only in this one.
  const bool transparent = mode != 0;
  if (FWindow2D->Visible) FWindow2D->Draw(transparent);
  if (isVisible() && !transparent) {
    glDisable(GL_BLEND);
    // The models picked on, in world coordinates.
    DrawSelectionModel(WorkingModel.get());
  }
  if (!isVisible() && !PickVisible()) return;
  const TInspectionColour c = InspectionDrawColour(HighLight_SAVE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glColor4ub(c.R, c.G, c.B, 128);
  GLUquadric* quadric = gluNewQuadric();
  if (quadric) {
    for (const TVector3f& p : PickedPoints) {
      glPushMatrix();
      glTranslatef(p.X, p.Y, p.Z);
      gluSphere(quadric, 0.5, 10, 10);
      glPopMatrix();
    }
    gluDeleteQuadric(quadric);
  }
  if (transparent && HasSlice) {
    // The disc is to be seen from both sides, so culling is off. Without depth writes it does not
    // hide what is drawn behind it later; the mask is switched back on right after.
    glDisable(GL_CULL_FACE);
    glDisable(GL_LIGHTING);
    glDepthMask(GL_FALSE);
    DrawSliceDisc();
    glDepthMask(GL_TRUE);
  }
}

// Draws the disc from a display list that is compiled again whenever ListValid is false. Without a
// slice the list is compiled empty, which makes an earlier disc disappear.
void TI2DSliceExtractFeatureForm::DrawSliceDisc() {
  if (!ListValid) {
    // Until the first compile there is no list to delete.
    if (!FirstList) glDeleteLists(DisplayList, 1);
    FirstList = false;
    DisplayList = glGenLists(1);
    glNewList(DisplayList, GL_COMPILE);
    if (PickedPoints.size() >= 3 && SliceRadius > 0) {
      GLUquadric* quadric = gluNewQuadric();
      if (quadric) {
        glPushMatrix();
        glTranslatef(SliceOrigin.X, SliceOrigin.Y, SliceOrigin.Z);
        const TVector3f axis = VectorCross3f({0, 0, 1}, SliceNormal);
        // gluDisk lies square to Z, so it is turned from Z to the normal, in degrees. Normal (1,
        // 0, 0) gives axis (0, 1, 0) and 90 degrees. The clamp guards against a Z slightly beyond
        // 1 from rounding, for which acos has no result.
        const float angle = std::acos(std::clamp(SliceNormal.Z, -1.0f, 1.0f)) * 57.29578f;
        // A normal along Z leaves no axis to turn about: no turn is needed for +Z, and a half turn
        // about X serves for -Z.
        if (VectorLength3f(axis) > 1e-6f)
          glRotatef(angle, axis.X, axis.Y, axis.Z);
        else if (SliceNormal.Z < 0)
          glRotatef(180, 1, 0, 0);
        gluDisk(quadric, 0, SliceRadius, 20, 1);
        glPopMatrix();
        gluDeleteQuadric(quadric);
      }
    }
    glEndList();
    ListValid = true;
  }
  glCallList(DisplayList);
}

// Uses the list DrawSliceDisc compiled last; after a change the disc cannot be picked until it has
// been drawn again.
void TI2DSliceExtractFeatureForm::DrawForPick() {
  if (ListValid) glCallList(DisplayList);
}

// ---- Registration

void Register2DSliceExtractForm() {
  // Its record is registered below, with the read that places the window.
  RegisterExtractionForm<TI2DSliceExtractFeatureForm>("TI2DSliceExtractFeatureForm", std::nullopt);
  TTreeFileKindHandler record = InspectionFormRecord(
      afI2DSliceExtract,
      {InspectionRecordLink<TI2DSliceExtractFeatureForm>(
          "RefFacetModelFeatureForm_SAVELINK", &TI2DSliceExtractFeatureForm::RefFacetModelFeatureForm_SAVELINK)});
  // The window takes the placement the record stored.
  record.Read = [read = record.Read](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    read(stream, item, context);
    if (auto* form = dynamic_cast<TI2DSliceExtractFeatureForm*>(item.GetData())) form->ApplyStoredPlacement();
  };
  RegisterTreeFileKind(afI2DSliceExtract, record);
}
