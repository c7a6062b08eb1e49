// The scanning skin's two presets files, both of the "TreeDefaults" kind
// with the root "SkinDefinitions": the skin definitions ("Pelvara.xml", the
// user's copy, which keeps the scan settings the user confirmed) and the
// application presets of one application type's tree. Also the upgrade of
// older skin definitions and the storing of confirmed settings, with the
// two passwords kept protected for the user.

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <pugixml.hpp>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/FileUtils.h"
#include "platform/DataProtection.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "platform/Registry.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

constexpr const char* kSkinDefinitionsFile = "Pelvara.xml";
constexpr const char* kRootName = "SkinDefinitions";
// The last upgrade step writes this constant while the earlier steps write literals. A further
// step needs the 1.4 step to write the literal 1.5 first, or files would skip the new step.
constexpr const char* kCurrentVersion = "1.5";
constexpr const char* kDefaultApplicationXml = "Trees\\PelvaraEarImpression.xml";

// The controls whose values are secrets.
const char* const kPasswordControls[] = {"EditFtpPassword", "EditZipPassword"};

const char kModesDescription[] =
    "The 'Scan mode' determines whether motion planning (MP) is applied or not; it is recommended always to apply "
    "motion planning.\r\n\r\n"
    "The detail level of the resulting scan is determined by the 'Detail level' settings; low detail level results in "
    "a more smooth scan having fewer details.\r\n\r\n"
    "The speed of the scan is influenced by the 'Rotation speed'; fast scans may result in a slightly higher noise "
    "level compared to scans using lower rotation speed.\r\n\r\n"
    "The 'Cylinder diameter' determines the dimension of the scanning cylinder; this cylinder is centered around the "
    "fixture. The dimension may be chosen prior to each scan by using 'Prompt'.";

// The controls each page of the scan settings stores when confirmed.
struct TPageControls {
  // Compared as exact text with the page names that AppliedScanSettingsPages returns, so a renamed
  // page is silently not stored until it is renamed here too.
  const char* Page;
  std::vector<const char*> Controls;
};
const std::vector<TPageControls>& StoredPageControls() {
  static const std::vector<TPageControls> pages = {
      // The application type with the tree and presets that go with it: the
      // next start loads what the user chose.
      {"General",
       {"ComboBoxTS0ApplicationType", "EditTreeFileName", "EditApplicationXmlFile", "CheckBoxCutBottomOpen",
        "CheckBoxShowScanInfo", "CheckBoxAutoStart", "CheckBoxAutoExit", "ComboBoxDefaultSaveType"}},
      {"Modes",
       {"EditDetailLevelTrackBar", "EditCylDiameterTrackBar", "EditRotationSpeedTrackBar",
        "CheckBoxPromptCylinderDiam"}},
      {"IP-adr.", {}},
      {"Dental",
       {"ComboBoxDentalApplication", "PBSpinDecDie", "PBSpinDecBridge", "PBSpinDecCast", "PBSpinDieCutOffHeight",
        "CheckBoxInlay"}},
      {"Speed", {"TrackBarSpeedDie", "TrackBarSpeedBridge", "TrackBarSpeedCast"}},
      {"Ortho", {"ChBoxNoPostProcess", "ChBoxCutIfCloseFails", "ChBoxNoPlaneCut", "PBMaxOffset"}},
      {"Ftp",
       {"EditFtpHost", "EditFtpUserName", "EditFtpPassword", "EditFtpDefaultOrderDir", "EditZipPassword",
        "ComboBoxSkinStyle"}},
      {"Pontic",
       {"RadioToothNumberingUNN", "RadioToothNumberingFDI", "EditPonticLibraryFolder", "CheckBoxMirrorPontic"}},
      {"Implant", {"EditCylinderPathName"}},
  };
  return pages;
}

// An empty document, or a root without a Form, gives an empty node here and not an error, as
// pugixml lookups on empty nodes do.
pugi::xml_node FirstForm(const TXMLHandler& store) { return store.Document().document_element().child("Form"); }

void RemoveChildByAttribute(TXMLHandler& store, pugi::xml_node parent, const char* element, const char* attribute,
                            const std::string& value) {
  // Removes at most one child per call and does nothing when none matches, so the upgrade steps
  // can name components that a given file may not have.
  if (pugi::xml_node child = store.FindChildByAttribute(parent, element, attribute, value)) parent.remove_child(child);
}

// The user's copy of a presets file when there is one, else the shipped one.
std::string ReadablePresetsFile(const std::string& relativeName) {
  const std::string own = UserSettingsFolder() + NativePath(relativeName);
  return FileExists(own) ? own : ShippedProgramFileName(relativeName);
}

}  // namespace

std::string TekSkinScanning::SkinDefinitionsFileName() const {
  // Once defaults are loaded, their own file is written back; the user's default location only
  // serves while no file name is known.
  return GetDefaultsFileName().empty() ? UserProgramFileName(kSkinDefinitionsFile) : GetDefaultsFileName();
}

