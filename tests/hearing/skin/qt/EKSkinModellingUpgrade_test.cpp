// The upgrade of older modelling trees under the modelling skin: older
// trees built here item by item as the earlier versions saved them, brought
// up to date, checked item by item, and left alone by a second upgrade.

#include <gtest/gtest.h>

#include <QColor>
#include <QListWidget>
#include <QPalette>

#include <cctype>
#include <cmath>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "editing/OSplineFitFeatureUnit.h"
#include "editing/OTransformationFeatureUnit.h"
#include "editing/qt/EditingFormFixtures.h"
#include "editing/qt/OAddMaterialFeatureFormUnit.h"
#include "editing/qt/OCavityFeatureFormUnit.h"
#include "editing/qt/OCloseModelByPlaneCutFeatureFormUnit.h"
#include "editing/qt/ODecimateFeatureFormUnit.h"
#include "editing/qt/OFilletFeatureFormUnit.h"
#include "editing/qt/OLoftFeatureFormUnit.h"
#include "editing/qt/OOffsetSurfaceFeatureFormUnit.h"
#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OShellFeatureFormUnit.h"
#include "editing/qt/OSplineCutFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "hearing/placement/OBoolShapesFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/placement/voTemplatePlacementInformation.h"
#include "hearing/shell/OAddRemoveMaterialFeatureUnit.h"
#include "hearing/shell/OAutoCarvingFeatureUnit.h"
#include "hearing/shell/SPlaceVentFeatureUnit.h"
#include "hearing/shell/qt/OAutoCarvingFeatureFormUnit.h"
#include "hearing/shell/qt/OExtractChannelFeatureFormUnit.h"
#include "hearing/shell/qt/OHAFittingsFeatureFormUnit.h"
#include "hearing/shell/qt/OIDTagFeatureFormUnit.h"
#include "hearing/shell/qt/OShapeBoolFeatureFormUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/shell/qt/OVentFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingShippedFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/MessageSink.h"
#include "platform/NumberText.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "scanproc/features/ONoOperationFeatureUnit.h"
#include "skins/SkinTestSupport.h"
#include "skins/qt/SkinFormsQt.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tests/hearing/skin/qt/ModellingRunFixtures.h"
#include "tests/hearing/skin/qt/ModellingTemplateFixtures.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"

namespace {

// One item of a tree listing: its kind, text and depth below the root.
struct TUpgradeListedItem {
  TAssyFeature Kind;
  const char* Text;
  int32_t Depth;
};

// The oldest layout in the numbered scheme: the impression's chain with the
// older forms, the electronics and the top, as far as the stages read them.
const std::vector<TUpgradeListedItem>& UpgradeNumberedTree() {
  static const std::vector<TUpgradeListedItem> items = {
      {afSFile, "File 1", 0},
      {afPModel, "Model 1", 1},
      {afOPlaneCut, "Plane-Cut 1", 1},
      {afPModel, "Model 6", 1},
      {afOOffsetFa, "Offset Surface 1", 1},
      {afPModel, "Model 20", 1},
      {afOFillet, "Fillet 1", 1},
      {afPModel, "Model 7", 1},
      {afOSplineCut, "Spline-Cut 1", 1},
      {afPModel, "Model 8", 1},
      {afOLoft, "Loft 1", 1},
      {afPModel, "Model 10", 1},
      {afOShell, "Shell 1", 1},
      {afPModel, "Model 11", 1},
      {afOAddMaterial, "Remove material 1", 1},
      {afPModel, "Model 13", 1},
      {afOAddMaterial, "Add material 1", 1},
      {afPModel, "Model 14", 1},
      {afOOffsetFa, "Offset Surface 2", 1},
      {afPModel, "Model 26", 1},
      {afODecimate, "Decimate 1", 1},
      {afPModel, "Model 35", 1},
      {afOVent, "Vent 1", 1},
      {afPModel, "Model 21", 1},
      {afOShapeBool, "Shape boolean 1", 1},
      {afPModel, "Model 22", 1},
      {afOIDTag, "ID Tag 1", 1},
      {afPModel, "Model 25", 1},
      {afOCavity, "Cavity 2", 1},
      {afPModel, "Model 12", 1},
      {afOCavity, "Cavity 1", 1},
      {afPModel, "Model 15", 1},
      {afOPlaneCut, "Plane-Cut 2", 1},
      {afPModel, "Model 16", 1},
      {afSFile, "File 2", 0},
      {afPModel, "Model 3", 1},
      {afOTransform, "Transform 1", 1},
      {afPModel, "Model 4", 1},
      {afSFile, "File 3", 0},
      {afPModel, "Model 5", 1},
      {afOTransform, "Transform 2", 1},
      {afPModel, "Model 9", 1},
      {afSFile, "File 5", 0},
      {afPModel, "Model 19", 1},
  };
  return items;
}

class TUpgradeLogShell : public IDocumentShell {
 public:
  void LogError(const std::string& line, const std::string& /*senderClass*/) override { Lines.push_back(line); }
  std::vector<std::string> Lines;
};

class SkinModellingUpgrade : public editfix::TDocumentFormTest {
 protected:
  void SetUp() override {
    TDocumentFormTest::SetUp();
    RegisterDocumentFeatureClasses();
    RegisterTransformForm();
    RegisterCavityForm();
    RegisterPlaneCutForm();
    RegisterFilletForm();
    RegisterShellForm();
    RegisterSplineCutForm();
    RegisterVentForm();
    RegisterShapeBoolForm();
    RegisterIDTagForm();
    RegisterAutoCarvingForm();
    RegisterCloseModelByPlaneCutForm();
    RegisterSimpleOperationForm();
    RegisterSplineCutBForm();
    RegisterHAFittingsForm();
    RegisterExtractChannelForm();
    RegisterLoftForm();
    RegisterAddMaterialForm();
    RegisterOffsetSurfaceForm();
    RegisterDecimateForm();
    RegisterFilletFeature();
    RegisterShellFeature();
    RegisterTipFittingsFeature();
    RegisterVentFeature();
    RegisterBoolShapesFeature();
    RegisterNoOperationFeature();
    RegisterI2DSliceFeature();
    RegisterI3DDistanceFeature();
    RegisterTransformationFeatures();
    RegisterSplineFitFeature();
    RegisterPlaneCutAndOffsetFeature();
    RegisterAddRemoveMaterialFeature();
    RegisterStepVentFeature();
    RegisterPlaceComponentsFeature();
    RegisterInitialPlacementFeature();
    RegisterAutoCarvingFeature();
    auto owned = std::make_unique<TekSkinModelling>();
    skin = owned.get();
    skin->SetHost(&host);
    doc.SetSkin(std::move(owned));
    doc.Shell = &shell;
  }

