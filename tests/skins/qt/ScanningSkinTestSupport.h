#pragma once
// A program folder and a user for the scanning skin's tests: the scanning
// trees made as the program makes them, the presets files, and a skin
// started on a document with the real feature forms and a recording main
// window.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <QComboBox>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/skins/SkinTestSupport.h"

namespace skintest {

struct TTreeItem {
  TAssyFeature Kind;
  const char* Caption;
  int Depth = 0;
};

// The scan settings, the scan with its model and the save.
inline std::vector<TTreeItem> EarTree() {
  return {{afPSkinScanPref, "Scan Preferences"},
          {afSScan, "Scan"},
          {afPModel, "Model Scan", 1},
          {afOSaveModel, "Save Model", 1}};
}

using TComponents = std::vector<std::pair<std::string, std::string>>;

// The presets of a type: its tree and application file.
inline TComponents TypePresets(int type, const std::string& name) {
  return {{"ComboBoxTS0ApplicationType", std::to_string(type)},
          {"EditTreeFileName", "Trees\\ScanningTree" + name + ".qvm"},
          {"EditApplicationXmlFile", "Trees\\Pelvara" + name + ".xml"}};
}

// The shipped tree of a listing in skins/trees/, made into the program
// folder's Trees by the build's own tree maker; true when it was made.
inline bool MakeShippedTree(const std::string& listing, const std::string& programFolder) {
  const std::string maker = testsupport::ToolPath("scanning-tree-maker");
  if (maker.empty()) return false;
  const std::string made = testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker +
                                                   "' '" + testsupport::SourcePath("skins/trees/" + listing) + "' '" +
                                                   programFolder + "Trees' && echo made");
  return made.find("made") != std::string::npos;
}

// The tree text of a feature's item; "(none)" without one.
inline std::string ItemText(const TObject* feature) {
  TFeatureTreeItem* item = feature ? ItemOfFeature(feature) : nullptr;
  return item ? item->GetText() : std::string("(none)");
}

// The tree text of a register feature's destination; "(none)" when the
// feature is no registration.
inline std::string RegisterDestinationText(const TObject* feature) {
  const auto* f = dynamic_cast<const TORegisterFeature*>(feature);
  return f ? ItemText(f->GetDestinationFeature()) : std::string("(none)");
}

