// The views of the hearing shell: a part is shown while its tree item is
// expanded, so each view switch expands or collapses the item of its part
// (or shows placement components by type) and keeps its button's state.

#include <cmath>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/WaxTrapViewUnit.h"
#include "hearing/skin/EKSkinModellingToolbars.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinHostUnit.h"

namespace ModellingSteps {
// Gives the model of a tree node's data object. Callers here test the result for null before they
// use it.
TSysModel* NodeModel(TObject* data);
}  // namespace ModellingSteps

namespace {

// Expands (shows) or collapses (hides) an item when it is not so already.
void ShowItem(TFeatureTreeItem* item, bool show) {
  // A null item is ignored, so a view switch still sets its button when the tree has no such item.
  // SetExpanded is called only on a real change, so repeating a switch does not expand or collapse
  // the item again.
  if (item && item->GetExpanded() != show) item->SetExpanded(show);
}

void SetDown(TSkinButton* button, bool down) {
  if (button) button->SetDown(down);
}

// The placement components other than the transducer and the initial vent.
constexpr TComponentType kComponentTypes[] = {ctCUSTOM1, ctFreeFloating, ctGenericOnSurface, ctCUSTOM4,
                                              ctCUSTOM5, ctCUSTOM6,      ctAttached};

// The first model node after Item in tree order.
TPModelFeature* ModelNodeAfter(TFeatureTreeItem* item) {
  // The walk starts at the item's successor, so the item itself is never returned. A null item, or
  // a tail without model nodes, gives null.
  for (TFeatureTreeItem* next = item ? item->GetNext() : nullptr; next; next = next->GetNext())
    if (auto* node = dynamic_cast<TPModelFeature*>(next->GetData())) return node;
  return nullptr;
}

void MakeVisible(TSysModel* model) {
  // Sets the lowest bit and keeps the others, for example 6 becomes 7. Nothing in the view
  // switches clears it again: they hide a part by collapsing its item.
  if (model) model->DisplayFlags |= 1;
}

// The file a file item loads, whichever design its data follows.
std::string SourceFileName(TObject* data) {
  if (auto* feature = dynamic_cast<TSFileFeature*>(data)) return feature->GetFileName();
  if (auto* form = dynamic_cast<IFileSourceForm*>(data)) return form->GetSourceFileName();
  return std::string();
}

// Compares element by element with a tolerance of 1e-6, so rounding noise passes. A diagonal value
// of 1.001 or an offset of 0.01 makes the matrix count as changed.
bool IsIdentity(const TMatrix4x4f& m) {
  for (int32_t row = 0; row < 4; ++row)
    for (int32_t column = 0; column < 4; ++column)
      if (std::fabs(m[row][column] - (row == column ? 1.0f : 0.0f)) > 1e-6f) return false;
  return true;
}

// A part shown while the skin-colour view is on is drawn in the skin colour
// too.
void SkinColourRule(TekSkinModelling& skin) {
  TSkinButton* button = skin.FBtnViewOptimalAttr;
  // The button must be enabled as well as down. While the difference map is shown its button is
  // disabled, so parts shown then keep their model colours.
  if (button && button->GetEnabled() && button->GetDown()) skin.ViewInSkinColour();
}

}  // namespace

// Besides expanding the impression item, this sets the flag on the initial placement feature. The
// skin colour is applied before the redraw, so that redraw already shows it.
void TekSkinModelling::ShowEar() {
  ShowItem(TreeFieldItem("FFileImpression"), true);
  if (auto* placement = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement)) placement->ShowEar = true;
  SetDown(FBtnViewEar, true);
  SkinColourRule(*this);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::HideEar() {
  ShowItem(TreeFieldItem("FFileImpression"), false);
  if (auto* placement = dynamic_cast<TOInitialPlacementFeature*>(FInitialPlacement)) placement->ShowEar = false;
  SetDown(FBtnViewEar, false);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::ShowOriginalImpression() {
  ShowItem(TreeFieldItem("FCopyOriginalImpression"), true);
  SetDown(FBtnViewOriginalImpression, true);
}

void TekSkinModelling::HideOriginalImpression() {
  ShowItem(TreeFieldItem("FCopyOriginalImpression"), false);
  SetDown(FBtnViewOriginalImpression, false);
}

// Visibility goes by component type and not by tree item. The transducer (ctCUSTOM2) and the
// initial vent (ctCUSTOM3) are left as they are, since they have their own switches.
void TekSkinModelling::ShowAllComponents() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents))
    for (TComponentType type : kComponentTypes) place->Components().SetVisibleForType(type, true);
  if (GetDocument()) GetDocument()->Redraw();
  SetDown(FBtnViewElectronic, true);
}

