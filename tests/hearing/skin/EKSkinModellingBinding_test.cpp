// The hearing-shell skin's binding of the template tree's named items: both
// naming schemes, exact comparison, the two "Shape boolean" items decided by
// the item after them, the later of two equal names, the impression form's
// hook, and the interfaces that answer from the binding.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "editing/OTransformationFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/HearingShellTransducerUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/shell/HearingShellSkinUnit.h"
#include "hearing/shell/jaCustomizationUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "skins/SkinTestSupport.h"

namespace {

// An item's data in the tests: any object, told apart by its address.
class TPlainData : public TObject {};

// A load-file form as far as the binding sees it.
class THookedFileForm : public TObject, public IFileSourceForm {
 public:
  void SetFileName(const std::string& value) override { FileName = value; }
  void SetAfterLoad(TObject* skin, std::function<void()> callback) override {
    Skin = skin;
    AfterLoad = std::move(callback);
  }
  std::string FileName;
  TObject* Skin = nullptr;
  std::function<void()> AfterLoad;
};

// A document with its skin; the document frees the items' data.
class BindingTree {
 public:
  BindingTree() {
    auto skin = std::make_unique<TekSkinModelling>();
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
  }
  // Adds a top-level item (or a child of Parent) with data of its own.
  TFeatureTreeItem* Add(const std::string& text, TFeatureTreeItem* parent = nullptr,
                        std::unique_ptr<TObject> data = nullptr) {
    TFeatureTreeItem* item = Document.FeatureTree.Add(parent, text);
    if (!data) data = std::make_unique<TPlainData>();
    item->SetData(data.release());
    return item;
  }
  // Takes an item out with its data.
  void Remove(TFeatureTreeItem* item) {
    std::unique_ptr<TObject> data(item->GetData());
    item->SetData(nullptr);
    Document.FeatureTree.Delete(item);
  }
  // The fields that hold data after the binding.
  std::set<std::string> BoundFields() const {
    std::set<std::string> bound;
    for (std::string_view name : TekSkinModelling::TreeFieldNames())
      if (Skin->TreeField(name)) bound.emplace(name);
    return bound;
  }

