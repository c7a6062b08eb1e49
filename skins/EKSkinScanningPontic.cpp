// The scanning skin's pontic flow (a pontic scan aligned with the previous
// one, turned into place, cleaned of artefacts), the virtual shell of the
// two-sided ear edition and the Dental toolbar's difference colours.

#include <memory>

#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "skins/ColourByDifferenceUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// FOpenPonticEditor holds one of these. Each finish handler returns unless its own value is set,
// then clears it, so a repeated or late "done" event has no second effect.
enum : int32_t { kNoEditor = 0, kRegistrationEditor = 1, kTransformEditor = 2, kArtefactsEditor = 3 };

constexpr const char* kEKSkinScanningPonticShowHoles = "ToolbarPelvaraVisualBtnShowHoles";
constexpr const char* kShowDifference = "ToolbarPelvaraVisualBtnShowDifference";
// The earlier pontic is placed this far along Y from the new one.
constexpr float kPreviousPonticShift = 100;

// A null feature interface is skipped, so callers may pass whatever object a tree node carries
// without testing it first.
void SetFeatureVisible(TObject* feature, bool visible) {
  if (IFeatureInterface* f = GetFeatureInterface(feature)) f->SetVisible(visible);
}

// The model node after Item, up to the next operation.
TFeatureTreeItem* ModelNodeAfter(TFeatureTreeItem* item) {
  // The search starts behind the given item, so the item itself is never returned even if it is a
  // model node. A null item gives null.
  for (TFeatureTreeItem* at = item ? item->GetNext() : nullptr; at; at = at->GetNext())
    if (IsModelNodeKind(TAssyFeature(TAssyForm::KindOf(at)))) return at;
  return nullptr;
}

// Goes depth first through the whole subtree. Nodes without children are left alone, and so are
// nodes already expanded.
void ExpandAll(TFeatureTreeItem* item) {
  if (!item) return;
  if (item->HasChildren() && !item->GetExpanded()) item->SetExpanded(true);
  for (int32_t i = 0; i < item->ChildrenCount(); ++i) ExpandAll(item->GetChild(i));
}

}  // namespace

// Negating X and Y together is a half turn about Z, not a mirroring, so facets keep their
// orientation. With a shift of 100 the point (10, 20, 5) goes to (-10, 80, 5).
TMatrix4x4f PreviousScanTransform(float shiftY) {
  TMatrix4x4f m = IdentityMatrix4x4f;
  m[0][0] = -1;
  m[1][1] = -1;
  m[1][3] = shiftY;
  return m;
}

// The handler keeps a plain pointer to the skin and a weak reference to FAlive. It touches the
// skin only if the reference can still be locked, so an editor that finishes after FAlive has
// expired calls nothing. This relies on FAlive expiring together with the skin.
std::function<void()> TekSkinScanning::WhileAlive(void (TekSkinScanning::*method)()) {
  std::weak_ptr<int> alive = FAlive;
  return [this, alive, method] {
    if (alive.lock()) (this->*method)();
  };
}

// A form's output is the first model node that follows it in the tree. Null comes back without a
// document, a tree item or such a node, and callers test for it.
TSysModel* TekSkinScanning::OutputModelOf(TObject* form) const {
  TAssyForm* document = Document();
  TFeatureTreeItem* node = ModelNodeAfter(ItemOfFeature(form));
  return document && node ? document->GetItemModel(node) : nullptr;
}

// Overwrites the model below the sub tree's source item, then rebuilds from that item. If the
// model, the document or the target node is missing, it returns false before anything is changed.
bool TekSkinScanning::CopyIntoSubTree(TSysModel* model, int32_t index, const TMatrix4x4f* transform) {
  TScanSubTree* sub = SubTree(index);
  TAssyForm* document = Document();
  TSysModel* node = sub && sub->SourceItem ? ModelBelow(sub->SourceItem) : nullptr;
  if (!model || !node || !document) return false;
  // Only the copy in the target sub tree is moved by the transform below, so the caller's model
  // stays where it was, unless it is the target itself. In that case the assignment is skipped and
  // the model is transformed in place.
  if (node != model) node->Assign(*model);
  if (transform) node->TransformBy(*transform, /*TransformCornerNormals=*/true);
  node->RenderInvalid = 1;
  document->RebuildItem(sub->SourceItem);
  return true;
}

// ---- Registration to the previous pontic

