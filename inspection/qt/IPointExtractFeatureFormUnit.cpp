/*
 * Finds points on a model, either where picked rays hit it or by matching the points of another
 * point form, and draws each as a cone with a ring. A press or drag stores rays in the selection
 * component, and CollectPickedPoints turns them into hits for immediate display. Rebuild then runs
 * the extraction component on a copy of the model and replaces these hits with its results. Points
 * and normals are parallel arrays that drawing, the labels and dependent forms read by index. A
 * change to them must clear ListValid, or the cones stay as they were.
 */
#include "inspection/qt/IPointExtractFeatureFormUnit.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <numbers>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/qePointExtractionComponentA.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIPointExtractFeatureForm);

namespace {

// With a height of 1 the radius below is atan(0.2618), about 0.256. The ring in DrawPoints then
// runs from about 0.192 to 0.256.
constexpr float kConeHeight = 1.0f;
// arctan of 15 degrees taken in radians, times the height.
const float kConeRadius = std::atan(15.0f * std::numbers::pi_v<float> / 180.0f) * kConeHeight;
constexpr int kSlices = 20;
// A press grabs a point whose hit lies this near (squared) to the ray.
constexpr float kGrabSqrDistance = 0.25f;

// Rows 0, 1 and 2 become codes 2, 3 and 4. No current row (-1) counts as the standard method, 2.
uint8_t IPointExtractFeatureFormCodeOfIndex(int index) { return index == 1 ? 3 : index == 2 ? 4 : 2; }

// Removes from the offset its part along the line and squares what is left. For p = (3, 4, 0),
// origin 0 and direction (2, 0, 0), the part along is 3, the rest is (0, 4, 0) and the result is
// 16. The line has no ends, so points behind the origin are measured as well.
float SqrDistanceToLine(const TVector3f& p, const TVector3f& origin, const TVector3f& direction) {
  const TVector3f d = VectorNormalize3f(direction);
  const TVector3f w = VectorSub3f(p, origin);
  const TVector3f off = VectorSub3f(w, VectorScale3f(d, VectorDot3f(w, d)));
  return VectorDot3f(off, off);
}

// The z axis turned onto N.
void TurnZOnto(const TVector3f& n) {
  // The rotation axis is the cross product of z and N. For N = (1, 0, 0) it is (0, 1, 0) with an
  // angle of 90 degrees, which carries z onto x. A zero normal leaves the matrix unchanged.
  const TVector3f u = VectorNormalize3f(n);
  if (VectorLength3f(u) == 0) return;
  const TVector3f axis = VectorCross3f({0, 0, 1}, u);
  // Rounding can push the component slightly past 1, where acos returns NaN, hence the clamp.
  const float angle = std::acos(std::clamp(u.Z, -1.0f, 1.0f)) * 180.0f / std::numbers::pi_v<float>;
  // When N is parallel to z the cross product vanishes and gives no axis. Pointing up needs no
  // turn, and pointing down takes a half turn about x.
  if (VectorLength3f(axis) < 1e-6f) {
    if (u.Z < 0) glRotatef(180, 1, 0, 0);
    return;
  }
  glRotatef(angle, axis.X, axis.Y, axis.Z);
}

std::string VectorText(const TVector3f& v) {
  return Format("(%3.2f, %3.2f, %3.2f)", {double(v.X), double(v.Y), double(v.Z)});
}

}  // namespace

