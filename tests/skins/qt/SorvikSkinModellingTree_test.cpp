// The last modelling skin's template trees with the real feature forms: an
// older tree is repaired by the binding into the current layout (items,
// kinds, settings, curve names and links) without a warning; a tree that
// holds both the old and the new spline adjustment is warned about once;
// the shipped tree is bound as it is; the batch start's top-curve rule and
// its batch values in the forms.

#include <gtest/gtest.h>
#include <QListWidget>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "editing/qt/OSaveModelFeatureFormUnit.h"
#include "editing/qt/OScaleFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/OLastCentreLineFeatureFormUnit.h"
#include "lasts/qt/OLastPlaneCutFeatureFormUnit.h"
#include "lasts/qt/OLastSplineAdjust2FeatureFormUnit.h"
#include "lasts/qt/OLastSplineAdjustFeatureFormUnit.h"
#include "lasts/qt/OLastSplineCutFeatureFormUnit.h"
#include "lasts/qt/OLastTopCutFeatureFormUnit.h"
#include "lasts/qt/OSplineExtractionFeatureFormUnit.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/SorvikSkinModellingUnit.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/skins/SkinTestSupport.h"
#include "tests/skins/qt/LanguageStoreShell.h"

namespace {

using TModellingItemRow = std::pair<std::string, std::string>;  // text, kind

// The current layout in tree order, as the repair of an older tree must
// leave it.
const std::vector<TModellingItemRow>& ModellingLayout() {
  static const std::vector<TModellingItemRow> rows = {
      {"Input model", "SFile"},
      {"Model 1", "PModel"},
      {"Scale 1", "OScale"},
      {"DeleteSplines", "OLastSplineCut"},  // repair 5: directly after Scale 1
      {"Model 2", "PModel"},
      {"Last Top Cut 1", "OLastTopCut"},  // repair 2: after the item behind Scale 1
      {"Model TopCutOut", "PModel"},
      {"Combine TopBottom", "OSimpleOperation"},  // repair 3: in place of the old adjustment
      {"Delete FrontBack", "OLastSplineCut"},
      {"Simplify Bottom", "OLastSplineCut"},
      {"Model SimplifyBottomOut", "PModel"},
      {"Spline Adjust2", "OLastSplineAdjust2"},
      {"Model Adjust2Out", "PModel"},
      {"BottomToPolyline", "OLastSplineCut"},
      {"Model BottomToPolylineOut", "PModel"},
      {"CentreLines", "OLastCentreLine"},
      {"Model CentreLinesOut", "PModel"},
      {"FrontBackToPolyline", "OLastSplineCut"},
      {"Model FrontBackToPolylineOut", "PModel"},
      {"Alignment", "OTransform"},
      {"Model 3", "PModel"},
      {"Last Plane Cut 1", "OLastPlaneCut"},
      {"Model 4", "PModel"},
      {"Save Model", "OSaveModel"},
      {"Model 6", "PModel"},
      {"DimTransform", "OTransform"},
      {"Model DimTransformOut", "PModel"},
      {"DimSave", "OSaveModel"},
      {"Model DimSaveOut", "PModel"},
      {"MeasureSave", "OSaveModel"},
      {"Model 7", "PModel"},
      {"TransformSaveOut", "PModel"},  // repair 4: after the item behind MeasureSave
      {"SaveTransform", "OSaveModel"},
      {"Spline Extraction 1", "OSplineExtract"},
      {"Spline Extraction 2", "OSplineExtract"},  // repair 1
      {"Model Profiles", "PModel"},
      {"Copy 1", "SCopy"},
      {"Model Copy1", "PModel"},
      {"Cut bottom", "OLastSplineCut"},
      {"bottomMdl", "PModel"},
      {"Transform 2", "OTransform"},
      {"bottom", "PModel"},
      {"Copy 2", "SCopy"},
      {"Model Copy2", "PModel"},
      {"Cut inner", "OLastSplineCut"},
      {"innerMdl", "PModel"},
      {"Transform 3", "OTransform"},
      {"inner", "PModel"},
      {"Copy 3", "SCopy"},
      {"Model Copy3", "PModel"},
      {"Cut outer", "OLastSplineCut"},
      {"outerMdl", "PModel"},
      {"Transform 4", "OTransform"},
      {"outer", "PModel"},
      {"Point cloud", "SFile"},
      {"Model 8", "PModel"},
      {"Scale 2", "OScale"},
      {"TransformFromFile", "OTransform"},  // repair 4: after Scale 2
      {"Model 9", "PModel"},
      {"AlignmentCopy", "OTransform"},  // repair 4: after Model 9
      {"ModelAligned", "PModel"},
  };
  return rows;
}

std::vector<TModellingItemRow> ModellingTreeRows(TAssyForm& document) {
  std::vector<TModellingItemRow> rows;
  for (TFeatureTreeItem* item = document.GetRootItem() ? document.GetRootItem()->GetNext() : nullptr; item;
       item = item->GetNext()) {
    std::string kind = AssyFeatureValueName(TAssyForm::KindOf(item));
    if (kind.rfind("af", 0) == 0) kind = kind.substr(2);
    rows.emplace_back(item->GetText(), kind);
  }
  return rows;
}

std::string ModellingFileText(const std::string& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> ModellingCurveNames(TObject* form) {
  std::vector<std::string> names;
  if (LastSkinServices().GetSplineNames) LastSkinServices().GetSplineNames(form, names);
  return names;
}

class SorvikSkinModellingTree : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    RegisterSaveModelForm();
    RegisterTransformForm();
    RegisterScaleForm();
    RegisterSimpleOperationForm();
    RegisterLastTopCutForm();
    RegisterLastPlaneCutForm();
    RegisterLastSplineCutForm();
    RegisterLastSplineAdjustForm();
    RegisterLastSplineAdjust2Form();
    RegisterLastCentreLineForm();
    RegisterSplineExtractionForm();
    savedApp = GlobalMordanaProperty();
    savedBase = GlobalBaseProperty();
    GlobalMordanaProperty().UserLevel = 1;
    GlobalMordanaProperty().Edition = 8;
    GlobalMordanaProperty().AutoRebuild = false;
  }
  void TearDown() override {
    skin = nullptr;
    document.reset();
    GlobalMordanaProperty() = savedApp;
    GlobalBaseProperty() = savedBase;
  }