void TekSkinScanning::SetupPonticRegistrationForm() {
  TScanSubTree* sub = SubTree(1);
  TAssyForm* document = Document();
  if (!sub || !sub->RegisterFeature || !document) return;
  ISkinForms& forms = Host().Forms();
  if (!forms.SetEditorForm(*document, sub->RegisterFeature, "TOFeatureRegistrerImpressionForm", "Align Pontic Scans"))
    return;
  forms.SetRegistrationEditorHelp(sub->RegisterFeature, "Images\\Pelvara\\PelvaraSkin_PonticRegistration.bmp", 33,
                                  "and the lower pontic.");
}

// Decides, before the new scan, whether it will be registered to the last one. After a yes, the
// pending flag is set; the next call clears it without asking, and the call after that asks again.
// An empty earlier scan clears it as well.
void TekSkinScanning::OfferPonticRegistration() {
  ISkinHost& host = Host();
  TScanSubTree* first = SubTree(0);
  TSysModel* points = first ? OutputModelOf(first->AlignForm) : nullptr;
  TSysModel* pontic = first ? OutputModelOf(first->TransformForm) : nullptr;
  if (!points || points->Vertices.Count == 0 || !pontic || pontic->Facets.Count == 0) {
    // Nothing scanned before: nothing to register to.
    FPonticRegistrationPending = false;
  } else if (FPonticRegistrationPending) {
    // The scan after a registered one stands alone; the one after it asks
    // again.
    FPonticRegistrationPending = false;
  } else if (host.MessageAtMainWindow(Text("Pelvara_strRegisterToPreviousPontic", "Register to previous pontic?"),
                                      TMsgDlgType::mtConfirmation, mbYes | mbNo) == mrYes) {
    // One matrix serves both copies, so the pontic in sub tree 1 and its points in sub tree 2 stay
    // aligned with each other.
    const TMatrix4x4f aside = PreviousScanTransform(kPreviousPonticShift);
    CopyIntoSubTree(pontic, 1, &aside);
    CopyIntoSubTree(points, 2, &aside);
    FPonticRegistrationPending = true;
  }
  FCurrentSubTree = 0;
  host.SetControlDown(kEKSkinScanningPonticShowHoles, false);
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  // Has to come last: the points and the pontic copied above belong to this same first sub tree,
  // which is now emptied for the new scan.
  if (first) ClearModelsFrom(first->SourceItem ? first->SourceItem : ItemOfFeature(FScanForm));
}

// The pending flag is only read here. It must stay set through the registration, because the next
// OfferPonticRegistration uses it to tell that this scan was a registered one.
void TekSkinScanning::ContinuePonticAfterScan() {
  Host().Beep();
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  if (FPonticRegistrationPending)
    StartPonticRegistration();
  else
    StartPonticTransform(FCurrentSubTree);
}

void TekSkinScanning::StartPonticRegistration() {
  TScanSubTree* previous = SubTree(1);
  TScanSubTree* first = SubTree(0);
  TAssyForm* document = Document();
  TFeatureTreeItem* item = previous ? ItemOfFeature(previous->RegisterFeature) : nullptr;
  if (!item || !first || !document) {
    // A tree without the registration: the scan goes on as registered.
    FOpenPonticEditor = kRegistrationEditor;
    // The state was set just above because PostProcessPontic returns at once unless the
    // registration editor counts as open.
    PostProcessPontic();
    return;
  }
  // The handler and, further down, the editor state are set before EditItem, so a finish reported
  // while the editor is still opening would already be accepted.
  Host().Forms().SetEditorDone(previous->RegisterFeature, WhileAlive(&TekSkinScanning::PostProcessPontic));
  previous->ExpandSource();
  ShowNearestModel(ItemOfFeature(first->SaveForm));
  HideNearestModel(first->SourceItem);
  Host().ShowStandardView(*document, 0);
  FOpenPonticEditor = kRegistrationEditor;
  document->EditItem(item);
}

void TekSkinScanning::PostProcessPontic() {
  if (FOpenPonticEditor != kRegistrationEditor) return;
  FOpenPonticEditor = kNoEditor;
  ISkinHost& host = Host();
  // From here on the merged result in sub tree 2 is the current one; FinishPonticTransform expands
  // the current sub tree again when the turn is done.
  FCurrentSubTree = 2;
  CollapseSubTrees(2);
  ExpandSubTree(2);
  BeginProgress();
  // The points are closed with the scanner's calibration, as the scan's own
  // post-processing closes them.
  HandOverCalibration();
  // The rebuild starts behind the source item, so the source itself is left as it is. It has to
  // run before StartPonticTransform, which copies the saved model of sub tree 2.
  if (TScanSubTree* merged = SubTree(2); merged && merged->SourceItem) RebuildRange(merged->SourceItem->GetNext());
  StartPonticTransform(2);
  GlobalBaseProperty().MarkedBoundaryColour = kGreyHoleColour;
  if (TGauge* gauge = host.MainGauge()) gauge->SetVisible(/*value=*/false);
  host.SetGaugeLabel(std::string());
}

