/*
 * Builds small feature trees in a document and checks what follows from each edit: item texts, the
 * models handed from node to node, input and dependant links, states, colours and messages. The
 * fixture registers plain test classes under the factory's class names before it sets up the tree,
 * so operations and sources here are doubles that can be counted and inspected. BuildBranch then
 * leaves pointers into one branch, and the tests that use it go on to insert, delete, focus or
 * rebuild around them. Class registrations and program settings outlive a document, so they are
 * put back after a test. The caption, class name and sort interval tests need no document.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "FeatureTestSupport.h"
#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFeatureUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/TempDir.h"

namespace {

using namespace feature_test;

// Adds nothing but the constructors, so what GetOutputModel returns in these tests is TSFeature's
// own handling of its model.
class TTestSource : public TSFeature {
 public:
  using TSFeature::TSFeature;
};

// An operation that throws while the model flow wires it.
class TThrowingOperation : public TOFeature {
 public:
  using TOFeature::TOFeature;
  // The text has to match the one AWiringErrorShowsItsOwnMessage looks for in the message sink.
  void SetInputModel(TSysModel*) override { throw std::runtime_error("input refused"); }
};

// Serves for folders, origins, measures and teeth setups: features that sit in the tree but are
// neither a TOFeature nor a TSFeature, so they have no rebuild counter to look at.
class TPlainFeature : public TFeature {
 public:
  using TFeature::TFeature;
};

// Test classes under the names the factory builds for a few kinds.
class DocumentTest : public ::testing::Test {
 protected:
  // The classes are registered before the tree is set up, so a feature created at any later point
  // is already found under its class name.
  void SetUp() override {
    // Rebuilds go no further than the model node below unless a test says.
    GlobalMordanaProperty().AutoRebuild = false;
    // These names must equal what FeatureClassName returns for the kind: afOReduce gives
    // "TOReduceFeatureForm", so inserting that kind builds a TTestOperation. With a misspelt name
    // the dynamic_casts in BuildBranch would not find the test class.
    Register<TTestOperation>("TOReduceFeatureForm");
    Register<TTestOperation>("TOSmoothFeatureForm");
    Register<TTestSource>("TSShapeFeatureForm");
    Register<TTestSource>("TSInputFileFeatureForm");
    Register<TPlainFeature>("TNMeasuresFeatureForm");
    Register<TPlainFeature>("TPOriginFeatureForm");
    Register<TPlainFeature>("TPMeasureFeatureForm");
    Register<TPlainFeature>("TPTeethSetupFeatureForm");
    doc.InitFeatureTree();
  }
  // Runs while doc and the sink still exist, since members are destroyed after it. A name
  // registered twice in one test is also unregistered twice, so the second call meets a name that
  // has already been removed.
  void TearDown() override {
    for (const std::string& name : registered) UnregisterFeatureClass(name);
    GlobalMordanaProperty() = savedApp;
  }
  template <class T>
  void Register(const std::string& name) {
    // The lambda captures nothing and can outlive the fixture's stack frames. Registering a name
    // again is allowed and the newer class wins for later inserts, which the wiring error test
    // depends on.
    RegisterFeatureClass(name, [](TAssyForm* d) { return std::make_unique<T>(d); });
    registered.push_back(name);
  }

  // Follows the interface pointer without a check, so pass only objects that implement the feature
  // interface.
  TFeatureTreeItem* ItemOf(TObject* feature) { return GetFeatureInterface(feature)->GetTreeItem(); }
  TSysModel* ModelOf(TFeatureTreeItem* item) { return doc.GetItemModel(item); }
  // Lists the tree flattened in index order, root first, with children straight after their
  // parent. One comparison therefore checks names, order and number of items together.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) texts.push_back(doc.FeatureTree.GetItem(i)->GetText());
    return texts;
  }
  // A link is stored on both ends: the later item lists the earlier one as input, and the earlier
  // one lists the later one as dependant. A link kept on one side alone counts as missing here.
  bool DependsOn(TFeatureTreeItem* item, TFeatureTreeItem* on) {
    return GetItemFeatureInterface(item)->GetInputs()->IndexOf(on) >= 0 &&
           GetItemFeatureInterface(on)->GetDependants()->IndexOf(item) >= 0;
  }

  // Root, Shape 1 > (Model 1, Reduce 1, Smooth 1, Model 2).
  void BuildBranch() {
    // With no reference item the source lands at the top level, and ensureOutput gives it Model 1
    // as its first child.
    source = doc.AddFeature(afSShape, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/true);
    model1 = ItemOf(source)->GetFirstChild();
    // Reduce 1 goes after Model 1 and has no node below it yet, so ensureOutput appends Model 2.
    reduce = dynamic_cast<TTestOperation*>(
        doc.InsertFeature(afOReduce, model1, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
    // Smooth 1 goes between Reduce 1 and Model 2. A node already follows it, so ensureOutput adds
    // none, and both operations share Model 2 as their output.
    smooth = dynamic_cast<TTestOperation*>(doc.InsertFeature(afOSmooth, ItemOf(reduce), "NONE", /*asChild=*/false,
                                                             /*insertBefore=*/false, /*ensureOutput=*/true));
    model2 = ItemOf(smooth)->GetNextSibling();
  }

  // Copied while the fixture is constructed, before SetUp switches AutoRebuild off, so it holds
  // the settings as they were before the test.
  const TGlobalMordanaProperty savedApp = GlobalMordanaProperty();
  TRecordingMessageSink sink;
  // Must come after sink, which it refers to, and before doc: members are destroyed in reverse
  // order, so the document goes away while the recording sink is still in place.
  TScopedMessageSink scopedSink{sink};
  std::vector<std::string> registered;
  TAssyForm doc;
  // This pointer and the four below are null until BuildBranch runs and are not owned here. After
  // a test deletes an item it must not use the pointers into that item again.
  TObject* source = nullptr;
  TFeatureTreeItem* model1 = nullptr;
  TFeatureTreeItem* model2 = nullptr;
  TTestOperation* reduce = nullptr;
  TTestOperation* smooth = nullptr;
};

