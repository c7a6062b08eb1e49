/*
 * Holds the steps several edition skins share, as free functions over the skin host, the document
 * and its feature tree. They add process buttons, find tree items by their text, set up menus and
 * perspective, and run the tree file dialogs. Apart from the values in a TKeptSkinPreferences
 * object nothing is remembered here between calls; a caller that needs a step done once passes its
 * own flag. Functions taking a host accept null and then do nothing or return an empty or false
 * answer.
 */
#include "skins/qt/SmallEditionSkinsUnit.h"

#include <algorithm>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// The values are copied at construction. C++ constructs bases in the order they are declared, so
// this class must stand before the base that changes the settings.
TKeptSkinPreferences::TKeptSkinPreferences()
    : FAllowFileReset(GlobalMordanaProperty().AllowFileReset),
      FExpansionState(GlobalMordanaProperty().ExpansionState) {}

void TKeptSkinPreferences::RestoreSkinPreferences() const {
  GlobalMordanaProperty().AllowFileReset = FAllowFileReset;
  GlobalMordanaProperty().ExpansionState = FExpansionState;
}

TSkinButton& AddSmallSkinButton(TSkinToolbar& toolbar, const std::string& name, int32_t image, const std::string& hint,
                                std::function<void(TSkinButton&)> onClick) {
  TSkinButton& button = toolbar.AddButton(name);
  button.SetCaption("");
  button.SetHint(hint);
  button.SetShowHint(true);
  button.SetSize(36, 36);
  button.SetImageIndex(image);
  button.SetAllowAllUp(true);
  // Starts disabled; the skin has to enable it once its step can run.
  button.SetEnabled(false);
  button.OnClick = std::move(onClick);
  return button;
}

// Index 7 in folder "Mordana" gives Images/Mordana/Image07.png, index 12 gives Image12.png.
// Whether the file exists is not checked.
std::string SmallSkinGlyphFile(const std::string& folder, int32_t index) {
  if (index < 0) return std::string();
  return GetApplicationDir() + "Images/" + folder + "/Image" + (index < 10 ? "0" : "") + std::to_string(index) + ".png";
}

void UseSmallSkinGlyphs(TSkinToolbar& toolbar, const std::string& folder) {
  // The folder is captured by value, as the callback is used after this call has returned.
  toolbar.ImageFile = [folder](int32_t index) { return SmallSkinGlyphFile(folder, index); };
}

void SetTreePanelByUserLevel(ISkinHost* host, TAssyForm& document) {
  if (!host) return;
  const bool administrator = GlobalMordanaProperty().UserLevel == 1;
  host->SetTreePanel(document, administrator ? 200 : 0, administrator);
}

// The whole tree is walked and a later match replaces an earlier one: with the text at positions 3
// and 9, item 9 is returned. The comparison is exact, including case.
TFeatureTreeItem* LastItemWithText(TAssyForm& document, const std::string& text) {
  TFeatureTreeItem* found = nullptr;
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i)
    if (TFeatureTreeItem* item = document.FeatureTree.GetItem(i); item && item->GetText() == text) found = item;
  return found;
}

TObject* FeatureOfText(TAssyForm& document, const std::string& text) {
  TFeatureTreeItem* item = LastItemWithText(document, text);
  return item ? item->GetData() : nullptr;
}

TFeatureTreeItem* SkinItemWithText(const TSkin& skin, const std::string& text) {
  auto* doc = dynamic_cast<TAssyForm*>(skin.GetDocument());
  return doc ? LastItemWithText(*doc, text) : nullptr;
}

TSkinButton* SkinButtonNamed(const TSkin& skin, const std::string& name) {
  TSkinButton* button = skin.GetProcessToolbar() ? skin.GetProcessToolbar()->FindButton(name) : nullptr;
  if (!button && skin.GetViewToolbar()) button = skin.GetViewToolbar()->FindButton(name);
  return button;
}

void EditSkinFeature(TAssyForm& document, TObject* feature) {
  IFeatureInterface* f = feature ? GetFeatureInterface(feature) : nullptr;
  if (f && f->GetTreeItem()) document.EditItem(f->GetTreeItem());
}

void FinishOpenEditorOfKinds(TAssyForm& document, std::initializer_list<TAssyFeature> kinds) {
  IFeatureEditor* editor = document.GetActiveFeatureForm();
  if (!editor) return;
  if (std::find(kinds.begin(), kinds.end(), document.GetActiveFeatureFormType()) != kinds.end()) editor->AcceptForm();
}

void HideMainMenusForSkin(ISkinHost* host) {
  if (!host) return;
  host->SetControlVisible("PerspectiveBtn", true);
  host->SetControlVisible("FeatureDependantShadingBtn", false);
  host->SetControlVisible("File1", false);
  host->SetControlVisible("Insert1", false);
}

// Asks for the opposite of the present state, so a second call undoes the first.
void ClickPerspectiveOnce(ISkinHost* host) {
  if (host) host->ClickControlDown("PerspectiveBtn", !host->ControlDown("PerspectiveBtn"));
}

void ClickPerspectiveAtCreation(bool& done, ISkinHost* host) {
  if (done || !host) return;
  // Set only once there is a host, and before the click, so a nested call cannot toggle the button
  // back.
  done = true;
  ClickPerspectiveOnce(host);
}

void TurnPerspectiveOnAtStart(ISkinHost* host, TAssyForm& document) {
  if (!host) return;
  if (!host->ControlDown("PerspectiveBtn")) host->ClickControlDown("PerspectiveBtn", true);
  if (TwyOpenGLWindowComponentA* view = document.GetView()) {
    // The button is read again instead of assuming it went down, so the view follows the state the
    // button really has.
    view->AnimatePerspective(host->ControlDown("PerspectiveBtn"), 0.5f);
    ResetViewMatrices(*view);
  }
  host->RedrawMainWindow();
}

void ResetViewMatrices(TwyOpenGLWindowComponentA& view) {
  if (view.MakeCurrent()) view.SetupViewMatrices();
  view.ReleaseCurrent();
}

bool IsExistingTreeFile(const std::string& name) {
  return !name.empty() && FileExists(NativePath(name)) && ExtractFileExtUpper(name) == "QVM";
}

void PresetTreeOpenDialog(ISkinHost* host) {
  if (host) host->PresetFileDialog("OpenDialogModel", {"*.qvm", "*.qvm", "Quorin file (*.qvm)|*.qvm", ""});
}

bool SaveTreeThroughDialog(ISkinHost* host, TAssyForm& document, const std::string& fileName, const std::string& filter,
                           const std::string& folder) {
  if (!host) return false;
  TSkinSaveDialog dialog;
  dialog.DefaultExt = "*.qvm";
  dialog.FileName = fileName;
  dialog.Filter = filter;
  dialog.InitialDir = folder;
  // A cancelled dialog ends here without saving. The file name is read after the dialog has run,
  // so it is the chosen one and not the proposal.
  return host->RunSaveDialog(dialog) && document.SaveTreeFile(NativePath(dialog.FileName));
}

// Cancelling and choosing an unsuitable file both give an empty string; callers cannot tell them
// apart.
std::string AskExistingTreeFile(ISkinHost* host) {
  const std::string chosen = host ? host->RunOpenDialog("", "Quorin file (*.qvm)|*.qvm") : std::string();
  return IsExistingTreeFile(chosen) ? chosen : std::string();
}