// ---- Turning the pontic into place

void TekSkinScanning::StartPonticTransform(int32_t index) {
  ISkinHost& host = Host();
  TScanSubTree* from = SubTree(index);
  TScanSubTree* turn = SubTree(3);
  TAssyForm* document = Document();
  TFeatureTreeItem* item = turn ? ItemOfFeature(turn->Transformation) : nullptr;
  // While an editor is open the button does nothing: a new editor would
  // replace the one the document is showing.
  if (document && document->GetActiveFeatureForm()) return;
  // The copy stands last in the condition, so sub tree 3 is overwritten only when the source, the
  // transformation and the document all exist. A failed copy also ends in this branch.
  if (!from || !item || !document || !CopyIntoSubTree(SavedModel(from->SaveForm), 3)) {
    // Nothing to turn: the scan is done as it is.
    EnableButtonsAfterScan();
    if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
    return;
  }
  from->Collapse();
  ExpandSubTree(3);
  if (TScanSubTree* first = SubTree(0)) SetFeatureVisible(first->Origin, true);
  ISkinForms& forms = host.Forms();
  forms.SetEditorForm(*document, turn->Transformation, "TOPonticTransformationFeatureForm", "Transform Pontic");
  forms.SetEditorDone(turn->Transformation, WhileAlive(&TekSkinScanning::FinishPonticTransform));
  FOpenPonticEditor = kTransformEditor;
  document->EditItem(item);
  ShowNearestModel(item);
  // The node behind the transformation holds its output, which is hidden while the editor is open.
  if (TFeatureTreeItem* below = ModelNodeAfter(item)) SetFeatureVisible(below->GetData(), false);
  if (TwyOpenGLWindowComponentA* view = document->GetView()) {
    TObjectTransform target;
    document->GetZoomAllTransform(target, nullptr);
    // All three axes shrink by the same factor, so the view is not distorted: a zoom-all scale of
    // 2 becomes 0.7.
    target.Scale = {target.Scale.X * 0.35f, target.Scale.Y * 0.35f, target.Scale.Z * 0.35f};
    view->AnimateTransformTo(target, /*Aligned=*/true, 0.5f);
  }
  // The transform button keeps its state: off while the turn is part of the
  // post-processing, which its finish then completes.
  TSkinButton* transform = Button("btnekTransform");
  // Read before DisableButtonsForScan changes the buttons, and put back after it.
  // FinishPonticTransform later takes a disabled button as the sign that the turn belongs to the
  // post-processing.
  const bool enabled = transform && transform->GetEnabled();
  DisableButtonsForScan();
  if (transform) transform->SetEnabled(enabled);
}

void TekSkinScanning::FinishPonticTransform() {
  if (FOpenPonticEditor != kTransformEditor) return;
  FOpenPonticEditor = kNoEditor;
  ISkinHost& host = Host();
  TScanSubTree* turn = SubTree(3);
  TObject* feature = turn ? turn->Transformation : nullptr;
  // The turned model is fetched and copied into the current save form's model before the rotation
  // angles are reset below.
  TSysModel* output = OutputModelOf(feature);
  TSysModel* saved = SavedModel(CurrentSaveForm());
  if (output && saved && output != saved) {
    saved->Assign(*output);
    saved->RenderInvalid = 1;
  }
  if (TScanSubTree* first = SubTree(0)) SetFeatureVisible(first->Origin, false);
  // The next pontic starts unturned.
  if (auto* transformation = dynamic_cast<TOTransformationFeature*>(feature))
    transformation->SetRotationAngles(0, 0, 0);
  if (turn) turn->Collapse();
  ExpandSubTree(FCurrentSubTree);
  TSkinButton* transform = Button("btnekTransform");
  // A disabled button means the turn was part of the post-processing: the scan info is shown if
  // the setting asks for it, and the turned pontic is also kept in FSpareModel. A turn started
  // with the button enabled skips all this.
  if (transform && !transform->GetEnabled()) {
    if (SettingChecked("CheckBoxShowScanInfo")) {
      host.MessageAtMainWindow(BuildScanInfoText(), TMsgDlgType::mtInformation, mbOK);
      host.BringToFront();
    }
    if (output) FSpareModel->Assign(*output);
    EnableButtonsAfterScan();
    if (TSkinButton* scan = Button("btnekScanPerformScan")) scan->SetColour(kSkinButtonFace);
  }
  if (TAssyForm* document = Document()) document->ZoomAll();
  if (transform) transform->SetColour(kSkinButtonFace);
  EnableButtonsAfterScan();
}