void TekSkinModelling::HideAllComponents() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents))
    for (TComponentType type : kComponentTypes) place->Components().SetVisibleForType(type, false);
  if (GetDocument()) GetDocument()->Redraw();
  SetDown(FBtnViewElectronic, false);
}

// The top has no button here, so only the tree item holds its state.
void TekSkinModelling::ShowTop() {
  ShowItem(TreeFieldItem("FFileTop"), true);
  SkinColourRule(*this);
}

void TekSkinModelling::HideTop() { ShowItem(TreeFieldItem("FFileTop"), false); }

// The shell has two places to keep in step, the tree item and the placement feature's
// DrawStageModel. HideShell resets both.
void TekSkinModelling::ShowShell() {
  ShowItem(TreeFieldItem("FCopyShell"), true);
  SetDown(FBtnViewShell, true);
  // The placement editor shows the shell as its current stage model.
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents)) place->DrawStageModel = true;
  SkinColourRule(*this);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::HideShell() {
  ShowItem(TreeFieldItem("FCopyShell"), false);
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents)) place->DrawStageModel = false;
  SetDown(FBtnViewShell, false);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::ShowTransducer() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents))
    place->Components().SetVisibleForType(ctCUSTOM2, true);
  if (GetDocument()) GetDocument()->Redraw();
  SetDown(FBtnViewPhone, true);
}

void TekSkinModelling::HideTransducer() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents))
    place->Components().SetVisibleForType(ctCUSTOM2, false);
  if (GetDocument()) GetDocument()->Redraw();
  SetDown(FBtnViewPhone, false);
}

namespace {

// The transducer-exit editor keeps the wax guard's view state; it has none
// until it was first opened.
void TellWaxTrapView(TOTipFittingsFeature* exit, bool hide) {
  // A null feature or a form of another type leaves the view null, and the call does nothing. The
  // flag is inverted against the Show methods: true means hidden.
  if (auto* view = exit ? dynamic_cast<IWaxTrapView*>(exit->GetForm()) : nullptr) view->SetHideWaxTrap(hide);
}

}  // namespace

// Expanding the item is not enough here: the visible bit of the FModel57 model is set too, in case
// it was cleared elsewhere. HideWaxTrap leaves that bit set and only collapses the item.
void TekSkinModelling::ShowWaxTrap() {
  TellWaxTrapView(FNewTransducerExit, false);
  ShowItem(TreeFieldItem("FFileWaxTrap"), true);
  MakeVisible(ModellingSteps::NodeModel(FModel57));
  SetDown(FBtnViewWaxTrap, true);
  SkinColourRule(*this);
}

void TekSkinModelling::HideWaxTrap() {
  TellWaxTrapView(FNewTransducerExit, true);
  ShowItem(TreeFieldItem("FFileWaxTrap"), false);
  SetDown(FBtnViewWaxTrap, false);
}

// This view has no button and is not among those the difference map takes over, so the vent
// components keep their visibility while the map is shown.
void TekSkinModelling::ShowInitialVentComponents() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents))
    place->Components().SetVisibleForType(ctCUSTOM3, true);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::HideInitialVentComponents() {
  if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents))
    place->Components().SetVisibleForType(ctCUSTOM3, false);
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::ShowFaceplate() {
  // A lock takes the faceplate's place: the faceplate stays hidden then.
  if (!SourceFileName(FFileLock).empty()) {
    HideFaceplate();
    return;
  }
  ShowItem(TreeFieldItem("FFileFaceplate"), true);
  SetDown(FBtnViewFacePlate, true);
  if (GetDocument()) GetDocument()->Redraw();
  SkinColourRule(*this);
}

