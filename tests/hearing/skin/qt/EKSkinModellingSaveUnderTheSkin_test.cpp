// The final save's model files on a skin bound to the shipped template,
// with small closed models put into its output nodes: what is written in
// each mode, the milling frame in the written file, the format taken from
// the order, and what a cancelled dialog or an empty shell leaves alone.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinItemsUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/HearingShellMaterialHostUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/skin/EKSkinModellingSave.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "skins/SkinTestSupport.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"

namespace {

void MakeCube(TSysModel& m, float x) {
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i) v[i] = m.AddVertex({x + (i & 1), float((i >> 1) & 1), 3.0f + ((i >> 2) & 1)});
  const int q[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& s : q) {
    m.AddFacet(v[s[0]], v[s[1]], v[s[2]]);
    m.AddFacet(v[s[0]], v[s[2]], v[s[3]]);
  }
}

// The material selection as far as the save reads it: its order file.
class TOrderSelection : public TObject, public IModellingMaterialSelection {
 public:
  bool SelectionVisible() const override { return false; }
  void SetSelectionEditor(IFeatureEditor*) override {}
  void ShowSelectionModal() override {}
  std::string WorkingOrderFile() const override { return Order; }
  std::string Order;
};

// Two matrix texts ("a; b; ...;") with the same 16 numbers to 1e-5.
void ExpectSameMatrixText(const std::string& a, const std::string& b) {
  std::istringstream sa(a), sb(b);
  std::string x, y;
  int count = 0;
  while (std::getline(sa, x, ';') && std::getline(sb, y, ';')) {
    if (x.find_first_not_of(' ') == std::string::npos) break;
    EXPECT_NEAR(std::stod(x), std::stod(y), 1e-5) << a << " / " << b;
    ++count;
  }
  EXPECT_EQ(count, 16) << a;
}

class ModellingSaveUnderTheSkin : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    RegisterPartAndSourceForms();
    RegisterSimpleOperationForm();
    RegisterDiffMapOperationForm();
    GlobalMordanaProperty().AutoRebuild = false;
    const std::string tree = GetApplicationDir() + "app/ModellingTree.qvm";
    ASSERT_TRUE(std::filesystem::exists(tree)) << tree << " is made by the build";
    doc.SetSkin(std::make_unique<TekSkinModelling>());
    skin = dynamic_cast<TekSkinModelling*>(doc.GetSkin());
    skin->SetHost(&host);
    doc.LoadTreeFile(tree);
    ASSERT_GT(doc.FeatureTree.Count(), 1) << messages.LastText();
    skin->BindTreeItems();
    skin->FSaveFolder = dir.Path().string() + "/";
    skin->FOutputBase = "ear7";
    skin->FPlacementMatrix = EulerToMatrix4x4f(0.1, 0.4, -0.3);
    skin->FPlacementMatrix[0].W = 2;
  }
  void TearDown() override { GlobalMordanaProperty().AutoRebuild = autoRebuild; }
  TSysModel* Model(const char* field) {
    TFeatureTreeItem* item = skin->TreeFieldItem(field);
    TSysModel* model = item ? doc.GetItemModel(item) : nullptr;
    EXPECT_NE(model, nullptr) << field;
    return model;
  }
  void Fill(const char* field, float x) {
    if (TSysModel* model = Model(field)) {
      model->Clear();
      MakeCube(*model, x);
    }
  }
  bool Written(const std::string& name) const { return FileExists(dir.File(name)); }

  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  TRecordingSkinHost host;
  std::unique_ptr<TAssyForm> owned = (QtTestApp(), std::make_unique<TAssyForm>());
  TAssyForm& doc = *owned;
  TekSkinModelling* skin = nullptr;
  THNItem_Ear ear;
};