TIPointExtractFeatureForm::TIPointExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window),
      qePointExtractionComponentA1(std::make_unique<TqePointExtractionComponentA>()) {
  setWindowTitle(QStringLiteral("Point extraction"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  auto* methodBox = new QGroupBox(QStringLiteral("Extraction method"), TabSheetSettings);
  methodBox->setObjectName(QStringLiteral("GroupBoxExtractionMethod"));
  auto* methodLayout = new QVBoxLayout(methodBox);
  ComboBoxPointExtractionMethod = NewComboBox(
      methodBox, "ComboBoxPointExtractionMethod",
      {QStringLiteral("Standard"), QStringLiteral("Best boundary match"), QStringLiteral("Closest surface match")}, 0);
  methodLayout->addWidget(ComboBoxPointExtractionMethod);

  auto* refBox = new QGroupBox(QStringLiteral("References"), TabSheetSettings);
  refBox->setObjectName(QStringLiteral("GroupBoxDistanceReferences"));
  auto* refLayout = new QVBoxLayout(refBox);
  ReferenceList = new QListWidget(refBox);
  ReferenceList->setObjectName(QStringLiteral("ListBoxPointExtractRefForm"));
  ReferenceList->setSelectionMode(QAbstractItemView::MultiSelection);
  ReferenceList->setFixedHeight(40);
  BtnClearPointRef = NewButton(refBox, "BtnClearPointRef", "Clear", nullptr);
  refLayout->addWidget(ReferenceList);
  refLayout->addWidget(BtnClearPointRef, 0, Qt::AlignRight);
  ReferenceLink = &RefFeatureForm_SAVELINK;

  auto* infoBox = new QGroupBox(QStringLiteral("Point info (last selection)"), TabSheetSettings);
  infoBox->setObjectName(QStringLiteral("GroupBoxPointInfo"));
  auto* info = new QGridLayout(infoBox);
  info->addWidget(NewLabel(infoBox, "LabelPointText", "Point:"), 0, 0);
  LabelPoint = NewLabel(infoBox, "LabelPoint", "-");
  info->addWidget(LabelPoint, 0, 1);
  info->addWidget(NewLabel(infoBox, "LabelSurfaceNormalText", "Normal (surface):"), 1, 0);
  LabelSurfaceNormal = NewLabel(infoBox, "LabelSurfaceNormal", "-");
  info->addWidget(LabelSurfaceNormal, 1, 1);

  voSelectionHandlerComponentA1 = new TvoSelectionHandlerComponentA(TabSheetSettings);
  voSelectionHandlerComponentA1->setObjectName(QStringLiteral("voSelectionHandlerComponentA1"));
  voSelectionHandlerComponentA1->setTitle(QStringLiteral("Selections"));
  voSelectionHandlerComponentA1->setWhatsThis(QStringLiteral("!Mordana_SelectionHandler_Caption"));
  voSelectionHandlerComponentA1->SetShowEffectBox(true);
  voSelectionHandlerComponentA1->SetShowLength(true);
  for (QWidget* w : std::initializer_list<QWidget*>{methodBox, refBox, infoBox, voSelectionHandlerComponentA1})
    settings->addWidget(w);
  settings->addStretch(1);

  // The handler does not run for the initial row, so the methods that depend on MethodCode refresh
  // it from the box before they read it.
  connect(ComboBoxPointExtractionMethod, &QComboBox::currentIndexChanged, this,
          [this] { ComboBoxPointExtractionMethodChange(); });
  connect(BtnClearPointRef, &QPushButton::clicked, this, [this] { BtnClearPointRefClick(); });
  KeyNewControls("IPointExtractFeatureForm");
}

TIPointExtractFeatureForm::~TIPointExtractFeatureForm() = default;

// Null when no reference is set or when it is not a point form, so callers have to test it.
TIPointExtractFeatureForm* TIPointExtractFeatureForm::Reference() const {
  return dynamic_cast<TIPointExtractFeatureForm*>(ReferenceForm());
}

// ---- Rebuild

void TIPointExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  // An input still to be rebuilt would give points from its old state.
  if (AnInputNeedsRebuild()) return;
  try {
    if (!SelectionModel && isVisible()) BindSelectionHandler(/*showToolbar=*/false);
    // The bracket gives the working copy with the selection replayed on it.
    BeginRebuild(1);
    // The component gets a copy of its own, which leaves SelectionModel unchanged by the
    // extraction. Without a SelectionModel the copy is an empty model.
    WorkingModel = std::make_unique<TSysModel>();
    if (SelectionModel) WorkingModel->Assign(*SelectionModel);
    ListValid = false;
    MarkSelectedFacetVertices(WorkingModel.get());
    ComboBoxPointExtractionMethodChange();
    TqePointExtractionComponentA& c = *qePointExtractionComponentA1;
    c.IModel = nullptr;
    c.OModel = WorkingModel.get();
    c.ProgressGauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
    // Shows the ray hits before the extraction runs. It also clears the previous points, so if a
    // later step throws, these hits are what remains on display.
    CollectPickedPoints();
    Redraw();
    PrepareComponent();
    // The component returns 0 on success. Otherwise its MessageText is thrown, and none of the
    // results below are taken over.
    if (c.Execute() != 0) throw EExtraction(c.MessageText);
    HasResult = true;
    ExtractedPoints = c.Points;
    if (MethodCode == 3) {
      // The boundary match finds no surface normal: its cones show the
      // matched boundary direction.
      ExtractedNormals = c.BoundaryNormals;
    } else {
      ExtractedNormals = c.SurfaceNormals;
    }
    // The surface match finds no boundary normals; the component's array
    // still holds those of an earlier run.
    if (MethodCode == 4)
      ExtractedWorldBoundaryNormals.assign(ExtractedPoints.size(), TVector3f{0, 0, 0});
    else
      ExtractedWorldBoundaryNormals = c.WorldBoundaryNormals;
    // Keeps one entry per point, since readers use the same index in both arrays. Missing entries
    // are filled with zero vectors.
    ExtractedWorldBoundaryNormals.resize(ExtractedPoints.size());
    // Invalidated a second time because the redraw above may already have compiled a list with the
    // provisional hits.
    ListValid = false;
    UpdatePointLabels();
    MarkWorkingModelChanged();
    Redraw();
    EndRebuild(1);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract point (%s)", {e.Message()}));
  }
}

void TIPointExtractFeatureForm::PrepareComponent() {
  TqePointExtractionComponentA& c = *qePointExtractionComponentA1;
  // MethodCode must be current here, and Rebuild refreshes it beforehand. Codes 3 and 4 need a
  // reference form, while code 2 works from this form's own picked rays.
  switch (MethodCode) {
    case 2:
      if (!voSelectionHandlerComponentA1) throw EExtraction("selection not defined");
      // The component receives the address of the selection, so the handler has to outlive its use
      // there.
      c.SetSelectionSource(&voSelectionHandlerComponentA1->SelectionComponent());
      c.ExtractionMethod = emClosestSurfacePoint;
      break;
    case 3: {
      TIPointExtractFeatureForm* ref = Reference();
      if (!ref) throw EExtraction("reference form not defined");
      // Fills the component's two arrays in place, with one normal for each point.
      ref->WorldPointsAndBoundaryNormals(c.ReferencePoints, c.ReferenceNormals);
      c.ExtractionMethod = emBestBoundaryMatch;
      break;
    }
    case 4: {
      TIPointExtractFeatureForm* ref = Reference();
      if (!ref) throw EExtraction("reference form not defined");
      // The surface match uses positions only, so the normals are fetched into a vector that is
      // then dropped.
      std::vector<TVector3f> points, unused;
      ref->WorldPointsAndBoundaryNormals(points, unused);
      c.SetReferencePoints(points);
      c.ExtractionMethod = emClosestSurfaceMatch;
      break;
    }
    default:
      throw EExtraction("extraction method not implemented");
  }
}

void TIPointExtractFeatureForm::WorldPointsAndBoundaryNormals(std::vector<TVector3f>& points,
                                                              std::vector<TVector3f>& normals) const {
  // The identity stands in when there is no linked model or it has no transform, so the points
  // then pass through unchanged.
  TMatrix4x4f m = IdentityMatrix4x4f;
  TSysModel* model = LinkedModel();
  if (model && model->Transform) model->Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
  points.clear();
  for (const TVector3f& p : ExtractedPoints) points.push_back(PointTransform4x4f(p, m));
  // These normals are already in world coordinates and are copied as they are; only the points
  // need the matrix. The resize covers the case where CollectPickedPoints has emptied the normals,
  // and pads with zero vectors.
  normals = ExtractedWorldBoundaryNormals;
  normals.resize(points.size());
}

// ---- Method and reference

void TIPointExtractFeatureForm::ComboBoxPointExtractionMethodChange() {
  MethodCode = IPointExtractFeatureFormCodeOfIndex(ComboBoxPointExtractionMethod->currentIndex());
}

void TIPointExtractFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || item == FTreeItem) return;
  ComboBoxPointExtractionMethodChange();
  // The standard method takes no reference, so an offered item is ignored there.
  if (MethodCode != 3 && MethodCode != 4) return;
  TakeReference(item, afIPointExtract, RefFeatureForm_SAVELINK);
}

