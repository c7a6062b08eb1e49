// The scanning skin's implant workflow on a real document: the scan-type
// prompt's rules and the scan each choice prepares, the registration of the
// cylinder CAD model on a cast with cylinders from the post-processing and
// from "Load Parts From Files", and the scan-type prompt itself (pictured).
#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <deque>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "scanproc/qt/OImplantCylindersRegistrationFeatureFormUnit.h"
#include "scanproc/ymImplantRegistrationUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/qt/ImplantPromptTypeFormUnit.h"
#include "support/TestPaths.h"
#include "tests/scanproc/registration/ImplantPostFixtures.h"
#include "tests/scanproc/registration/RegistrationFixtures.h"
#include "tests/skins/qt/ScanningSkinTestSupport.h"

using namespace skintest;

namespace {

class ImplantWorkflowTest : public ScanningSkinTest {
 protected:
  void SetUp() override {
    ScanningSkinTest::SetUp();
    GlobalMordanaProperty().UserLevel = 1;
    std::ofstream(program + "Trees/PelvaraImplant.xml") << "<SkinDefinitions ver=\"1.5\"/>";
    MakeImplantTree();
    cylinderFile = dir.File("post.stl");
    TSysModel post;
    posttest::MakePostModel(post);
    post.SaveToSTLFile(cylinderFile, nullptr);
  }

  // Sub-tree 0 works on every scan; sub-trees 1 to 6 each begin at a
  // new-model source with its model; sub-tree 5 registers the cylinder
  // model.
  void MakeImplantTree() {
    std::vector<TTreeItem> items = {
        {afPSkinScanPref, "Scan Preferences"}, {afSScan, "Scan"}, {afPModel, "Model Scan", 1}};
    std::deque<std::string> names;
    const auto name = [&names](const std::string& text) { return names.emplace_back(text).c_str(); };
    for (int k = 0; k <= 6; ++k) {
      const std::string n = std::to_string(k);
      items.push_back({afSNewModel, name("Source " + n)});
      items.push_back({afPModelFeature, name("Model " + n), 1});
      if (k == 5) {
        items.push_back({afORegister, "Register cylinders"});
        items.push_back({afPModelFeature, "Cylinders"});
      }
      items.push_back({afOSaveModel, name("Save " + n)});
    }
    MakeLinkedTree("ScanningTreeImplant.qvm", items);
  }

  void StartImplant(const TComponents& extra = {}) {
    TComponents presets = TypePresets(5, "Implant");
    presets.insert(presets.end(), extra.begin(), extra.end());
    WriteDefinitions("1.5", presets);
    std::filesystem::remove(UserDefinitions());
    ASSERT_TRUE(Start());
    ASSERT_EQ(skin->SubTreeCount(), 7);
    // The tree's settings of the cylinder registration.
    TORegisterFeature* f = Register();
    ASSERT_NE(f, nullptr);
    f->TransformType = trtymRegistration;
    f->RoughRegType = trrCylinder;
    f->OnlySelectedFacets = true;
    f->Radius = 1;
    f->MatchPercentage = 20;
  }
  TORegisterFeature* Register() { return dynamic_cast<TORegisterFeature*>(skin->SubTree(5)->RegisterFeature); }
  TSysModel* ModelOf(int k) {
    return Document().GetItemModel(NearestModelNodeAbove(ItemOfFeature(skin->SubTree(k)->SaveForm)));
  }
  TOImplantCylindersRegistrationFeatureForm* Editor() {
    return dynamic_cast<TOImplantCylindersRegistrationFeatureForm*>(Register()->GetForm());
  }
  std::string ScanSetting(const char* control) { return forms.ControlValue(skin->GetScanForm(), control); }
  bool Enabled(const char* button) { return skin->Button(button)->GetEnabled(); }

  posttest::TImplantCast scan{regtest::RigidTransform({0.2f, 0, 1}, 15, {3, 2, -1})};
  std::string cylinderFile;
};

int32_t MarkedFacets(const TSysModel& model) {
  int32_t n = 0;
  for (TSysFacet* f : model.Facets) n += (f->Flags & 1u) ? 1 : 0;
  return n;
}

}  // namespace