  // The tree of a listing, made by the build's tree maker; empty when it
  // was not made.
  std::string MakeTree(const std::string& listing) {
    const std::string maker = testsupport::ToolPath("scanning-tree-maker");
    if (maker.empty()) return std::string();
    const std::string folder = dir.File("trees");
    testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" + listing +
                            "' '" + folder + "' 2>&1");
    const std::string tree = folder + "/" + std::filesystem::path(listing).stem().string() + ".qvm";
    return std::filesystem::exists(tree) ? tree : std::string();
  }

  // A skin on a new document with a recording main window.
  void MakeSkin(std::vector<std::string> arguments) {
    document = std::make_unique<TAssyForm>();
    document->InitFeatureTree();
    document->Shell = shell;
    host = std::make_unique<TRecordingSkinHost>(&forms);
    host->Active = document.get();
    host->Args = std::move(arguments);
    auto made = std::make_unique<TSorvikSkinModelling>();
    skin = made.get();
    skin->SetHost(host.get());
    document->SetSkin(std::move(made));
  }
  // Its toolbars made, the tree loaded and bound.
  bool LoadIntoSkin(const std::string& tree) {
    MakeSkin({});
    skin->CreateToolbars();
    return skin->LoadTree(tree);
  }
  // Started on a batch file.
  bool StartBatch(const std::string& job) {
    MakeSkin({"-i", job});
    return skin->Start();
  }

  std::string Value(TObject* form, const std::string& control) { return forms.ControlValue(form, control); }

  TTempDir dir;
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  TSkinFormsQt forms;
  std::unique_ptr<TRecordingSkinHost> host;
  std::unique_ptr<TAssyForm> document;
  TSorvikSkinModelling* skin = nullptr;
  IDocumentShell* shell = nullptr;
  TGlobalMordanaProperty savedApp;
  TGlobalBaseProperty savedBase;
};

