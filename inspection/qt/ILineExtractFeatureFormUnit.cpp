/*
 * Finds a straight line on the linked model, either from vertices marked on a working copy or from
 * the planes held by two referenced plane features, and draws it. The radio group sets MethodCode,
 * which decides in Rebuild what the extraction component is fed and whether the result is cut to
 * the planes' outlines. Rebuild stores the line as a start and an unscaled vector and clears
 * ListValid, so the next DrawLine compiles a new display list. References are raw links, looked up
 * among the document's items before they are used as forms.
 */
#include "inspection/qt/ILineExtractFeatureFormUnit.h"

#include <GL/gl.h>

#include <QGroupBox>
#include <QLabel>
#include <QVBoxLayout>
#include <algorithm>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecLineExtractionComponentA.h"
#include "inspection/qt/IPlaneExtractFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/qt/RadioGroupQt.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TILineExtractFeatureForm);

namespace {

// Outline vertices farther from the line than this do not bound it.
constexpr float kClipDistance = 1e9f;
constexpr float kEmptyRange = 1e20f;
// Ranges start inverted, low at 1e20 and high at -1e20. This limit lies slightly inside, so a
// range no vertex has touched is recognised without comparing floats for equality.
constexpr float kRangeLimit = 9.9e19f;

}  // namespace

TILineExtractFeatureForm::TILineExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window),
      ecLineExtractionComponentA1(std::make_unique<TecLineExtractionComponentA>()) {
  setWindowTitle(QStringLiteral("Line extraction"));
  ecLineExtractionComponentA1->ExtractionMethod = leTwoPlanesFromMarkedPoints;
  ecLineExtractionComponentA1->ProjectPoints = false;
  auto* settings = new QVBoxLayout(TabSheetSettings);
  RadioGroupExtractMethod = NewRadioGroup(TabSheetSettings, "RadioGroupExtractMethod", "Method",
                                          {QStringLiteral("Selection"), QStringLiteral("Plane-plane intersection")});
  RadioGroupExtractMethod->SetItemIndex(1);
  GroupBoxLineStraightness = new QGroupBox(QStringLiteral("Result"), TabSheetSettings);
  GroupBoxLineStraightness->setObjectName(QStringLiteral("GroupBoxLineStraightness"));
  auto* result = new QVBoxLayout(GroupBoxLineStraightness);
  LabelLineStraightness = NewLabel(GroupBoxLineStraightness, "LabelLineStraightness", "Line straightness: -");
  result->addWidget(LabelLineStraightness);
  voSelectionHandlerComponentA1 = NewSelectionHandlerBox(TabSheetSettings);
  for (QWidget* w : std::initializer_list<QWidget*>{RadioGroupExtractMethod, GroupBoxLineStraightness,
                                                    voSelectionHandlerComponentA1})
    settings->addWidget(w);
  settings->addStretch(1);
  // Connected only once voSelectionHandlerComponentA1 exists, because the handler dereferences it.
  // The direct call that follows brings MethodCode from its default 0 to the preselected 1 and
  // hides the selection box.
  connect(RadioGroupExtractMethod, &TRadioGroup::ItemIndexChanged, this, [this] { RadioGroupExtractMethodClick(); });
  RadioGroupExtractMethodClick();
  KeyNewControls("ILineExtractFeatureForm");
}

// Defaulted here because destroying the component through unique_ptr needs its complete type,
// which the header only declares forward.
TILineExtractFeatureForm::~TILineExtractFeatureForm() = default;

// Walks the items by index until GetItemByIndex returns null. A link that is null, gone from the
// document or not an inspection form gives null, so callers need only that one test.
TIFeatureForm* TILineExtractFeatureForm::FindForm(TObject* link) const {
  if (!link || !FAssemblyForm) return nullptr;
  // Compared, never followed, until found among the document's items.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == link) return dynamic_cast<TIFeatureForm*>(item->GetData());
  }
}

// ---- Rebuild

void TILineExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  if (AnInputNeedsRebuild()) return;
  try {
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    BeginRebuild(1);
    WorkingModel = std::make_unique<TSysModel>();
    // The extraction runs on a copy, so marking vertices for it leaves the user's selection model
    // as it was.
    if (SelectionModel) WorkingModel->Assign(*SelectionModel);
    if (!SelectionModel) throw EExtraction("Model is nil.");
    const bool prepared = PrepareComponent();
    if (prepared) {
      ListValid = false;
      TecLineExtractionComponentA& c = *ecLineExtractionComponentA1;
      // MethodCode is used directly as the enum value, so the radio entries and
      // TLineExtractionMethod must keep the same order.
      c.ExtractionMethod = static_cast<TLineExtractionMethod>(MethodCode);
      c.IModel = nullptr;
      c.OModel = WorkingModel.get();
      c.ProgressGauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
      c.ProgressStart = 0;
      c.ProgressEnd = 100;
      if (c.Execute() != 0) throw EExtraction(c.MessageText);
      c.OModel = nullptr;
      LineStart = c.LineStart;
      LineVector = VectorSub3f(c.LineEnd, c.LineStart);
      if (!isVisible()) HighLight_SAVE = hlt_none;
      // Reads LineStart and LineVector, so it has to follow both assignments. False, as with the
      // selection method, makes DrawLine use the full extracted line.
      Clipped = ClipLineToPlanes(kClipDistance);
      HasResult = true;
      ShowStraightness();
      MarkWorkingModelChanged();
      Redraw();
    }
    EndRebuild(1);
    if (!prepared) throw EExtraction("Prerequisites for the requested method is not fulfilled.");
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract line (%s)", {e.Message()}));
  }
  // Also reached after a caught failure, so the component does not keep the raw pointer to
  // WorkingModel when Execute has failed.
  ecLineExtractionComponentA1->OModel = nullptr;
}

bool TILineExtractFeatureForm::PrepareComponent() {
  if (MethodCode == 0) {
    MarkSelectedFacetVertices(WorkingModel.get());
    return true;
  }
  auto* first = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference1());
  auto* second = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference2());
  if (!first || !second) return false;
  TecLineExtractionComponentA& c = *ecLineExtractionComponentA1;
  c.Plane1Point = first->PlanePoint;
  c.Plane1Normal = first->PlaneNormal;
  c.Plane2Point = second->PlanePoint;
  c.Plane2Normal = second->PlaneNormal;
  return true;
}

// Projects each outline's vertices on the line, giving one range of positions per plane, and
// combines the two ranges. A false return leaves the previous clipped points in place, so they
// count only while Clipped is set.
bool TILineExtractFeatureForm::ClipLineToPlanes(float maxDistance) {
  if (MethodCode != 1) return false;
  auto* first = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference1());
  auto* second = dynamic_cast<TIPlaneExtractFeatureForm*>(Reference2());
  if (!first || !second) return false;
  const std::vector<TVector3f> outlines[2] = {first->OutlinePolygon(), second->OutlinePolygon()};
  const float length = VectorLength3f(LineVector);
  // The negated test turns away a NaN length along with zero, before the divisions by it below.
  if (!(length > 0)) return false;
  const TVector3f unit = VectorScale3f(LineVector, 1 / length);
  float lo[2] = {kEmptyRange, kEmptyRange}, hi[2] = {-kEmptyRange, -kEmptyRange};
  for (int k = 0; k < 2; ++k) {
    if (outlines[k].empty()) return false;
    for (const TVector3f& v : outlines[k]) {
      const TVector3f r = VectorSub3f(v, LineStart);
      const float along = VectorDot3f(r, unit);
      // Splits the offset into a part along the line and the perpendicular rest. With LineStart at
      // the origin, LineVector (10, 0, 0) and v (5, 3, 0), along is 5, off is 3 and t below is 50
      // / 100 = 0.5.
      const float off = VectorLength3f(VectorSub3f(r, VectorScale3f(unit, along)));
      if (off > maxDistance) continue;
      // In units of LineVector.
      const float t = VectorDot3f(r, LineVector) / (length * length);
      lo[k] = std::min(lo[k], t);
      hi[k] = std::max(hi[k], t);
    }
    if (lo[k] > kRangeLimit || hi[k] < -kRangeLimit) return false;
  }
  // For overlapping ranges this is their common part, entered from its upper end: 0 to 2 and 1 to
  // 3 give a start at t = 2 and an end at t = 1, so the clipped stretch runs against LineVector.
  ClippedStart = VectorAdd3f(LineStart, VectorScale3f(LineVector, std::min(hi[0], hi[1])));
  ClippedEnd = VectorAdd3f(LineStart, VectorScale3f(LineVector, std::max(lo[0], lo[1])));
  return true;
}

void TILineExtractFeatureForm::ShowStraightness() {
  LabelLineStraightness->setText(QString::fromStdString(
      "Line straightness: " + Format("%4.4f", {double(ecLineExtractionComponentA1->GetLineStraightness())})));
}

// ---- Method and references

void TILineExtractFeatureForm::RadioGroupExtractMethodClick() {
  MethodCode = RadioGroupExtractMethod->GetItemIndex() == 1 ? 1 : 0;
  voSelectionHandlerComponentA1->setVisible(MethodCode == 0);
}

void TILineExtractFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureExtractionFeatureForm::MouseDown(button, shift, x, y);
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  if (!document) return;
  TFeatureTreeItem* item = document->PickItemAt(x, y);
  if (item && TAssyForm::KindOf(item) == afIPlaneExtract) AddFeatureLink(item);
}

void TILineExtractFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || item == FTreeItem) return;
  RadioGroupExtractMethodClick();
  if (MethodCode != 1) return;
  TObject* data = item->GetData();
  for (TObject** link : {&RefFeatureForm1_SAVELINK, &RefFeatureForm2_SAVELINK}) {
    if (*link != data) continue;
    if (TIFeatureForm* ref = FindForm(*link)) {
      if (FTreeItem) ref->RemoveDependant(FTreeItem);
      ref->HighLight_SAVE = hlt_none;
    }
    *link = nullptr;
    HasResult = false;
    Redraw();
    return;
  }
  // The first free slot is filled, so dropping A from the pair A, B and then adding C gives C, B.
  TObject** empty = !RefFeatureForm1_SAVELINK   ? &RefFeatureForm1_SAVELINK
                    : !RefFeatureForm2_SAVELINK ? &RefFeatureForm2_SAVELINK
                                                : nullptr;
  if (!empty) return;
  // Checked before the dependency and the link are written, so a refused item changes neither.
  if (TAssyForm::KindOf(item) != afIPlaneExtract)
    throw EExtraction("Distance measure not available for selected geometric feature.");
  IFeatureInterface* f = GetItemFeatureInterface(item);
  if (!f) return;
  if (FTreeItem) f->AddDependant(FTreeItem);
  *empty = data;
  if (isVisible())
    if (TIFeatureForm* ref = FindForm(data)) ref->HighLight_SAVE = hlt_selected_medium;
  Redraw();
}

void TILineExtractFeatureForm::SetReferencesHighlight(THighLightType value) {
  for (TIFeatureForm* ref : {Reference1(), Reference2()})
    if (ref) ref->HighLight_SAVE = value;
}

// ---- Show and hide

void TILineExtractFeatureForm::FormShow() {
  TIFeatureExtractionFeatureForm::FormShow();
  if (HasResult) ShowStraightness();
  RadioGroupExtractMethodClick();
  // References taken while the form was hidden got no highlight in AddFeatureLink; they receive it
  // here.
  SetReferencesHighlight(hlt_selected_medium);
}

void TILineExtractFeatureForm::FormHide() {
  TIFeatureExtractionFeatureForm::FormHide();
  SetReferencesHighlight(hlt_none);
}

// ---- Drawing

void TILineExtractFeatureForm::OpenGLDraw(int32_t mode) {
  DrawExtraction(mode, [this] {
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glEnable(GL_LIGHTING);
    const TInspectionColour c = InspectionDrawColour(HighLight_SAVE);
    // The colour is set outside the display list, so a changed highlight shows without recompiling
    // it. Alpha 128 of 255 blends the line about half and half with the background.
    glColor4ub(c.R, c.G, c.B, 128);
    DrawLine();
  });
}

void TILineExtractFeatureForm::DrawLine() {
  if (!ListValid) {
    // While FirstList is set no list has been generated, so there is nothing to delete; later the
    // old list is freed before its name is replaced.
    if (!FirstList) glDeleteLists(DisplayList, 1);
    FirstList = false;
    DisplayList = glGenLists(1);
    glNewList(DisplayList, GL_COMPILE);
    const TVector3f from = Clipped ? ClippedStart : LineStart;
    const TVector3f to = Clipped ? ClippedEnd : VectorAdd3f(LineStart, LineVector);
    glLineWidth(3);
    glBegin(GL_LINES);
    glVertex3f(from.X, from.Y, from.Z);
    glVertex3f(to.X, to.Y, to.Z);
    glEnd();
    glLineWidth(1);
    glEndList();
    ListValid = true;
  }
  glCallList(DisplayList);
}

void TILineExtractFeatureForm::DrawForPick() { DrawListForPick(); }

// ---- Registration

void RegisterLineExtractForm() {
  RegisterExtractionForm<TILineExtractFeatureForm>(
      "TILineExtractFeatureForm", afILineExtract,
      {InspectionRecordLink<TILineExtractFeatureForm>("RefFeatureForm1_SAVELINK",
                                                      &TILineExtractFeatureForm::RefFeatureForm1_SAVELINK),
       InspectionRecordLink<TILineExtractFeatureForm>("RefFeatureForm2_SAVELINK",
                                                      &TILineExtractFeatureForm::RefFeatureForm2_SAVELINK)});
}
