/*
 * Fits a copy of the linked model onto a reference model and stores two transforms: the fit alone,
 * and the fit combined with the starting placement. The reference is a bare object pointer that
 * AddFeatureLink sets and ReferenceItem looks up again among the document's items before Rebuild
 * uses it. Rebuild reads its limits from the edits on the settings tab and reports failure by
 * throwing inside the callback given to RunAlignment. FormShow and FormHide switch the linked node
 * off and on, because OpenGLDraw draws SelectionModel while the form is visible.
 */
#include "inspection/qt/IBestFitAlignFeatureFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QTabWidget>
#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "inspection/AlignmentFitUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TIBestFitAlignFeatureForm);

TIBestFitAlignFeatureForm::TIBestFitAlignFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIAlignFeatureForm(owner, creator, window), ICPRegistrationOperation1(NewAlignmentModelRegistration()) {
  setWindowTitle(QStringLiteral("Best-fit alignment"));
  auto* settings = new QVBoxLayout(TabSheetSettings);
  voSelectionHandlerComponentA2 = new TvoSelectionHandlerComponentA(TabSheetSettings);
  voSelectionHandlerComponentA2->setObjectName(QStringLiteral("voSelectionHandlerComponentA2"));
  voSelectionHandlerComponentA2->setTitle(QStringLiteral("Selections"));
  voSelectionHandlerComponentA2->setWhatsThis(QStringLiteral("!Mordana_SelectionHandler_Caption"));
  voSelectionHandlerComponentA2->SetShowEffectBox(true);
  voSelectionHandlerComponentA2->SetShowLength(true);

  GroupBoxSettings = new QGroupBox(QStringLiteral("Settings"), TabSheetSettings);
  GroupBoxSettings->setObjectName(QStringLiteral("GroupBoxSettings"));
  auto* grid = new QGridLayout(GroupBoxSettings);
  // The offset may go either way, so its range is symmetric about 0; the threshold and the
  // iteration count cannot go below 0.
  SpinEditModelOffset = NewRangeEdit<TPBSuperSpin>(GroupBoxSettings, "SpinEditModelOffset", -1e6, 1e6, 0, -1, 1.0);
  SpinEditErrorThreshold = NewRangeEdit<TPBSuperSpin>(GroupBoxSettings, "SpinEditErrorThreshold", 0, 1e6, 0, -1, 0.005);
  SpinEditMaxIterations = NewSpinEdit(GroupBoxSettings, "SpinEditMaxIterations", 0, 100000, 100);
  AddRow(grid, "LabelModelOffset", "Model offset:", SpinEditModelOffset);
  AddRow(grid, "LabelErrorThreshold", "Error threshold:", SpinEditErrorThreshold);
  AddRow(grid, "LabelMaxIterations", "Iterations:", SpinEditMaxIterations);
  CheckBoxRemoveSelection = NewCheckBox(GroupBoxSettings, "CheckBoxRemoveSelection", "Remove selections", false);
  grid->addWidget(CheckBoxRemoveSelection, grid->rowCount(), 0, 1, 2);

  settings->addWidget(voSelectionHandlerComponentA2);
  settings->addWidget(GroupBoxSettings);
  settings->addStretch(1);
  SetTabShown(TabSheetGeneral, true);
  PageControl1->setCurrentWidget(TabSheetSettings);
  KeyNewControls("IBestFitAlignFeatureForm");
}

// Defined here and not in the header, where TAlignmentModelRegistration is just a forward
// declaration: unique_ptr needs the complete type to delete it.
TIBestFitAlignFeatureForm::~TIBestFitAlignFeatureForm() = default;

// The stored pointer is compared with the items' data and never followed, so a link whose feature
// has left the document yields null. The walk ends at the first index that has no item.
TFeatureTreeItem* TIBestFitAlignFeatureForm::ReferenceItem() const {
  if (!RefFacetModelFeatureForm_SAVELINK || !FAssemblyForm) return nullptr;
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item->GetData() == RefFacetModelFeatureForm_SAVELINK) return item;
  }
}

// ---- Rebuild