TEST_F(SorvikSkinModellingTree, AnOlderTreeIsRepairedIntoTheCurrentLayout) {
  const std::string older = MakeTree(testsupport::SourcePath("tests/data/lasts/LastModellingTreeOlder.txt"));
  ASSERT_FALSE(older.empty()) << "the older listing was not made into a tree";
  ASSERT_TRUE(LoadIntoSkin(older));
  EXPECT_TRUE(skin->Messages.empty()) << skin->Messages.front();
  EXPECT_EQ(ModellingTreeRows(*document), ModellingLayout());
  EXPECT_EQ(skin->LastSplineAdjust1, nullptr);

  // 1: the second profile extraction, a contour along -Y; the first keeps
  // the point cloud.
  EXPECT_EQ(Value(skin->SplineExtraction1, "CheckBoxKeepPointCloud"), "-1");
  EXPECT_EQ(Value(skin->SplineExtraction2, "ComboBoxSplineType"), "2");
  EXPECT_EQ(Value(skin->SplineExtraction2, "CheckBoxKeepPointCloud"), "0");
  EXPECT_EQ(ParseFloat(Value(skin->SplineExtraction2, "EditContourX")), 0.0);
  EXPECT_EQ(ParseFloat(Value(skin->SplineExtraction2, "EditContourY")), -1.0);
  EXPECT_EQ(ParseFloat(Value(skin->SplineExtraction2, "EditContourZ")), 0.0);
  // 2: the top cut, skipped and only marking.
  EXPECT_EQ(Value(skin->LastTopCut1, "chboxSkip"), "-1");
  EXPECT_EQ(Value(skin->LastTopCut1, "chboxCreateSplineOnly"), "-1");
  // 3: the curve chain and the alignment.
  EXPECT_EQ(Value(skin->CombineTopBottom, "ComboBoxOperation"), "19");
  struct TCutCase {
    TObject* Form;
    std::vector<std::string> Names;
    std::vector<std::pair<const char*, const char*>> Checks;
  };
  const TCutCase cuts[] = {
      {skin->DeleteFrontBack, {"centreCrv", "heelCrv"}, {{"chboxDeleteAllSplines", "0"}, {"chboxDeleteSplines", "-1"}}},
      {skin->SimplifyBottom,
       {"feathCrv"},
       {{"chboxDeleteAllSplines", "0"},
        {"chboxSetSplineParameter", "-1"},
        {"chboxSimplify", "-1"},
        {"chboxSmooth", "-1"}}},
      {skin->BottomToPolyline, {"feathCrv"}, {{"chboxDeleteAllSplines", "0"}, {"chboxConvertToPolylines", "-1"}}},
      {skin->FrontBackToPolyline,
       {"centreCrv", "heelCrv"},
       {{"chboxDeleteAllSplines", "0"},
        {"chboxSetSplineParameter", "-1"},
        {"chboxSimplify", "-1"},
        {"chboxConvertToPolylines", "-1"}}},
      // 5 and 6: the top halves taken out of the deleted curves again.
      {skin->DeleteSplines,
       {"centreCrv", "heelCrv", "machineCentreCrv", "symmetricCentreCrv", "opticalCentreCrv"},
       {{"chboxDeleteAllSplines", "0"}, {"chboxDeleteSplines", "-1"}}},
  };
  for (const TCutCase& c : cuts) {
    SCOPED_TRACE(ItemOfFeature(c.Form) ? ItemOfFeature(c.Form)->GetText() : "(none)");
    EXPECT_EQ(ModellingCurveNames(c.Form), c.Names);
    for (const auto& [control, value] : c.Checks) EXPECT_EQ(Value(c.Form, control), value) << control;
  }
  EXPECT_EQ(ParseFloat(Value(skin->SimplifyBottom, "editSmoothParameter")), 0.05);
  EXPECT_EQ(Value(skin->Alignment, "ComboBoxType"), "8");
  // 4: the transformation's save linked to the alignment, the point
  // cloud's transformations, the dimensions VRML.
  EXPECT_EQ(Value(skin->SaveTransform, "chboxSaveModel"), "0");
  EXPECT_EQ(Value(skin->SaveTransform, "ChBoxOverWrite"), "-1");
  auto* transforms = dynamic_cast<QWidget*>(skin->SaveTransform)->findChild<QListWidget*>("ListBoxVRMLTransforms");
  ASSERT_NE(transforms, nullptr);
  ASSERT_EQ(transforms->count(), 1);
  EXPECT_EQ(transforms->item(0)->text().toStdString(), "Alignment");
  EXPECT_EQ(Value(skin->TransformFromFile, "ComboBoxType"), "13");
  EXPECT_EQ(Value(skin->AlignmentCopy, "ComboBoxType"), "3");
  auto* copy = dynamic_cast<TOTransformFeatureForm*>(skin->AlignmentCopy);
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->TemplateTransformItem(), ItemOfFeature(skin->Alignment));
  EXPECT_EQ(Value(skin->DimSave, "chboxVRMLforDimensions"), "-1");

  // The repaired tree is bound again as it is: a second binding changes
  // nothing and warns about nothing.
  const std::vector<TModellingItemRow> repaired = ModellingTreeRows(*document);
  skin->BindTreeItems();
  EXPECT_EQ(ModellingTreeRows(*document), repaired);
  EXPECT_TRUE(skin->Messages.empty());
}

