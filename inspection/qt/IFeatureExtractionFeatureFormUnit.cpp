/*
 * Gives the extraction forms their shared drawing, reference handling and registration. A
 * descendant supplies the list box and points ReferenceLink at its own link field; TakeReference
 * and DropReference change that link, and ReferenceForm looks it up among the document's items
 * each time it is needed. Drawing goes through DrawExtraction, which shows the working copy in the
 * opaque pass and the result in the transparent one, under the linked model's transform.
 */
#include "inspection/qt/IFeatureExtractionFeatureFormUnit.h"

#include <GL/gl.h>

#include <QListWidget>
#include <QTabWidget>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "inspection/qt/ExtFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIFeatureExtractionFeatureForm);

TIFeatureExtractionFeatureForm::TIFeatureExtractionFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureForm(owner, creator, window), WorkingModel(std::make_unique<TSysModel>()) {
  // The extraction's own controls are on Settings, the one tab shown.
  PageControl1->setCurrentWidget(TabSheetSettings);
  // A new extraction shows its result once its form closes: the measures
  // that use it are read off it in the view.
  SetVisible(true);
}

TIFeatureExtractionFeatureForm::~TIFeatureExtractionFeatureForm() = default;

void TIFeatureExtractionFeatureForm::MarkSelectedFacetVertices(TSysModel* model) {
  TSysModel* m = model ? model : WorkingModel.get();
  if (!m) return;
  // Marks are only added, so repeated calls accumulate. A corner shared with an unselected facet
  // is marked as well.
  for (TSysFacet* f : m->Facets)
    if (f->Flags & 1)
      for (TSysVertex* v : f->Vertex) v->Flags |= 1;
}

TIFeatureForm* TIFeatureExtractionFeatureForm::ReferenceForm() const {
  // ReferenceLink is the address of the descendant's link field, so both the address and the
  // field's content may be null.
  if (!ReferenceLink || !*ReferenceLink || !FAssemblyForm) return nullptr;
  // Compared, never followed, until found among the document's items: a
  // reference deleted since leaves a stale pointer.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == *ReferenceLink) return dynamic_cast<TIFeatureForm*>(item->GetData());
  }
}

void TIFeatureExtractionFeatureForm::ShowLinkedModelNode(bool shown) {
  TFeatureTreeItem* node = LinkedModelItem();
  // Without a linked model node, or when it has no feature interface, nothing happens.
  if (IFeatureInterface* f = node ? GetItemFeatureInterface(node) : nullptr) f->SetVisible(shown);
}

void TIFeatureExtractionFeatureForm::DrawInLinkedModelFrame(const std::function<void()>& draw) {
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Without a model or a transform, draw runs in the current frame. The callback must leave the
  // matrix mode and stack depth as it found them, or the pop below would not restore this matrix.
  if (TSysModel* model = LinkedModel(); model && model->Transform) MultGLMatrix(*model->Transform);
  draw();
  glPopMatrix();
}

void TIFeatureExtractionFeatureForm::DrawListForPick() {
  DrawInLinkedModelFrame([this] {
    if (ListValid) glCallList(DisplayList);
  });
}

void TIFeatureExtractionFeatureForm::DrawExtraction(int32_t mode, const std::function<void()>& drawResult) {
  // The qualified name bypasses virtual dispatch, so a descendant can call DrawExtraction from its
  // own OpenGLDraw without recursing.
  TIFeatureExtractionFeatureForm::OpenGLDraw(mode);
  // Mode 0 is the opaque pass. With the form closed but its Visible item checked, mode 0 adds
  // nothing here, while another mode draws the result if there is one.
  const bool transparent = mode != 0;
  if (isVisible() && !transparent) {
    glDisable(GL_BLEND);
    DrawSelectionModel();
  }
  if (!isVisible() && !PickVisible()) return;
  if (!transparent || !HasResult) return;
  DrawInLinkedModelFrame(drawResult);
}

void TIFeatureExtractionFeatureForm::MarkWorkingModelChanged() {
  if (WorkingModel) WorkingModel->RenderInvalid = 1;
}

bool TIFeatureExtractionFeatureForm::ItemSelected() const { return FTreeItem && FTreeItem->GetSelected(); }

bool TIFeatureExtractionFeatureForm::TakeReference(TFeatureTreeItem* item, TAssyFeature kind, TObject*& link) {
  // The list holds one entry at most; a second reference is refused until DropReference has
  // emptied it. The tests all come before the first change, so a false answer leaves the link,
  // list and dependencies as they were.
  if (!item || item == FTreeItem || !ReferenceList || ReferenceList->count() != 0) return false;
  if (TAssyForm::KindOf(item) != kind) return false;
  IFeatureInterface* f = GetItemFeatureInterface(item);
  if (!f) return false;
  if (FTreeItem) f->AddDependant(FTreeItem);
  // Stores the same pointer that ReferenceForm compares with the items' data. The link passed in
  // must therefore be the field ReferenceLink points at, or the reference will not be found again.
  link = item->GetData();
  ReferenceList->addItem(QString::fromStdString(item->GetText()));
  return true;
}

void TIFeatureExtractionFeatureForm::DropReference(TObject*& link) {
  if (!ReferenceList || ReferenceList->count() == 0) return;
  // Must come before the link is cleared, since ReferenceForm reads it through ReferenceLink. If
  // the reference has been deleted, only the link and the list are reset.
  if (TIFeatureForm* ref = ReferenceForm(); ref && FTreeItem) ref->RemoveDependant(FTreeItem);
  link = nullptr;
  ReferenceList->clear();
}

void TIFeatureExtractionFeatureForm::SetReferenceHighlight(THighLightType value) {
  if (TIFeatureForm* ref = ReferenceForm()) ref->HighLight_SAVE = value;
}

void TIFeatureExtractionFeatureForm::ShowReferenceInList() {
  if (!ReferenceList) return;
  // Cleared first, so a reference that no longer exists leaves an empty list, although the link
  // itself is not changed.
  ReferenceList->clear();
  TIFeatureForm* ref = ReferenceForm();
  if (ref && ref->GetTreeItem()) ReferenceList->addItem(QString::fromStdString(ref->GetTreeItem()->GetText()));
}

TvoSelectionHandlerComponentA* TIFeatureExtractionFeatureForm::NewSelectionHandlerBox(QWidget* parent) {
  auto* box = new TvoSelectionHandlerComponentA(parent);
  box->setObjectName(QStringLiteral("voSelectionHandlerComponentA1"));
  box->setTitle(QStringLiteral("Selections"));
  box->setWhatsThis(QStringLiteral("!Mordana_SelectionHandler_Caption"));
  return box;
}

void RegisterExtractionFormClass(const char* className,
                                 std::function<std::unique_ptr<TIFeatureExtractionFeatureForm>(TAssyForm*)> make,
                                 std::optional<TAssyFeature> storedKind, std::vector<TInspectionRecordLink> links) {
  // Copied into a string because the factory below outlives this call and must not depend on the
  // caller's pointer.
  const std::string name = className;
  RegisterFeatureClass(name, [name, make = std::move(make)](TAssyForm* document) -> std::unique_ptr<TObject> {
    std::unique_ptr<TIFeatureExtractionFeatureForm> form = make(document);
    form->setObjectName(QString::fromStdString(InspectionFormName(name)));
    return form;
  });
  // A kind that is not stored gets a factory but no tree-file record, and its links are then
  // ignored.
  if (storedKind) RegisterTreeFileKind(*storedKind, InspectionFormRecord(*storedKind, std::move(links)));
}