void TekSkinModelling::HideFaceplate() {
  ShowItem(TreeFieldItem("FFileFaceplate"), false);
  SetDown(FBtnViewFacePlate, false);
  if (GetDocument()) GetDocument()->Redraw();
}

// Follows the same lock rule as ShowFaceplate, but for the separate FFileViewFaceplate item and
// its own button.
void TekSkinModelling::ShowOriginalFaceplate() {
  if (!SourceFileName(FFileLock).empty()) {
    HideOriginalFaceplate();
    return;
  }
  ShowItem(TreeFieldItem("FFileViewFaceplate"), true);
  SetDown(FBtnViewFacePlateTotal, true);
  // Sets the components visible again when their view is on. The test of the button's state keeps
  // this from bringing them back after HideAllComponents has put the button up.
  if (FBtnViewElectronic && FBtnViewElectronic->GetEnabled() && FBtnViewElectronic->GetDown()) ShowAllComponents();
  if (GetDocument()) GetDocument()->Redraw();
  SkinColourRule(*this);
}

void TekSkinModelling::HideOriginalFaceplate() {
  ShowItem(TreeFieldItem("FFileViewFaceplate"), false);
  SetDown(FBtnViewFacePlateTotal, false);
  // Hiding re-applies the component view as well. ShowDifference therefore has to call
  // HideAllComponents before this method, or the components would be shown again behind the map.
  if (FBtnViewElectronic && FBtnViewElectronic->GetEnabled() && FBtnViewElectronic->GetDown()) ShowAllComponents();
  if (GetDocument()) GetDocument()->Redraw();
}

void TekSkinModelling::ShowSpline() {
  ShowItem(TreeFieldItem("FCopySpline"), true);
  SetDown(FBtnViewSpline, true);
  SkinColourRule(*this);
}

void TekSkinModelling::HideSpline() {
  ShowItem(TreeFieldItem("FCopySpline"), false);
  SetDown(FBtnViewSpline, false);
}

void TekSkinModelling::ShowHead() {
  TFeatureTreeItem* head = TreeFieldItem("FFileHead");
  if (head && !head->GetExpanded()) {
    head->SetExpanded(true);
    // The model made visible is the first one after the FFitHead item, not after FFileHead. This
    // happens only when the head goes from collapsed to expanded; if it is already expanded, the
    // model's flags are left alone.
    if (TPModelFeature* node = ModelNodeAfter(TreeFieldItem("FFitHead"))) MakeVisible(node->GetModel());
  }
  SetDown(FBtnViewHead, true);
}

void TekSkinModelling::HideHead() {
  ShowItem(TreeFieldItem("FFileHead"), false);
  SetDown(FBtnViewHead, false);
}

