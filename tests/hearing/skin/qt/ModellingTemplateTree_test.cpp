// The shipped template tree of the hearing-shell edition: it loads, binds
// every item the steps, the save and the views reach through the skin, its
// operations read and write the model nodes its listing's comments name,
// an impression loaded into it fills the first model node, and saved again
// it reads back item by item.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OPlaneCutAndOffsetFeatureUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFeatureUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/features/OVentFeatureUnit.h"
#include "hearing/placement/OInitialPlacementFeatureUnit.h"
#include "hearing/placement/OPlaceComponentsFeatureUnit.h"
#include "hearing/shell/qt/OSplineCutBFeatureFormUnit.h"
#include "hearing/skin/EKSkinModellingShippedFiles.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "production/qt/ODiffMapFeatureFormUnit.h"
#include "production/qt/OSimpleOperationFeatureFormUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/OShellFeatureUnit.h"

namespace {

// The items that the process steps, the save and the views reach through
// the skin's fields, by node name. "model 86" is not among them: only the
// projection of an older tree's vent points reads it, and the upgrade
// deletes it from every tree that reaches the current layout.
const char* const kItemsTheSkinReads[] = {"File Impression",
                                          "Plane Cut and Offset",
                                          "Remove Artefacts",
                                          "fillet Tip",
                                          "Step Vent 1",
                                          "Add/Remove Material 1",
                                          "Initial Placement",
                                          "Add/Remove Material 2",
                                          "Spline Cut Full",
                                          "Shell Feature",
                                          "Vent Feature",
                                          "transducer Exit",
                                          "Place Components",
                                          "Bool Shapes",
                                          "Transform Head",
                                          "Copy Inner Shell",
                                          "Shell Inner Surface",
                                          "Copy Outer Shell",
                                          "Keep Largest",
                                          "Copy Shell",
                                          "Close By Plane Cut",
                                          "Cavity Top Full Concha",
                                          "Model 7",
                                          "Append Top",
                                          "Loft",
                                          "Cut Faceplate",
                                          "Copy Loft Model",
                                          "Cavity Faceplate",
                                          "Cavity Lock",
                                          "File Lock",
                                          "Model 69",
                                          "Model 74",
                                          "Offset Inside",
                                          "Cavity Inside Faceplate",
                                          "Lock Transformation",
                                          "No Operation Temp 2",
                                          "Substract Vent",
                                          "Copy Difference Map",
                                          "Difference Map",
                                          "Model 29",
                                          "File Top",
                                          "Top Transformation",
                                          "Faceplate Transformation",
                                          "View Faceplate Transformation",
                                          "Mega Faceplate Transformation",
                                          "Wax Trap Transformation",
                                          "Model 65",
                                          "model 93",
                                          "model 83",
                                          "model 12",
                                          "model 48",
                                          "Model 11",
                                          "model 52",
                                          "Model 3",
                                          "Model 1",
                                          "Copy Original Impression",
                                          "File Wax Trap",
                                          "model 57",
                                          "File Faceplate",
                                          "File View Faceplate",
                                          "Copy Spline",
                                          "File Head",
                                          "Fit Head",
                                          "Copy Vent",
                                          "Inner Vent Feature 1",
                                          "model 92",
                                          "Cross Section",
                                          "Distance"};

// The forms of the template's older kinds, which this test binary does not
// pull in by itself.
void RegisterTemplateForms() {
  // SetUp calls this before the tree is loaded, so that the forms of these kinds are known by the
  // time the document meets items that need them.
  RegisterPartAndSourceForms();
  RegisterSimpleOperationForm();
  RegisterDiffMapOperationForm();
}

// The shipped template as a clean build leaves it in the program folder.
std::string ShippedTree() { return GetApplicationDir() + "app/ModellingTree.qvm"; }

// Gives each test its own document with the shipped tree loaded and its items bound to the skin.
// The tests look at the tree from two sides, by node text through Item and NodeModel and by the
// skin's binding through NamedItem and its fields, and compare the two.
class ModellingTemplateTree : public ::testing::Test {
 protected:
  // The order matters: the application and the forms come first, then the global rebuild switch,
  // then the skin, the tree and last the binding. A failed assertion here keeps the test body from
  // running, so the tests may use skin without checking it for null, while TearDown still runs.
  void SetUp() override {
    QtTestApp();
    RegisterTemplateForms();
    // The skin loads its tree with the automatic rebuild off, as every
    // model of the template is empty until an impression is loaded.
    GlobalMordanaProperty().AutoRebuild = false;
    ASSERT_TRUE(std::filesystem::exists(ShippedTree())) << ShippedTree() << " is made by the build";
    // The document takes the skin over, so the fixture holds no ownership and gets a plain pointer
    // back from GetSkin. That pointer must not be used once the document has been given another
    // skin or is gone.
    doc.SetSkin(std::make_unique<TekSkinModelling>());
    skin = dynamic_cast<TekSkinModelling*>(doc.GetSkin());
    doc.LoadTreeFile(ShippedTree());
    // A tree of one item or none counts as not loaded, and the last recorded message is printed as
    // the likely reason.
    ASSERT_GT(doc.FeatureTree.Count(), 1) << messages.LastText();
    // The binding looks for items of the loaded tree, so it has to follow LoadTreeFile. NamedItem
    // and the skin's F fields, which the tests read, are filled from here on.
    skin->BindTreeItems();
  }
  // The switch is global to the test process, so the value found at construction is put back for
  // the tests that follow, even when SetUp stopped halfway.
  void TearDown() override { GlobalMordanaProperty().AutoRebuild = autoRebuild; }
  // The whole tree is searched, and where several items share a text the last one in tree order is
  // returned. A text that is not found gives null without recording a failure, so the caller has
  // to check the result or be sure of the name. The comparison is exact, case included.
  TFeatureTreeItem* Item(const std::string& text) const {
    TFeatureTreeItem* found = nullptr;
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
      if (doc.FeatureTree.GetItem(i)->GetText() == text) found = doc.FeatureTree.GetItem(i);
    return found;
  }
  // Unlike Item, this records a failure for a missing node. Without that, a misspelt name would
  // give null and could pass for an operation that is expected to have no model.
  TSysModel* NodeModel(const std::string& text) {
    TFeatureTreeItem* node = Item(text);
    EXPECT_NE(node, nullptr) << "no model node " << text;
    return node ? doc.GetItemModel(node) : nullptr;
  }