// Covers the ways a kind gets its class name. The regular form wraps the kind's own word, as
// afOReduce gives "TOReduceFeatureForm"; others end in "Feature" alone; some use a different word,
// as afOBooler gives "TOBooleanFeature"; and a kind without a class gives an empty name. afOSculpt
// is of that last sort although it has a caption, which ItemNames makes use of.
TEST(FeatureFactory, ClassNamesFollowTheRuleAndItsExceptions) {
  const std::vector<std::pair<TAssyFeature, std::string>> cases = {
      {afOReduce, "TOReduceFeatureForm"},
      {afORegister, "TORegisterFeature"},
      {afOPlaneCutFeature, "TOPlaneCutFeature"},
      {afPModel, "TPFacetmodelFeatureForm"},
      {afORemoveSelfInt, "TORemoveSelfIntersectFeatureForm"},
      {afOBooler, "TOBooleanFeature"},
      {afSFileKVX, "TSFileKVXFeature"},
      {afPModelFeature, "TPModelFeature"},
      {afSFileFeature, "TSFileFeature"},
      {afPOrigin, ""},
      {afNone, ""},
      {afOSculpt, ""},
  };
  for (const auto& [kind, name] : cases) EXPECT_EQ(FeatureClassName(kind), name) << AssyFeatureName(kind);
  EXPECT_TRUE(IsFeatureObjectKind(afOBooler));
  EXPECT_FALSE(IsFeatureObjectKind(afOReduce));
  EXPECT_EQ(GetFeatureCaption(afOReduce), "Reduce");
  // A separate kind has the plural caption "Remove Self Intersections", so the missing "s" is
  // deliberate in the comparison. Captions are not unique and cannot serve to identify a kind.
  EXPECT_EQ(GetFeatureCaption(afORemoveSelfInt), "Remove Self Intersection");
  EXPECT_EQ(GetFeatureCaption(afOShellAudiologistEdit), "Shell Editing by Audiologist");
  EXPECT_EQ(GetFeatureCaption(afPHistory), "DEPRECATED");
  EXPECT_EQ(GetFeatureCaption(afPOrigin), "");
}