namespace {

// The nine views the difference map takes over, in the order of the saved
// state.
struct TTakenView {
  TSkinButton* TekSkinModelling::*Button;
  void (TekSkinModelling::*Show)();
  void (TekSkinModelling::*Hide)();
};
constexpr int32_t kTakenViewCount = 9;
// The row number is the index into FSavedViewState, so saving and restoring must use the same
// order. Adding a row also means raising kTakenViewCount, giving the array room for two values per
// row, and hiding the new view in ShowDifference.
const TTakenView kTakenViews[kTakenViewCount] = {
    {&TekSkinModelling::FBtnViewEar, &TekSkinModelling::ShowEar, &TekSkinModelling::HideEar},
    {&TekSkinModelling::FBtnViewElectronic, &TekSkinModelling::ShowAllComponents, &TekSkinModelling::HideAllComponents},
    {&TekSkinModelling::FBtnViewShell, &TekSkinModelling::ShowShell, &TekSkinModelling::HideShell},
    {&TekSkinModelling::FBtnViewPhone, &TekSkinModelling::ShowTransducer, &TekSkinModelling::HideTransducer},
    {&TekSkinModelling::FBtnViewFacePlate, &TekSkinModelling::ShowFaceplate, &TekSkinModelling::HideFaceplate},
    {&TekSkinModelling::FBtnViewSpline, &TekSkinModelling::ShowSpline, &TekSkinModelling::HideSpline},
    {&TekSkinModelling::FBtnViewFacePlateTotal, &TekSkinModelling::ShowOriginalFaceplate,
     &TekSkinModelling::HideOriginalFaceplate},
    {&TekSkinModelling::FBtnViewOptimalAttr, &TekSkinModelling::ViewInSkinColour, &TekSkinModelling::ViewInModelColour},
    {&TekSkinModelling::FBtnViewWaxTrap, &TekSkinModelling::ShowWaxTrap, &TekSkinModelling::HideWaxTrap},
};

// The difference map's colour-scale window, which its form owns.
void ShowColourScale(TekSkinModelling& skin, bool show) {
  ISkinHost* host = skin.GetHost();
  if (host && skin.FDifferenceMap)
    host->Forms().RunFormOperation(skin.FDifferenceMap, show ? "ShowColorScale" : "HideColorScale");
}

}  // namespace

void TekSkinModelling::ShowDifference() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  // A pending map is rebuilt only when it is about to be shown. The flag is then cleared, so
  // showing it again does not repeat the work.
  if (FDifferenceMapPending && document)
    if (TFeatureTreeItem* map = TreeFieldItem("FDifferenceMap")) document->RebuildItem(map);
  FDifferenceMapPending = false;
  ShowItem(TreeFieldItem("FCopyDifferenceMap"), true);
  SetDown(FBtnViewDifference, true);
  ShowColourScale(*this, true);
  // Shown twice, the views to give back are still the first time's.
  if (FDifferenceShown) return;
  FDifferenceShown = true;

  // The first nine entries hold "down", the next nine "enabled". The shell is row 2, so its values
  // go to 2 and 11. This must run before the hiding below, which puts the buttons up. A missing
  // button is saved as up and disabled.
  for (int32_t i = 0; i < kTakenViewCount; ++i) {
    TSkinButton* button = this->*kTakenViews[i].Button;
    FSavedViewState[i] = button && button->GetDown();
    FSavedViewState[kTakenViewCount + i] = button && button->GetEnabled();
  }
  HideEar();
  HideAllComponents();
  HideShell();
  HideTransducer();
  HideFaceplate();
  HideSpline();
  HideOriginalFaceplate();
  HideWaxTrap();
  ViewInModelColour();
  // Disabled last, after the hiding has put the buttons up. Until HideDifference enables them
  // again, the skin-colour rule and the component refresh of the faceplate views see a disabled
  // button and do nothing.
  for (const TTakenView& view : kTakenViews)
    if (TSkinButton* button = this->*view.Button) button->SetEnabled(false);
}

void TekSkinModelling::HideDifference() {
  ShowItem(TreeFieldItem("FCopyDifferenceMap"), false);
  SetDown(FBtnViewDifference, false);
  ShowColourScale(*this, false);
  // Views are given back only when the difference took them: hiding it
  // while it was not shown (each step's views do) would hide them all.
  if (!FDifferenceShown) return;
  FDifferenceShown = false;
  // The enabled states come back before any view is shown, because ShowOriginalFaceplate and the
  // skin-colour rule test GetEnabled as well as GetDown.
  for (int32_t i = 0; i < kTakenViewCount; ++i)
    if (TSkinButton* button = this->*kTakenViews[i].Button) button->SetEnabled(FSavedViewState[kTakenViewCount + i]);
  // Goes through the normal methods so that item, button and flags agree. With the shell saved as
  // down and the transducer as up, row 2 calls ShowShell and row 3 HideTransducer. The faceplate
  // rows still obey the lock rule, even if a lock was loaded meanwhile.
  for (int32_t i = 0; i < kTakenViewCount; ++i)
    (this->*(FSavedViewState[i] ? kTakenViews[i].Show : kTakenViews[i].Hide))();
}