  // Initialised when the fixture is constructed, which is before SetUp turns the switch off, so it
  // holds the value to restore.
  const bool autoRebuild = GlobalMordanaProperty().AutoRebuild;
  // The sink is declared before the scoped object that refers to it and before the document.
  // Members are destroyed in reverse order, so the document goes first, then the scope, and the
  // sink outlives both.
  TRecordingMessageSink messages;
  TScopedMessageSink scoped{messages};
  // Members are built before SetUp runs, so the application has to be brought up inside this
  // initialiser. The comma operator calls QtTestApp first and then yields the new document.
  std::unique_ptr<TAssyForm> owned = (QtTestApp(), std::make_unique<TAssyForm>());
  // An alias for the owned document, which must stay declared after owned because it is bound by
  // dereferencing it.
  TAssyForm& doc = *owned;
  TekSkinModelling* skin = nullptr;
};

// The model nodes an operation item was given by the document.
struct TItemModels {
  // The pointers are untyped because they serve only to compare identity and are not to be
  // followed. Known tells an operation that really has no input, such as one working in place,
  // from an item whose data is of neither class that ModelsOf understands.
  const void* Input = nullptr;
  const void* Output = nullptr;
  bool Known = false;
};
// Operations come in two class families, plain features and forms, with the same two getters but
// reached by separate casts. An item of neither family yields Known false with both pointers null.
// The item itself must not be null.
TItemModels ModelsOf(TFeatureTreeItem* item) {
  if (auto* feature = dynamic_cast<TOFeature*>(item->GetData()))
    return {feature->GetInputModel(), feature->GetOutputModel(), true};
  if (auto* form = dynamic_cast<TOFeatureForm*>(item->GetData()))
    return {form->GetInputModel(), form->GetOutputModel(), true};
  return {};
}

// An item's links by the texts of the items they reach.
std::vector<std::string> LinkTexts(TFeatureLinkList* links) {
  // The texts keep the order of the links, so comparing two results also compares the order. A
  // null list gives an empty result, the same as a list without links.
  std::vector<std::string> names;
  for (int32_t k = 0; links && k < links->Count(); ++k) {
    TObject* entry = links->Get(k);
    // An entry may be a tree item itself or an object that offers the feature interface, in which
    // case the text comes from the item the feature belongs to. An entry that is neither is left
    // out, so the result can be shorter than the list.
    if (auto* item = dynamic_cast<TFeatureTreeItem*>(entry))
      names.push_back(item->GetText());
    else if (IFeatureInterface* feature = GetFeatureInterface(entry))
      names.push_back(feature->GetTreeItem()->GetText());
  }
  return names;
}

// The links that features keep by role, "item/role" to the text of the
// linked item.
std::map<std::string, std::string> RoleLinks(TAssyForm& document) {
  std::map<std::string, std::string> links;
  // An unset link is entered as "-" instead of being dropped, so a lost link shows up in the
  // printed map under its role.
  auto text = [](const TFeature* feature) { return feature ? feature->GetTreeItem()->GetText() : std::string("-"); };
  for (int32_t i = 0; i < document.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = document.FeatureTree.GetItem(i);
    // The slash separates item and role: the vent link of "Place Components" is stored under
    // "Place Components/Vent".
    const std::string name = item->GetText() + "/";
    if (auto* place = dynamic_cast<TOPlaceComponentsFeature*>(item->GetData())) {
      links[name + "InnerShell"] = text(place->GetInnerShellLink());
      links[name + "OuterShell"] = text(place->GetOuterShellLink());
      links[name + "TipFitting"] = text(place->GetTipFittingLink());
      links[name + "Fillet"] = text(place->GetFilletLink());
      links[name + "LoftModel"] = text(place->GetLoftModelLink());
      links[name + "VentModel"] = text(place->GetVentModelLink());
      links[name + "FacePlate"] = text(place->GetFacePlateLink());
      links[name + "Vent"] = text(place->GetVentLink());
    } else if (auto* initial = dynamic_cast<TOInitialPlacementFeature*>(item->GetData())) {
      links[name + "InnerShell"] = text(initial->GetInnerShellLink());
      links[name + "Fillet"] = text(initial->GetFilletLink());
      links[name + "PlaneCut"] = text(initial->GetPlaneCutLink());
      links[name + "FacePlate"] = text(initial->GetFaceplateLink());
    } else if (auto* cut = dynamic_cast<TOSplineCutBFeatureForm*>(item->GetData())) {
      // The cut hands out models, not tree items, so the node is found by searching the tree for
      // the one that holds the same model. A role for which no node matches gets no entry here,
      // unlike the "-" of the placement links, and the comparison with the expected map then fails
      // on the missing key.
      for (int32_t k = 0; k < document.FeatureTree.Count(); ++k) {
        TFeatureTreeItem* node = document.FeatureTree.GetItem(k);
        if (!IsModelNodeKind(TAssyForm::KindOf(node))) continue;
        if (cut->FullTopModel() == document.GetItemModel(node)) links[name + "FullTop"] = node->GetText();
        if (cut->ExtendedImpressionModel() == document.GetItemModel(node))
          links[name + "ExtendedImpression"] = node->GetText();
      }
    }
  }
  return links;
}

// The listing's comments, each block joined into one text.
std::vector<std::string> ListingComments() {
  // This reads the listing in the source tree, not the built template. If it can't be opened the
  // result is empty, and the test that uses it then reports each operation as having no comment.
  std::ifstream in(testsupport::SourcePath("hearing/skin/trees/ModellingTree.txt"));
  std::vector<std::string> blocks;
  // True while the previous line was a comment, so that consecutive comment lines go into the same
  // block.
  bool open = false;
  for (std::string line; std::getline(in, line);) {
    // Only spaces count as indentation. A blank line, or one whose first other character is not
    // '#', closes the block, so a sentence can't run on across listing entries.
    const size_t at = line.find_first_not_of(' ');
    if (at == std::string::npos || line[at] != '#') {
      open = false;
      continue;
    }
    std::string text = line.substr(at + 1);
    if (!open) blocks.emplace_back();
    open = true;
    // The added space keeps the last word of one line apart from the first of the next, so a
    // sentence wrapped in the listing can still be matched as one.
    blocks.back() += " " + text;
  }
  // The patterns expect single spaces. The lines '# "A" reads "B",' and '#   writes "C"' are first
  // joined with four spaces before "writes" and end up as '"A" reads "B", writes "C"'.
  for (std::string& block : blocks) block = std::regex_replace(block, std::regex(" +"), " ");
  return blocks;
}

// Loading must not have raised a message, each listed name must lead to the item of that very
// text, and the items the skin treats by kind must have that kind.
TEST_F(ModellingTemplateTree, LoadsAndBindsEveryItemTheSkinReads) {
  EXPECT_TRUE(messages.Requests().empty()) << messages.LastText();
  // The skin replaces a tree whose header names the other hearing edition
  // by this template, so the template's own header must not name it.
  std::string header(129, '\0');
  // The string is created at the full length because read writes straight into its buffer. Binary
  // mode keeps the bytes as they are in the file.
  std::ifstream(ShippedTree(), std::ios::binary).read(header.data(), 129);
  EXPECT_EQ(header.find("Kestrel"), std::string::npos);
  // The names are collected first, so that one failure lists all the unbound items instead of
  // stopping at the first.
  std::vector<std::string> missing;
  for (const char* name : kItemsTheSkinReads)
    if (!skin->NamedItem(name) || skin->NamedItem(name)->GetText() != name) missing.emplace_back(name);
  EXPECT_TRUE(missing.empty()) << "not bound: " << testing::PrintToString(missing);

  // The kinds the skin relies on.
  const std::pair<const char*, TAssyFeature> kinds[] = {{"Top Transformation", afOTransformation},
                                                        {"Faceplate Transformation", afOTransformation},
                                                        {"View Faceplate Transformation", afOTransformation},
                                                        {"Mega Faceplate Transformation", afOTransformation},
                                                        {"Loft", afOLoft},
                                                        {"Vent Feature", afOVentFeature},
                                                        {"transducer Exit", afOTipFittings},
                                                        {"Bool Shapes", afOBoolShapes},
                                                        {"Plane Cut and Offset", afOPlaneCutAndOffset},
                                                        {"Add/Remove Material 1", afOAddRemoveMaterial},
                                                        {"Add/Remove Material 2", afOAddRemoveMaterial},
                                                        {"File Impression", afSFile},
                                                        {"Spline Cut Full", afOSplineCutB},
                                                        {"Shell Feature", afOShellFeature},
                                                        {"Shell Inner Surface", afOShell},
                                                        {"Place Components", afOPlaceComponentsFeature},
                                                        {"Initial Placement", afOInitialPlacementFeature},
                                                        {"Step Vent 1", afOStepVentFeature},
                                                        {"fillet Tip", afOFilletFeature},
                                                        {"File Head", afSFileFeature},
                                                        {"Cross Section", afI2DSlice},
                                                        {"Distance", afI3DDistance}};
  for (const auto& [name, kind] : kinds) {
    TFeatureTreeItem* item = Item(name);
    // Fatal, because the kind is read from the item on the next line.
    ASSERT_NE(item, nullptr) << name;
    EXPECT_EQ(TAssyForm::KindOf(item), kind) << name;
  }
  EXPECT_NE(dynamic_cast<IFileSourceForm*>(skin->NamedItem("File Impression")->GetData()), nullptr);
}

// The listing's comments are treated as the specification. Sentences of two fixed forms are turned
// into a map from operation to nodes, and the map is checked against the tree in both directions:
// each operation needs a sentence, and each sentence needs an operation. Rewording such a comment
// in the listing can therefore fail this test.
TEST_F(ModellingTemplateTree, EveryOperationReadsAndWritesTheNodesItsCommentNames) {
  // '"X" reads "A", writes "B"' and '"X" works on "B" in place'.
  const std::regex readsWrites(R"re("([^"]+)" reads "([^"]+)",? writes "([^"]+)")re");
  const std::regex inPlace(R"re("([^"]+)" works on "([^"]+)" in place)re");
  // Maps an operation to its input and output node. An empty input marks an operation in place,
  // and a later sentence about the same operation replaces an earlier one.
  std::map<std::string, std::pair<std::string, std::string>> named;
  for (const std::string& block : ListingComments()) {
    for (std::sregex_iterator m(block.begin(), block.end(), readsWrites), end; m != end; ++m)
      named[(*m)[1]] = {(*m)[2], (*m)[3]};
    for (std::sregex_iterator m(block.begin(), block.end(), inPlace), end; m != end; ++m)
      named[(*m)[1]] = {"", (*m)[2]};
  }
  std::set<std::string> operations;
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc.FeatureTree.GetItem(i);
    // Only items of the 'O' family are operations here; model nodes, sources and other kinds are
    // not expected to be described by such a sentence.
    if (AssyFeatureFamily(TAssyForm::KindOf(item)) != 'O') continue;
    const std::string text = item->GetText();
    operations.insert(text);
    auto said = named.find(text);
    if (said == named.end()) {
      ADD_FAILURE() << "no comment names the models of " << text;
      continue;
    }
    const TItemModels models = ModelsOf(item);
    ASSERT_TRUE(models.Known) << text;
    // For '"X" works on "B" in place' the entry is {"", "B"}: the input must be null and the
    // output must be the model of "B".
    const void* input = said->second.first.empty() ? nullptr : NodeModel(said->second.first);
    EXPECT_EQ(models.Input, input) << text << " reads " << said->second.first;
    // Checked on its own, because the comparison that follows would also hold if both the output
    // and the node's model were null.
    EXPECT_NE(models.Output, nullptr) << text;
    EXPECT_EQ(models.Output, NodeModel(said->second.second)) << text << " writes " << said->second.second;
  }
  // This is the other direction: a sentence about an item that was renamed, removed or is not an
  // operation finds a count of 0 and fails.
  for (const auto& [text, nodes] : named) EXPECT_EQ(operations.count(text), 1u) << "a comment names " << text;

  // The copies start from the node they copy, each source writes its first
  // model node.
  const std::pair<const char*, const char*> copies[] = {
      {"Copy Shell", "model 27"},       {"Copy Loft Model", "Model 11"},    {"Copy Inner Shell", "model 22"},
      {"Copy Outer Shell", "model 22"}, {"Copy Vent", "Model 1"},           {"Copy Original Impression", "Model 1"},
      {"Copy Spline", "Model 51"},      {"Copy Difference Map", "Model 29"}};
  // A copy is linked to a tree item, not to a model, so the items themselves are compared.
  for (const auto& [copy, node] : copies) {
    auto* form = dynamic_cast<TSCopyFeatureForm*>(Item(copy)->GetData());
    ASSERT_NE(form, nullptr) << copy;
    EXPECT_EQ(form->LinkedItem(), Item(node)) << copy << " copies " << node;
  }
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* item = doc.FeatureTree.GetItem(i);
    auto* source = dynamic_cast<TSFeature*>(item->GetData());
    // A source without a child has no model node below it to compare with and is passed over.
    if (!source || !item->GetFirstChild()) continue;
    EXPECT_EQ(static_cast<const void*>(source->GetOutputModel()), doc.GetItemModel(item->GetFirstChild()))
        << item->GetText();
  }
}

// Takes the path of a user's file: a body is written as STL, named in the form and loaded with its
// OK button, and the result is looked up in the tree.
TEST_F(ModellingTemplateTree, AnImpressionLoadedIntoFileImpressionFillsModel1) {
  TTempDir dir;
  // The shipped canal template stands in for an impression: a closed ear-like
  // body.
  ASSERT_FALSE(WriteModellingShippedFiles(dir.Path().string() + "/").empty());
  TSysModel impression;
  // Loaded separately from the document, to have a facet count that does not depend on the form
  // under test.
  impression.LoadFromVRML(dir.File("CanalTemplate.wrl"), nullptr, 0, 100);
  ASSERT_GT(impression.Facets.Count, 0);
  impression.SaveToSTLFile(dir.File("ear.stl"), nullptr);

  auto* form = dynamic_cast<TSFileFeatureForm*>(skin->NamedItem("File Impression")->GetData());
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(form->GetAfterLoadSkin(), skin) << "the binding gives the form its skin";
  form->SetFileName(dir.File("ear.stl"));
  form->BtnOKClick();
  // The facet count is what can be compared here: STL stores each triangle with its own corners,
  // so the vertex structure is rebuilt on loading.
  EXPECT_EQ(NodeModel("Model 1")->Facets.Count, impression.Facets.Count) << messages.LastText();
  // The operation after it reads the loaded model.
  EXPECT_EQ(ModelsOf(Item("Plane Cut and Offset")).Input, NodeModel("Model 1"));
}

// The saved file is read into a second document, and both trees are walked side by side. Pointers
// can't match between two documents, so items and links are compared by text, kind and level.
TEST_F(ModellingTemplateTree, TheSavedTemplateReadsBackItemByItem) {
  TTempDir dir;
  const std::string saved = dir.File("again.qvm");
  ASSERT_TRUE(doc.SaveTreeFile(saved));
  QtTestApp();
  // This document gets no skin and no binding, so what is compared comes from the file alone.
  TAssyForm again;
  again.LoadTreeFile(saved);
  // Fatal, because the loop below uses one index for both trees.
  ASSERT_EQ(again.FeatureTree.Count(), doc.FeatureTree.Count());
  // The placement features and the intersection cut keep their links by
  // role, as the listing gives them.
  const std::map<std::string, std::string> roles = {{"Initial Placement/InnerShell", "model 92"},
                                                    {"Initial Placement/Fillet", "fillet Tip"},
                                                    {"Initial Placement/PlaneCut", "Plane Cut and Offset"},
                                                    {"Initial Placement/FacePlate", "model 63"},
                                                    {"Place Components/InnerShell", "model 92"},
                                                    {"Place Components/OuterShell", "model 93"},
                                                    {"Place Components/TipFitting", "transducer Exit"},
                                                    {"Place Components/Fillet", "fillet Tip"},
                                                    {"Place Components/LoftModel", "model 67"},
                                                    {"Place Components/VentModel", "Inner Vent Feature 1"},
                                                    {"Place Components/FacePlate", "model 52"},
                                                    {"Place Components/Vent", "Vent Feature"},
                                                    {"Spline Cut Full/FullTop", "Model 7"},
                                                    {"Spline Cut Full/ExtendedImpression", "Model 60"}};
  // The loaded template is checked before the copy read back, so a failure tells a wrong link in
  // the template from one lost in saving or reading. Comparing whole maps also rejects a role that
  // is not listed.
  EXPECT_EQ(RoleLinks(doc), roles);
  EXPECT_EQ(RoleLinks(again), roles);
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) {
    TFeatureTreeItem* was = doc.FeatureTree.GetItem(i);
    TFeatureTreeItem* is = again.FeatureTree.GetItem(i);
    SCOPED_TRACE(was->GetText());
    EXPECT_EQ(is->GetText(), was->GetText());
    EXPECT_EQ(TAssyForm::KindOf(is), TAssyForm::KindOf(was));
    EXPECT_EQ(is->Level(), was->Level());
    IFeatureInterface* before = GetItemFeatureInterface(was);
    IFeatureInterface* after = GetItemFeatureInterface(is);
    // Both items must have a feature or both lack one. After this, testing one of them for null is
    // enough to guard the link comparison for both.
    ASSERT_EQ(after != nullptr, before != nullptr);
    if (!before) continue;
    // Inputs and dependants are the two directions of the links, and each is compared in order.
    EXPECT_EQ(LinkTexts(after->GetInputs()), LinkTexts(before->GetInputs()));
    EXPECT_EQ(LinkTexts(after->GetDependants()), LinkTexts(before->GetDependants()));
  }
}