// Every kind's default caption, as the Insert menu and new items show it.
TEST(FeatureFactory, EveryKindHasItsDefaultCaption) {
  // The position in this list is the numeric value of the kind, and the trailing numbers mark
  // every tenth entry. A kind inserted in the middle shifts all later entries, so its caption has
  // to go in at the same position. Empty strings are kinds without a caption and must stay as
  // placeholders. The same caption may occur more than once: "Scale" stands at 9, 84 and 162.
  const std::vector<std::string> captions = {
      "",  // 0
      "",
      "Measure",
      "Teeth setup",
      "DEPRECATED",
      "DEPRECATED",
      "Model",
      "Teeth measure",
      "Teeth slice",
      "Scale",
      "Scan preferences",  // 10
      "View 2D slice",
      "Generate report",
      "Model",
      "File",
      "Input model",
      "Reference model",
      "Shape",
      "Scan",
      "DEPRECATED",
      "Copy",  // 20
      "New Model",
      "File",
      "Place Vent",
      "Copy",
      "Measures",
      "Geometric features",
      "Alignment operations",
      "Difference maps",
      "",
      "",  // 30
      "Distance",
      "Angle",
      "Flatness",
      "Freehand align",
      "3 points align",
      "N points align",
      "Feature align",
      "Best fit align",
      "Plane",
      "Point",  // 40
      "Line",
      "Spline",
      "Hole",
      "Cylinder",
      "2D Slice",
      "Difference map",
      "Generate report",
      "",
      "Cross Section",
      "",  // 50
      "3D Distance",
      "Annotations",
      "Reduce",
      "Cleanup Mesh",
      "Refine",
      "Close holes",
      "Transform",
      "Register",
      "Triangulate",
      "Decimate",  // 60
      "DEPRECATED",
      "DEPRECATED",
      "Plane-Cut",
      "DEPRECATED",
      "Difference map",
      "Selection",
      "Delete",
      "Shell",
      "Offset Vertices",
      "Smooth",  // 70
      "Offset Surface",
      "Cavity",
      "Fillet",
      "Shape boolean",
      "Vent",
      "HA Fittings",
      "Loft",
      "Calibrate Lower laser",
      "Append",
      "Add/Remove material",  // 80
      "Spline-Cut",
      "Spline cut and extrude",
      "Spline-CutB",
      "Scale",
      "Spline Close",
      "Milling Preview",
      "Spline Measure",
      "Remove Artefacts",
      "Stop",
      "Save Model",  // 90
      "Remove Self Intersections",
      "Text/Logo",
      "Noise Reduction",
      "Mesh optimization",
      "Milling",
      "Extend Holes",
      "ID Tag",
      "Generate Report",
      "Motion Planning",
      "Spline Extraction",  // 100
      "Last Spline Cut",
      "Last Spline Adjust",
      "Remove Self Intersection",
      "Set Texture",
      "BRDF Material",
      "Last Plane Cut",
      "Compare models",
      "Last Measure",
      "Extract ear channel",
      "Auto fill trigger",  // 110
      "Auto Carving",
      "Close model by plane cut.",
      "Multiple Purpose",
      "Last Top Cut",
      "Twist",
      "Simple Operation",
      "Paint Texture",
      "Point Cloud Quality",
      "Paint Sketch",
      "DEPRECATED",  // 120
      "Plane Intersection Sketch",
      "Plane extraction",
      "Last spring adjustment",
      "Extrude sketch",
      "Best match",
      "Last combine",
      "Edge Fillet",
      "Calibrate Light",
      "Last netto to brutto",
      "Create Printer Supports",  // 130
      "Calculate BRDF",
      "Last Centre Line",
      "Last Spline Adjust",
      "Last standard align",
      "Spline select",
      "Square Selection",
      "Morph Silhouette",
      "Nurbs extraction",
      "Prepeare CAD Model",
      "No Operation",  // 140
      "Tip Fittings",
      "Fillet",
      "File",
      "Tavor Apply Texture",
      "Reduce Texture Size",
      "Extract Center Line",
      "Vent",
      "Bool shapes",
      "Add/Remove Material",
      "Modify Silhouette",  // 150
      "Repair Mesh",
      "Morph",
      "Curvature",
      "",
      "Plane Cut",
      "Ear Mould Offset",
      "Transformation",
      "Plane Cut Auto",
      "",
      "Warp",  // 160
      "Delete",
      "Scale",
      "Decimate",
      "Edge Mark",
      "",
      "Offset Surface",
      "Boolean",
      "",
      "",
      "Average Model",  // 170
      "Homogenise Mesh",
      "Spline Edit",
      "",
      "Fast Decimate",
      "",
      "",
      "Refine Mesh",
      "",
      "Teeth Register",
      "Teeth Scan Register",  // 180
      "Teeth Scan Merge",
      "Annotations",
      "Shell",
      "Spline Fit",
      "Plane Cut and Offset",
      "Step Vent",
      "Place Components",
      "Initial Placement",
      "Auto Carve",
      "Triangulate Container",  // 190
      "Extend and Close Holes",
      "Sculpt",
      "Multiple Point Registration",
      "Debug Operations",
      "Shell Editing by Audiologist",
  };
  // An assertion that stops the test, because the loop below indexes the list by kind and would
  // read past the end of a shorter one.
  ASSERT_EQ(captions.size(), static_cast<size_t>(kAssyFeatureCount));
  for (int32_t kind = 0; kind < kAssyFeatureCount; ++kind)
    EXPECT_EQ(GetFeatureCaption(static_cast<TAssyFeature>(kind)), captions[kind]) << kind;
}