void TIPointExtractFeatureForm::BtnClearPointRefClick() { DropReference(RefFeatureForm_SAVELINK); }

// ---- Points

bool TIPointExtractFeatureForm::HitOnInputModel(const TVector3f& origin, const TVector3f& direction, TSysFacet*& facet,
                                                TVector3f& hit) const {
  // Whether the ray hit is judged by the facet alone, so it is cleared first. On a false result
  // hit must not be used.
  facet = nullptr;
  // Rays are tested against the selection handler's input model, not against the working copy that
  // the component processes.
  TSysModel* model = voSelectionHandlerComponentA1 ? voSelectionHandlerComponentA1->GetIModel() : nullptr;
  if (!model || model->Facets.Count == 0) return false;
  model->Facets.GetSearchCube()->IntersectSegment(origin, VectorNormalize3f(direction), facet, hit);
  return facet != nullptr;
}

void TIPointExtractFeatureForm::CollectPickedPoints() {
  // Each stored ray is shot again, so the points follow the model as it is now. Operations of
  // other kinds and rays that miss add nothing, so point i need not belong to operation i.
  ExtractedPoints.clear();
  ExtractedNormals.clear();
  if (voSelectionHandlerComponentA1) {
    TvoSelectionComponentA& sel = voSelectionHandlerComponentA1->SelectionComponent();
    for (int32_t i = 0; i < sel.Count; ++i) {
      TssaSelectionPtr* op = sel.GetSelection(i);
      auto* ray = op ? op->DataAs<TssaClosestSelection>() : nullptr;
      if (!ray) continue;
      TSysFacet* facet = nullptr;
      TVector3f hit{};
      if (!HitOnInputModel(ray->Point, ray->Direction, facet, hit)) continue;
      ray->HitFacet = facet;
      ray->HitPoint = hit;
      ray->Found = true;
      ExtractedPoints.push_back(hit);
      ExtractedNormals.push_back(facet->Normal);
      HasResult = true;
      ListValid = false;
    }
  }
  // The boundary normals come from the last extraction. If their number no longer fits the points
  // they cannot be matched up and are dropped.
  if (ExtractedWorldBoundaryNormals.size() != ExtractedPoints.size()) ExtractedWorldBoundaryNormals.clear();
  UpdatePointLabels();
}

