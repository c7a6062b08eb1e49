// The skin of the verify-DMC edition.

#include "skins/qt/SkinMordanaUnit.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "skins/SkinHostUnit.h"
#include "skins/qt/SmallEditionSkinsUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Chooses a feature-tree file, loads it into the document and opens its "Verify DMC" item for
// editing. ChooseTreeFile has to succeed before Start, because it fills the FTreeToLoad that Start
// loads. BindTree then finds the features by their texts in the tree.
WB_REGISTER_CLASS(TSkinMordana);

std::string TSkinMordanaIconModule::ImageList1(int32_t index) const { return SmallSkinGlyphFile(FFolder, index); }

TSkinMordana::TSkinMordana() = default;

TSkinMordana::~TSkinMordana() = default;

bool TSkinMordana::AskTreeFile() {
  const std::string chosen = AskExistingTreeFile(GetHost());
  if (chosen.empty()) return false;
  FTreeToLoad = FTreeName = chosen;
  return true;
}

// With program arguments present the user is not asked, even if treeFile is empty; the name then
// has to pass the existence test or the choice fails.
bool TSkinMordana::ChooseTreeFile(const std::string& treeFile) {
  ClickPerspectiveAtCreation(FPerspectiveClicked, GetHost());
  ISkinHost* host = GetHost();
  PresetTreeOpenDialog(host);
  const bool arguments = host && !host->Arguments().empty();
  if (!arguments && treeFile.empty()) return AskTreeFile();
  if (!IsExistingTreeFile(treeFile)) return false;
  FTreeToLoad = FTreeName = treeFile;
  return true;
}

bool TSkinMordana::Start() {
  ClickPerspectiveAtCreation(FPerspectiveClicked, GetHost());
  auto* doc = dynamic_cast<TAssyForm*>(GetDocument());
  if (!doc) return false;
  ISkinHost* host = GetHost();
  doc->InitFeatureTree();
  SetTreePanelByUserLevel(host, *doc);
  if (host) host->SetDocumentCaption(*doc, FTreeName);
  GlobalMordanaProperty().AutoRebuild = false;
  doc->LoadTreeFile(NativePath(FTreeToLoad));
  TurnPerspectiveOnAtStart(host, *doc);
  CreateToolbars();
  // Has to come after the tree is loaded and before EditSkinFeature below, since it sets the
  // VerifyDMC handed over there.
  BindTree();
  // A tree without its geometry or its editor item opens as it is.
  if (TFeatureTreeItem* geometry = LastItemWithText(*doc, "File Geometry")) geometry->SetExpanded(true);
  EditSkinFeature(*doc, VerifyDMC);
  return true;
}

void TSkinMordana::CreateToolbars() {
  TSkin::CreateToolbars();
  HideMainMenusForSkin(GetHost());
  GlobalMordanaProperty().AutoRebuild = false;
}

void TSkinMordana::BindTree() {
  // Cleared first, so that without a document no pointer to a feature of an earlier tree remains.
  FileGeometry = Model1 = Model2 = VerifyDMC = nullptr;
  auto* doc = dynamic_cast<TAssyForm*>(GetDocument());
  if (!doc) return;
  FileGeometry = FeatureOfText(*doc, "File Geometry");
  Model1 = FeatureOfText(*doc, "Model 1");
  VerifyDMC = FeatureOfText(*doc, "Verify DMC");
  Model2 = FeatureOfText(*doc, "Model 2");
}