void TIBestFitAlignFeatureForm::Rebuild() {
  RunAlignment(/*unconditional=*/false, "Unable to rebuild free alignment (%s)", [this] {
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    if (!SelectionModel) throw EInspectionModel("model is nil");
    TFeatureTreeItem* referenceItem = ReferenceItem();
    TSysModel* reference = referenceItem ? FAssemblyForm->GetItemModel(referenceItem) : nullptr;
    if (!reference) throw EInspectionModel("reference model is nil");
    // An operation that was missing at construction is asked for again, so a registration
    // installed later is still picked up.
    if (!ICPRegistrationOperation1) ICPRegistrationOperation1 = NewAlignmentModelRegistration();
    if (!ICPRegistrationOperation1) throw Exception("no model registration is installed");
    // The fit runs on a copy placed where the chain starts; both copies go
    // however the fit ends.
    TMatrix4x4f base{};
    BaseTransform->GetMatrix(/*GLOrder=*/false, /*InvertRotation=*/true, base);
    auto fit = std::make_unique<TSysModel>();
    // The base placement is applied to the copy. SelectionModel keeps its own coordinates, so
    // repeated rebuilds do not add the base up.
    fit->Assign(*SelectionModel);
    fit->TransformBy(base, /*TransformCornerNormals=*/true);
    auto output = std::make_unique<TSysModel>();
    TAlignmentModelRegistration& c = *ICPRegistrationOperation1;
    c.IModel = fit.get();
    c.OModel = output.get();
    c.ReferenceModel = reference;
    c.Iterations = static_cast<int32_t>(SpinEditMaxIterations->GetValue());
    c.ErrorThreshold = static_cast<double>(SpinEditErrorThreshold->GetValue());
    c.Offset = static_cast<double>(SpinEditModelOffset->GetValue());
    c.Selection = ChBoxOnlySelected->isChecked();
    c.ShowProgress = isVisible();
    const int32_t result = c.Execute();
    // The operation outlives this call but the two local models do not, so its raw pointers are
    // cleared before the result check, which may throw.
    c.IModel = c.OModel = c.ReferenceModel = nullptr;
    if (result != 0) throw Exception(c.MessageText);
    // Reached after a successful fit, so a failed one leaves the selections alone. Bit 0 of the
    // facet flags is cleared in the working model and in the reference model.
    if (CheckBoxRemoveSelection->isChecked()) {
      for (TSysModel* m : {SelectionModel.get(), reference})
        for (TSysFacet* f : m->Facets) f->Flags &= ~1u;
    }
    // The form's own transform gets the fit without the base. If the base shifts by 10 in x and
    // the fit by -2, this one holds -2 and the result below holds 8.
    OwnTransform->SetFromMatrix(c.Matrix, /*Transpose=*/true);
    // The fit was made on the model placed by the base: the result is the
    // fit after the base.
    SetResultFromMatrix(MatrixMultiply4x4f(c.Matrix, base));
  });
}

// ---- Links, showing and drawing

void TIBestFitAlignFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || TAssyForm::KindOf(item) != afPModel) return;
  IFeatureInterface* node = GetItemFeatureInterface(item);
  if (!node) return;
  // A form that has no tree item yet still stores the link, but is not entered as a dependant of
  // the reference node.
  if (FTreeItem) node->AddDependant(FTreeItem);
  RefFacetModelFeatureForm_SAVELINK = item->GetData();
}

// Does nothing when no model is linked or its item has no feature interface.
void TIBestFitAlignFeatureForm::ShowLinkedNode(bool shown) {
  TFeatureTreeItem* node = LinkedModelItem();
  if (IFeatureInterface* f = node ? GetItemFeatureInterface(node) : nullptr) f->SetVisible(shown);
}

void TIBestFitAlignFeatureForm::FormShow() {
  TIAlignFeatureForm::FormShow();
  // The form draws its working copy instead.
  ShowLinkedNode(false);
}

void TIBestFitAlignFeatureForm::FormHide() {
  TIAlignFeatureForm::FormHide();
  ShowLinkedNode(true);
}

void TIBestFitAlignFeatureForm::OpenGLDraw(int32_t mode) {
  TIAlignFeatureForm::OpenGLDraw(mode);
  // Drawn in pass 0 alone, with blending off so that the working copy comes out opaque.
  if (!isVisible() || mode != 0 || !SelectionModel) return;
  glDisable(GL_BLEND);
  DrawSelectionModel();
}

// ---- Registration

void RegisterBestFitAlignForm() {
  // Two registrations are made: the form class under its name, and the record for its tree kind,
  // which ties the link's name to the member that holds it.
  RegisterAlignFormClass<TIBestFitAlignFeatureForm>("TIBestFitAlignFeatureForm");
  RegisterTreeFileKind(
      afIBestFitAlign,
      InspectionFormRecord(afIBestFitAlign, {InspectionRecordLink<TIBestFitAlignFeatureForm>(
                                                "RefFacetModelFeatureForm_SAVELINK",
                                                &TIBestFitAlignFeatureForm::RefFacetModelFeatureForm_SAVELINK)}));
}