TEST_F(ModellingSaveUnderTheSkin, CommandLineModeWritesEveryFileWithoutQuestions) {
  Fill("FModel29", 0);
  Fill("FModel11", 5);
  Fill("FNewModel52", 9);
  skin->FCommandLineMode = true;
  ear.PrintModel = "old/ear7_OutputModel.HPS";
  TModellingSaveChoices none;
  none.SLA = none.ModelingTree = none.MaterialList = false;
  SaveOutputModels(*skin, none, false, &ear);

  EXPECT_TRUE(host.SaveDialogs.empty());
  for (const char* name : {"ear7_OutputModel.hps", "ear7_MillModel.stl", "ear7_OutputModel_SLS.hps",
                           "ear7_OutputModel_SLA.hps", "ear7_FacePlateModel.stl"})
    EXPECT_TRUE(Written(name)) << name;
  EXPECT_EQ(ear.PrintModel, dir.File("ear7_OutputModel.hps"));
  EXPECT_EQ(ear.MillModel, dir.File("ear7_MillModel.stl"));
  EXPECT_EQ(ear.FaceplateModel, dir.File("ear7_FacePlateModel.stl"));

  // The milling model is "Model 11" in the milling frame.
  TSysModel mill, source;
  mill.LoadFromFile(dir.File("ear7_MillModel.stl"), nullptr, 0, 100, false);
  MakeCube(source, 5);
  source.TransformBy(MillingModelMatrix(skin->FPlacementMatrix), true);
  ASSERT_EQ(mill.Facets.Count, 12);
  for (TSysVertex* w : mill.Vertices) {
    double best = 1e9;
    for (TSysVertex* s : source.Vertices)
      best = std::min(best, double(VectorLength3f(VectorSub3f(w->Position(), s->Position()))));
    EXPECT_LT(best, 1e-4);
  }
}

TEST_F(ModellingSaveUnderTheSkin, AnEmptyShellWritesNoShellModelsAndKeepsPrintModel) {
  Fill("FModel11", 5);
  Model("FModel29")->Clear();
  ear.PrintModel = "kept.stl";
  TModellingSaveChoices all;
  all.OutputModel = all.SLS = all.SLA = all.MillingModel = true;
  SaveOutputModels(*skin, all, /*automatic=*/true, &ear);
  EXPECT_FALSE(Written("ear7_OutputModel.stl"));
  EXPECT_FALSE(Written("ear7_OutputModel_SLS.stl"));
  EXPECT_FALSE(Written("ear7_OutputModel_SLA.stl"));
  EXPECT_TRUE(Written("ear7_MillModel.stl"));
  EXPECT_EQ(ear.PrintModel, "kept.stl");
}

TEST_F(ModellingSaveUnderTheSkin, ACancelledDialogSkipsOnlyItsFileAndReference) {
  Fill("FModel29", 0);
  Fill("FModel11", 5);
  ear.PrintModel = "kept.stl";
  ear.MillModel = "kept_mill.stl";
  TModellingSaveChoices chosen;
  chosen.OutputModel = chosen.MillingModel = true;
  chosen.SLA = false;
  host.SaveAnswers = {"", dir.File("other/m.stl")};
  std::filesystem::create_directories(dir.File("other"));
  SaveOutputModels(*skin, chosen, /*automatic=*/false, &ear);

  ASSERT_EQ(host.SaveDialogs.size(), 2u);
  EXPECT_EQ(host.SaveDialogs[0].FileName, "ear7_OutputModel.stl");
  EXPECT_EQ(host.SaveDialogs[1].FileName, "ear7_MillModel.stl");
  EXPECT_FALSE(Written("ear7_OutputModel.stl"));
  EXPECT_EQ(ear.PrintModel, "kept.stl");
  EXPECT_TRUE(FileExists(dir.File("other/m.stl")));
  EXPECT_EQ(ear.MillModel, dir.File("other/m.stl"));
  EXPECT_EQ(skin->FSaveFolder, dir.File("other/"));
}