  TAssyForm Document;
  TekSkinModelling* Skin = nullptr;
};

TEST(SkinModellingBinding, TheTableHas265DistinctFieldsAndAnEmptyTreeBindsNone) {
  const auto& names = TekSkinModelling::TreeFieldNames();
  EXPECT_EQ(names.size(), static_cast<size_t>(TekSkinModelling::kTreeFieldCount));
  EXPECT_EQ(std::set<std::string_view>(names.begin(), names.end()).size(), names.size());

  BindingTree empty;
  empty.Skin->BindTreeItems();
  EXPECT_TRUE(empty.BoundFields().empty());

  // A skin without a document binds nothing and does not fail.
  TekSkinModelling alone;
  alone.BindTreeItems();
  EXPECT_EQ(alone.NamedItem("File Impression"), nullptr);
}

TEST(SkinModellingBinding, TheNumberedSchemeBindsTheSameFieldsAsTheDescriptiveOne) {
  // Every field with a name in each scheme, the descriptive tree against the
  // numbered one.
  const std::vector<std::pair<std::string, std::string>> pairs = {
      {"File Impression", "File 1"},
      {"File Electronics", "File 2"},
      {"File Top", "File 3"},
      {"File Transducer", "File 4"},
      {"File Faceplate", "File 5"},
      {"File Simple Electronics", "File 6"},
      {"File Extra Electronics", "File 7"},
      {"File View Electronics", "File 8"},
      {"File Faceplate Top", "File 9"},
      {"Copy Shell", "Copy 1"},
      {"Copy Milling", "Copy 2"},
      {"Copy Difference Map", "Copy 3"},
      {"Copy Inner Shell", "Copy 4"},
      {"Copy Spline", "Copy 5"},
      {"Transform Electronics", "Transform 1"},
      {"Transform Top", "Transform 2"},
      {"Transform Transducer", "Transform 3"},
      {"Transform Faceplate", "Transform 4"},
      {"Transform Milling 1", "Transform 5"},
      {"Transform Milling 2", "Transform 6"},
      {"Transform Extra Electronics", "Transform 7"},
      {"Transform Simple Electronics", "Transform 8"},
      {"Transform View Electronics", "Transform 9"},
      {"Transform Faceplate Top", "Transform 10"},
      {"Offset Impression", "Offset Surface 1"},
      {"Offset Inner Shell", "Offset Surface 2"},
      {"Fillet Tip", "Fillet 1"},
      {"Remove Artefacts", "Remove Artefacts 1"},
      {"Remove Material", "Remove material 1"},
      {"Add Material", "Add material 1"},
      {"Plane Cut Impression", "Plane-Cut 1"},
      {"Plane Cut Faceplate", "Plane-Cut 2"},
      {"Spline Cut", "Spline-Cut 1"},
      {"Append Top", "Append 1"},
      {"Loft", "Loft 1"},
      {"Shell", "Shell 1"},
      {"Vent", "Vent 1"},
      {"ID Tag", "ID Tag 1"},
      {"Substract Guidelines", "Cavity 1"},
      {"Cut Faceplate", "Cavity 2"},
      {"Difference Map", "Difference map 1"},
      {"Decimate Inner Shell", "Decimate 1"},
      {"Model 94", "model 94"},
  };
  BindingTree descriptive;
  BindingTree numbered;
  for (const auto& [name, number] : pairs) {
    descriptive.Add(name);
    numbered.Add(number);
  }
  descriptive.Skin->BindTreeItems();
  numbered.Skin->BindTreeItems();
  // "Loft" takes only a loft form, so plain data leaves it out of both.
  EXPECT_EQ(descriptive.BoundFields().size(), pairs.size() - 1);
  EXPECT_EQ(numbered.BoundFields(), descriptive.BoundFields());
  EXPECT_TRUE(numbered.BoundFields().count("FSubtractGuidelines"));
  for (size_t k = 0; k < pairs.size(); ++k) {
    // Each field holds its own tree's item, reached by either name.
    TFeatureTreeItem* item = numbered.Document.FeatureTree.GetItem(static_cast<int32_t>(k));
    if (pairs[k].first == "Loft") continue;
    EXPECT_EQ(numbered.Skin->NamedItem(pairs[k].first), item) << pairs[k].first;
    EXPECT_EQ(numbered.Skin->NamedItem(pairs[k].second), item) << pairs[k].second;
  }
}

TEST(SkinModellingBinding, NamesCompareExactlyCaseIncluded) {
  struct TCase {
    const char* Text;
    const char* Field;  // empty: binds nothing
  };
  const TCase cases[] = {
      {"fillet Tip", "FNewFilletTip"},
      {"Fillet Tip", "FFilletTip"},
      {"Transducer Exit", "FTransducerExit"},
      {"Model 4", "FModel4"},
      {"model 4", "FNewModel4"},
      {"MODEL 4", ""},
      {"Model 6", ""},
      {"model 94", "FModel94"},
      {"Model Auto Carve", "FModelAutoCarve"},
      {"File ID-Tag", "FFileIDTag"},
      {"Text/Logo", "FTextLogo"},
      {"Substract Vent", "FSubtractVent"},
      {"File Impression ", ""},
      {"Add/Remove Material 1", ""},  // of the wrong kind
  };
  for (const TCase& c : cases) {
    BindingTree tree;
    TFeatureTreeItem* item = tree.Add(c.Text);
    tree.Skin->BindTreeItems();
    const std::set<std::string> expected = *c.Field ? std::set<std::string>{c.Field} : std::set<std::string>{};
    EXPECT_EQ(tree.BoundFields(), expected) << c.Text;
    if (*c.Field) {
      EXPECT_EQ(tree.Skin->TreeField(c.Field), item->GetData()) << c.Text;
      EXPECT_EQ(tree.Skin->TreeFieldItem(c.Field), item) << c.Text;
    }
  }
  // A field of a fixed class takes data of its class.
  BindingTree typed;
  TFeatureTreeItem* exit = typed.Add("transducer Exit", nullptr, std::make_unique<TOTipFittingsFeature>());
  typed.Add("Top Transformation", nullptr, std::make_unique<TOTransformationFeature>());
  typed.Skin->BindTreeItems();
  EXPECT_EQ(typed.BoundFields(), (std::set<std::string>{"FNewTransducerExit", "FTopTransformation"}));
  EXPECT_EQ(typed.Skin->FNewTransducerExit, exit->GetData());
  EXPECT_EQ(typed.Skin->NamedItem("transducer Exit"), exit);
}

TEST(SkinModellingBinding, ShapeBooleansBindByTheItemAfterThem) {
  struct TCase {
    std::vector<std::string> Texts;  // top-level items; "+" before a text makes it a child of the one before
    std::string Field;
  };
  const TCase cases[] = {
      {{"Shape boolean 1", "Model 81"}, "FVolumeControlShell"},
      {{"Shape boolean 1", "Model 13"}, "FTransducerExit"},
      {{"Shape boolean 2", "Model 81"}, "FVolumeControlShell2"},
      {{"Shape boolean 2", "Model 13"}, "FStickerIndent"},
      // Tree order runs into the children.
      {{"Shape boolean 1", "+Model 81"}, "FVolumeControlShell"},
      // The last item of the tree has no next item: not the volume control.
      {{"Model 13", "Shape boolean 1"}, "FTransducerExit"},
      {{"Model 13", "Shape boolean 2"}, "FStickerIndent"},
  };
  for (const TCase& c : cases) {
    BindingTree tree;
    TFeatureTreeItem* shape = nullptr;
    TFeatureTreeItem* last = nullptr;
    for (const std::string& text : c.Texts) {
      const bool child = text[0] == '+';
      last = tree.Add(child ? text.substr(1) : text, child ? last : nullptr);
      if (text.rfind("Shape boolean", 0) == 0) shape = last;
    }
    tree.Skin->BindTreeItems();
    EXPECT_EQ(tree.Skin->TreeField(c.Field), shape->GetData()) << c.Texts[0] << " / " << c.Texts[1];
    EXPECT_EQ(tree.Skin->TreeFieldItem(c.Field), shape);
  }
}

TEST(SkinModellingBinding, TheLaterOfTwoEqualNamesIsKeptAndABindingStartsAfresh) {
  BindingTree tree;
  tree.Add("Vent");
  TFeatureTreeItem* top = tree.Add("Copy Shell");
  TFeatureTreeItem* later = tree.Add("Vent 1", top);  // the other scheme's name of the same field
  TFeatureTreeItem* impression = tree.Add("File 1");
  tree.Skin->BindTreeItems();
  EXPECT_EQ(tree.Skin->FVent, later->GetData());
  EXPECT_EQ(tree.Skin->NamedItem("Vent"), later);

  tree.Remove(later);
  tree.Remove(impression);
  tree.Skin->BindTreeItems();
  EXPECT_EQ(tree.Skin->NamedItem("Vent"), tree.Document.FeatureTree.GetFirst());
  EXPECT_EQ(tree.Skin->FFileImpression, nullptr) << "a removed item is not kept";
}

TEST(SkinModellingBinding, TheImpressionFormRunsTheSkinsHookAfterLoading) {
  TRecordingSkinHost host;
  BindingTree tree;
  tree.Skin->SetHost(&host);
  auto form = std::make_unique<THookedFileForm>();
  THookedFileForm* impression = form.get();
  tree.Add("File 1", nullptr, std::move(form));
  tree.Skin->BindTreeItems();
  EXPECT_EQ(tree.Skin->FFileImpression, impression);
  EXPECT_EQ(impression->Skin, tree.Skin);
  ASSERT_TRUE(impression->AfterLoad);
  host.Enabled["btnEKSkinFixScale"] = true;
  // The form runs a copy of its hook, as the hook takes itself off the form.
  const std::function<void()> hook = impression->AfterLoad;
  hook();
  EXPECT_EQ(host.Enabled, (std::map<std::string, bool>{
                              {"BtnEKCopyToLeft", false}, {"BtnEKCopyToRight", false}, {"btnEKSkinFixScale", false}}));
  EXPECT_FALSE(impression->AfterLoad);

  // The form stays with the document when the skin goes: its hook then does
  // nothing.
  tree.Document.SetSkin(nullptr);
  host.Enabled.clear();
  hook();
  EXPECT_TRUE(host.Enabled.empty());
}

// What the shell and placement forms reach through their document: the
// skin under both of its interfaces, answering from the binding.
TEST(SkinModellingBinding, TheFormsFindTheSkinAndItsItemsThroughTheDocument) {
  BindingTree tree;
  TFeatureTreeItem* electronics = tree.Add("Transform 1");
  auto transformation = std::make_unique<TOTransformationFeature>();
  transformation->SetMatrix(TranslationMatrix4x4f(0, 4, 0));
  tree.Add("Top Transformation", nullptr, std::move(transformation));
  tree.Skin->BindTreeItems();

  IHearingShellSkin* shell = FindHearingShellSkin(&tree.Document);
  ASSERT_EQ(shell, tree.Skin);
  auto* placement = dynamic_cast<IHearingShellPlacement*>(tree.Document.GetSkin());
  ASSERT_NE(placement, nullptr);
  EXPECT_EQ(placement->NamedItem("Transform Electronics"), electronics);
  EXPECT_EQ(shell->NamedItem("Transform 1"), electronics);
  EXPECT_EQ(placement->NamedItem("Initial Vent"), nullptr);
  EXPECT_FALSE(placement->GetSimplifiedMode());
  EXPECT_FALSE(placement->GetViewMode());
  placement->SetPlacementChanged(true);
  placement->SetGlobalChanged(true);
  EXPECT_TRUE(tree.Skin->GetPlacementChanged());
  EXPECT_TRUE(tree.Skin->GetGlobalChanged());
  // The top plane follows "Top Transformation"; without it, the placement.
  EXPECT_FLOAT_EQ(shell->GetTopPlaneMatrix()[1][3], 4.0f);
  tree.Skin->FTopTransformation = nullptr;
  tree.Skin->FPlacementMatrix = TranslationMatrix4x4f(0, -2, 0);
  EXPECT_FLOAT_EQ(shell->GetTopPlaneMatrix()[1][3], -2.0f);

  // Without an order the step list is the customization's "DEFAULT", which
  // the skin makes at creation.
  ASSERT_NE(tree.Skin->GetCustomization(), nullptr);
  EXPECT_EQ(shell->GetCustomizationStepList(), tree.Skin->GetCustomization()->GetStepListList()->FindByID("DEFAULT"));
  EXPECT_EQ(shell->GetOrderEar(), nullptr);
  EXPECT_EQ(shell->GetLoftParameters(), nullptr);
  auto customization = std::make_unique<TjaOstravaCustomization>();
  customization->EnsureDefaultStepList();
  TjaOstravaCustomizationStepList* fallback = customization->GetStepListList()->FindByID("DEFAULT");
  tree.Skin->SetCustomization(std::move(customization));
  EXPECT_EQ(shell->GetCustomizationStepList(), fallback);
  EXPECT_FALSE(shell->GetCommandLineMode());
}

// The transducer placement reads the tip fitting through the skin.
TEST(SkinModellingBinding, TheSkinTellsItsTipFittingsExit) {
  BindingTree tree;
  tree.Skin->BindTreeItems();
  auto* source = dynamic_cast<IHearingShellTransducerExit*>(tree.Document.GetSkin());
  ASSERT_NE(source, nullptr);
  TTipFittingExitInput exit;
  EXPECT_FALSE(source->GetTransducerExit(exit)) << "no fitting in the tree";

  auto fitting = std::make_unique<TOTipFittingsFeature>();
  fitting->FittingRayOrigin = {1, 2, 3};
  fitting->FittingRayDirection = {0, -1, 0};
  fitting->SetFittingDirection({0, 0, 2});
  fitting->SetOffsetHeight(0.5f);
  fitting->SetDepth(3);
  fitting->SetFillTip(true);
  fitting->SetOuterTransducerExit("outer.stl");
  tree.Add("transducer Exit", nullptr, std::move(fitting));
  tree.Skin->BindTreeItems();
  ASSERT_TRUE(source->GetTransducerExit(exit));
  EXPECT_FLOAT_EQ(exit.ExitPoint.Z, 3);
  EXPECT_FLOAT_EQ(exit.ExitDirection.Y, -1);
  EXPECT_FLOAT_EQ(exit.FittingDirection.Z, 1);
  EXPECT_FLOAT_EQ(exit.OffsetHeight, 0.5f);
  EXPECT_FLOAT_EQ(exit.Depth, 3);
  EXPECT_TRUE(exit.FillTip);
  EXPECT_EQ(exit.OuterTransducerExit, "outer.stl");
}

}  // namespace