// Sets up the start state once an impression is there: the ear is shown in the skin colour, the
// other main parts are hidden, and the copies that depend on the impression are rebuilt.
void TekSkinModelling::AfterImpressionLoaded() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  // These are global properties, so the change reaches beyond this skin. The copies needed here
  // are rebuilt explicitly further down.
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalBaseProperty().UniformColourOn = false;
  ShowEar();

  if (TSysModel* impression = ModellingSteps::NodeModel(FModel1)) {
    // The colour is set on the model and on its facets, and the model is then marked for rendering
    // anew.
    impression->TransparencyLevel = 0;
    impression->Color = kModellingSkinColour;
    impression->Facets.SetColor(kModellingSkinColour);
    impression->RenderInvalid = 1;
  }
  if (document) document->Redraw();

  HideAllComponents();
  HideTop();
  HideShell();
  HideTransducer();
  HideFaceplate();

  // Removes the form's after-load callback, so that it does not fire on a later load.
  if (auto* form = dynamic_cast<IFileSourceForm*>(FFileImpression)) form->SetAfterLoad(nullptr, nullptr);

  if (document) {
    if (TFeatureTreeItem* original = TreeFieldItem("FCopyOriginalImpression")) {
      // The rebuild comes first, so the node searched for next is the one the tree holds
      // afterwards, and the transparency and colour are not set on a model the rebuild then
      // replaces.
      document->RebuildItem(original);
      if (TPModelFeature* node = ModelNodeAfter(original)) {
        node->GetModel()->TransparencyLevel = 90;
        node->GetModel()->Color = 0xB0A468;
      }
    }
    // Must come before the clearing below: rebuilding the vent copy afterwards would fill the
    // channel again.
    if (TFeatureTreeItem* vent = TreeFieldItem("FCopyVent")) document->RebuildItem(vent);
  }
  // The vent channel starts empty: the copy of the impression that "Copy
  // Vent" leaves there would otherwise be taken out of the shell whole. The
  // node is a model node in the current trees.
  if (TSysModel* channel = ModellingSteps::NodeModel(FInnerVentFeature1))
    channel->Clear();
  else if (auto* innerVent = dynamic_cast<TOFeature*>(FInnerVentFeature1))
    if (TSysModel* input = innerVent->GetInputModel()) input->Clear();
  // The template is loaded only while the head still needs a rebuild, so a head that is already
  // built is kept.
  if (IFeatureInterface* head = GetFeatureInterface(FFileHead); head && head->GetState() == rsNeedsRebuild)
    LoadHeadTemplate();
}

void TekSkinModelling::LoadHeadTemplate() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TFeatureTreeItem* item = TreeFieldItem("FFileHead");
  if (!document || !item) return;
  // Without a plane-cut feature the side is unknown and the left template is used.
  const bool right = FPlaneCutAndOffset && FPlaneCutAndOffset->HearingAidSide == haSide_Right;
  const std::string file =
      GlobalBaseProperty().ProgramFolder + (right ? "HeadTemplate_Right.wrl" : "HeadTemplate_Left.wrl");
  if (auto* feature = dynamic_cast<TSFileFeature*>(FFileHead))
    feature->SetFileName(file);
  else if (auto* form = dynamic_cast<IFileSourceForm*>(FFileHead))
    form->SetFileName(file);
  // The file name is set in either case, but the item is rebuilt only if the file exists. A
  // missing template therefore leaves the head's present content in place.
  if (FileExists(file)) document->RebuildItem(item);
  TSysModel* model = nullptr;
  if (auto* feature = dynamic_cast<TSFeature*>(FFileHead)) model = feature->GetOutputModel();
  // Falls back to the tree when the data is not a TSFeature or has no output model yet.
  if (!model)
    if (TPModelFeature* node = ModelNodeAfter(item)) model = node->GetModel();
  if (model) model->Color = kModellingSkinColour;
  document->Redraw();
}