  // An item of a listing below the last item of the depth above; Parents
  // holds the last item of each depth so far. Nil when the kind cannot be
  // made.
  TFeatureTreeItem* AddListed(TAssyFeature kind, const std::string& text, int32_t depth,
                              std::vector<TFeatureTreeItem*>& parents) {
    parents.resize(static_cast<size_t>(depth));
    TFeatureTreeItem* parent = depth > 0 ? parents.back() : nullptr;
    IFeatureInterface* feature =
        GetFeatureInterface(doc.AddFeature(kind, parent, text, /*asChild=*/parent != nullptr, /*ensureOutput=*/false));
    if (!feature) return nullptr;
    feature->GetTreeItem()->SetText(text);
    parents.push_back(feature->GetTreeItem());
    return feature->GetTreeItem();
  }
  void Build(const std::vector<TUpgradeListedItem>& items) {
    std::vector<TFeatureTreeItem*> parents;
    for (const TUpgradeListedItem& listed : items)
      ASSERT_NE(AddListed(listed.Kind, listed.Text, listed.Depth, parents), nullptr) << listed.Text;
    skin->BindTreeItems();
  }

  // The older tree as the tree maker makes it from its listing, opened as
  // a lab reopens it: its sources come back as they were saved, without
  // their files. The real-program run makes the same tree.
  void OpenOlder(const TTempDir& dir) {
    const std::string maker = testsupport::ToolPath("scanning-tree-maker");
    ASSERT_FALSE(maker.empty()) << "this build makes no tree maker";
    const std::string made =
        testsupport::RunCommand("QT_QPA_PLATFORM=offscreen ASAN_OPTIONS=detect_leaks=0 '" + maker + "' '" +
                                testsupport::SourcePath("tests/hearing/skin/OlderModellingTree.txt") + "' '" +
                                dir.File("older") + "' 2>&1 && echo made");
    ASSERT_NE(made.find("made"), std::string::npos) << made;
    doc.LoadTreeFile(dir.File("older/OlderModellingTree.qvm"));
    skin->BindTreeItems();
    ASSERT_NE(skin->FTransformElectronics, nullptr);
    ASSERT_NE(skin->FExtractChannel, nullptr);
    ASSERT_EQ(skin->FPlaceComponents, nullptr);
  }
  // Each item's dependants (the items that take it as an input), by text.
  std::vector<std::string> DependantsText() const {
    std::vector<std::string> lines;
    for (TFeatureTreeItem* item = doc.FeatureTree.GetFirst(); item; item = item->GetNext()) {
      IFeatureInterface* feature = GetItemFeatureInterface(item);
      TFeatureLinkList* dependants = feature ? feature->GetDependants() : nullptr;
      std::set<std::string> texts;
      for (int32_t i = 0; dependants && i < dependants->Count(); ++i)
        if (IFeatureInterface* dependant = GetFeatureInterface(dependants->Get(i)))
          texts.insert(dependant->GetTreeItem() ? dependant->GetTreeItem()->GetText() : "?");
      std::string line = item->GetText() + " ->";
      for (const std::string& text : texts) line += " " + text + ";";
      lines.push_back(line);
    }
    return lines;
  }
  // The names of the skin's tree fields that hold an item.
  std::set<std::string> BoundFields() const {
    std::set<std::string> bound;
    for (std::string_view field : TekSkinModelling::TreeFieldNames())
      if (skin->TreeField(field)) bound.emplace(field);
    return bound;
  }
  // The shipped template, bound.
  void LoadTemplate() {
    templatefix::RegisterModellingTemplateForms();
    const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
    GlobalMordanaProperty().AutoRebuild = false;
    doc.LoadTreeFile(templatefix::ModellingTemplateFile());
    GlobalMordanaProperty().AutoRebuild = autoRebuild;
    skin->BindTreeItems();
  }