std::string TekSkinScanning::GetSkinDefinition(const TXMLHandler& store, const std::string& control) const {
  pugi::xml_node component = store.FindChildByAttribute(FirstForm(store), "Component", "Name", control);
  return store.GetAttribute(component, "Value");
}

// Presets put the stored text into the controls as it stands, so a protected password has to be
// replaced by its clear text afterwards. Values that are not protected are skipped, and the
// control keeps what it has.
void TekSkinScanning::ApplyProtectedPasswords(const TXMLHandler& store) {
  TFeatureTreeItem* item = ItemOfFeature(FScanSettingsForm);
  if (!item || !GetHost()) return;
  // The Form element the presets were applied from.
  pugi::xml_node form = store.FindElementByAttribute("Form", "name", item->GetText());
  for (const char* control : kPasswordControls) {
    const std::string value =
        store.GetAttribute(store.FindChildByAttribute(form, "Component", "Name", control), "Value");
    if (!IsProtectedText(value)) continue;
    // Stays empty when unprotecting fails, so the control is then emptied by the call below and
    // does not keep the protected text.
    std::string clear;
    try {
      clear = UnprotectText(value);
    } catch (const EDataProtection& error) {
      // The user enters the password again; the protected text is no
      // password to show or to use.
      ShowWarning(std::string("The stored ") + (control == kPasswordControls[0] ? "FTP" : "zip") +
                  " password could not be read and must be entered again. " + error.Message());
    }
    GetHost()->Forms().SetControlValue(FScanSettingsForm, control, clear);
  }
}

// The order matters: the skin definitions come first because they name the application presets
// file. Applying those presets can write to the settings form again, so the passwords are treated
// a second time, now from the application presets.
void TekSkinScanning::LoadApplicationXml() {
  LoadDefaults(kSkinDefinitionsFile, kRootName);
  ApplyProtectedPasswords(GetDefaults());
  std::string file = GetSkinDefinition(GetDefaults(), "EditApplicationXmlFile");
  if (file.empty()) file = kDefaultApplicationXml;
  LoadPresetsFile(*FApplicationDefinitions, ReadablePresetsFile(file));
  if (TFeatureTreeItem* first = Document() ? Document()->GetItemByIndex(0) : nullptr; first && GetHost())
    GetHost()->Forms().ApplyPresets(*FApplicationDefinitions, first);
  ApplyProtectedPasswords(*FApplicationDefinitions);
}

void TekSkinScanning::SaveSkinDefinitions() {
  TXMLHandler& store = GetDefaults();
  // Secrets never go into the file in the clear, also those an older
  // version wrote.
  for (const char* control : kPasswordControls)
    for (pugi::xpath_node found :
         store.Document().select_nodes((std::string("//Component[@Name='") + control + "']").c_str())) {
      pugi::xml_attribute value = found.node().attribute("Value");
      // Missing and empty values are left alone. The check for text already protected keeps a
      // second save from protecting it twice, which a single UnprotectText could not undo.
      if (value && *value.value() && !IsProtectedText(value.value()))
        value.set_value(ProtectText(value.value()).c_str());
    }
  const std::string file = SkinDefinitionsFileName();
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  store.SaveToFile(file);
  ++FDefinitionsSaveCount;
}

