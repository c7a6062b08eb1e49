/*
 * Creates skins by registered class name and gives them their common base: two toolbars, a presets
 * store and translated texts. LoadDefaults fills the store and remembers its file,
 * StoreControlDefault changes the store in memory, and SaveControlDefaults writes it back to that
 * file. The toolbars exist only between CreateToolbars and DestroyToolbars, and host and document
 * may be absent, so the methods test for them and do what is possible without.
 */
#include "skins/SkinUnit.h"

#include "features/AssemblyFormUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/Reflection.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinToolbarUnit.h"

WB_REGISTER_CLASS(TSkin);

std::unique_ptr<TSkin> CreateSkin(const std::string& className) {
  const TClassInfo* info = FindClassInfo(className, TSkin::StaticClassInfo());
  // Null both for a name that is not found and for a class that cannot be instantiated.
  if (info == nullptr || !info->CanCreate()) return nullptr;
  std::unique_ptr<TObject> object = info->Create();
  auto* skin = dynamic_cast<TSkin*>(object.get());
  if (skin == nullptr) return nullptr;
  // Released only once the cast has succeeded; on the failing path above, object still owns the
  // instance and frees it.
  static_cast<void>(object.release());  // skin owns it now
  return std::unique_ptr<TSkin>(skin);
}

void LoadPresetsFile(TXMLHandler& store, const std::string& fileName) {
  // A damaged file is reported rather than taken for an empty one, which a
  // later save would write over the user's file.
  if (!store.LoadFromFile(fileName))
    throw Exception("The file " + fileName + " is no readable XML document (" + store.LoadError() + ")");
}

TSkin::TSkin() : FDefaults(std::make_unique<TXMLHandler>()) {
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  // Program-wide settings, not members of this skin: creating any skin writes them.
  app.AllowFileReset = false;
  app.ExpansionState = 0;
}

TSkin::~TSkin() = default;

std::string TSkin::LanguageText(const std::string& key, const std::string& defaultText) const {
  return GetDocument() ? GetDocument()->Text(key, defaultText) : defaultText;
}

void TSkin::CreateToolbars() {
  FProcessToolbar = std::make_unique<TSkinToolbar>("ProcessToolBar");
  FProcessToolbar->SetCaption(LanguageText("Mordana_Skin_ProcessToolBar", "ProcessToolBar"));
  FViewToolbar = std::make_unique<TSkinToolbar>("ViewToolBar");
  FViewToolbar->SetCaption(LanguageText("Mordana_Skin_ViewToolBar", "ViewToolBar"));
  // Captioned before they are placed, so the host gets toolbars that already have their text.
  if (FHost) {
    FHost->PlaceToolbar(*FProcessToolbar, nullptr, "Dock973");
    FHost->PlaceToolbar(*FViewToolbar, nullptr, "Dock973");
  }
}

void TSkin::DestroyToolbars() {
  FProcessToolbar.reset();
  FViewToolbar.reset();
}

void TSkin::HideViewToolbar() {
  if (FViewToolbar) FViewToolbar->SetVisible(false);
}

void TSkin::ShowViewToolbar() {
  if (FViewToolbar) FViewToolbar->SetVisible(true);
}

bool TSkin::ValidateXML(const std::string& xmlFile, const std::string& dtdFile, const std::string& rootName,
                        std::string& errorText) {
  // The name stays even when validation fails; an empty rootName uses the last one set,
  // "TreeDefaults" at first.
  if (!rootName.empty()) FDefaultsRootName = rootName;
  return ValidateXMLFile(FDefaultsRootName, xmlFile, dtdFile, errorText);
}

void TSkin::LoadDefaults(const std::string& fileName, const std::string& rootName) {
  if (!FDefaults || fileName.empty()) return;
  if (!rootName.empty()) FDefaultsRootName = rootName;
  const std::string file = UserProgramFileName(fileName);
  LoadPresetsFile(*FDefaults, file);
  // Reached only after a successful load, since LoadPresetsFile throws; SaveControlDefaults writes
  // to this name.
  FDefaultsFileName = file;
  // Without a host or a first item the store is still loaded, and only its use on the tree is left
  // out.
  TFeatureTreeItem* first = GetDocument() ? GetDocument()->GetItemByIndex(0) : nullptr;
  if (FHost && first) FHost->Forms().ApplyPresets(*FDefaults, first);
}

void TSkin::StoreControlDefault(TObject* form, const std::string& control) {
  if (FHost && FDefaults) FHost->Forms().StorePreset(*FDefaults, FDefaultsRootName, form, control);
}

void TSkin::SaveControlDefaults() {
  if (FDefaults && !FDefaultsFileName.empty()) FDefaults->SaveToFile(FDefaultsFileName);
}

void TSkin::UpdateLanguage() {
  if (FProcessToolbar) FProcessToolbar->SetCaption(LanguageText("Mordana_Skin_ProcessToolBar", "ProcessToolBar"));
  if (FViewToolbar) FViewToolbar->SetCaption(LanguageText("Mordana_Skin_ViewToolBar", "ViewToolBar"));
  if (!FHost) return;
  // Image 3 gives the "Normal User" hint, any other image "Super User".
  const bool normal = FHost->ControlImageIndex("btnSkinSuperUser") == 3;
  FHost->SetControlHint("btnSkinSuperUser", normal ? LanguageText("Mordana_MainForm_NormalUser", "Normal User")
                                                   : LanguageText("Mordana_MainForm_SuperUser", "Super User"));
}

void TSkin::RegisterLanguageKeys(const std::string& filter) {
  TAssemblyForm* document = GetDocument();
  if (!document) return;
  // Keys and English texts repeat those passed to LanguageText in this class; a key changed in one
  // place only would no longer find its translation.
  document->RegisterText("Mordana_Skin_ProcessToolBar", "ProcessToolBar", filter);
  document->RegisterText("Mordana_Skin_ViewToolBar", "ViewToolBar", filter);
  document->RegisterText("Mordana_MainForm_SuperUser", "Super User", filter);
  document->RegisterText("Mordana_MainForm_NormalUser", "Normal User", filter);
}