  // Every item but the root goes.
  void Clear() {
    std::vector<TFeatureTreeItem*> top;
    for (TFeatureTreeItem* item = doc.FeatureTree.GetFirst(); item; item = item->GetNextSibling())
      if (item != doc.GetRootItem()) top.push_back(item);
    for (TFeatureTreeItem* item : top) doc.DeleteItem(item);
  }
  // The tree as the command script's tree text shows it: depth, kind, text.
  std::vector<std::string> TreeText() const {
    std::vector<std::string> lines;
    for (TFeatureTreeItem* item = doc.FeatureTree.GetFirst(); item; item = item->GetNext())
      lines.push_back(std::string(static_cast<size_t>(item->Level()) * 2, ' ') +
                      std::to_string(TAssyForm::KindOf(item)) + " " + item->GetText());
    return lines;
  }
  TFeatureTreeItem* Item(const std::string& text) const {
    for (TFeatureTreeItem* item = doc.FeatureTree.GetFirst(); item; item = item->GetNext())
      if (item->GetText() == text) return item;
    return nullptr;
  }
  std::string Value(const std::string& item, const std::string& control) {
    TFeatureTreeItem* found = Item(item);
    return found ? forms.ControlValue(found->GetData(), control) : "(no item)";
  }
  // The lines of a list box of an item's form.
  std::vector<std::string> List(const std::string& item, const std::string& list) {
    std::vector<std::string> lines;
    TObject* form = Item(item) ? Item(item)->GetData() : nullptr;
    for (int32_t i = 0; i < forms.ControlItemCount(form, list); ++i)
      lines.push_back(forms.ControlListText(form, list, i));
    return lines;
  }
  TSysModel& Model(const std::string& node) {
    TSysModel* model = Item(node) ? doc.GetItemModel(Item(node)) : nullptr;
    return model ? *model : emptyModel;
  }
  bool Logged(const std::string& text) const {
    for (const std::string& line : shell.Lines)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  TSkinFormsQt forms;
  TRecordingSkinHost host{&forms};
  TUpgradeLogShell shell;
  TekSkinModelling* skin = nullptr;
  TSysModel emptyModel;
};

TEST_F(SkinModellingUpgrade, TheNumberedTreeComesOutDescriptiveWithTheNewItemsInPlace) {
  Build(UpgradeNumberedTree());
  // Settings of older forms that feature objects take over.
  forms.SetControlValue(Item("Fillet 1")->GetData(), "PBSpinEditPlateauDistance", "1.7");
  forms.SetControlValue(Item("Fillet 1")->GetData(), "PBSpinEditWallDistance", "0.6");
  forms.SetControlValue(Item("Shell 1")->GetData(), "EditWallThickness", "1.1");
  forms.SetControlValue(Item("Shape boolean 1")->GetData(), "EditExitInnerDiameter", "1.4");
  forms.SetControlValue(Item("Shape boolean 1")->GetData(), "EditExitOuterDiameter", "2.6");
  forms.SetControlValue(Item("Plane-Cut 1")->GetData(), "EditOffset", "0.7");
  // The impression a ball is picked on.
  meshfix::MakeSphere(*doc.GetItemModel(Item("Model 1")), 2);
  const std::vector<TFormRay> rays = {{{0, 0, 9}, {0, 0, -1}}, {{0.3f, 0, 9}, {0, 0, -1}}, {{0, 0.3f, 9}, {0, 0, -1}}};
  for (const TFormRay& ray : rays)
    dynamic_cast<TOPlaneCutFeatureForm*>(Item("Plane-Cut 1")->GetData())
        ->Operation()
        .AddBall(*doc.GetItemModel(Item("Model 1")), ray.Point, ray.Direction);
  forms.SetControlValue(Item("Plane-Cut 1")->GetData(), "ChBoxSwapCutDirrection", "-1");
  forms.SetControlValue(Item("Offset Surface 1")->GetData(), "EditOffset", "0.25");
  forms.SetControlValue(Item("Remove material 1")->GetData(), "EditAmplitude", "0.15");
  forms.SetControlValue(Item("Add material 1")->GetData(), "EditAmplitude", "0.12");
  skin->UpgradeTree();

  // Renamed (and still bound), removed, added.
  for (const char* name :
       {"File Impression", "ID Tag", "Cut Faceplate", "File Electronics", "Transform Electronics", "Transform Top"}) {
    SCOPED_TRACE(name);
    ASSERT_NE(Item(name), nullptr);
    EXPECT_EQ(skin->NamedItem(name), Item(name));
  }
  for (const char* gone : {"File 1", "Fillet 1", "Model 10", "Model 25", "Spline-Cut 1", "Spline Cut"})
    EXPECT_EQ(Item(gone), nullptr) << gone;
  EXPECT_EQ(skin->FModel10, nullptr);
  EXPECT_EQ(skin->FSplineCut, nullptr);

  // A source goes to the top level with its model as child; a transform and
  // its model follow the model named.
  struct TUpgradePlace {
    const char* Text;
    const char* Parent;    // "" for the top level
    const char* Previous;  // the sibling before it, "" for the first
  };
  // Model nodes of the numbers a later stage turns into model features
  // are looked up by their new names.
  for (const TUpgradePlace& p : {
           TUpgradePlace{"File View Electronics", "", "File Faceplate"},
           TUpgradePlace{"model 40", "File View Electronics", ""},
           TUpgradePlace{"Transform View Electronics", "File View Electronics", "model 40"},
           TUpgradePlace{"Model 41", "File View Electronics", "Transform View Electronics"},
           TUpgradePlace{"model 42", "File Impression", "ID Tag"},
           TUpgradePlace{"Text/Logo", "File Impression", "model 42"},
           TUpgradePlace{"model 90", "File Impression", "Text/Logo"},
           TUpgradePlace{"Sticker Indent", "File Impression", "model 90"},
           // The vent's subtraction (a later stage) comes right after
           // "Model 21" too.
           TUpgradePlace{"Volume Control", "File Impression", "model 52"},
           TUpgradePlace{"model 47", "File Impression", "Volume Control"},
           TUpgradePlace{"Close By Plane Cut", "File Impression", "Model 8"},
           TUpgradePlace{"Cavity Top Full Concha", "File Impression", "Close By Plane Cut"},
           TUpgradePlace{"Keep Largest", "File Impression", "Cavity Top Full Concha"},
           TUpgradePlace{"model 51", "File Impression", "Keep Largest"},
           TUpgradePlace{"Spline Cut Full", "File Impression", "model 51"},
           TUpgradePlace{"Inner Vent Feature 1", "Copy Vent", ""},
           TUpgradePlace{"Inner Vent", "Copy Vent", "No Operation Temp 2"},
           TUpgradePlace{"Offset Inner Vent", "Copy Vent", "Inner Vent"},
           TUpgradePlace{"Auto Carving", "File Impression", "model 48"},
           TUpgradePlace{"model 48", "File Impression", "transducer Exit"},
           TUpgradePlace{"Model 59", "File Faceplate Fixture", ""},
           TUpgradePlace{"Cavity Faceplate", "File Impression", "model 12"},
           TUpgradePlace{"Offset Inside", "Copy Loft Model", "model 67"},
           TUpgradePlace{"Volume Control Shell", "File Impression", "Model 15"},
           TUpgradePlace{"model 81", "File Impression", "Volume Control Shell"},
           TUpgradePlace{"Canal Fittings", "File Impression", "model 66"},
           TUpgradePlace{"Model 88", "Modified Outer Shell", ""},
           // Feature objects in the place of the older forms they replace.
           TUpgradePlace{"fillet Tip", "File Impression", "Model 20"},
           TUpgradePlace{"Shell Feature", "File Impression", "Loft"},
           TUpgradePlace{"Shell Inner Surface", "File Impression", "Model 14"},
           TUpgradePlace{"Vent Feature", "File Impression", "Model 35"},
           TUpgradePlace{"model 91", "File Impression", "Sticker Indent"},
           TUpgradePlace{"Bool Shapes", "File Impression", "model 91"},
           TUpgradePlace{"model 94", "File Tele Coil", ""},
           TUpgradePlace{"Transform Tele Coil", "File Tele Coil", "model 94"},
       }) {
    SCOPED_TRACE(p.Text);
    TFeatureTreeItem* item = Item(p.Text);
    ASSERT_NE(item, nullptr);
    TFeatureTreeItem* parent = item->GetParent();
    EXPECT_EQ(parent && parent != doc.GetRootItem() ? parent->GetText() : std::string(), p.Parent);
    TFeatureTreeItem* previous = item->GetPrevSibling();
    EXPECT_EQ(previous ? previous->GetText() : std::string(), p.Previous);
    // Every item added is bound where a field has its name.
    if (!TekSkinModelling::DescriptiveName(p.Text).empty()) {
      EXPECT_EQ(skin->NamedItem(p.Text), item);
    }
  }
  EXPECT_EQ(skin->FFileViewElectronics, Item("File View Electronics")->GetData());
  // The component files are loaded as they are added, the wax trap's is not.
  for (const char* source : {"File View Electronics", "File Faceplate Top", "File Volume Control",
                             "File Simple Volume Control", "File Faceplate Fixture"})
    EXPECT_TRUE(GetItemFeatureInterface(Item(source))->GetRebuildSucceeded()) << source;
  EXPECT_FALSE(GetItemFeatureInterface(Item("File Wax Trap"))->GetRebuildSucceeded());
  EXPECT_EQ(skin->FStickerIndent, Item("Sticker Indent")->GetData());
  EXPECT_EQ(skin->FInnerVent, Item("Inner Vent")->GetData());

  // Settings and links.
  EXPECT_EQ(Value("Transform View Electronics", "ComboBoxType"), "3");
  EXPECT_EQ(Value("Sticker Indent", "ComboBoxType"), "4");
  EXPECT_EQ(Value("Volume Control", "ComboBoxType"), "5");
  EXPECT_EQ(Value("Substract Vent", "ComboBoxType"), "2");
  EXPECT_EQ(Value("Cut Faceplate", "ChBoxEnableCuttingLimits"), "0");
  EXPECT_EQ(Value("Cut Faceplate", "EditExtraMargin"), "0.03");
  EXPECT_EQ(forms.ControlItemCount(Item("Cut Faceplate")->GetData(), "ListBoxTopModelTransformRef"), 1);
  EXPECT_EQ(Value("Auto Carving", "ChBoxRefineMesh"), "0");
  EXPECT_EQ(Value("Auto Carving", "EditMaxRemove"), "0.2");
  EXPECT_EQ(List("Substract Vent", "ListBoxCavityModels"), std::vector<std::string>{"Inner Vent"});
  // The volume control had two of its three transforms: the electronics
  // become the third, on its shell as well.
  EXPECT_EQ(List("Volume Control", "ListBoxModelSubtract"),
            (std::vector<std::string>{"Transform Volume Control", "Transform Simple Volume Control",
                                      "Transform Electronics"}));
  // Both reference lists of the intersection cut in the colour of a list
  // that takes the next model.
  auto* full = dynamic_cast<TOSplineCutBFeatureForm*>(Item("Spline Cut Full")->GetData());
  ASSERT_NE(full, nullptr);
  for (QListWidget* list : {full->ListBoxFullTopReference, full->ListBoxExtendedImpressionReference})
    EXPECT_EQ(list->palette().color(QPalette::Base), QColor(0xFF, 0xA0, 0xA0)) << list->objectName().toStdString();

  // The faceplate legs of an older layout come and go again: the view
  // faceplate takes the faceplate's file, which becomes the logic model.
  for (const char* gone : {"Remove Legs 1", "Remove Legs 2", "Copy Faceplate", "Model 60", "Model 62"})
    EXPECT_EQ(Item(gone), nullptr) << gone;
  EXPECT_EQ(skin->FRemoveLegs1, nullptr);
  EXPECT_EQ(Value("File Faceplate", "EditSFile"), "FacePlateLogic.stl");
  EXPECT_EQ(List("Substract Guidelines", "ListBoxCavityModels"), std::vector<std::string>{"Model 20"});

  // The ID tag's offset set by one stage is corrected by a later one.
  EXPECT_EQ(Value("ID Tag", "PBSSOffset"), "-1.9");
  EXPECT_EQ(Value("ID Tag", "ChBoxSwapDirection"), "-1");
  EXPECT_EQ(Value("Offset Inside", "EditOffset"), "-0.1");
  EXPECT_EQ(Value("Offset Inward", "EditOffset"), "-0.2");
  EXPECT_EQ(Value("Transform Electronics", "ChBox2DViewsEnabled"), "-1");
  EXPECT_TRUE(forms.FormFlag(Item("Transform Lock")->GetData(), "IgnoreRebuildState"));

  // Model nodes become model features of the same number, in their place.
  for (const char* number : {"4", "12", "21", "47", "67"}) {
    SCOPED_TRACE(number);
    EXPECT_EQ(Item(std::string("Model ") + number), nullptr);
    TFeatureTreeItem* feature = Item(std::string("model ") + number);
    ASSERT_NE(feature, nullptr);
    EXPECT_EQ(TAssyForm::KindOf(feature), afPModelFeature);
    EXPECT_EQ(skin->NamedItem(std::string("model ") + number), feature);
  }
  EXPECT_EQ(skin->FModel4, nullptr);
  EXPECT_EQ(skin->FNewModel4, Item("model 4")->GetData());
  EXPECT_EQ(Item("model 4")->GetPrevSibling(), Item("Transform Electronics"));
  EXPECT_NE(Item("original impression"), nullptr);
  // Older forms replaced by feature objects, which take over their settings.
  for (const char* gone : {"Fillet Tip", "Transducer Exit", "Shape boolean 1", "Vent", "Shell", "Offset Inner Shell",
                           "Decimate Inner Shell"})
    EXPECT_EQ(Item(gone), nullptr) << gone;
  auto* fillet = dynamic_cast<TOFilletFeature*>(skin->FNewFilletTip);
  ASSERT_NE(fillet, nullptr);
  EXPECT_EQ(Item("fillet Tip")->GetData(), fillet);
  EXPECT_EQ(fillet->Subdivisions, 10);  // stage 38 set the older form's 10
  EXPECT_TRUE(fillet->PostProcessLoft);
  EXPECT_FLOAT_EQ(fillet->PlateauDistance, 1.7f);
  EXPECT_FLOAT_EQ(fillet->WallDistance, 0.6f);
  ASSERT_NE(skin->FNewTransducerExit, nullptr);
  EXPECT_FLOAT_EQ(skin->FNewTransducerExit->InnerDiameter, 1.4f);
  EXPECT_FLOAT_EQ(skin->FNewTransducerExit->OuterDiameter, 2.6f);
  auto* shellFeature = dynamic_cast<TOShellFeature*>(skin->FShellFeature);
  ASSERT_NE(shellFeature, nullptr);
  EXPECT_FLOAT_EQ(shellFeature->GetGlobalThickness(), 1.1f);
  EXPECT_EQ(Value("Shell Inner Surface", "EditWallThickness"), "1.12");
  EXPECT_EQ(skin->FFilletTip, nullptr);
  EXPECT_EQ(skin->FVent, nullptr);
  EXPECT_EQ(skin->FShell, nullptr);
  EXPECT_NE(skin->FVentFeature, nullptr);
  EXPECT_NE(skin->FBoolShapes, nullptr);
  EXPECT_EQ(Item("Inner Vent Feature 1")->GetNextSibling(), Item("No Operation Temp 2"));
  EXPECT_EQ(Item("No Operation Temp 2")->GetNextSibling(), Item("Inner Vent"));
  EXPECT_EQ(Value("Shell Inner Surface", "ChBoxOffsetOnly"), "-1");
  EXPECT_EQ(Value("Text/Logo", "PBNumEditTextMaxWidth"), "50");
  EXPECT_EQ(Value("Text/Logo", "PBNumEditTextMaxHeight"), "5");
  EXPECT_NE(Item("Cross Section"), nullptr);
  EXPECT_NE(Item("Tele Coil"), nullptr);

  // The impression's plane cut and offset in one feature (the offset and
  // swap direction passed on by the plane cut of a later layout), the material
  // forms as add/remove features: a removing amplitude is stored negated.
  for (const char* gone : {"Plane Cut Impression", "Offset Impression", "model 82", "Remove Material", "Add Material"})
    EXPECT_EQ(Item(gone), nullptr) << gone;
  ASSERT_NE(skin->FPlaneCutAndOffset, nullptr);
  EXPECT_EQ(Item("Plane Cut and Offset")->GetPrevSibling(), Item("Model 1"));
  EXPECT_FLOAT_EQ(skin->FPlaneCutAndOffset->PlaneOffset, 0.7f);
  EXPECT_TRUE(skin->FPlaneCutAndOffset->SwapCutDirection);
  EXPECT_FLOAT_EQ(skin->FPlaneCutAndOffset->OffsetValue, 0.25f);
  // The three points, passed on by the plane cut of a later layout too.
  ASSERT_EQ(skin->FPlaneCutAndOffset->BallCount(), 3);
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_FLOAT_EQ(skin->FPlaneCutAndOffset->Ball(i)->Point.X, rays[static_cast<size_t>(i)].Point.X);
    EXPECT_FLOAT_EQ(skin->FPlaneCutAndOffset->Ball(i)->Point.Y, rays[static_cast<size_t>(i)].Point.Y);
  }
  EXPECT_EQ(skin->FPlaneCutImpression, nullptr);
  ASSERT_NE(skin->FAddRemoveMaterial1, nullptr);
  ASSERT_NE(skin->FAddRemoveMaterial2, nullptr);
  EXPECT_FLOAT_EQ(skin->FAddRemoveMaterial1->Amplitude, -0.15f);
  EXPECT_FLOAT_EQ(skin->FAddRemoveMaterial2->Amplitude, 0.12f);
  EXPECT_EQ(Value("Close By Plane Cut", "EditOffset"), "2.25");
  EXPECT_EQ(Item("Step Vent 1 input")->GetPrevSibling(), Item("fillet Tip"));
  EXPECT_EQ(Item("Step Vent 1")->GetPrevSibling(), Item("Step Vent 1 input"));
  EXPECT_EQ(Item("Model Head")->GetParent(), Item("File Head"));
  EXPECT_NE(Item("Model Head Fitted"), nullptr);