TEST_F(SorvikSkinModellingTree, TheShippedTreeIsBoundAsItIs) {
  const std::string shipped = MakeTree(testsupport::SourcePath("lasts/trees/LastModellingTree.txt"));
  ASSERT_FALSE(shipped.empty());
  ASSERT_TRUE(LoadIntoSkin(shipped));
  EXPECT_TRUE(skin->Messages.empty()) << skin->Messages.front();
  EXPECT_EQ(ModellingTreeRows(*document), ModellingLayout());
  // Written after the binding, the tree is the one a document without the
  // skin reads and writes.
  const std::string bound = dir.File("bound.qvm");
  ASSERT_TRUE(skin->SaveTree(bound));
  TAssyForm plain;
  plain.InitFeatureTree();
  plain.LoadTreeFile(shipped);
  const std::string unbound = dir.File("unbound.qvm");
  WriteTreeFile(plain, unbound);
  EXPECT_TRUE(ModellingFileText(bound) == ModellingFileText(unbound)) << "the binding changed the tree";
  // The items the skin drives, their forms' captions.
  EXPECT_EQ(dynamic_cast<QWidget*>(skin->InputModel)->windowTitle().toStdString(), "Open input model");
  EXPECT_EQ(dynamic_cast<QWidget*>(skin->Alignment)->windowTitle().toStdString(), "Last alignment");
  std::string caption;
  skin->GetStepCaption(skin->CutInner, caption);
  EXPECT_EQ(caption, "Cutting inner model");
  skin->GetStepCaption(skin->Model1, caption);
  EXPECT_EQ(caption, "");
}

TEST_F(SorvikSkinModellingTree, BothSplineAdjustmentsWarnOnce) {
  const std::string shipped = testsupport::SourcePath("lasts/trees/LastModellingTree.txt");
  std::string text = ModellingFileText(shipped);
  const std::string anchor = "PModel\tModel\tnamed Model Adjust2Out\n";
  ASSERT_NE(text.find(anchor), std::string::npos);
  text.insert(text.find(anchor) + anchor.size(), "OLastSplineAdjust\tLast Spline Adjust\tnamed Last Spline Adjust 1\n");
  const std::string listing = dir.File("LastModellingTreeBoth.txt");
  std::ofstream(listing) << text;
  const std::string tree = MakeTree(listing);
  ASSERT_FALSE(tree.empty());
  ASSERT_TRUE(LoadIntoSkin(tree));
  EXPECT_EQ(skin->Messages, std::vector<std::string>{"Warning: Incompatible tree file!"});
  EXPECT_NE(skin->LastSplineAdjust1, nullptr) << "the old adjustment stays where the new one is present";
  EXPECT_NE(skin->SplineAdjust2, nullptr);
}