void TekSkinScanning::UpgradeSkinDefinitions() {
  TXMLHandler& store = GetDefaults();
  if (!store.Document().document_element()) return;
  // Storing a control renews the store's document: its nodes are looked up
  // afresh after every store.
  auto root = [&] { return store.Document().document_element(); };
  auto version = [&] { return store.GetAttribute(root(), "ver"); };
  auto setVersion = [&](const char* v) { store.AddAttribute(root(), "ver", v); };
  auto storeSetting = [this](const char* control) {
    // Without a settings form there is no control to read a value from; the step still goes on and
    // raises the version.
    if (FScanSettingsForm) StoreControlDefault(FScanSettingsForm, control);
  };
  bool changed = false;
  if (version() == "1.0") {
    setVersion("1.1");
    RemoveChildByAttribute(store, root(), "Form", "Name", "Scan Preferences");
    pugi::xml_node form = store.FindChildByAttribute(root(), "Form", "name", "Scan Preferences 1");
    pugi::xml_node help = store.FindChildByAttribute(form, "Help", "name", "Modes");
    if (pugi::xml_node old = help.child("Description")) {
      // The new element is inserted before the old one is removed, because the old one marks the
      // place; this keeps the description's position among its siblings.
      pugi::xml_node description = help.insert_child_before("Description", old);
      help.remove_child(old);
      store.AddCDATA(description, kModesDescription);
    }
    for (const char* control : {"ChBoxUseMM", "CheckBoxTS0ShFM", "PBSuperSpinTS0ShFM"}) storeSetting(control);
    changed = true;
  }
  if (version() == "1.1") {
    setVersion("1.2");
    storeSetting("PBSuperSpinTS0BBBottom");
    changed = true;
  }
  if (version() == "1.2") {
    storeSetting("PBSuperSpinTS0ShPtQC");
    setVersion("1.3");
    changed = true;
  }
  if (version() == "1.3") {
    // The stored application type is discarded and replaced by choice 1 in the control, which is
    // then stored together with the tree and presets file names that the form shows.
    RemoveChildByAttribute(store, FirstForm(store), "Component", "Name", "ComboBoxTS0ApplicationType");
    if (FScanSettingsForm && GetHost())
      GetHost()->Forms().SetControlValue(FScanSettingsForm, "ComboBoxTS0ApplicationType", "1");
    for (const char* control : {"ComboBoxTS0ApplicationType", "EditTreeFileName", "EditApplicationXmlFile"})
      storeSetting(control);
    // Fetched only after the last store of this step, since a node taken earlier would belong to
    // the replaced document. The removals below do not renew it, so one lookup serves them all.
    pugi::xml_node form = FirstForm(store);
    for (const char* help : {"General", "Modes", "Scanner IP-adr.", "Size"})
      RemoveChildByAttribute(store, form, "Help", "name", help);
    // Some of these were stored by the earlier steps, such as PBSuperSpinTS0BBBottom in the 1.1
    // step. A file upgraded from 1.0 therefore gains them and loses them again within the same
    // call.
    for (const char* component :
         {"CheckBoxTS0ShPoints", "PBSuperSpinTS1ReduceFactorMin", "PBSuperSpinTS1ReduceFactorMax",
          "PBSuperSpinTS1BBMin", "PBSuperSpinTS1BBMax", "PBSuperSpinTS1RotationSpeedMin",
          "PBSuperSpinTS1RotationSpeedMax", "CheckBoxTS1KeepTriangulateParam", "CheckBoxTS0ShFM", "PBSuperSpinTS0ShFM",
          "PBSuperSpinTS0BBBottom", "PBSuperSpinTS0ShPtQC"})
      RemoveChildByAttribute(store, form, "Component", "Name", component);
    setVersion("1.4");
    changed = true;
  }
  if (version() == "1.4") {
    pugi::xml_node form = FirstForm(store);
    // Left, top, height and width; the window moves only when all four are
    // whole numbers.
    std::optional<int64_t> bounds[4];
    const char* const names[4] = {"PBSuperSpinFormSizeLeft", "PBSuperSpinFormSizeTop", "PBSuperSpinFormSizeHeight",
                                  "PBSuperSpinFormSizeWidth"};
    bool complete = true;
    for (int i = 0; i < 4; ++i) {
      pugi::xml_node component = store.FindChildByAttribute(form, "Component", "Name", names[i]);
      bounds[i] = component ? ParseInt(store.GetAttribute(component, "Value")) : std::nullopt;
      // The range check keeps the later cast to 32 bits from changing the value: 3000000000 parses
      // as a whole number but makes the set incomplete. One bad or missing value is enough to
      // leave the window where it is.
      complete = complete && bounds[i] && *bounds[i] >= INT32_MIN && *bounds[i] <= INT32_MAX;
      // Removed even when the set is incomplete, so the stored bounds are used at most once,
      // during this upgrade.
      if (component) form.remove_child(component);
    }
    // The array holds height before width, but the call passes width first, hence index 3 before
    // index 2. Stored values of 10, 20, 600 and 800 are passed on as 10, 20, 800, 600.
    if (complete && GetHost())
      GetHost()->SetMainWindowBounds(static_cast<int32_t>(*bounds[0]), static_cast<int32_t>(*bounds[1]),
                                     static_cast<int32_t>(*bounds[3]), static_cast<int32_t>(*bounds[2]));
    setVersion(kCurrentVersion);
    changed = true;
  }
  if (!changed) return;
  // Saving has to come before loading: LoadApplicationXml loads the skin definitions again, and
  // upgrades held only in memory would be lost.
  SaveSkinDefinitions();
  LoadApplicationXml();
}

void TekSkinScanning::SaveScanSettingsDefaults() {
  if (!FScanSettingsForm || !GetHost()) return;
  // Only pages whose settings were applied are stored; edits on other pages do not reach the file.
  // The store is saved even when no page matched, which still protects any clear password in it.
  const std::vector<std::string> applied = GetHost()->Forms().AppliedScanSettingsPages(FScanSettingsForm);
  for (const TPageControls& page : StoredPageControls()) {
    if (std::find(applied.begin(), applied.end(), page.Page) == applied.end()) continue;
    for (const char* control : page.Controls) StoreControlDefault(FScanSettingsForm, control);
  }
  SaveSkinDefinitions();
}