  // What this build's older forms cannot take over is said, nothing else.
  EXPECT_EQ(shell.Lines, (std::vector<std::string>{
                             "Tree upgrade stage 18 skipped: the tree has no \"Model 2\"",
                             "Tree upgrade stage 42 skipped: the tree has no \"Model 58\"",
                             "Tree upgrade stage 56 skipped: the tree has no \"Extract Channel\"",
                         }));
}

// The oldest tree with everything the last stages read comes out in the
// current layout: placement features in, the older component chains out.
std::vector<TUpgradeListedItem> UpgradeCompleteTree() {
  std::vector<TUpgradeListedItem> items = UpgradeNumberedTree();
  // Below the faceplate's file, the last source of the listing.
  items.insert(items.end(), {{afPModel, "Model 2", 1}, {afOTransform, "Transform 4", 1}, {afPModel, "Model 23", 1}});
  return items;
}

TEST_F(SkinModellingUpgrade, TheOldestTreeEndsInTheCurrentLayout) {
  Build(UpgradeCompleteTree());
  const TMatrix4x4f top = TranslationMatrix4x4f(1.5f, -2, 3);
  const TMatrix4x4f faceplate = TranslationMatrix4x4f(0, 4, -0.25f);
  // The electronics turned a quarter about Z (their Y axis along X) and moved.
  TMatrix4x4f electronics = IdentityMatrix4x4f;
  electronics[0][0] = 0;
  electronics[0][1] = 1;
  electronics[1][0] = -1;
  electronics[1][1] = 0;
  electronics[0][3] = 2;
  electronics[1][3] = -1;
  electronics[2][3] = 0.5f;
  dynamic_cast<TOTransformFeatureForm*>(Item("Transform 1")->GetData())->SetCurrentMatrix(electronics);
  dynamic_cast<TOTransformFeatureForm*>(Item("Transform 2")->GetData())->SetCurrentMatrix(top);
  dynamic_cast<TOTransformFeatureForm*>(Item("Transform 4")->GetData())->SetCurrentMatrix(faceplate);
  skin->UpgradeTree();
  // Every form operation and setting the stages ask for is there.
  for (const std::string& line : shell.Lines) EXPECT_EQ(line.find("could not"), std::string::npos) << line;

  for (const char* gone :
       {"Transform Electronics", "File Electronics", "Transform Top", "Transform Faceplate", "ID Tag", "Sticker Indent",
        "Volume Control", "Text/Logo", "Substract Guidelines", "Auto Carving", "Extract Channel", "Canal Fittings",
        "Modified Outer Shell", "Plane Cut Faceplate", "model 16"})
    EXPECT_EQ(Item(gone), nullptr) << gone;
  for (const char* field : {"FTransformElectronics", "FTransformTop", "FIDTag", "FVolumeControl", "FExtractChannel",
                            "FCanalFittings", "FPlaneCutFaceplate", "FAutoCarving"})
    EXPECT_EQ(skin->TreeField(field), nullptr) << field;
  for (const char* field : {"FPlaceComponents", "FInitialPlacement", "FNewFilletTip", "FNewTransducerExit",
                            "FBoolShapes", "FPlaneCutAndOffset", "FAddRemoveMaterial1", "FAddRemoveMaterial2",
                            "FStepVent1", "FVentFeature", "FShellFeature", "FSplineCutFull", "FCloseByPlaneCut",
                            "FTopTransformation", "FFaceplateTransformation", "FFileImpression"})
    EXPECT_NE(skin->TreeField(field), nullptr) << field;

  EXPECT_EQ(Item("Model Extract Channel")->GetPrevSibling(), Item("transducer Exit"));
  EXPECT_EQ(Item("Place Components")->GetPrevSibling(), Item("Model Extract Channel"));
  EXPECT_EQ(TAssyForm::KindOf(Item("Initial Placement")), afOInitialPlacementFeature);
  // The transformations take the older transforms' places.
  for (int32_t i = 0; i < 16; ++i) {
    EXPECT_FLOAT_EQ(skin->FTopTransformation->GetMatrix()[i / 4][i % 4], top[i / 4][i % 4]) << i;
    EXPECT_FLOAT_EQ(skin->FFaceplateTransformation->GetMatrix()[i / 4][i % 4], faceplate[i / 4][i % 4]) << i;
  }
  EXPECT_TRUE(dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents)->OnBeforeFaceplateSubtract);
  EXPECT_EQ(List("Cavity Faceplate", "ListBoxTopModelTransformRef"),
            std::vector<std::string>{"Faceplate Transformation"});
  // Without its transform the close-by-plane-cut keeps the plane where the
  // electronics put it; the intersection cut keeps their placement.
  auto* close = dynamic_cast<TOCloseModelByPlaneCutFeatureForm*>(Item("Close By Plane Cut")->GetData());
  ASSERT_NE(close, nullptr);
  EXPECT_EQ(close->TransformItem(), nullptr);
  EXPECT_TRUE(List("Close By Plane Cut", "ListBoxTransform").empty());
  const float point[3] = {2, -1, 0.5f}, normal[3] = {1, 0, 0};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_NEAR((&close->PlanePoint.X)[i], point[i], 1e-6) << i;
    EXPECT_NEAR((&close->PlaneNormal.X)[i], normal[i], 1e-6) << i;
  }
  auto* full = dynamic_cast<TOSplineCutBFeatureForm*>(Item("Spline Cut Full")->GetData());
  ASSERT_NE(full, nullptr);
  for (int32_t i = 0; i < 16; ++i)
    EXPECT_FLOAT_EQ(full->Op.PlacementTransform[i / 4][i % 4], electronics[i / 4][i % 4]) << i;
  EXPECT_EQ(full->KeepAreaTransformItem(), nullptr);
  EXPECT_TRUE(List("Spline Cut Full", "ListBoxKeepAreaTransform").empty());
  // The plane cut and offset has no points: the placement starts empty.
  auto* placed = dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents);
  EXPECT_EQ(placed->Components().Count(), 0);
  EXPECT_TRUE(placed->DisplayModels().empty());
  EXPECT_TRUE(placed->StageModels().empty());

  // A second upgrade leaves the current layout alone.
  const std::vector<std::string> once = TreeText();
  skin->BindTreeItems();
  shell.Lines.clear();
  skin->UpgradeTree();
  EXPECT_EQ(TreeText(), once);
  EXPECT_TRUE(shell.Lines.empty()) << shell.Lines.front();

  // A current tree that still holds the auto carve of an earlier version
  // loses it with its model, and nothing else.
  TFeatureTreeItem* place = Item("Place Components");
  ASSERT_NE(GetFeatureInterface(doc.AddFeature(afOAutoCarveFeature, place, "Auto Carve", false, false)), nullptr);
  TFeatureTreeItem* carve = place->GetNextSibling();
  carve->SetText("Auto Carve");
  ASSERT_NE(GetFeatureInterface(doc.AddFeature(afPModelFeature, carve, "Model Auto Carve", false, false)), nullptr);
  carve->GetNextSibling()->SetText("Model Auto Carve");
  skin->BindTreeItems();
  ASSERT_NE(skin->FAutoCarve, nullptr);
  skin->UpgradeTree();
  EXPECT_EQ(TreeText(), once);
  EXPECT_EQ(skin->FAutoCarve, nullptr);
  EXPECT_EQ(skin->FModelAutoCarve, nullptr);
}