inline std::string ReadAll(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ScanningSkinTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterScanForms();
    RegisterSaveModelForm();
    savedApp = GlobalMordanaProperty();
    savedBase = GlobalBaseProperty();
    GlobalMordanaProperty().UserLevel = 0;
    GlobalMordanaProperty().Edition = 4;
    program = dir.File("program") + "/";
    std::filesystem::create_directories(program + "Trees");
    ::setenv("WB_PROGRAM_DIR", program.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    const std::string runtime = dir.File("runtime");
    ::mkdir(runtime.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    for (const char* type : {"EarImpression", "Dental", "EarImpressionRindel"})
      std::ofstream(program + "Trees/Pelvara" + type + ".xml") << "<SkinDefinitions ver=\"1.5\"/>";
    MakeTree("ScanningTreeEarImpression.qvm", EarTree());
    MakeTree("ScanningTreeEarImpressionRindel.qvm", EarTree());
    WriteDefinitions("1.5", TypePresets(1, "EarImpression"));
  }
  void TearDown() override {
    documents.clear();
    GlobalMordanaProperty() = savedApp;
    GlobalBaseProperty() = savedBase;
    ::unsetenv("WB_PROGRAM_DIR");
  }

  // A tree file in the program's Trees folder, each item inserted as the
  // program inserts it. Renamed: items whose text then changes.
  void MakeTree(const std::string& name, const std::vector<TTreeItem>& items,
                const std::vector<std::pair<int, std::string>>& renamed = {}) {
    TAssyForm doc;
    doc.InitFeatureTree();
    std::vector<TFeatureTreeItem*> parents, made;
    for (const TTreeItem& item : items) {
      parents.resize(item.Depth);
      TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
      IFeatureInterface* feature = GetFeatureInterface(
          doc.AddFeature(item.Kind, parent, item.Caption, /*asChild=*/parent != nullptr, /*ensureOutput=*/false));
      ASSERT_NE(feature, nullptr) << item.Caption;
      parents.push_back(feature->GetTreeItem());
      made.push_back(feature->GetTreeItem());
    }
    for (const auto& [index, text] : renamed) made[index]->SetText(text);
    const std::string file = program + "Trees/" + name;
    std::filesystem::remove(file);
    ASSERT_TRUE(doc.SaveTreeFile(file));
  }

  // A tree file in the program's Trees folder with the document's models
  // assigned and linked, as the workflow trees are saved. Made sees each
  // feature object as it is added.
  void MakeLinkedTree(const std::string& name, const std::vector<TTreeItem>& items,
                      const std::function<void(TObject*)>& made = {}) {
    TAssyForm doc;
    doc.InitFeatureTree();
    std::vector<TFeatureTreeItem*> parents;
    for (const TTreeItem& item : items) {
      parents.resize(item.Depth);
      TFeatureTreeItem* parent = item.Depth > 0 ? parents.back() : nullptr;
      TObject* object = doc.AddFeature(item.Kind, parent, item.Caption, parent != nullptr, /*ensureOutput=*/false);
      ASSERT_NE(GetFeatureInterface(object), nullptr) << item.Caption;
      if (made) made(object);
      parents.push_back(GetFeatureInterface(object)->GetTreeItem());
    }
    doc.UnlinkTree();
    doc.AssignModels();
    doc.LinkTree();
    const std::string file = program + "Trees/" + name;
    std::filesystem::remove(file);
    ASSERT_TRUE(doc.SaveTreeFile(file));
  }
  // The same, each simple operation set to run Operation.
  void MakeLinkedTree(const std::string& name, const std::vector<TTreeItem>& items, const std::string& operation) {
    MakeLinkedTree(name, items, [&operation](TObject* made) {
      if (auto* simple = dynamic_cast<TOSimpleOperationFeatureForm*>(made))
        simple->ComboBoxOperation->setCurrentText(QString::fromStdString(operation));
    });
  }

  // The shipped skin definitions: the first Form holds the scan settings.
  void WriteDefinitions(const std::string& version, const TComponents& components, const std::string& more = "") {
    std::ofstream out(program + "Pelvara.xml", std::ios::binary | std::ios::trunc);
    out << "<?xml version=\"1.0\"?>\n<SkinDefinitions ver=\"" << version << "\">\n"
        << "  <Form name=\"Scan Preferences 1\" Name=\"Scan Preferences 1\">\n";
    for (const auto& [name, value] : components)
      out << "    <Component Name=\"" << name << "\" Value=\"" << value << "\"/>\n";
    out << more << "  </Form>\n</SkinDefinitions>\n";
  }
  std::string UserDefinitions() const { return UserSettingsFolder() + "Pelvara.xml"; }

  // A new document with a started scanning skin; the start's answer.
  bool Start(std::vector<std::string> arguments = {}) {
    documents.push_back(std::make_unique<TAssyForm>());
    TAssyForm& doc = *documents.back();
    hosts.push_back(std::make_unique<TRecordingSkinHost>(&forms));
    host = hosts.back().get();
    host->Args = std::move(arguments);
    host->Active = &doc;
    auto made = std::make_unique<TekSkinScanning>();
    skin = made.get();
    skin->SetHost(host);
    doc.SetSkin(std::move(made));
    return skin->Start();
  }
  TAssyForm& Document() { return *documents.back(); }
  std::string Setting(const std::string& control) { return forms.ControlValue(skin->GetScanSettingsForm(), control); }

  TTempDir dir;
  std::string program;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  std::vector<std::unique_ptr<TRecordingSkinHost>> hosts;
  TRecordingSkinHost* host = nullptr;
  std::vector<std::unique_ptr<TAssyForm>> documents;
  TekSkinScanning* skin = nullptr;
  TGlobalMordanaProperty savedApp;
  TGlobalBaseProperty savedBase;
};

}  // namespace skintest
