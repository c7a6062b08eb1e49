// What the convert and demo skins share.

#include "skins/qt/OsmarSkinShared.h"

#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "skins/BrenmarkSkinUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

std::string OsmarImageFile(const std::string& folder, int32_t index) {
  // A negative index has no picture, so the caller gets an empty name instead of a path to test.
  if (index < 0) return std::string();
  // Numbers are padded to two digits: 7 gives Image07.png and 12 gives Image12.png. No separator
  // is put between the program folder and the given folder.
  return GetApplicationDir() + folder + "/Image" + (index < 10 ? "0" : "") + std::to_string(index) + ".png";
}

void ApplyOsmarDisplay(TBrenmarkSkin& skin) {
  // The light values are global settings, so they are stored even when no host, document or view
  // exists yet; only the view's own setup is skipped then.
  TGlobalBaseProperty& view = GlobalBaseProperty();
  view.LightAmbient = 0.14f;
  view.LightDiffuse = 1.0f;
  view.LightSpecular = 0.14f;
  ISkinHost* host = skin.GetHost();
  TAssyForm* document = host ? host->ActiveDocument() : nullptr;
  if (TwyOpenGLWindowComponentA* glView = document ? document->GetView() : nullptr)
    glView->SetupLighting(0, /*DoRepaint=*/false);
}

void AddOsmarStepButtons(TBrenmarkSkin& skin, std::span<const TOsmarStepButton> buttons) {
  // The process toolbar is dereferenced at once, so it must exist before this call.
  TSkinToolbar& process = *skin.GetProcessToolbar();
  for (const TOsmarStepButton& b : buttons) {
    TSkinButton& button = skin.AddToolbarButton(process, b.Name, 0, b.Picture, b.Hint, /*processButton=*/true);
    // ProcessButtons must already have its size: a step outside it still gets a toolbar button but
    // no slot.
    if (b.Step >= 0 && static_cast<size_t>(b.Step) < skin.ProcessButtons.size())
      skin.ProcessButtons[static_cast<size_t>(b.Step)] = &button;
    if (b.Step <= 1) button.SetVisible(/*visible=*/false);
    if (b.Step == 0) button.SetEnabled(/*enabled=*/true);
  }
  process.SetSeparatorVisible(process.AddSeparator(40), /*visible=*/false);
}

bool LoadOsmarTree(TBrenmarkSkin& skin, const std::string& defaultTree) {
  ISkinHost* host = skin.GetHost();
  const std::vector<std::string>& arguments = skin.SkinArguments();
  std::string tree;
  // A lone "-s" without a file name falls through to the shipped tree. The named file is not
  // checked here but goes straight to LoadTree.
  if (arguments.size() >= 2 && arguments[0] == "-s") {
    tree = arguments[1];
  } else {
    const std::string& folder = GlobalBaseProperty().ProgramFolder;
    const std::string shipped = (folder.empty() ? GetApplicationDir() : folder) + defaultTree;
    if (FileExists(shipped)) tree = shipped;
  }
  if (!tree.empty() && host) host->SetControlVisible("ToolbarSkin", false);
  return skin.LoadTree(tree);
}

bool AcceptOsmarForm(TAssyForm* document) {
  IFeatureEditor* editor = document ? document->GetActiveFeatureForm() : nullptr;
  // A missing or hidden form counts as accepted, so a step change is not held up by it.
  if (!editor || !editor->GetVisible()) return true;
  editor->AcceptForm();
  IFeatureInterface* feature = GetFeatureInterface(editor);
  // When the editor itself yields no feature, the one behind its tree item is asked; if neither
  // exists, the result is true.
  if (!feature) feature = GetItemFeatureInterface(editor->GetTreeItem());
  return feature == nullptr || feature->GetRebuildSucceeded();
}

void CancelOsmarForm(TAssyForm* document) {
  IFeatureEditor* editor = document ? document->GetActiveFeatureForm() : nullptr;
  if (editor && editor->GetVisible()) editor->CancelForm();
}