// What the older forms picked on the model goes to the features that take
// their place: the fillet's three points, the transducer exit's pick, the
// vent's path and every brushed sample with its parameters.
TEST_F(SkinModellingUpgrade, TheOlderFormsPicksGoToTheNewerFeatures) {
  Build(UpgradeNumberedTree());
  const TVector3f down{0, 0, -1};
  auto* filletForm = dynamic_cast<TOFilletFeatureForm*>(Item("Fillet 1")->GetData());
  for (float x : {0.0f, 1.0f, 2.0f}) filletForm->Operation().Points().StoreClosest({x, 0, 9}, down);
  dynamic_cast<TOShapeBoolFeatureForm*>(Item("Shape boolean 1")->GetData())->Selection().StoreClosest({3, 4, 9}, down);
  auto* ventForm = dynamic_cast<TOVentFeatureForm*>(Item("Vent 1")->GetData());
  ventForm->AddMarker({1, 1, 9}, down);
  ventForm->AddMarker({1, 2, 9}, {0, 1, 0});
  // The removing form's first sample was brushed as adding (positive), its
  // second as removing; the adding form's stays as it is.
  TOAddMaterialOperation& remove =
      dynamic_cast<TOAddMaterialFeatureForm*>(Item("Remove material 1")->GetData())->Operation();
  remove.Controls.Amplitude = 0.15f;
  remove.Controls.Radius = 3;
  remove.Controls.Add = true;
  remove.AddStroke({0, 0, 9}, down);
  remove.Controls.Add = false;
  remove.Controls.Amplitude = 0.1f;
  remove.AddStroke({1, 0, 9}, down);
  TOAddMaterialOperation& add = dynamic_cast<TOAddMaterialFeatureForm*>(Item("Add material 1")->GetData())->Operation();
  add.Controls.Amplitude = 0.12f;
  add.Controls.Add = true;
  add.AddStroke({2, 0, 9}, down);
  // Both forms colour by the difference map in the edition, only the
  // removing one in the general panel.
  for (const char* form : {"Remove material 1", "Add material 1"})
    ASSERT_TRUE(forms.SetControlValue(Item(form)->GetData(), "ChBoxDiffMapEnabledEKSkin", "-1"));
  ASSERT_TRUE(forms.SetControlValue(Item("Remove material 1")->GetData(), "ChBoxDiffMapEnabled", "-1"));
  ASSERT_TRUE(forms.SetControlValue(Item("Add material 1")->GetData(), "ChBoxDiffMapEnabled", "0"));
  // The electronics' reference to a plane cut goes with the faceplate cut's
  // simplified dummy.
  TObject* faceplateCut = Item("Plane-Cut 2")->GetData();
  ASSERT_TRUE(forms.SetControlPage(faceplateCut, "TC1", TOPlaneCutFeatureForm::tabDummy));
  dynamic_cast<TOPlaneCutFeatureForm*>(faceplateCut)->AddFeatureLink(Item("Model 19"));
  ASSERT_EQ(forms.ControlItemCount(faceplateCut, "ListBoxSimplifiedDummyModel"), 1);
  dynamic_cast<TOTransformFeatureForm*>(Item("Transform 1")->GetData())->AddFeatureLink(Item("Plane-Cut 2"));
  ASSERT_EQ(List("Transform 1", "ListBoxPlaneCut"), std::vector<std::string>{"Plane-Cut 2"});
  skin->UpgradeTree();

  auto* fillet = dynamic_cast<TOFilletFeature*>(skin->FNewFilletTip);
  ASSERT_NE(fillet, nullptr);
  ASSERT_NE(fillet->LegacyControlPoints, nullptr);
  ASSERT_EQ(fillet->LegacyControlPoints->Count, 3);
  for (int32_t i = 0; i < 3; ++i) {
    const auto* point = fillet->LegacyControlPoints->GetSelection(i)->DataAs<TssaClosestSelection>();
    ASSERT_NE(point, nullptr);
    EXPECT_FLOAT_EQ(point->Point.X, static_cast<float>(i));
    EXPECT_FLOAT_EQ(point->Direction.Z, -1);
  }
  // A fillet with picked points is no empty one: its subdivisions stay
  // (the older 3 made 2 by an earlier stage).
  EXPECT_EQ(fillet->Subdivisions, 2);
  ASSERT_NE(skin->FNewTransducerExit, nullptr);
  EXPECT_FLOAT_EQ(skin->FNewTransducerExit->FittingRayOrigin.X, 3);
  EXPECT_FLOAT_EQ(skin->FNewTransducerExit->FittingRayOrigin.Y, 4);
  EXPECT_FLOAT_EQ(skin->FNewTransducerExit->FittingRayDirection.Z, -1);
  EXPECT_TRUE(skin->FNewTransducerExit->HasFittingRay());
  ASSERT_NE(skin->FLegacyVentPoints, nullptr);
  ASSERT_EQ(skin->FLegacyVentPoints->size(), 2u);
  EXPECT_FLOAT_EQ((*skin->FLegacyVentPoints)[1]->Point.Y, 2);
  EXPECT_FLOAT_EQ((*skin->FLegacyVentPoints)[1]->Direction.Y, 1);
  EXPECT_EQ((*skin->FLegacyVentPoints)[1]->HitFacet, nullptr);

  struct TSamples {
    TOAddRemoveMaterialFeature* Feature;
    std::vector<float> Amplitudes;
  };
  for (const TSamples& c :
       {TSamples{skin->FAddRemoveMaterial1, {-0.15f, -0.1f}}, TSamples{skin->FAddRemoveMaterial2, {0.12f}}}) {
    ASSERT_NE(c.Feature, nullptr);
    ASSERT_NE(c.Feature->GetSelection(), nullptr);
    EXPECT_EQ(c.Feature->GetSelection()->Count, static_cast<int32_t>(c.Amplitudes.size()));
    ASSERT_EQ(c.Feature->StrokeParameterCount(), static_cast<int32_t>(c.Amplitudes.size()));
    for (size_t i = 0; i < c.Amplitudes.size(); ++i)
      EXPECT_FLOAT_EQ(c.Feature->GetStrokeParameters(static_cast<int32_t>(i))->Amplitude, c.Amplitudes[i]) << i;
  }
  EXPECT_FLOAT_EQ(skin->FAddRemoveMaterial1->GetStrokeParameters(0)->Radius, 3);
  EXPECT_TRUE(skin->FAddRemoveMaterial1->ColorModel);
  EXPECT_FALSE(skin->FAddRemoveMaterial2->ColorModel);
  EXPECT_TRUE(List("Transform Electronics", "ListBoxPlaneCut").empty());
  EXPECT_FALSE(Logged("selection"));
}