void TIPointExtractFeatureForm::UpdatePointLabels() {
  if (ExtractedPoints.empty() || ExtractedNormals.empty()) {
    LabelPoint->setText(QStringLiteral("-"));
    LabelSurfaceNormal->setText(QStringLiteral("-"));
    return;
  }
  // The labels show the last point in world coordinates. The point goes through the full matrix,
  // but the normal is a direction and takes the rotation only, after which it is scaled to unit
  // length again.
  TVector3f p = ExtractedPoints.back(), n = ExtractedNormals.back();
  if (TSysModel* model = LinkedModel(); model && model->Transform) {
    TMatrix4x4f m;
    TMatrix3x3f r;
    model->Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, m);
    model->Transform->GetRotationMatrix(/*Invert=*/false, r);
    p = PointTransform4x4f(p, m);
    n = VectorTransform3x3f(n, r);
  }
  LabelPoint->setText(QString::fromStdString(VectorText(p)));
  LabelSurfaceNormal->setText(QString::fromStdString(VectorText(VectorNormalize3f(n))));
}

// ---- Picking

void TIPointExtractFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TExtFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return;
  // With a matching method, a press on a drawn item is meant as a choice of reference. It ends
  // here for any mouse button, even when the item is not a point extraction. With the standard
  // method the press goes on to place or grab a point.
  if (TFeatureTreeItem* picked = document->PickItemAt(x, y)) {
    ComboBoxPointExtractionMethodChange();
    if (MethodCode == 3 || MethodCode == 4) {
      if (TAssyForm::KindOf(picked) == afIPointExtract) AddFeatureLink(picked);
      return;
    }
  }
  if (button != mbLeft) return;
  TVector3f origin, direction;
  // The ray is brought into the linked model's coordinates, the same ones the stored hits use, so
  // the distances in PressWithRay can be compared.
  document->GetMouseRayInModel(x, y, LinkedModel(), origin, direction);
  PressWithRay(origin, direction);
}