// A batch run on the shipped tree without a last: the forms take the
// batch values, the top part is not marked (no model to look at), the
// batch's buttons are hidden and the point cloud's view stays off.
TEST_F(SorvikSkinModellingTree, ABatchStartFillsTheFormsFromTheBatchFile) {
  const std::string shipped = MakeTree(testsupport::SourcePath("lasts/trees/LastModellingTree.txt"));
  ASSERT_FALSE(shipped.empty());
  const std::string definitions = dir.File("measurements.ini");
  std::ofstream(definitions) << "LAST_MEASURE_BALL_GIRTH=Y\n";
  const std::string job = dir.File("job.txt");
  std::ofstream(job) << "TREEPATH=" << shipped << "\nSHOESIZE=40\nTOESPRING=12,5\nHEELSPRING=30\n"
                     << "MEASURE_DEF_FILENAME=" << definitions << "\nOUTPUTMODELPATH=" << dir.File("out.wrl")
                     << "\nOUTPUTMODELPATH_DIMENSIONS=" << dir.File("dims.wrl")
                     << "\nMODELPATH_MEASUREMENT=" << dir.File("measure.wrl")
                     << "\nTRANSFORMPATH=" << dir.File("align.txt") << "\n";
  ASSERT_TRUE(StartBatch(job));
  EXPECT_EQ(skin->Messages, std::vector<std::string>{});

  for (int32_t step : {0, 1, 2, 3, 4, 11, 12, 13})
    EXPECT_FALSE(skin->ProcessButtons[size_t(step)]->GetVisible()) << step;
  for (int32_t step : {5, 6, 7, 8, 9, 10}) EXPECT_TRUE(skin->ProcessButtons[size_t(step)]->GetVisible()) << step;
  int32_t separators = 0;
  for (const TSkinToolbarEntry& entry : skin->GetProcessToolbar()->Entries())
    if (!entry.Button) {
      ++separators;
      EXPECT_FALSE(entry.SeparatorVisible) << "the separator before the hidden tree buttons";
    }
  EXPECT_EQ(separators, 1);
  EXPECT_EQ(skin->Engine().StepReach()[2], 5);
  EXPECT_EQ(skin->Engine().StepReach()[3], 5);
  EXPECT_EQ(Value(skin->LastTopCut1, "chboxSkip"), "-1") << "no last: nothing to mark";
  EXPECT_FALSE(skin->btnSorvikViewPointCloud->GetEnabled()) << "no point cloud named";
  EXPECT_TRUE(skin->btnSorvikViewDetails->GetEnabled());

  EXPECT_EQ(ParseFloat(Value(skin->LastPlaneCut1, "editShoeSize")), 40.0);
  EXPECT_EQ(ParseFloat(Value(skin->CentreLines, "editShoeSize")), 40.0);
  EXPECT_EQ(ParseFloat(Value(skin->Alignment, "EditShoeSize")), 40.0);
  EXPECT_EQ(ParseFloat(Value(skin->Alignment, "PBNumEdit1")), 40.0);
  EXPECT_FALSE(dynamic_cast<QWidget*>(skin->LastPlaneCut1)
                   ->findChild<QWidget*>("editShoeSize")
                   ->isVisibleTo(dynamic_cast<QWidget*>(skin->LastPlaneCut1)));
  EXPECT_EQ(ParseFloat(Value(skin->Alignment, "EditToeHeight")), 12.5) << "a comma is a decimal separator";
  EXPECT_EQ(ParseFloat(Value(skin->Alignment, "PBNumEdit3")), 12.5);
  EXPECT_EQ(ParseFloat(Value(skin->Alignment, "EditHeelHeight")), 30.0);
  EXPECT_EQ(ParseFloat(Value(skin->Alignment, "PBNumEdit2")), 30.0);
  EXPECT_EQ(Value(skin->Alignment, "chboxToeSpringUnknown"), "0");
  EXPECT_EQ(Value(skin->SaveModel, "EditFileName"), dir.File("out.wrl"));
  EXPECT_EQ(Value(skin->DimSave, "EditFileName"), dir.File("dims.wrl"));
  EXPECT_EQ(Value(skin->MeasureSave, "EditFileName"), dir.File("measure.wrl"));
  EXPECT_EQ(Value(skin->SaveTransform, "EditFileName"), dir.File("align.txt"));
  // The four saves share the progress bar in turn.
  const struct {
    TObject* Form;
    int32_t Min, Max;
  } ranges[] = {
      {skin->SaveModel, 0, 35}, {skin->DimSave, 35, 70}, {skin->MeasureSave, 70, 90}, {skin->SaveTransform, 90, 100}};
  for (const auto& r : ranges) {
    IFeatureInterface* save = GetFeatureInterface(r.Form);
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->GetProgressMin(), r.Min);
    EXPECT_EQ(save->GetProgressMax(), r.Max);
  }

  // Yes at the save while the model was not saved: nothing is reported as
  // done, the batch file stays as it was and the program runs on.
  const std::string before = ModellingFileText(job);
  skin->SaveYes();
  EXPECT_FALSE(host->Terminated);
  EXPECT_EQ(ModellingFileText(job), before);

  // The results: the springs with "." whatever the calling program wrote.
  ASSERT_TRUE(skin->WriteResults());
  EXPECT_EQ(ModellingFileText(job), "COMPLETED=YES\r\nTOESPRING=12.5\r\nHEELSPRING=30\r\n");
}