TEST_F(SkinModellingUpgrade, TheComponentsTakeTheOlderTransformsPlaces) {
  // A tree of the layout before the placement features: its plane cut and
  // offset has points, the components sit where the older transforms are.
  Build({{afSFile, "File Impression", 0},
         {afPModel, "Model 1", 1},
         {afOPlaneCutAndOffset, "Plane Cut and Offset", 1},
         {afOFilletFeature, "fillet Tip", 1},
         {afOTipFittings, "transducer Exit", 1},
         {afOExtractChannel, "Extract Channel", 1},
         {afPModel, "Model 58", 1},
         {afSFile, "File Electronics", 0},
         {afPModel, "Model 3", 1},
         {afOTransform, "Transform Electronics", 1},
         {afOTransform, "Transform Extra Electronics", 1},
         {afOTransform, "Transform Transducer", 1},
         {afSFileFeature, "File Tele Coil", 0},
         {afPModelFeature, "model 94", 1},
         {afOTransform, "Transform Tele Coil", 1},
         {afOShapeBool, "Volume Control", 1},
         {afSPlaceVentFeature, "Place Vent", 0}});
  static TSysModel surface;
  skin->FPlaneCutAndOffset->AddBall(surface, {0, 0, 5}, {0, 0, -1});
  // The vent chosen on the place-vent source with its path, the volume
  // control's pick.
  auto* placeVent = dynamic_cast<TSPlaceVentFeature*>(Item("Place Vent")->GetData());
  ASSERT_NE(placeVent, nullptr);
  placeVent->SetSelectedVentID("V3");
  placeVent->GetPath().AddPoint({1, 2, 3});
  placeVent->GetPath().AddPoint({1, 3, 3});
  dynamic_cast<TOShapeBoolFeatureForm*>(Item("Volume Control")->GetData())
      ->Selection()
      .StoreClosest({5, 6, 9}, {0, 0, -1});
  struct TPlaced {
    const char* Transform;
    TMatrix4x4f Matrix;
  };
  const std::vector<TPlaced> placed = {
      {"Transform Electronics", TranslationMatrix4x4f(1, 2, 3)},
      {"Transform Extra Electronics", TranslationMatrix4x4f(-4, 0.5f, 0)},
      {"Transform Transducer", TranslationMatrix4x4f(0, -1, 7.25f)},
      {"Transform Tele Coil", TranslationMatrix4x4f(2, 2, -2)},
  };
  for (const TPlaced& p : placed)
    dynamic_cast<TOTransformFeatureForm*>(Item(p.Transform)->GetData())->SetCurrentMatrix(p.Matrix);
  skin->UpgradeTree();

  auto* place = dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents);
  ASSERT_NE(place, nullptr);
  THearingInstrumentComponentList& components = place->Components();
  ASSERT_EQ(components.Count(), 6);
  EXPECT_EQ(components.GetComponent(0)->GetComponentType(), ctCUSTOM1);
  EXPECT_EQ(components.GetComponent(2)->GetComponentType(), ctCUSTOM2);
  EXPECT_EQ(components.GetComponent(3)->GetComponentType(), ctCUSTOM3);
  EXPECT_EQ(components.GetComponent(5)->GetComponentType(), ctGenericOnSurface);
  const int32_t order[] = {0, 1, 2, 4};
  for (size_t c = 0; c < placed.size(); ++c) {
    SCOPED_TRACE(placed[c].Transform);
    const TMatrix4x4f matrix = components.GetComponent(order[c])->GetMatrix();
    for (int32_t i = 0; i < 16; ++i) EXPECT_NEAR(matrix[i / 4][i % 4], placed[c].Matrix[i / 4][i % 4], 1e-6);
  }
  EXPECT_EQ(Item("Transform Electronics"), nullptr);
  auto* vent = dynamic_cast<THearingInstrumentInitialVentComponent*>(components.GetComponent(3));
  ASSERT_NE(vent, nullptr);
  EXPECT_EQ(vent->VentID, "V3");
  EXPECT_EQ(vent->Spline->PointCount, 2);
  auto* volume = dynamic_cast<THearingInstrumentGenericSurfaceComponent*>(components.GetComponent(5));
  ASSERT_NE(volume, nullptr);
  EXPECT_EQ(volume->Selection->Count, 1);
  EXPECT_FLOAT_EQ(volume->Point.X, 5);
  EXPECT_FLOAT_EQ(volume->Point.Y, 6);
  EXPECT_FLOAT_EQ(volume->Normal.Z, -1);
}