TEST_F(ModellingSaveUnderTheSkin, TheAutomaticSaveWritesTheTreeAndCopiesTheOrderBesideIt) {
  auto selection = std::make_unique<TOrderSelection>();
  selection->Order = dir.File("working.xml");
  std::ofstream(selection->Order) << "<Order/>";
  skin->SetSelectMaterialsForm(std::move(selection));
  TScopedConfigHome config(dir.File("config"));
  ear.ScanModel = dir.File("scan.stl");
  ear.MillModel = dir.File("ear7_MillModel.stl");

  ASSERT_TRUE(SaveOutputTreeAndOrder(*skin, TModellingSaveChoices{}, /*automatic=*/true, &ear));
  EXPECT_TRUE(host.SaveDialogs.empty());
  EXPECT_TRUE(Written("ear7_ModellingTreeOut.qvm"));
  EXPECT_EQ(skin->FOrderFileName, dir.File("ear7_ModellingTreeOut.xml"));
  EXPECT_TRUE(Written("ear7_ModellingTreeOut.xml"));
  EXPECT_EQ(ear.ModelTree, "ear7_ModellingTreeOut.qvm");
  EXPECT_EQ(ear.ScanModel, "scan.stl");
  EXPECT_EQ(ear.MillModel, "ear7_MillModel.stl");
  EXPECT_EQ(ModellingSaveDirectory(nullptr, "/unused/"), skin->FSaveFolder);

  // The saved tree opens again.
  TAssyForm again;
  again.LoadTreeFile(dir.File("ear7_ModellingTreeOut.qvm"));
  EXPECT_EQ(again.FeatureTree.Count(), doc.FeatureTree.Count());
}

TEST_F(ModellingSaveUnderTheSkin, TheDialogNeverWritesOverTheProgramsTemplate) {
  TScopedConfigHome config(dir.File("config"));
  const std::string templateTree = GetApplicationDir() + "app/ModellingTree.qvm";
  const auto before = std::filesystem::last_write_time(templateTree);
  // The program folder's own name, in another case.
  host.SaveAnswers = {GetApplicationDir() + "MODELLINGTREE.qvm", ""};
  SaveOutputTreeAndOrder(*skin, TModellingSaveChoices{}, /*automatic=*/false, &ear);
  EXPECT_FALSE(FileExists(GetApplicationDir() + "MODELLINGTREE.qvm"));
  EXPECT_EQ(std::filesystem::last_write_time(templateTree), before);
  EXPECT_TRUE(ear.ModelTree.empty());

  // A cancelled tree dialog writes nothing either.
  SaveOutputTreeAndOrder(*skin, TModellingSaveChoices{}, /*automatic=*/false, &ear);
  EXPECT_FALSE(Written("ear7_ModellingTree.qvm"));
  ASSERT_EQ(host.SaveDialogs.size(), 2u);
  EXPECT_EQ(host.SaveDialogs[1].FileName, "ear7_ModellingTree.qvm");
}

TEST_F(ModellingSaveUnderTheSkin, ComponentPositionsGoIntoTheOrdersMatrixTexts) {
  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents);
  auto* wax = dynamic_cast<TOTransformationFeature*>(skin->FWaxTrapTransformation);
  ASSERT_NE(place, nullptr);
  ASSERT_NE(wax, nullptr);
  TMatrix4x4f electronics = EulerToMatrix4x4f(0.2, 0, 0.5), phone = EulerToMatrix4x4f(0, -0.4, 0.1),
              trap = EulerToMatrix4x4f(0.3, 0.3, 0);
  electronics[0].W = 1.5f;
  phone[2].W = -2;
  trap[1].W = 0.25f;
  auto* main = new THearingInstrumentMainElectronicsComponent;
  main->SetMatrix(electronics);
  place->Components().Add(main);
  auto* receiver = new THearingInstrumentTransducerComponent;
  receiver->SetMatrix(phone);
  place->Components().Add(receiver);
  wax->SetMatrix(trap);

  StoreComponentPositions(*skin, ear);
  THNItem_Ear expected;
  expected.SetElectronicsMatrix(electronics);
  expected.SetPhoneMatrix(phone);
  expected.SetWaxMatrix(trap);
  // The components keep their matrices as rotation and translation, so the
  // texts agree to rounding.
  ExpectSameMatrixText(ear.ElectronicsMatrixString, expected.ElectronicsMatrixString);
  ExpectSameMatrixText(ear.PhoneMatrixString, expected.PhoneMatrixString);
  ExpectSameMatrixText(ear.WaxMatrixString, expected.WaxMatrixString);
  EXPECT_NE(ear.ElectronicsMatrixString, IdentityMatrixText());
}

}  // namespace