// A source writes to the node below it. An operation writes to the next node further down, and
// takes the node directly above it as input: Reduce 1 reads Model 1 and writes Model 2. Smooth 1
// follows another operation rather than a node, so its input is null while its output is the same
// Model 2.
TEST_F(DocumentTest, ModelsFlowFromNodeToNode) {
  BuildBranch();
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Assembly", "Shape 1", "Model 1", "Reduce 1", "Smooth 1", "Model 2"}));
  ASSERT_NE(ModelOf(model1), nullptr);
  ASSERT_NE(ModelOf(model2), nullptr);
  EXPECT_EQ(dynamic_cast<TTestSource*>(source)->GetOutputModel(), ModelOf(model1));
  EXPECT_EQ(reduce->GetInputModel(), ModelOf(model1));
  EXPECT_EQ(reduce->GetOutputModel(), ModelOf(model2));
  EXPECT_EQ(smooth->GetInputModel(), nullptr);
  EXPECT_EQ(smooth->GetOutputModel(), ModelOf(model2));

  // After the last node, and a source without a child.
  auto* late = dynamic_cast<TTestOperation*>(
      doc.InsertFeature(afOSmooth, model2, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false));
  auto* bare =
      dynamic_cast<TTestSource*>(doc.AddFeature(afSShape, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
  // The branch above was already wired by the inserts. This pass covers the open ends: the late
  // operation stands right after Model 2, yet with no node below it, it receives neither an input
  // nor an output.
  doc.AssignModels();
  EXPECT_EQ(late->GetInputModel(), nullptr);
  EXPECT_EQ(late->GetOutputModel(), nullptr);
  EXPECT_EQ(bare->GetOutputModel(), nullptr);
  EXPECT_FALSE(ItemOf(bare)->HasChildren());
}

// The branch is built before the throwing class takes over the name, so Reduce 1 stays an ordinary
// test operation and only the new item throws.
TEST_F(DocumentTest, AWiringErrorShowsItsOwnMessage) {
  BuildBranch();
  Register<TThrowingOperation>("TOReduceFeatureForm");
  doc.InsertFeature(afOReduce, model2, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  // Drops anything the insert itself reported, so the text checked below can come only from
  // AssignModels. It also shows that SetInputModel is called for an operation with no node after
  // it.
  sink.Clear();
  doc.AssignModels();
  EXPECT_EQ(sink.LastText(), "input refused");
}

TEST_F(DocumentTest, LinksFollowInsertsAndDeletes) {
  BuildBranch();
  TObject* folder = doc.AddFeature(afNMeasures, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  auto check = [&] {
    // Starts at 1 because the root holds no feature, and the loop asks each item for its
    // interface.
    for (int32_t i = 1; i < doc.FeatureTree.Count(); ++i) {
      TFeatureTreeItem* item = doc.FeatureTree.GetItem(i);
      const char family = AssyFeatureFamily(TAssyForm::KindOf(item));
      // Sources and folders begin a new chain, so they must have no input even though other items
      // stand above them.
      if (family == 'S' || family == 'N') {
        EXPECT_EQ(GetItemFeatureInterface(item)->GetInputs()->Count(), 0) << item->GetText();
      } else if (GetItemFeatureInterface(item->GetPrev())) {
        EXPECT_TRUE(DependsOn(item, item->GetPrev())) << item->GetText();
      }
    }
  };
  check();
  EXPECT_EQ(GetItemFeatureInterface(ItemOf(folder))->GetInputs()->Count(), 0);
  // Removing Smooth 1 has to join its neighbours: Model 2 now depends on Reduce 1. The count of
  // one dependant below shows that the link to the deleted item is gone and not merely joined by a
  // new one.
  doc.DeleteItem(ItemOf(smooth));
  check();
  EXPECT_TRUE(DependsOn(model2, ItemOf(reduce)));
  EXPECT_EQ(GetItemFeatureInterface(ItemOf(reduce))->GetDependants()->Count(), 1);
  // Putting an operation back into the joined chain must split the link again, with Smooth 1
  // between Reduce 1 and Model 2.
  doc.InsertFeature(afOSmooth, ItemOf(reduce), "NONE", /*asChild=*/false, /*insertBefore=*/false,
                    /*ensureOutput=*/true);
  check();
}

// "NONE" asks for the kind's caption as the name, giving "Reduce 1" and "Reduce 2", while a given
// name replaces the caption, giving "ear 1". Input models carry no number, so two of them share
// one text. Origins and measures are numbered without a space, but a teeth setup has one.
TEST_F(DocumentTest, ItemNames) {
  TFeatureTreeItem* root = doc.GetRootItem();
  doc.InsertFeature(afOReduce, root, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  doc.InsertFeature(afOReduce, root, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  doc.InsertFeature(afSInputFile, nullptr, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  doc.InsertFeature(afSInputFile, nullptr, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  doc.InsertFeature(afOSmooth, root, "ear", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  doc.InsertFeature(afOSculpt, root, "NONE", /*asChild=*/false, /*insertBefore=*/false,
                    /*ensureOutput=*/false);  // a kind without a class
  doc.InsertOriginFeature(root);
  doc.InsertOriginFeature(root);
  doc.InsertMeasureFeature(root);
  doc.InsertTeethSetupFeature(root);
  const std::vector<std::string> texts = Texts();
  // A count of exactly one catches both a missing name and a number handed out twice.
  for (const char* name : {"Reduce 1", "Reduce 2", "ear 1", "Origin1", "Origin2", "Measure1", "Teeth setup 1"})
    EXPECT_EQ(std::count(texts.begin(), texts.end(), name), 1) << name;
  EXPECT_EQ(std::count(texts.begin(), texts.end(), "Input model"), 2);
  // An item keeps its kind even when no feature could be created for it: the lookup finds it while
  // its data is null. Code that walks the tree must therefore expect items without a feature.
  TFeatureTreeItem* classless = doc.FindItemOfKind(afOSculpt);
  ASSERT_NE(classless, nullptr);
  EXPECT_EQ(classless->GetText(), "Sculpt 1");
  EXPECT_EQ(classless->GetData(), nullptr);
  // The origin sits at the top level beside the root, although the root was passed to the insert.
  EXPECT_EQ(doc.FindItemOfKind(afPOrigin)->GetParent(), nullptr);
}

TEST_F(DocumentTest, ANodeAfterTheLastOneTakesThePreviousLook) {
  BuildBranch();
  // Values unlike those a new model would be expected to have, so a match on Model 3 shows
  // copying. Colour and display flags are carried over; the transparency mode of 3 is not, and
  // Model 3 has 0.
  ModelOf(model2)->Color = 0x00FF00;
  ModelOf(model2)->DisplayFlags = 5;
  ModelOf(model2)->TransparencyMode = 3;
  TObject* late =
      doc.InsertFeature(afOReduce, model2, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true);
  TFeatureTreeItem* model3 = ItemOf(late)->GetNextSibling();
  ASSERT_NE(model3, nullptr);
  EXPECT_EQ(model3->GetText(), "Model 3");
  EXPECT_EQ(ModelOf(model3)->Color, 0x00FF00u);
  EXPECT_EQ(ModelOf(model3)->DisplayFlags, 5);
  EXPECT_EQ(ModelOf(model3)->TransparencyMode, 0);
  EXPECT_EQ(dynamic_cast<TOFeature*>(late)->GetOutputModel(), ModelOf(model3));
}

// The focus moves to the item above: deleting Reduce 1 focuses its sibling Model 1, and deleting
// Model 1, a first child, focuses the parent.
TEST_F(DocumentTest, DeleteFocusesTheNeighbour) {
  BuildBranch();
  doc.DeleteItem(ItemOf(reduce));
  EXPECT_EQ(doc.FeatureTree.GetFocused(), model1);
  doc.DeleteItem(model1);
  EXPECT_EQ(doc.FeatureTree.GetFocused(), ItemOf(source));
  doc.FeatureTree.SetFocused(doc.GetRootItem());
  doc.FeatureTreeKeyDown(kVKDelete);
  // The Delete key on the root does nothing. The four items are Assembly, Shape 1, Smooth 1 and
  // Model 2, after the two deletions above.
  EXPECT_EQ(doc.FeatureTree.Count(), 4);
  doc.FeatureTree.SetFocused(ItemOf(smooth));
  doc.FeatureTreeKeyDown(kVKDelete);
  EXPECT_EQ(Texts(), (std::vector<std::string>{"Assembly", "Shape 1", "Model 2"}));
}

TEST_F(DocumentTest, DeletingAnItemRedrawsAtOnce) {
  struct TCountingShell : IDocumentShell {
    // Adds one for a real document and zero for null, so releasing the drawing document is not
    // counted as a redraw.
    void SetDrawingDocument(TAssyForm* document) override { drawn += document != nullptr; }
    int32_t drawn = 0;
  } shell;
  doc.Shell = &shell;
  BuildBranch();
  // Building the branch may draw as well, so the test compares against the counts taken here. The
  // draw count must grow by exactly one; the state counter need only grow.
  const int32_t before = shell.drawn;
  const int64_t state = doc.GetTreeStateCounter();
  doc.DeleteItem(model1);
  EXPECT_EQ(shell.drawn, before + 1);
  EXPECT_GT(doc.GetTreeStateCounter(), state);
  // The shell is a local that dies before doc does, so the pointer has to be cleared while it is
  // still valid.
  doc.Shell = nullptr;
}

// A skin that takes every tree key it is given.
class TKeySkin : public TDocumentSkin {
 public:
  // The key comes by reference, and setting it to zero reports it as handled. It is recorded
  // first, since the value is lost afterwards.
  void FeatureTreeKeyDown(TObject* sender, int32_t& key, TShiftState) override {
    keys.push_back(key);
    EXPECT_NE(sender, nullptr);
    key = 0;
  }
  std::vector<int32_t> keys;
};

TEST_F(DocumentTest, TheQCPackageShowsStatesAsStylesColoursLinksAndLeavesKeysToItsSkin) {
  const uint8_t edition = GlobalMordanaProperty().Edition;
  // Set before the branch is built, so its features are created under this edition as well as
  // shown under it.
  GlobalMordanaProperty().Edition = kQCPackageEdition;
  BuildBranch();
  TObject* folder = doc.AddFeature(afNMeasures, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  // The cast gives all four entries the type TObject*, without which the braced list has no common
  // type and does not compile.
  for (TObject* f : {source, static_cast<TObject*>(reduce), model1->GetData(), folder})
    EXPECT_EQ(GetFeatureInterface(f)->GetStateDisplayMode(), 1);
  EXPECT_EQ(ModelOf(model1)->RenderInvalid, 1);
  EXPECT_EQ(GetFeatureInterface(folder)->GetState(), rsBuilt) << "a folder has nothing to build";
  EXPECT_EQ(reduce->GetState(), rsNeedsRebuild);

  // Selecting Reduce 1 shows its input red and its dependant green.
  ItemOf(reduce)->SetFocused(/*value=*/true);
  // The test calls the selection handler itself after moving the focus, and the colours are
  // checked only after that call.
  doc.FeatureTreeItemSelectedChange();
  EXPECT_FALSE(model1->GetParentColors());
  // Colours keep red in the lowest byte, so 0x0000FF is pure red and 0x00AA00 a darker green.
  EXPECT_EQ(model1->GetTextColor(), 0x0000FFu);
  EXPECT_EQ(ItemOf(smooth)->GetTextColor(), 0x00AA00u);
  // Model 2 hangs on Smooth 1 and not on the selected Reduce 1, so only direct links are coloured
  // and this item keeps the tree's colours.
  EXPECT_TRUE(model2->GetParentColors());
  // A new selection gives every item the tree's colours back first.
  ItemOf(source)->SetFocused(/*value=*/true);
  doc.FeatureTreeItemSelectedChange();
  EXPECT_TRUE(ItemOf(smooth)->GetParentColors());
  EXPECT_EQ(model1->GetTextColor(), 0x00AA00u) << "the source's node reads the source";

  // Keys go to the skin alone; without one they do nothing.
  const int32_t count = doc.FeatureTree.Count();
  ItemOf(reduce)->SetFocused(/*value=*/true);
  doc.FeatureTreeKeyDown(kVKDelete);
  auto skin = std::make_unique<TKeySkin>();
  // Kept because ownership moves to the document with SetSkin. It stays usable only while the
  // document holds that skin.
  TKeySkin* keys = skin.get();
  doc.SetSkin(std::move(skin));
  doc.FeatureTreeKeyDown(kVKDelete);
  doc.FeatureTreeKeyDown(kVKF2);
  EXPECT_EQ(keys->keys, (std::vector<int32_t>{kVKDelete, kVKF2}));
  // The count was taken before the first Delete key, so this covers the key pressed without a skin
  // as well as the one the skin took.
  EXPECT_EQ(doc.FeatureTree.Count(), count);
  GlobalMordanaProperty().Edition = edition;
}

TEST_F(DocumentTest, DeletingABranchDropsLinksIntoItAndClosesItsEditor) {
  BuildBranch();
  TObject* other = doc.AddFeature(afSShape, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/true);
  TFeatureTreeItem* otherModel = ItemOf(other)->GetFirstChild();
  auto* outsideOp = dynamic_cast<TTestOperation*>(doc.InsertFeature(afOReduce, otherModel, "NONE", /*asChild=*/false,
                                                                    /*insertBefore=*/false, /*ensureOutput=*/true));
  // Explicit links from outside into the branch, both ways.
  outsideOp->AddDependant(ItemOf(smooth));
  GetItemFeatureInterface(model1)->AddDependant(ItemOf(outsideOp));
  // The editor works on Reduce 1, while the item deleted below is its parent. Closing it therefore
  // needs a look at the whole branch and not just at the deleted item.
  TTestEditor editor(&doc);
  editor.SetTreeItem(ItemOf(reduce));
  editor.visible = true;
  doc.SetActiveFeatureForm(&editor);
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scopedUi(ui);
  // Fetched beforehand, because source goes away with its item and can no longer be asked for it.
  TFeatureTreeItem* sourceItem = ItemOf(source);
  doc.DeleteItem(sourceItem);
  // One request for the whole branch, naming its top item, rather than one per deleted item.
  ASSERT_EQ(ui.Count(TRecordingFeatureUIService::TRequestKind::ItemDeleting), 1u);
  EXPECT_EQ(ui.Last().Item, sourceItem);  // told while the item still existed
  EXPECT_EQ(doc.GetActiveFeatureForm(), nullptr);
  EXPECT_FALSE(editor.visible);
  EXPECT_EQ(outsideOp->GetDependants()->Count(), 1);  // only its own model node
  EXPECT_EQ(outsideOp->GetInputs()->Count(), 1);      // only the node above it
  EXPECT_EQ(doc.FindItemOfKind(afOSmooth), nullptr);
}

TEST_F(DocumentTest, KeyFeatureOutput) {
  BuildBranch();
  TObject* late =
      doc.InsertFeature(afOReduce, model2, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  TObject* after = doc.InsertFeature(afOSmooth, ItemOf(late), "NONE", /*asChild=*/false, /*insertBefore=*/false,
                                     /*ensureOutput=*/false);
  // Switching on inserts a node directly behind the operation, so the operation that followed now
  // comes after that node, and the new node is wired as the output at once.
  doc.UpdateKeyFeatureOutput(ItemOf(late), /*on=*/true);
  TFeatureTreeItem* node = ItemOf(late)->GetNextSibling();
  EXPECT_TRUE(IsModelNodeKind(TAssyForm::KindOf(node)));
  EXPECT_EQ(dynamic_cast<TOFeature*>(late)->GetOutputModel(), ModelOf(node));
  EXPECT_EQ(ItemOf(after)->GetPrev(), node);
  // Off removes model nodes among the operation's children only.
  doc.AddFeature(afPModelFeature, ItemOf(late), "NONE", /*asChild=*/true, /*ensureOutput=*/false);
  doc.UpdateKeyFeatureOutput(ItemOf(late), /*on=*/false);
  EXPECT_FALSE(ItemOf(late)->HasChildren());
}

// Reduce 1 and Smooth 1 both write to Model 2. Once Smooth 1 is built, Model 2 no longer holds
// what Smooth 1 started from, so Reduce 1 must run again, once, to bring it back.
TEST_F(DocumentTest, SegmentReRun) {
  BuildBranch();
  for (TFeatureTreeItem* item : {model1, ItemOf(reduce), ItemOf(smooth), model2})
    GetItemFeatureInterface(item)->SetState(rsBuilt);
  doc.RebuildSegmentBefore(ItemOf(smooth));
  EXPECT_EQ(reduce->rebuilds, 1);
  // Unbuilt, before the next node, after a built one: the output is ready.
  smooth->SetState(rsNeedsRebuild);
  reduce->SetState(rsBuilt);
  doc.RebuildSegmentBefore(ItemOf(smooth));
  EXPECT_EQ(reduce->rebuilds, 1);
  // Reduce 1 comes straight after Model 1, so there is no operation between it and its input node
  // and the count stays at 1. Smooth 1 itself is not run by any of the three calls.
  doc.RebuildSegmentBefore(ItemOf(reduce));
  EXPECT_EQ(reduce->rebuilds, 1);
  EXPECT_EQ(smooth->rebuilds, 0);
}

TEST_F(DocumentTest, ShowOutputOfAndHideItemsAfter) {
  BuildBranch();
  TObject* late =
      doc.InsertFeature(afOSmooth, model2, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/false);
  // Everything is made visible first, so an item found hidden below was hidden by the call under
  // test.
  for (int32_t i = 1; i < doc.FeatureTree.Count(); ++i)
    GetItemFeatureInterface(doc.FeatureTree.GetItem(i))->SetVisible(/*value=*/true);
  // Reduce 1 writes to Model 2, so that node is the one kept in view, while Model 1 and the
  // operation after Model 2 are hidden. Smooth 1 lies in the same stretch and stays visible.
  doc.ShowOutputOf(ItemOf(reduce));
  EXPECT_FALSE(GetItemFeatureInterface(model1)->GetVisible());
  EXPECT_TRUE(smooth->GetVisible());
  EXPECT_TRUE(GetItemFeatureInterface(model2)->GetVisible());
  EXPECT_FALSE(GetFeatureInterface(late)->GetVisible());
  EXPECT_TRUE(GetFeatureInterface(source)->GetVisible());
  doc.HideItemsAfter(model1);
  EXPECT_FALSE(reduce->GetVisible());
  EXPECT_FALSE(GetItemFeatureInterface(model2)->GetVisible());
}

TEST_F(DocumentTest, EditItemIsIgnoredWhileAnEditorIsOpen) {
  BuildBranch();
  TTestEditor open(&doc);
  doc.SetActiveFeatureForm(&open);
  doc.FeatureTree.SetFocused(ItemOf(reduce));
  doc.FeatureTreeDblClick();
  EXPECT_EQ(doc.GetActiveFeatureForm(), &open);
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afNone);
  // Clears the borrowed pointer to the local editor, and also lifts the block: the same item now
  // opens, and the active type becomes afOReduce.
  doc.SetActiveFeatureForm(nullptr);
  doc.EditItem(ItemOf(reduce));
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afOReduce);
}

TEST_F(DocumentTest, LookupsAndRightClick) {
  BuildBranch();
  TObject* second =
      doc.InsertFeature(afOReduce, model2, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true);
  EXPECT_EQ(doc.FindItemOfKind(afOReduce), ItemOf(reduce));
  EXPECT_EQ(doc.FindNextItemOfKind(afOReduce, ItemOf(smooth)), ItemOf(second));
  EXPECT_EQ(doc.FindPrevItemOfKind(afOReduce, ItemOf(smooth)), ItemOf(reduce));
  // The child lookup returns the last match, Reduce 2, whereas FindItemOfKind returns the first in
  // the tree, Reduce 1.
  EXPECT_EQ(doc.FindChildOfKind(afOReduce, ItemOf(source)), ItemOf(second));
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scopedUi(ui);
  // A right click moves the focus to the clicked item as well as asking for the popup, so menu
  // commands act on the item under the mouse.
  doc.FeatureTreeMouseDown(TTreeMouseButton::Right, model1, TPoint{10, 20});
  EXPECT_EQ(doc.GetFocusedKind(), afPModelFeature);
  ASSERT_EQ(ui.Requests().size(), 1u);
  EXPECT_EQ(ui.Requests()[0].Kind, TRecordingFeatureUIService::TRequestKind::ShowPopup);
  EXPECT_EQ(ui.Requests()[0].X, 10);
}

TEST_F(DocumentTest, FeatureByIndexAnswersFeatureObjectsOnly) {
  BuildBranch();
  TFeatureTreeItem* formItem = doc.FeatureTree.Add(nullptr, "Old form");
  // The item's data is a form and not a feature object, so the feature lookup answers null while
  // the item lookup still finds the item.
  formItem->SetData(new TTestEditor(&doc));  // stands for a form that is the feature
  EXPECT_EQ(doc.GetFeatureByIndex(model1->AbsoluteIndex()), model1->GetData());
  EXPECT_EQ(doc.GetFeatureByIndex(ItemOf(reduce)->AbsoluteIndex()), reduce);
  EXPECT_EQ(doc.GetFeatureByIndex(formItem->AbsoluteIndex()), nullptr);
  EXPECT_EQ(doc.GetItemByIndex(formItem->AbsoluteIndex()), formItem);
  EXPECT_EQ(doc.GetFeatureByIndex(0), nullptr);  // the root holds nothing
  // The count is one past the last valid index. Both this and a negative index must give null
  // rather than fail.
  EXPECT_EQ(doc.GetFeatureByIndex(doc.FeatureTree.Count()), nullptr);
  EXPECT_EQ(doc.GetFeatureByIndex(-1), nullptr);
}

TEST_F(DocumentTest, AutoRebuildIsTheProgramSettingThatATreeFileMayChange) {
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  app.AllowFileReset = true;
  app.AutoRebuild = true;
  EXPECT_TRUE(doc.GetAutoRebuild());
  TTempDir dir;
  // A copy of the settings goes into the file with AutoRebuild off while the program's own value
  // stays on, so the change seen below can come only from loading.
  TGlobalMordanaProperty writer = app;
  writer.AutoRebuild = false;
  TAssyForm written;
  written.InitFeatureTree();
  WriteTreeFile(written, dir.File("off.qvm"), writer);
  TAssyForm loaded;
  loaded.InitFeatureTree();
  loaded.LoadTreeFile(dir.File("off.qvm"));
  EXPECT_FALSE(app.AutoRebuild);
  EXPECT_FALSE(loaded.GetAutoRebuild());
  EXPECT_FALSE(doc.GetAutoRebuild());  // one setting for every document
}

TEST_F(DocumentTest, SavingAsksBeforeOverwriting) {
  TTempDir dir;
  std::vector<std::string> written;
  // Only records the name and creates no tree file, so the report "new.txt" found below is written
  // by SaveTreeFile itself.
  doc.TreeFileWriter = [&](const std::string& name, TAssyForm&) { written.push_back(name); };
  EXPECT_TRUE(doc.SaveTreeFile(dir.File("new.qvm")));
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_TRUE(std::filesystem::exists(dir.File("new.txt")));
  EXPECT_FALSE(doc.SaveTreeFile(dir.File("new.tree")));  // asked, answered No
  EXPECT_EQ(sink.Count(), 1u);
  std::ofstream(dir.File("old.qvm")) << "x";
  // The answer is queued before the save that asks for it. Without one the question counts as No,
  // the save returns false and the writer is not called, which is why only two names are recorded
  // for three saves.
  sink.ScriptAnswer(mrYes);
  EXPECT_TRUE(doc.SaveTreeFile(dir.File("old.qvm")));
  EXPECT_EQ(sink.Count(), 2u);
  EXPECT_EQ(written.size(), 2u);
}

// Keeps the bytes as they are, line ends included, so file contents can be compared exactly.
std::string ReadWholeFileText(const std::string& fileName) {
  const std::vector<uint8_t> bytes = ReadWholeFile(fileName);
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(DocumentTest, SavingReplacesOnlyAnEarlierReportBesideTheTree) {
  TTempDir dir;
  // Unlike the writer in the previous test this one creates the file, because the test checks that
  // the tree is on disk even when the report is refused.
  doc.TreeFileWriter = [](const std::string& name, TAssyForm&) { std::ofstream(name) << "tree"; };
  // A model exported as ASCII STL under the tree's name stays as it was.
  const std::string model = "solid scan\nendsolid scan\n";
  std::ofstream(dir.File("scan.txt")) << model;
  // Returns true although the report could not be written: the tree is what counts, and the user
  // gets one message naming the file left alone.
  ASSERT_TRUE(doc.SaveTreeFile(dir.File("scan.qvm")));
  EXPECT_EQ(ReadWholeFileText(dir.File("scan.txt")), model);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_NE(sink.LastText().find("report was not written"), std::string::npos) << sink.LastText();
  EXPECT_NE(sink.LastText().find(dir.File("scan.txt")), std::string::npos) << sink.LastText();
  EXPECT_TRUE(std::filesystem::exists(dir.File("scan.qvm")));

  // An earlier report (and an empty file) is replaced without a word.
  sink.Clear();
  // The heading in the first line is what tells an earlier report from a foreign text file. It has
  // to stay in step with the heading the report writer uses.
  std::ofstream(dir.File("new.txt")) << "              Quorin time measure report\r\nold\r\n";
  std::ofstream(dir.File("empty.txt"));
  ASSERT_TRUE(doc.SaveTreeFile(dir.File("new.qvm")));
  EXPECT_EQ(sink.Count(), 0u);
  EXPECT_EQ(ReadWholeFileText(dir.File("new.txt")).find("old"), std::string::npos);
  EXPECT_NE(ReadWholeFileText(dir.File("new.txt")).find("Total modelling time"), std::string::npos);
  ASSERT_TRUE(doc.SaveTreeFile(dir.File("empty.qvm")));
  EXPECT_EQ(sink.Count(), 1u);  // an empty file is no report either
}

// Time passes only when the elapsed time is strictly greater than the interval. 200 days are about
// 1.7e16 nanoseconds, and multiplying that by 1000 to get milliseconds exceeds the 9.2e18 a signed
// 64-bit number can hold, so the conversion must avoid that product.
TEST(DocumentView, SortIntervalHoldsOnACounterThatHasRunForMonths) {
  constexpr int64_t kSecond = 1000000000;  // the program's counter: nanoseconds
  constexpr int64_t kMs = kSecond / 1000;
  constexpr int64_t kMonths = 200LL * 24 * 3600 * kSecond;  // 200 days of uptime
  struct TCase {
    const char* what;
    int64_t last, now, ticksPerSecond;
    int32_t intervalMs;
    bool passed;
  };
  // The longest interval, INT32_MAX milliseconds, is about 24.8 days: 200 days are past it and one
  // day is not. On the counter with 3 ticks a second, one tick is about 333 ms and so more than
  // 250, whereas 240 ticks of the milliseconds counter fall short.
  const std::vector<TCase> cases = {
      {"exactly the interval", 0, 250 * kMs, kSecond, 250, false},
      {"one tick more", 0, 250 * kMs + 1, kSecond, 250, true},
      {"first frame after months", 0, kMonths, kSecond, 250, true},
      {"months on, within the interval", kMonths - 249 * kMs, kMonths, kSecond, 250, false},
      {"months on, past the interval", kMonths - 251 * kMs, kMonths, kSecond, 250, true},
      {"longest interval, months", 0, kMonths, kSecond, INT32_MAX, true},
      {"longest interval, one day", kMonths - 24 * 3600 * kSecond, kMonths, kSecond, INT32_MAX, false},
      {"milliseconds counter", 40, 280, 1000, 250, false},
      {"coarse counter, next tick", 4, 5, 3, 250, true},
      {"coarse counter, same tick", 5, 5, 3, 250, false},
  };
  for (const TCase& c : cases)
    EXPECT_EQ(SortIntervalPassed(c.last, c.now, c.ticksPerSecond, c.intervalMs), c.passed) << c.what;
}

}  // namespace