TEST_F(SkinModellingUpgrade, ASecondUpgradeLeavesTheTreeAsItWas) {
  Build(UpgradeNumberedTree());
  skin->UpgradeTree();
  const std::vector<std::string> once = TreeText();
  const std::string margin = Value("Cut Faceplate", "EditExtraMargin");
  const std::string outer = Value("Vent", "EditVentOuterDiameter");
  skin->BindTreeItems();
  skin->UpgradeTree();
  EXPECT_EQ(TreeText(), once);

  EXPECT_EQ(Value("Cut Faceplate", "EditExtraMargin"), margin);
  EXPECT_EQ(Value("Vent", "EditVentOuterDiameter"), outer);
}

// The shipped template is a current tree: the upgrade that every start runs
// on it changes nothing, not even a file name.
TEST_F(SkinModellingUpgrade, TheShippedTemplateIsLeftAsItIs) {
  LoadTemplate();
  ASSERT_GT(doc.FeatureTree.Count(), 100);
  const std::vector<std::string> before = TreeText();
  const std::string faceplate = Value("File Faceplate", "EditSFile");
  const std::string view = Value("File View Faceplate", "EditSFile");
  skin->UpgradeTree();
  EXPECT_EQ(TreeText(), before);
  EXPECT_EQ(Value("File Faceplate", "EditSFile"), faceplate);
  EXPECT_EQ(Value("File View Faceplate", "EditSFile"), view);
  EXPECT_TRUE(shell.Lines.empty()) << shell.Lines.front();
}

// The layout before the placement features comes out as the shipped
// template: the same items in the same places, every field the steps read
// bound, and no stage finds an item missing.
TEST_F(SkinModellingUpgrade, TheTreeBeforeThePlacementFeaturesEndsAsTheShippedTemplate) {
  LoadTemplate();
  const std::vector<std::string> shipped = TreeText();
  ASSERT_GT(shipped.size(), 100u);
  const std::set<std::string> shippedFields = BoundFields();
  const std::vector<std::string> shippedLinks = DependantsText();
  Clear();
  TTempDir dir;
  OpenOlder(dir);
  skin->UpgradeTree();
  EXPECT_TRUE(shell.Lines.empty()) << shell.Lines.front();
  EXPECT_EQ(BoundFields(), shippedFields);
  EXPECT_EQ(TreeText(), shipped);
  EXPECT_EQ(DependantsText(), shippedLinks);
}