void TIPointExtractFeatureForm::PressWithRay(const TVector3f& origin, const TVector3f& direction) {
  if (!voSelectionHandlerComponentA1) return;
  TvoSelectionComponentA& sel = voSelectionHandlerComponentA1->SelectionComponent();
  FActiveOperation = -1;
  // The limit is squared, so 0.25 stands for a distance of 0.5 model units.
  float best = kGrabSqrDistance;
  for (int32_t i = 0; i < sel.Count; ++i) {
    TssaSelectionPtr* op = sel.GetSelection(i);
    const auto* ray = op && op->SelType == ssast_Closest ? op->DataAs<TssaClosestSelection>() : nullptr;
    // An operation that never hit the model has no usable HitPoint to grab.
    if (!ray || !ray->Found) continue;
    const float d = SqrDistanceToLine(ray->HitPoint, origin, direction);
    // The limit shrinks with each find, so the nearest point wins and the earlier one keeps a tie.
    // Squared distances of 0.20, 0.05 and 0.30 select operation 1.
    if (d < best) {
      best = d;
      FActiveOperation = i;
    }
  }
  if (FActiveOperation >= 0) {
    HasResult = true;
  } else {
    ComboBoxPointExtractionMethodChange();
    TSysFacet* facet = nullptr;
    TVector3f hit{};
    // A ray beside the model would only leave an operation that never
    // gives a point.
    if (MethodCode == 2 && HitOnInputModel(origin, direction, facet, hit)) {
      // A new point is stored but not made the active operation. It does not follow the mouse
      // during this press and can be dragged after being grabbed by the next one.
      TssaSelectionPtr* op = sel.StoreClosest(origin, direction);
      if (auto* ray = op ? op->DataAs<TssaClosestSelection>() : nullptr) {
        ray->HitFacet = facet;
        ray->HitPoint = hit;
        ray->Found = true;
      }
    }
  }
  CollectPickedPoints();
  Redraw();
}

bool TIPointExtractFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Only the button is checked here. Whether a point is actually held is decided in DragWithRay
  // through FActiveOperation.
  if (!shift.Contains(ssLeft)) return false;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return false;
  TVector3f origin, direction;
  document->GetMouseRayInModel(x, y, LinkedModel(), origin, direction);
  DragWithRay(origin, direction);
  return false;
}

void TIPointExtractFeatureForm::DragWithRay(const TVector3f& origin, const TVector3f& direction) {
  if (!voSelectionHandlerComponentA1 || FActiveOperation < 0) return;
  TssaSelectionPtr* op = voSelectionHandlerComponentA1->SelectionComponent().GetSelection(FActiveOperation);
  auto* ray = op ? op->DataAs<TssaClosestSelection>() : nullptr;
  TSysFacet* facet = nullptr;
  TVector3f hit{};
  // When the ray leaves the model nothing is changed, so the point rests at its last place on the
  // surface.
  if (!ray || !HitOnInputModel(origin, direction, facet, hit)) return;
  // The ray has to be replaced along with the hit. CollectPickedPoints shoots the stored ray
  // again, so a new HitPoint alone would jump back to the old place.
  ray->Point = origin;
  ray->Direction = VectorNormalize3f(direction);
  ray->HitFacet = facet;
  ray->HitPoint = hit;
  ray->Found = true;
  HasResult = true;
  CollectPickedPoints();
  Redraw();
}

void TIPointExtractFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TExtFeatureForm::MouseUp(button, shift, x, y);
  ReleasePress();
}