// A cast from a null field gives null as well, so each of these lines fails both when the item was
// not bound and when its form is of the wrong class.
TEST_F(ModellingTemplateTree, TheFormsTheStepsTalkToServeThem) {
  // The steps reach these forms only through what they implement; a form
  // that did not would be passed over without a word.
  EXPECT_NE(dynamic_cast<IHearingShellIntersectionCut*>(skin->FSplineCutFull), nullptr);
  EXPECT_NE(dynamic_cast<IHearingShellLoft*>(skin->FLoft), nullptr);
  EXPECT_NE(dynamic_cast<IHearingShellClosingPlane*>(skin->FCloseByPlaneCut), nullptr);
  EXPECT_NE(dynamic_cast<IHearingShellStepLinks*>(skin->FCavityTopFullConcha), nullptr);
  EXPECT_NE(dynamic_cast<IHearingShellStepLinks*>(skin->FAppendTop), nullptr);
  EXPECT_NE(dynamic_cast<IHearingShellCutCache*>(skin->FCutFaceplate), nullptr);
  EXPECT_NE(dynamic_cast<IHearingShellTipPlane*>(skin->FShellInnerSurface), nullptr);
  EXPECT_NE(dynamic_cast<TOShellFeature*>(skin->FShellFeature), nullptr);
  EXPECT_NE(dynamic_cast<TOFilletFeature*>(skin->FNewFilletTip), nullptr);
  EXPECT_NE(dynamic_cast<TOInitialPlacementFeature*>(skin->FInitialPlacement), nullptr);
  EXPECT_NE(dynamic_cast<TOPlaceComponentsFeature*>(skin->FPlaceComponents), nullptr);
  // These two are looked up by the name of the skin's field, not by the node text that NamedItem
  // takes.
  EXPECT_NE(skin->TreeFieldItem("FModel7"), nullptr);
  EXPECT_NE(skin->TreeFieldItem("FModel65"), nullptr);
}

}  // namespace