// A tree whose shell already reads the faceplate cut's output, but that has
// no cavities yet, gets them behind the shell, chained as the template
// chains them.
TEST_F(SkinModellingUpgrade, TheCavitiesGoInBehindAShellThatFollowsTheFaceplateCut) {
  Build({{afSFile, "File Impression", 0},
         {afPModel, "Model 1", 1},
         {afOLoft, "Loft", 1},
         {afPModel, "Model 11", 1},
         {afOCavity, "Cut Faceplate", 1},
         {afPModel, "Model 12", 1},
         {afOShell, "Shell", 1},
         {afPModel, "Model 33", 1},
         {afSFile, "File Electronics", 0},
         {afPModel, "Model 5", 1},
         {afOTransform, "Transform Electronics", 1},
         {afPModel, "Model 4", 1}});
  skin->UpgradeTree();
  // The chain from the faceplate cut to the lock's cavity, and what each of
  // its items feeds, as in the template; model nodes and model features
  // differ only in the case of their names.
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  const auto chain = [&](const std::vector<std::string>& dependants) {
    std::vector<std::string> lines;
    for (TFeatureTreeItem* item = Item("Cut Faceplate"); item && lines.size() < 7; item = item->GetNextSibling())
      for (const std::string& line : dependants)
        if (lower(line).rfind(lower(item->GetText()) + " ->", 0) == 0) lines.push_back(lower(line));
    return lines;
  };
  const std::vector<std::string> upgraded = chain(DependantsText());
  Clear();
  LoadTemplate();
  const std::vector<std::string> shipped = chain(DependantsText());
  EXPECT_EQ(shipped.size(), 7u);
  EXPECT_EQ(upgraded, shipped);
}

// The upgraded tree is built by the real steps up to the shell: an
// impression loaded, the plane cut's points set, the cut line drawn in the
// intersection cut's editor, and each step's output model not empty.
TEST_F(SkinModellingUpgrade, TheUpgradedTreeIsBuiltToTheShellStep) {
  templatefix::RegisterModellingTemplateForms();
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  TTempDir dir;
  OpenOlder(dir);
  skin->UpgradeTree();
  ASSERT_TRUE(shell.Lines.empty()) << shell.Lines.front();
  // Saved and reopened, as a lab goes on with it another day.
  ASSERT_TRUE(doc.SaveTreeFile(dir.File("upgraded.qvm")));
  Clear();
  doc.LoadTreeFile(dir.File("upgraded.qvm"));
  skin->BindTreeItems();
  skin->UpgradeTree();
  ASSERT_TRUE(shell.Lines.empty()) << shell.Lines.front();
  host.Active = &doc;
  skin->CreateToolbars();

  ASSERT_NO_FATAL_FAILURE(modellingrun::PrepareSteps(*skin, doc, dir));

  skin->GoToProcessStep(9);
  ASSERT_EQ(skin->FCurrentStep, 9);
  ASSERT_NO_FATAL_FAILURE(modellingrun::DrawCutLine(*skin));
  skin->GoToProcessStep(10);
  for (const TMessageRequest& request : messages.Requests()) ADD_FAILURE() << "warning: " << request.Text;
  EXPECT_EQ(skin->FCurrentStep, 10);
  EXPECT_EQ(skin->FStopStep, 0);
  const std::pair<const char*, const char*> steps[] = {{"Plane Cut and Offset", "Model 2"},
                                                       {"Remove Artefacts", "Model 3"},
                                                       {"fillet Tip", "Step Vent 1 input"},
                                                       {"Step Vent 1", "model 9"},
                                                       {"Add/Remove Material 1", "model 22"},
                                                       {"Shell Inner Surface", "model 92"},
                                                       {"Copy Outer Shell", "model 93"},
                                                       {"Initial Placement", "Model 58"},
                                                       {"Add/Remove Material 2", "model 27"},
                                                       {"Copy Shell", "Model 8"},
                                                       {"Close By Plane Cut", "Model 60"},
                                                       {"Keep Largest", "Model 51"},
                                                       {"Spline Cut Full", "model 30"},
                                                       {"Append Top", "model 31"},
                                                       {"Loft", "Model 11"},
                                                       {"Cut Faceplate", "model 12"}};
  for (const auto& [feature, node] : steps) {
    SCOPED_TRACE(feature);
    EXPECT_EQ(GetItemFeatureInterface(Item(feature))->GetState(), rsBuilt);
    EXPECT_GT(Model(node).Facets.Count, 0) << node;
  }
}

TEST_F(SkinModellingUpgrade, TheVentDiametersFollowTheInnerOne) {
  struct TCase {
    double Outer, Inner;
    const char *NewOuter, *InnerOffset, *OuterOffset;
  };
  for (const TCase& c : {TCase{3.5, 1.6, "3.4", "-1.3", "-0.9"}, TCase{3.4, 1.6, "3.4", nullptr, nullptr}}) {
    SCOPED_TRACE(c.Outer);
    Clear();
    Build({{afSFile, "File Impression", 0}, {afPModel, "Model 1", 1}, {afOVent, "Vent", 1}});
    TObject* vent = Item("Vent")->GetData();
    forms.SetControlValue(vent, "EditVentOuterDiameter", FormatGeneral(c.Outer));
    forms.SetControlValue(vent, "EditVentInnerDiameter", FormatGeneral(c.Inner));
    forms.SetControlValue(vent, "EditVentInnerOffsetFromSurface", "-0.7");
    forms.SetControlValue(vent, "EditVentOuterOffsetFromSurface", "-0.6");
    skin->UpgradeTree();
    EXPECT_EQ(forms.ControlValue(vent, "EditVentOuterDiameter"), c.NewOuter);
    EXPECT_EQ(forms.ControlValue(vent, "EditVentInnerOffsetFromSurface"), c.InnerOffset ? c.InnerOffset : "-0.7");
    EXPECT_EQ(forms.ControlValue(vent, "EditVentOuterOffsetFromSurface"), c.OuterOffset ? c.OuterOffset : "-0.6");
  }
}

TEST_F(SkinModellingUpgrade, AStageWhoseItemIsMissingIsSkippedAndLogged) {
  // No electronics transform: the stages that link to it are skipped, the
  // others still run.
  Build({{afSFile, "File Impression", 0}, {afPModel, "Model 1", 1}, {afPModel, "Model 2", 1}});
  skin->UpgradeTree();
  EXPECT_TRUE(Logged("Tree upgrade stage 1 skipped: the tree has no \"Transform Electronics\""));
  EXPECT_TRUE(Logged("Tree upgrade stage 3 skipped: the tree has no \"ID Tag\""));
  EXPECT_TRUE(Logged("Tree upgrade stage 43 skipped: the tree has no \"Fillet Tip\""));
  EXPECT_EQ(Item("File View Electronics"), nullptr);
  EXPECT_NE(Item("Extract Channel"), nullptr);
  EXPECT_NE(Item("File Wax Trap"), nullptr);
  EXPECT_EQ(skin->FExtractChannel, Item("Extract Channel")->GetData());
}

}  // namespace