TEST_F(ImplantWorkflowTest, ThePromptFollowsTheScansMadeAndEachChoicePreparesItsScan) {
  StartImplant();
  struct TCase {
    const char* Name;
    bool CastCylinders, CastSuperstructure, Current;
    bool Hide, Merge;
    int32_t Preferred;
  } cases[] = {
      {"nothing scanned", false, false, false, true, false, 0},
      {"cast with cylinders", true, false, false, false, false, 1},
      {"both casts", true, true, false, false, false, 2},
      {"both casts and a scan in the work", true, true, true, false, true, 3},
      {"a superstructure cast alone", false, true, true, true, true, 3},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    for (auto [k, filled] : {std::pair{3, c.CastCylinders}, {4, c.CastSuperstructure}, {0, c.Current}}) {
      ModelOf(k)->Clear();
      if (filled) ModelOf(k)->Assign(scan.Cast);
    }
    skin->SetCurrentSubTree(0);
    host->ImplantChoice = -1;
    host->ImplantPrompts.clear();
    host->Active = &Document();
    skin->PerformScan(0);
    ASSERT_EQ(host->ImplantPrompts.size(), 1u);
    const TImplantPrompt& p = host->ImplantPrompts[0];
    EXPECT_EQ(p.HideCastSuperstructure, c.Hide);
    EXPECT_EQ(p.MergeEnabled, c.Merge);
    EXPECT_EQ(p.PreferredChoice, c.Preferred);
    EXPECT_EQ(skin->GetScanObjectKind(), 0) << "Cancel leaves no object";
  }
  struct TChoice {
    int32_t Choice, Object, SubTree;
    const char* Sequence;
    const char* Speed;
  } choices[] = {{0, 8, 3, "Server\\Teeth\\Swing\\ImplantCastCylinders PreScan.txt", "250"},
                 {1, 9, 4, "Server\\Teeth\\Swing\\ImplantCastSuperstructure PreScan.txt", "320"}};
  for (const TChoice& c : choices) {
    SCOPED_TRACE(c.Choice);
    ModelOf(3)->Assign(scan.Cast);
    ModelOf(5)->Assign(scan.Cast);
    host->ImplantChoice = c.Choice;
    skin->PerformScan(0);
    EXPECT_EQ(skin->GetScanObjectKind(), c.Object);
    EXPECT_EQ(skin->GetCurrentSubTree(), c.SubTree);
    EXPECT_EQ(ScanSetting("Edit_SequenceFile"), c.Sequence);
    EXPECT_EQ(ScanSetting("EditLinearAxisSpeed"), c.Speed);
    EXPECT_EQ(ScanSetting("EditBottom"), "20");
    EXPECT_EQ(ScanSetting("EditHeight"), "30");
    EXPECT_EQ(ScanSetting("ChBoxRemovePtsWithLowQual"), "-1");
    EXPECT_EQ(ScanSetting("ComboBoxRemovePtsWithLowQual"), "3") << "the item of quality 20";
    // The cast with the superstructure starts the case's registrations
    // afresh.
    EXPECT_EQ(ModelOf(3)->Facets.Count == 0, c.Choice == 1);
  }
}

TEST_F(ImplantWorkflowTest, ACastWithCylindersGetsItsCylindersRegisteredAndCutOut) {
  StartImplant({{"EditCylinderPathName", cylinderFile}});
  ModelOf(3)->Assign(scan.Cast);
  const int32_t castFacets = scan.Cast.Facets.Count;
  skin->SetCurrentSubTree(3);
  skin->CompleteImplantPostProcessing();
  TOImplantCylindersRegistrationFeatureForm* editor = Editor();
  ASSERT_NE(editor, nullptr) << "sub-tree 5's register feature has the cylinders editor";
  EXPECT_EQ(editor->windowTitle().toStdString(), "Implant cylinders");
  EXPECT_TRUE(editor->isVisible());
  EXPECT_EQ(Register()->CylinderOffset, 1.8);
  EXPECT_EQ(editor->CylinderRadius, 12);
  ASSERT_EQ(editor->CastModel, ModelOf(6)) << "the cast is registered in the merged cast";
  EXPECT_EQ(editor->CastModel->Facets.Count, castFacets);
  EXPECT_EQ(editor->CylinderModel->Facets.Count, skin->ImplantManager().CylinderModel->Facets.Count);
  EXPECT_FALSE(Enabled("btnekScanPerformScan")) << "the process buttons wait for the registration";

  Register()->DestMatchPoint = scan.WallPoint(0, 4, 0.3);
  editor->RegisterCylinder();
  ASSERT_EQ(editor->Registrations.size(), 1u);
  EXPECT_GT(MarkedFacets(*ModelOf(6)), 0);
  messages.ScriptAnswer(mrOk);
  editor->BtnCloseCylindersClick();
  EXPECT_FALSE(editor->isVisible());
  // The manager has the cylinder; the merged cast keeps the scan with the
  // scanned cylinder cut out and without the CAD cylinder.
  ASSERT_EQ(skin->ImplantRegistrations().size(), 1u);
  EXPECT_EQ(skin->ImplantManager().Count, 1);
  const TVector3f base = skin->ImplantManager().GetBaseCentre(0);
  EXPECT_LT(posttest::LineDistance(base, scan.PostCentre[0], scan.Up()), 0.2);
  EXPECT_EQ(MarkedFacets(*ModelOf(6)), 0);
  EXPECT_LT(ModelOf(6)->Facets.Count, castFacets - 500);
  EXPECT_TRUE(Enabled("btnekScanPerformScan"));
}

