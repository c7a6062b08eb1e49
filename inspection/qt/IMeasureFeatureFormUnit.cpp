/*
 * Holds two links to other inspection features and runs the measurement a descendant defines on
 * them. AddFeatureLink either lets a link go or fills a free one and then calls Rebuild, which
 * asks CheckReferences, calls Measure and marks the result valid. The list box, the dependencies
 * and the highlights change together with the links, so new code that alters a link must handle
 * all of them. ListValid and ResultValid are separate: the first covers the compiled display list,
 * the second whether the references gave a result.
 */
#include "inspection/qt/IMeasureFeatureFormUnit.h"

#include <GL/gl.h>

#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <algorithm>
#include <utility>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIMeasureFeatureForm);

TIMeasureFeatureForm::TIMeasureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window) {
  SetTabShown(TabSheetDisplay, true);
  // Each tab is moved to the end in turn, so the order of this list is the order in which the
  // three tabs finally stand.
  for (QWidget* tab : {TabSheetReport, TabSheetInstantReport, TabSheetTrendReport}) {
    MoveTabToEnd(tab);
    SetTabShown(tab, true);
  }
  // The measures start their result lines themselves.
  BtnResetMemoDisplay->disconnect(this);
  FirstList = true;
  // A new measure shows its label and lines once its form closes, as the
  // extractions it reads show theirs.
  SetVisible(true);
}

TIMeasureFeatureForm::~TIMeasureFeatureForm() = default;

void TIMeasureFeatureForm::DrawForPick() {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (TSysModel* model = LinkedModel(); model && model->Transform) MultGLMatrix(*model->Transform);
  // Rebuild clears ListValid before it measures, so until the list is compiled again nothing is
  // drawn for the pick.
  if (ListValid) glCallList(DisplayList);
  glPopMatrix();
}

// Until this is called the list of kinds is empty, and a new item offered to a free slot is
// refused. The list box is kept as a plain pointer and may be null; its uses here test for that.
void TIMeasureFeatureForm::SetReferenceRules(TReferenceRules rules, QListWidget* list) {
  FRules = std::move(rules);
  FReferenceList = list;
}

// ---- Show and hide

void TIMeasureFeatureForm::FormShow() {
  TIFeatureForm::FormShow();
  SetReferencesHighlight(hlt_selected_medium);
  UpdateBookmarkNames();
}

void TIMeasureFeatureForm::FormHide() {
  TIFeatureForm::FormHide();
  SetReferencesHighlight(hlt_none);
}

// ---- References

TIFeatureForm* TIMeasureFeatureForm::FindReferenceForm(const TObject* link) const {
  if (!link || !FAssemblyForm) return nullptr;
  // Compared, never followed, until found: a reference deleted since leaves
  // a stale pointer.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == link) return dynamic_cast<TIFeatureForm*>(item->GetData());
  }
}

void TIMeasureFeatureForm::ReferencePlacement(const TIFeatureForm* reference, TMatrix4x4f& transform,
                                              TMatrix3x3f& rotation) {
  // Both outputs become identities before the early return, so callers can apply them without a
  // test: a point (1, 2, 3) then stays (1, 2, 3).
  transform = IdentityMatrix4x4f;
  rotation = TMatrix3x3f{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};
  TSysModel* model = reference ? reference->LinkedModel() : nullptr;
  if (!model || !model->Transform) return;
  model->Transform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, transform);
  model->Transform->GetRotationMatrix(/*Invert=*/false, rotation);
}

void TIMeasureFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item) return;
  TObject* data = item->GetData();
  // Must come before the kind check below, which could otherwise answer the measure's own item
  // with the refusal.
  if (FRules.PassesOverItself && data == this) {
    Redraw();
    return;
  }
  for (TObject** link : {&RefFeatureForm1_SAVELINK, &RefFeatureForm2_SAVELINK}) {
    // Empty links are skipped explicitly; otherwise an item without data would match a null link
    // and be treated as already referenced.
    if (!*link || *link != data) continue;
    if (TIFeatureForm* ref = FindReferenceForm(*link)) {
      if (FTreeItem) ref->RemoveDependant(FTreeItem);
      ref->HighLight_SAVE = hlt_none;
    }
    *link = nullptr;
    ResultValid = false;
    if (FReferenceList) {
      const QList<QListWidgetItem*> shown =
          FReferenceList->findItems(QString::fromStdString(item->GetText()), Qt::MatchExactly);
      // takeItem hands the row over to the caller, so it has to be deleted here. With equal
      // captions only the first row goes.
      if (!shown.isEmpty()) delete FReferenceList->takeItem(FReferenceList->row(shown.front()));
    }
    Redraw();
    return;
  }
  TObject** empty = !RefFeatureForm1_SAVELINK   ? &RefFeatureForm1_SAVELINK
                    : !RefFeatureForm2_SAVELINK ? &RefFeatureForm2_SAVELINK
                                                : nullptr;
  if (empty) {
    const TAssyFeature kind = TAssyForm::KindOf(item);
    auto* form = dynamic_cast<TIFeatureForm*>(data);
    // Both tests precede the dependency, the link and the list entry, so a refusal leaves all
    // three unchanged. An item whose data is null fails the cast and is refused as well.
    if (!form || std::find(FRules.Kinds.begin(), FRules.Kinds.end(), kind) == FRules.Kinds.end())
      throw Exception(FRules.Refusal);
    if (FTreeItem) form->AddDependant(FTreeItem);
    *empty = data;
    if (FRules.HighlightsWhileHidden || isVisible()) form->HighLight_SAVE = hlt_selected_medium;
    if (FReferenceList) FReferenceList->addItem(QString::fromStdString(item->GetText()));
    Rebuild();
  }
  Redraw();
}