void TekSkinModelling::OpenGLDraw(int32_t pass) {
  TSkin::OpenGLDraw(pass);
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(FPlaceComponents);
  TFeatureTreeItem* shell = TreeFieldItem("FCopyShell");
  TFeatureTreeItem* impression = TreeFieldItem("FFileImpression");
  // The components are drawn from here only while both shell and impression are collapsed. One
  // expanded item is enough to stop it; an item not found in the tree counts as collapsed.
  if (!document || !place || (shell && shell->GetExpanded()) || (impression && impression->GetExpanded())) return;
  IFeatureEditor* editor = document->GetActiveFeatureForm();
  // The open editor of the initial placement also stops the drawing. A hidden editor, or one for
  // another feature, does not.
  if (editor && editor->GetVisible() && FInitialPlacement && editor->GetFeature() == FInitialPlacement) return;
  place->OpenGLDraw(pass);
}

void TekSkinModelling::UpdateFixScaleButton() {
  ISkinHost* host = GetHost();
  if (!host) return;
  bool enabled = true;
  // Both ears must have this kind of skin and a template transform other than identity. If ear 0
  // qualifies but ear 1 has no document, skin is null and the button is disabled. The loop ends at
  // the first ear that fails.
  for (int32_t ear = 0; ear < 2 && enabled; ++ear) {
    TAssyForm* document = host->EarDocument(ear);
    auto* skin = document ? dynamic_cast<TekSkinModelling*>(document->GetSkin()) : nullptr;
    enabled = skin && skin->FPlaneCutAndOffset && !IsIdentity(skin->FPlaneCutAndOffset->GetTemplateTransform());
  }
  host->SetControlEnabled("btnEKSkinFixScale", enabled);
}

namespace {

// The editor open on the item, when it shows.
IFeatureEditor* VisibleEditorOf(TAssyForm& document, TFeatureTreeItem* item, TObject* data) {
  IFeatureEditor* editor = document.GetActiveFeatureForm();
  if (!editor || !editor->GetVisible() || !item) return nullptr;
  // The whole "or" expression is the condition of the ?: operator. An editor matches by its tree
  // item or by its feature, so either link is enough; null data never matches.
  return editor->GetTreeItem() == item || (data && editor->GetFeature() == data) ? editor : nullptr;
}

}  // namespace

// The two measuring tools exclude each other. The other one is closed first because closing looks
// only at the document's active editor, which opening this tool may change.
void TekSkinModelling::OpenCrossSectionTool() {
  CloseDistanceTool();
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TFeatureTreeItem* item = TreeFieldItem("FCrossSection");
  if (!document || !item) return;
  document->EditItem(item);
  document->Redraw();
}

void TekSkinModelling::OpenDistanceTool() {
  CloseCrossSectionTool();
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  TFeatureTreeItem* item = TreeFieldItem("FDistance");
  if (!document || !item) return;
  document->EditItem(item);
}

void TekSkinModelling::CloseCrossSectionTool() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (!document) return;
  if (IFeatureEditor* editor = VisibleEditorOf(*document, TreeFieldItem("FCrossSection"), FCrossSection)) {
    // Closing accepts the form instead of cancelling it, and the host's button is released only if
    // this tool's editor was really showing.
    editor->AcceptForm();
    if (ISkinHost* host = GetHost()) host->SetControlDown("BtnOstravaCrossSection", false);
  }
  // Runs even when no editor was closed, so OpenDistanceTool also gets a redraw through this
  // method.
  document->Redraw();
}

void TekSkinModelling::CloseDistanceTool() {
  auto* document = dynamic_cast<TAssyForm*>(GetDocument());
  if (!document) return;
  // An active editor that belongs to another item is left open, so this can be called at any time,
  // as OpenCrossSectionTool does.
  if (IFeatureEditor* editor = VisibleEditorOf(*document, TreeFieldItem("FDistance"), FDistance)) {
    editor->AcceptForm();
    if (ISkinHost* host = GetHost()) host->SetControlDown("BtnOstravaMeasureDistance", false);
  }
}