TEST_F(ImplantWorkflowTest, ACylinderModelThatCannotBeLoadedStopsTheRegistration) {
  StartImplant({{"EditCylinderPathName", dir.File("missing.stl")}});
  ModelOf(3)->Assign(scan.Cast);
  skin->SetCurrentSubTree(3);
  try {
    skin->CompleteImplantPostProcessing();
    ADD_FAILURE() << "nothing raised";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Cylinder CAD model cannot be loaded.");
  }
  ASSERT_EQ(host->OpenDialogs.size(), 1u) << "a missing file is asked for";
  EXPECT_EQ(host->OpenDialogs[0].first, "Load Cylinder CAD Model");
  EXPECT_EQ(host->OpenDialogs[0].second, "Stl files (*.stl)|*.stl|All files (*.*)|*.*");
  EXPECT_EQ(Editor(), nullptr);
}

TEST_F(ImplantWorkflowTest, LoadingPartsMergesTheCylindersOfTheFileAndSaysWhyItCannot) {
  const std::string castFile = dir.File("cast.stl");
  scan.Cast.SaveToSTLFile(castFile, nullptr);
  StartImplant({{"EditCylinderPathName", dir.File("missing.stl")}});
  TMergeImplantParts parts;
  parts.CastCylinders = castFile;
  host->MergeParts = parts;
  skin->ProcessButtonClick(*skin->Button("btnekMergeImplant"));
  EXPECT_EQ(messages.LastText(), "Cylinder CAD model cannot be loaded.");
  EXPECT_EQ(Editor(), nullptr);

  // With the cylinder model found the cast of the file is registered.
  host->OpenAnswer = cylinderFile;
  messages.Clear();
  skin->ProcessButtonClick(*skin->Button("btnekMergeImplant"));
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
  ASSERT_NE(Editor(), nullptr);
  EXPECT_TRUE(Editor()->isVisible());
  EXPECT_EQ(ModelOf(6)->Facets.Count, scan.Cast.Facets.Count);
  EXPECT_EQ(Setting("EditCylinderPathName"), cylinderFile) << "the chosen cylinder model is kept";
  ASSERT_EQ(host->MergeForms.size(), 2u);
  skin->ProcessButtonClick(*skin->Button("btnekMergeImplant"));
  EXPECT_TRUE(host->MergeForms.back().CylindersMerged);
}

TEST(ImplantPromptTypeForm, ChoicesHidingAndTheFocusOfThePreferredButton) {
  QtTestApp();
  struct TCase {
    int32_t Preferred;
    bool Hide, Merge;
    const char* Focused;
  } cases[] = {{0, true, false, "BtnCastCylinders"},
               {1, false, false, "BtnCastSuperstructure"},
               {2, false, false, "BtnSuperstructure"},
               {3, false, true, "BtnMerge"}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Preferred);
    TImplantPromptTypeForm form;
    if (c.Hide) form.HideCastSuperstructure();
    form.BtnMerge->setEnabled(c.Merge);
    form.PreferredChoice = c.Preferred;
    form.show();
    QApplication::processEvents();
    EXPECT_EQ(form.windowTitle().toStdString(), "Scan Type");
    EXPECT_EQ(form.BtnCastSuperstructure->isVisible(), !c.Hide);
    if (c.Hide) {
      EXPECT_EQ(form.width(), 397);
    }
    EXPECT_FALSE(form.BtnExport->isVisible());
    EXPECT_FALSE(form.BtnClear->isEnabled());
    EXPECT_EQ(form.focusWidget() ? form.focusWidget()->objectName().toStdString() : "", c.Focused);
    if (c.Preferred == 3) {
      std::filesystem::create_directories(testsupport::TestOutputDir());
      form.grab().save(QString::fromStdString(std::string(testsupport::TestOutputDir()) + "/ImplantPrompt.png"));
    }
    form.hide();
  }
  QPushButton* TImplantPromptTypeForm::*buttons[] = {
      &TImplantPromptTypeForm::BtnCastCylinders, &TImplantPromptTypeForm::BtnCastSuperstructure,
      &TImplantPromptTypeForm::BtnSuperstructure, &TImplantPromptTypeForm::BtnMerge};
  for (int32_t i = 0; i < 4; ++i) {
    TImplantPromptTypeForm form;
    (form.*buttons[i])->click();
    EXPECT_EQ(form.Choice, i);
    EXPECT_EQ(form.result(), mrOk);
  }
}