void TIMeasureFeatureForm::BtnClearReferencesClick() {
  if (FReferenceList && FReferenceList->count() > 0) {
    for (TObject** link : {&RefFeatureForm1_SAVELINK, &RefFeatureForm2_SAVELINK}) {
      // The form is looked up while the link still holds its pointer; once the link is null its
      // highlight and dependency could no longer be found.
      if (TIFeatureForm* ref = FindReferenceForm(*link)) {
        ref->HighLight_SAVE = hlt_none;
        if (FTreeItem) ref->RemoveDependant(FTreeItem);
      }
      *link = nullptr;
    }
    FReferenceList->clear();
  }
  ResultValid = false;
  Redraw();
}

void TIMeasureFeatureForm::SetReferencesHighlight(THighLightType value) {
  for (const TObject* link : {RefFeatureForm1_SAVELINK, RefFeatureForm2_SAVELINK})
    if (TIFeatureForm* ref = FindReferenceForm(link)) ref->HighLight_SAVE = value;
}

// ---- Rebuild

void TIMeasureFeatureForm::Rebuild() {
  TIFeatureForm::Rebuild();
  if (AnInputNeedsRebuild()) return;
  try {
    BeginRebuild(4);
    // Cleared first and set again only after Measure and the updates have finished, so an
    // exception on the way leaves no result marked as valid.
    ResultValid = false;
    // Unsuitable or incomplete references are not a failure: the rebuild still ends as succeeded
    // and shows no message, with ResultValid left false. This is the normal case after the first
    // of two references is taken.
    if (CheckReferences()) {
      ListValid = false;
      Measure();
      UpdateBookmarkNames();
      UpdateResultLine();
      ResultValid = true;
    }
    EndRebuild(4);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format(RebuildFailureText(), {e.Message()}));
  }
}

void TIMeasureFeatureForm::ResetMemo() {
  MemoDisplay->clear();
  if (FTreeItem) MemoDisplay->appendPlainText(QString::fromStdString(FTreeItem->GetText()));
}

void TIMeasureFeatureForm::AddMemoLine(const std::string& line) {
  MemoDisplay->appendPlainText(QString::fromStdString(line));
}

// ---- Mouse

TFeatureTreeItem* TIMeasureFeatureForm::PickedItemOfKind(int32_t x, int32_t y, const std::vector<TAssyFeature>& kinds) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TFeatureTreeItem* item = document ? document->PickItemAt(x, y) : nullptr;
  if (!item) return nullptr;
  return std::find(kinds.begin(), kinds.end(), TAssyForm::KindOf(item)) != kinds.end() ? item : nullptr;
}

void TIMeasureFeatureForm::ReferenceMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  if (ResultValid) TIFeatureForm::MouseDown(button, shift, x, y);
  TFeatureTreeItem* item = PickedItemOfKind(x, y, FRules.Kinds);
  if (!item) return;
  try {
    AddFeatureLink(item);
  } catch (const Exception& e) {
    ShowMessageWide(e.Message());
  }
}

bool TIMeasureFeatureForm::ReferenceMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm)) {
    TFeatureTreeItem* item = PickedItemOfKind(x, y, {afIDistMeasure, afIPlaneExtract, afIPointExtract});
    // With no suitable feature under the mouse the selection falls back to the measure's own item,
    // which may be null; then the tree is left alone.
    if (!item) item = FTreeItem;
    // Only a change of the selection touches the tree.
    if (item && !(item->GetSelected() && document->FeatureTree.GetSelected() == item)) {
      document->DeselectAll();
      item->SetSelected(true);
    }
  }
  // Without a result there is no label to drag, so the base handler is not called.
  if (ResultValid) TIFeatureForm::FreeMouseMove(shift, x, y);
  return false;
}

// ---- Drawing

void TIMeasureFeatureForm::DrawDottedThenSolid(const std::function<void()>& lines) {
  glDisable(GL_LIGHTING);
  glColor4f(0, 0, 0, 1);
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  // Each pattern bit covers three pixels and the bits alternate, which gives three pixels off and
  // three on along the line.
  glLineStipple(3, 0xAAAA);
  glEnable(GL_LINE_STIPPLE);
  lines();
  glDisable(GL_LINE_STIPPLE);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // The second run relies on the depth test being on again and the stipple off. The callback
  // should therefore leave both settings alone and draw the same lines each time.
  lines();
}

// ---- Registration

void RegisterMeasureFormClass(const std::string& className, TAssyFeature kind,
                              std::function<std::unique_ptr<TIMeasureFeatureForm>(TAssyForm*)> make) {
  // The name and the maker are captured by value, so the factory does not depend on the caller's
  // arguments still existing when a form is made.
  RegisterFeatureClass(className, [className, make = std::move(make)](TAssyForm* document) -> std::unique_ptr<TObject> {
    std::unique_ptr<TIMeasureFeatureForm> form = make(document);
    form->setObjectName(QString::fromStdString(InspectionFormName(className)));
    return form;
  });
  // The record addresses the links through members of this base class, so the same description
  // serves whichever descendant the maker creates.
  RegisterTreeFileKind(
      kind,
      InspectionFormRecord(kind, {InspectionRecordLink<TIMeasureFeatureForm>(
                                      "RefFeatureForm1_SAVELINK", &TIMeasureFeatureForm::RefFeatureForm1_SAVELINK),
                                  InspectionRecordLink<TIMeasureFeatureForm>(
                                      "RefFeatureForm2_SAVELINK", &TIMeasureFeatureForm::RefFeatureForm2_SAVELINK)}));
}