// EXTRACTMULTILANGUAGE "YES" in any case, with MULTILANGUAGEFILE, has the
// skin's and the shared main-window keys written once the tree is
// loaded; anything else writes no file.
TEST_F(SorvikSkinModellingTree, ABatchRunWritesItsLanguageKeysOnlyWhenAsked) {
  const std::string shipped = MakeTree(testsupport::SourcePath("lasts/trees/LastModellingTree.txt"));
  ASSERT_FALSE(shipped.empty());
  const std::string file = dir.File("lang.xml");
  const struct {
    std::string Lines;
    bool Extracts;
  } cases[] = {{"MULTILANGUAGEFILE=" + file + "\nEXTRACTMULTILANGUAGE=yes\n", true},
               {"MULTILANGUAGEFILE=" + file + "\nEXTRACTMULTILANGUAGE=YES\n", true},
               {"MULTILANGUAGEFILE=" + file + "\nEXTRACTMULTILANGUAGE=NO\n", false},
               {"MULTILANGUAGEFILE=" + file + "\n", false},
               {"EXTRACTMULTILANGUAGE=YES\n", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    TLanguageStoreShell store;
    shell = &store;
    const std::string job = dir.File("job.txt");
    std::ofstream(job) << "TREEPATH=" << shipped << "\n" << c.Lines;
    ASSERT_TRUE(StartBatch(job));
    shell = nullptr;
    ASSERT_EQ(host->LanguageFiles.size(), c.Extracts ? 1u : 0u);
    if (c.Extracts) {
      EXPECT_EQ(host->LanguageFiles[0].FileName, file);
      EXPECT_EQ(host->LanguageFiles[0].DocumentFilters,
                (std::vector<std::string>{"Mordana", "LastModelPrepare", "Brenmark"}));
      const std::vector<std::string> keys = store.Keys();
      for (const char* key : {"LastModelPrepare_Show/hide point cloud", "LastModelPrepare_View last details",
                              "LastModelPrepare_Preparing cross sections", "LastModelPrepare_Mark last top part",
                              "Mordana_MainForm_Help1"})
        EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end()) << key;
    }
    // The document goes before the store it reaches.
    skin = nullptr;
    document.reset();
  }
}

// MULTILANGUAGEFILE is handed to the main window with LANGUAGE as a language
// index: English when LANGUAGE is empty or names no language.
TEST_F(SorvikSkinModellingTree, ABatchRunLoadsItsLanguageFileInTheNamedLanguage) {
  const std::string shipped = MakeTree(testsupport::SourcePath("lasts/trees/LastModellingTree.txt"));
  ASSERT_FALSE(shipped.empty());
  const std::string file = dir.File("lang.xml");
  const struct {
    std::string Lines;
    int32_t Language;  // -1: no file handed on
  } cases[] = {{"MULTILANGUAGEFILE=" + file + "\nLANGUAGE=German\n", int32_t(voLanguage_German)},
               {"MULTILANGUAGEFILE=" + file + "\nLANGUAGE=dutch\n", int32_t(voLanguage_Dutch)},
               {"MULTILANGUAGEFILE=" + file + "\nLANGUAGE=Elvish\n", int32_t(voLanguage_English)},
               {"MULTILANGUAGEFILE=" + file + "\n", int32_t(voLanguage_English)},
               {"LANGUAGE=German\n", -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Lines);
    const std::string job = dir.File("job.txt");
    std::ofstream(job) << "TREEPATH=" << shipped << "\n" << c.Lines;
    ASSERT_TRUE(StartBatch(job));
    if (c.Language < 0) {
      EXPECT_TRUE(host->LoadedLanguageFiles.empty());
      continue;
    }
    ASSERT_EQ(host->LoadedLanguageFiles.size(), 1u);
    EXPECT_EQ(host->LoadedLanguageFiles[0].first, file);
    EXPECT_EQ(host->LoadedLanguageFiles[0].second, c.Language);
  }
}

TEST_F(SorvikSkinModellingTree, AShoeSizeThatIsNoNumberEndsTheStartNamingTheKey) {
  const std::string shipped = MakeTree(testsupport::SourcePath("lasts/trees/LastModellingTree.txt"));
  ASSERT_FALSE(shipped.empty());
  const std::string job = dir.File("job.txt");
  std::ofstream(job) << "TREEPATH=" << shipped << "\nSHOESIZE=4O\n";
  EXPECT_FALSE(StartBatch(job));
  ASSERT_FALSE(skin->Messages.empty());
  EXPECT_EQ(skin->Messages.back(), "The batch file's SHOESIZE '4O' is not a number");
}

}  // namespace