// ---- Removing artefacts

void TekSkinScanning::StartRemoveArtefacts(int32_t index) {
  TScanSubTree* from = SubTree(index);
  TScanSubTree* clean = SubTree(4);
  TAssyForm* document = Document();
  TFeatureTreeItem* item = clean ? ItemOfFeature(clean->RemoveArtefactsForm) : nullptr;
  // The open editor is tested before the copy, so a model being edited in sub tree 4 is not
  // overwritten by a second call.
  if (!from || !item || !document || document->GetActiveFeatureForm() ||
      !CopyIntoSubTree(SavedModel(from->SaveForm), 4))
    return;
  from->Collapse();
  ExpandSubTree(4);
  Host().Forms().SetEditorDone(clean->RemoveArtefactsForm, WhileAlive(&TekSkinScanning::FinishRemoveArtefacts));
  FOpenPonticEditor = kArtefactsEditor;
  document->EditItem(item);
  ShowNearestModel(item);
  if (TFeatureTreeItem* below = ModelNodeAfter(item)) SetFeatureVisible(below->GetData(), false);
  document->ZoomAll();
  DisableButtonsForScan();
  // Must follow DisableButtonsForScan, so that this one button stays usable while the editor is
  // open.
  if (TSkinButton* remove = Button("btnekRemoveArtifacts")) remove->SetEnabled(true);
}

void TekSkinScanning::FinishRemoveArtefacts() {
  if (FOpenPonticEditor != kArtefactsEditor) return;
  FOpenPonticEditor = kNoEditor;
  TScanSubTree* clean = SubTree(4);
  TSysModel* result = clean ? OutputModelOf(clean->RemoveArtefactsForm) : nullptr;
  TSysModel* saved = SavedModel(CurrentSaveForm());
  // The cleaned model replaces the saved one in the current sub tree. Without a result the saved
  // model is kept, and the buttons and the tree are still restored below.
  if (result && saved && result != saved) {
    saved->Assign(*result);
    saved->RenderInvalid = 1;
  }
  if (clean) clean->Collapse();
  ExpandSubTree(FCurrentSubTree);
  if (TSkinButton* remove = Button("btnekRemoveArtifacts")) remove->SetColour(kSkinButtonFace);
  EnableButtonsAfterScan();
}

// ---- The virtual shell

void TekSkinScanning::ShowVirtualShell(const std::string& baseName, std::unique_ptr<THollinDispenserOrder> order,
                                       const TMatrix4x4f& matrix) {
  TScanSubTree* first = SubTree(0);
  auto* shell = first ? dynamic_cast<TOShellAnnotationFeature*>(first->ShellAnnotation) : nullptr;
  // The order is passed by value, so on this early return it is destroyed and the order shown
  // before stays in place.
  if (!shell || !order) return;
  // The feature reads the order on every rebuild: the old one goes only
  // after the feature points at the new one.
  std::unique_ptr<THollinDispenserOrder> previous = std::move(FDispenserOrder);
  FDispenserOrder = std::move(order);
  // The feature gets a bare pointer; FDispenserOrder remains the owner and must outlive the
  // feature's use of it.
  shell->DispenserOrder = FDispenserOrder.get();
  shell->Transform = matrix;
  shell->ComponentFolder = baseName;
  Host().Forms().SetEditorDone(shell, WhileAlive(&TekSkinScanning::CloseShellAnnotation));
  // The rebuild turns the order's views into the scan's frame.
  if (TFeatureTreeItem* item = ItemOfFeature(shell); item && Document()) Document()->RebuildItem(item);
  // If the components cannot be loaded, the editor stays closed, but the feature keeps the new
  // order, matrix and folder.
  if (shell->LoadComponents()) OpenShellAnnotation();
}