void TIPointExtractFeatureForm::ReleasePress() {
  // Ends the drag; until the next press grabs a point, DragWithRay returns at once.
  FActiveOperation = -1;
  UpdatePointLabels();
  Redraw();
}

// ---- Show and hide

void TIPointExtractFeatureForm::FormShow() {
  TIFeatureExtractionFeatureForm::FormShow();
  SetSelectionToolbarVisible(false);
  ShowLinkedModelNode(false);
  HighLight_SAVE = hlt_active;
  SetReferenceHighlight(hlt_selected_medium);
  // The picked points are collected again on showing, so the labels and cones match the model
  // without waiting for a rebuild.
  CollectPickedPoints();
  ComboBoxPointExtractionMethodChange();
  Redraw();
}

void TIPointExtractFeatureForm::FormHide() {
  TIFeatureExtractionFeatureForm::FormHide();
  ShowLinkedModelNode(true);
  HighLight_SAVE = hlt_none;
  SetReferenceHighlight(hlt_none);
}

// ---- Drawing

void TIPointExtractFeatureForm::OpenGLDraw(int32_t mode) {
  DrawExtraction(mode, [this] {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    // With lighting on, glColor has an effect only through this setting; without it the highlight
    // colour would not show.
    glEnable(GL_COLOR_MATERIAL);
    const TInspectionColour c = InspectionDrawColour(HighLight_SAVE);
    glColor4ub(c.R, c.G, c.B, c.A);
    DrawPoints();
  });
}

void TIPointExtractFeatureForm::DrawPoints() {
  glDisable(GL_CULL_FACE);
  // One quadric serves the cones and the rings, so it is deleted only at the end. The list does
  // not need it after compilation.
  GLUquadric* quadric = gluNewQuadric();
  if (!ListValid) {
    if (!FirstList) glDeleteLists(DisplayList, 1);
    FirstList = false;
    DisplayList = glGenLists(1);
    glNewList(DisplayList, GL_COMPILE);
    // Runs to the shorter of the two arrays, so a point without a normal is not drawn.
    for (size_t i = 0; i < ExtractedPoints.size() && i < ExtractedNormals.size(); ++i) {
      glPushMatrix();
      glTranslatef(ExtractedPoints[i].X, ExtractedPoints[i].Y, ExtractedPoints[i].Z);
      TurnZOnto(ExtractedNormals[i]);
      // The base radius is 0, so the tip sits on the point and the cone widens along the normal.
      gluCylinder(quadric, 0, kConeRadius, kConeHeight, kSlices, 1);
      glPopMatrix();
    }
    glEndList();
    ListValid = true;
  }
  glCallList(DisplayList);
  const TInspectionColour ring = InspectionOutlineColour(ItemSelected());
  glColor4ub(ring.R, ring.G, ring.B, ring.A);
  // The rings stay outside the list because their colour changes with the selection in the tree.
  for (size_t i = 0; i < ExtractedPoints.size() && i < ExtractedNormals.size(); ++i) {
    glPushMatrix();
    glTranslatef(ExtractedPoints[i].X, ExtractedPoints[i].Y, ExtractedPoints[i].Z);
    TurnZOnto(ExtractedNormals[i]);
    // Places the ring just past the cone's open end, at 1.0001 instead of 1, so the two do not
    // share the same depth.
    glTranslatef(0, 0, 1.0001f * kConeHeight);
    gluDisk(quadric, 0.75 * kConeRadius, kConeRadius, kSlices, 2);
    glPopMatrix();
  }
  gluDeleteQuadric(quadric);
}

void TIPointExtractFeatureForm::DrawForPick() { DrawListForPick(); }

// ---- Registration

void RegisterPointExtractForm() {
  RegisterExtractionForm<TIPointExtractFeatureForm>(
      "TIPointExtractFeatureForm", afIPointExtract,
      {InspectionRecordLink<TIPointExtractFeatureForm>("RefFeatureForm_SAVELINK",
                                                       &TIPointExtractFeatureForm::RefFeatureForm_SAVELINK)});
}