void TekSkinScanning::OpenShellAnnotation() {
  TScanSubTree* first = SubTree(0);
  TObject* shell = first ? first->ShellAnnotation : nullptr;
  TFeatureTreeItem* item = ItemOfFeature(shell);
  TAssyForm* document = Document();
  if (!item || !document) return;
  ExpandAll(first->SourceItem ? first->SourceItem : item->GetParent());
  // The node behind the annotation may be missing; then the selection is left alone and the editor
  // opens all the same.
  TFeatureTreeItem* after = item->GetNext();
  if (after) {
    document->DeselectAll();
    after->SetSelected(true);
  }
  Host().ClickControlDown("TransparentBtn", true);
  document->EditItem(item);
  if (after) SetFeatureVisible(after->GetData(), true);
  SetFeatureVisible(shell, true);
}

void TekSkinScanning::CloseShellAnnotation() {
  TScanSubTree* first = SubTree(0);
  TFeatureTreeItem* item = ItemOfFeature(first ? first->ShellAnnotation : nullptr);
  TAssyForm* document = Document();
  if (item && document)
    if (TFeatureTreeItem* after = item->GetNext()) {
      document->DeselectAll();
      after->SetSelected(true);
    }
  // Outside the test above, so the transparency is switched back and saving enabled even when the
  // annotation has no tree item.
  Host().ClickControlDown("TransparentBtn", false);
  // The reviewed order's scans may be saved now.
  Host().SetControlEnabled(kBtnSaveScan, true);
}

// ---- The Dental toolbar's difference colours

void TekSkinScanning::ShowDifferenceColours(const std::string& button, bool down) {
  ISkinHost& host = Host();
  TGauge* gauge = host.MainGauge();
  // With the button down the target is coloured by its distance to the reference; with it up the
  // target only gets its colour mode back. Both models are needed in either case, otherwise
  // nothing changes.
  auto colour = [down, gauge](TSysModel* reference, TSysModel* target, float range, float tolerance, float upper,
                              float lower, uint8_t upMode) {
    if (!reference || !target) return;
    if (down) {
      ColourByDifference(*reference, *target, range, tolerance, upper, lower, gauge);
    } else {
      target->ColorFlags = upMode;
      target->RenderInvalid = 1;
    }
  };
  auto savedModel = [this](int32_t index) -> TSysModel* {
    TScanSubTree* sub = SubTree(index);
    return sub ? SavedModel(sub->SaveForm) : nullptr;
  };
  if (button == kEKSkinScanningPonticShowHoles && GetApplicationType() == atDental &&
      GetDentalApplication() != daOrthodontics) {
    if (SettingChecked("ChBoxColorMapAlign")) {
      // The cast against itself as it came in: where the holes were closed.
      TScanSubTree* cast = SubTree(1);
      // Any user level but 0 gets the finer scale: range 0.2 with tolerance 0.02, against 0.3 with
      // 0.03 for level 0.
      const bool administrator = GlobalMordanaProperty().UserLevel != 0;
      colour(cast && cast->SourceItem ? ModelBelow(cast->SourceItem) : nullptr, savedModel(1),
             administrator ? 0.2f : 0.3f, administrator ? 0.02f : 0.03f, 100, -100, 2);
    } else {
      // Scan and bite serve as each other's reference, here and in the call after the branches.
      // Sub tree 4 is the bite here, while the pontic flow uses that index for artefact removal.
      colour(savedModel(4), savedModel(1), 1, 0.02f, 1, 0, 2);
    }
    // The occlusal contacts on the bite too.
    colour(savedModel(1), savedModel(4), 1, 0.02f, 1, 0, 2);
  } else if (button == kShowDifference && GetApplicationType() == atImplant && FCurrentSubTree == 3) {
    TScanSubTree* cylinders = SubTree(5);
    if (auto* registration = dynamic_cast<TORegisterFeature*>(cylinders ? cylinders->RegisterFeature : nullptr)) {
      // Range and tolerance must match the 0.2 and 0.02 given to the colour scale below, or the
      // legend would not fit the colours. Mode 1 is restored here, not 2 as in the dental branch.
      colour(registration->LinkedModel(), registration->OutputMesh(), 0.2f, 0.02f, 100, -100, 1);
      // The editor's colour scale tells what the colours mean.
      host.Forms().ShowImplantColorMap(dynamic_cast<TObject*>(registration->GetForm()), down, 0.2, 0.02);
    }
    if (TAssyForm* document = Document()) document->Redraw();
  }
}
