// The hearing-shell skin's views: parts shown by expanding their tree items,
// the faceplate's lock rule, the skin colour, the difference view that takes
// the other views over and gives them back, the state after a load and the
// Lock Zoom button.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SFileFeatureUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "hearing/skin/EKSkinModellingToolbars.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "skins/SkinTestSupport.h"

namespace {

// Presses the buttons of a live skin and reads the outcome from the expanded state of tree items,
// the down and enabled state of buttons, the recording host and the global uniform colour. The
// fixture gives the skin a document, a host and a tree of named items, then binds the items and
// creates the toolbars before a test body runs. Most items carry an instance of this empty type as
// data; the impression, the model node and the lock carry richer objects that tests reach through
// borrowed pointers. The uniform colour is process-wide, so the fixture resets it on both sides of
// each test.
class TViewItemData : public TObject {};

// A file form as the impression's: it keeps the skin's hook.
class THookedImpressionForm : public TObject, public IFileSourceForm {
 public:
  void SetFileName(const std::string&) override {}
  // Stores the callback instead of running it, so a test decides when the load finishes and can
  // see whether the hook is still set.
  void SetAfterLoad(TObject*, std::function<void()> callback) override { AfterLoad = std::move(callback); }
  std::function<void()> AfterLoad;
};

// A model node of the older design, as the template's "Model 1" is.
class TOlderModelNode : public TObject, public IModelNodeForm {
 public:
  // Hands out the address of a member, so the model lives exactly as long as its node and a test
  // can preset or read it directly.
  TSysModel* GetNodeModel() override { return &Model; }
  bool GetNodeWireframe() const override { return false; }
  void GetSettingsFromModel() override {}
  TSysModel Model;
};

// A small tree with the items the views expand and collapse, bound to the
// skin, and the skin's toolbars.
class ModellingViews : public ::testing::Test {
 protected:
  void SetUp() override {
    // The raw pointer is taken before the move: the document then owns the skin, and Skin only
    // borrows it. The other fixture pointers are set the same way.
    auto skin = std::make_unique<TekSkinModelling>();
    Skin = skin.get();
    Document.SetSkin(std::move(skin));
    Skin->SetHost(&Host);
    auto impression = std::make_unique<THookedImpressionForm>();
    Impression = impression.get();
    Add("File Impression", std::move(impression));
    // Exactly one of OlderNode and Model1 is set here and the other stays null, so a test that
    // uses Model1 needs the plain fixture.
    if (OlderModel1) {
      auto older = std::make_unique<TOlderModelNode>();
      OlderNode = older.get();
      Add("Model 1", std::move(older));
    } else {
      auto model = std::make_unique<TPModelFeature>(&Document);
      Model1 = model.get();
      Add("Model 1", std::move(model));
    }
    // Tests ask for these items by field name, not by text: "File Top" here is "FFileTop" there.
    for (const char* text : {"Copy Original Impression", "File Top", "Copy Shell", "File Faceplate",
                             "File View Faceplate", "Copy Spline", "File Wax Trap", "Copy Difference Map", "File Head"})
      Add(text);
    auto lock = std::make_unique<TSFileFeature>(&Document);
    Lock = lock.get();
    Add("File Lock", std::move(lock));
    // Binding follows the last Add. A test that adds further items binds again before using them.
    Skin->BindTreeItems();
    Skin->CreateToolbars();
    GlobalBaseProperty().UniformColourOn = false;
  }
  void TearDown() override { GlobalBaseProperty().UniformColourOn = false; }

  TFeatureTreeItem* Add(const std::string& text, std::unique_ptr<TObject> data = nullptr) {
    TFeatureTreeItem* item = Document.FeatureTree.Add(nullptr, text);
    // The item receives a raw pointer released from its unique_ptr, or a fresh placeholder, so no
    // item added here is left without data.
    item->SetData(data ? data.release() : new TViewItemData);
    return item;
  }
  // The field must already be bound to an item, since the result is dereferenced unchecked.
  bool Shown(const char* field) const { return Skin->TreeFieldItem(field)->GetExpanded(); }
  // A click on a view button as the user makes it.
  void Press(TSkinButton* button, bool down) {
    // The new state is set before the handler runs, as the handler is given the button already
    // pressed or raised. It may overrule that state, as the lock rule does by raising the button
    // again.
    button->SetDown(down);
    Skin->ViewButtonClick(*button);
  }

  TRecordingSkinHost Host;
  TAssyForm Document;
  TekSkinModelling* Skin = nullptr;
  THookedImpressionForm* Impression = nullptr;
  TPModelFeature* Model1 = nullptr;
  // Read once, during SetUp; changing it later has no effect on the tree.
  bool OlderModel1 = false;
  TOlderModelNode* OlderNode = nullptr;
  TSFileFeature* Lock = nullptr;
};

class ModellingViewsOlderModelNode : public ModellingViews {
 protected:
  void SetUp() override {
    // Has to come before the base SetUp, which otherwise would build a TPModelFeature for "Model
    // 1".
    OlderModel1 = true;
    ModellingViews::SetUp();
  }
};

TEST_F(ModellingViews, ViewButtonsExpandAndCollapseTheirParts) {
  // Pairs each button with the tree field it drives. Member pointers let the table name buttons
  // that are looked up on the skin of the running test.
  const struct {
    TSkinButton* TekSkinModelling::*Button;
    const char* Field;
  } cases[] = {
      {&TekSkinModelling::FBtnViewEar, "FFileImpression"},
      {&TekSkinModelling::FBtnViewOriginalImpression, "FCopyOriginalImpression"},
      {&TekSkinModelling::FBtnViewShell, "FCopyShell"},
      {&TekSkinModelling::FBtnViewFacePlate, "FFileFaceplate"},
      {&TekSkinModelling::FBtnViewFacePlateTotal, "FFileViewFaceplate"},
      {&TekSkinModelling::FBtnViewSpline, "FCopySpline"},
      {&TekSkinModelling::FBtnViewWaxTrap, "FFileWaxTrap"},
      {&TekSkinModelling::FBtnViewHead, "FFileHead"},
  };
  for (const auto& c : cases) {
    TSkinButton* button = Skin->*c.Button;
    Press(button, true);
    EXPECT_TRUE(Shown(c.Field)) << c.Field;
    EXPECT_TRUE(button->GetDown()) << c.Field;
    Press(button, false);
    EXPECT_FALSE(Shown(c.Field)) << c.Field;
    EXPECT_FALSE(button->GetDown()) << c.Field;
  }
}

TEST_F(ModellingViews, ALockFileKeepsBothFaceplatesHiddenAndTheirButtonsUp) {
  // A file name on the lock feature is enough to put the rule in force; the test loads no geometry
  // itself.
  Lock->SetFileName("Lock.stl");
  Press(Skin->FBtnViewFacePlate, true);
  EXPECT_FALSE(Shown("FFileFaceplate"));
  EXPECT_FALSE(Skin->FBtnViewFacePlate->GetDown());
  Press(Skin->FBtnViewFacePlateTotal, true);
  EXPECT_FALSE(Shown("FFileViewFaceplate"));
  EXPECT_FALSE(Skin->FBtnViewFacePlateTotal->GetDown());

  // Clearing the name lifts the rule, so the same press that was refused above now goes through.
  Lock->SetFileName("");
  Press(Skin->FBtnViewFacePlate, true);
  EXPECT_TRUE(Shown("FFileFaceplate"));
  EXPECT_TRUE(Skin->FBtnViewFacePlate->GetDown());
}

TEST_F(ModellingViews, SkinColourIsTheUniformColourOfModelsWithoutTheirOwn) {
  Skin->FBtnViewOptimalAttr->SetEnabled(true);
  Press(Skin->FBtnViewOptimalAttr, true);
  EXPECT_TRUE(GlobalBaseProperty().UniformColourOn);
  EXPECT_EQ(GlobalBaseProperty().UniformColour, 0x7392B5);
  EXPECT_TRUE(Skin->FBtnViewOptimalAttr->GetDown());

  // A part shown while the skin colour is on keeps it on.
  Press(Skin->FBtnViewShell, true);
  EXPECT_TRUE(GlobalBaseProperty().UniformColourOn);

  Press(Skin->FBtnViewOptimalAttr, false);
  EXPECT_FALSE(GlobalBaseProperty().UniformColourOn);
  EXPECT_FALSE(Skin->FBtnViewOptimalAttr->GetDown());
}

TEST_F(ModellingViews, TheDifferenceViewGivesBackTheNineViewsExactlyAsTheyWere) {
  TSkinButton* nine[] = {
      Skin->FBtnViewEar,       Skin->FBtnViewElectronic, Skin->FBtnViewShell,          Skin->FBtnViewPhone,
      Skin->FBtnViewFacePlate, Skin->FBtnViewSpline,     Skin->FBtnViewFacePlateTotal, Skin->FBtnViewOptimalAttr,
      Skin->FBtnViewWaxTrap};
  // Every mix of states: down or up, enabled or not.
  const bool down[9] = {true, false, true, true, false, true, false, true, false};
  const bool enabled[9] = {true, true, false, true, true, false, true, true, false};
  for (int32_t i = 0; i < 9; ++i) {
    nine[i]->SetEnabled(enabled[i]);
    // Down buttons go through the handler so that their parts are really shown. The comma
    // expression lowers the button first and then passes it on.
    if (down[i])
      Skin->HandleViewButton((nine[i]->SetDown(true), *nine[i]));
    else
      nine[i]->SetDown(false);
  }
  // Without these two preconditions the later checks that the parts are hidden could pass without
  // the difference view having done anything.
  ASSERT_TRUE(Shown("FFileImpression"));
  ASSERT_TRUE(Shown("FCopyShell"));

  Skin->FBtnViewDifference->SetEnabled(true);
  Press(Skin->FBtnViewDifference, true);
  EXPECT_TRUE(Shown("FCopyDifferenceMap"));
  for (TSkinButton* b : nine) {
    EXPECT_FALSE(b->GetEnabled()) << b->Name();
    EXPECT_FALSE(b->GetDown()) << b->Name();
  }
  EXPECT_FALSE(Shown("FFileImpression"));
  EXPECT_FALSE(Shown("FCopyShell"));
  EXPECT_FALSE(GlobalBaseProperty().UniformColourOn);

  Press(Skin->FBtnViewDifference, false);
  EXPECT_FALSE(Shown("FCopyDifferenceMap"));
  for (int32_t i = 0; i < 9; ++i) {
    EXPECT_EQ(nine[i]->GetDown(), down[i]) << nine[i]->Name();
    EXPECT_EQ(nine[i]->GetEnabled(), enabled[i]) << nine[i]->Name();
  }
  EXPECT_TRUE(Shown("FFileImpression"));
  EXPECT_TRUE(Shown("FCopyShell"));
  EXPECT_TRUE(Shown("FCopySpline"));
  // The faceplate is index 4, which was up before, so giving the views back must not show it.
  EXPECT_FALSE(Shown("FFileFaceplate"));
  // The skin colour is index 7, which was down, so its global flag has to return along with the
  // button.
  EXPECT_TRUE(GlobalBaseProperty().UniformColourOn);

  // A step click puts a shown difference view away first.
  Press(Skin->FBtnViewDifference, true);
  Skin->ProcessButtonClick(*Skin->FBtnFillet);
  EXPECT_FALSE(Skin->FBtnViewDifference->GetDown());
  EXPECT_TRUE(Skin->FBtnViewEar->GetDown());
}

TEST_F(ModellingViews, ALoadedImpressionIsShownAloneInTheSkinColour) {
  // Everything the load should reset is first set the other way: two other parts shown, uniform
  // colour on, transparency at 40.
  Skin->TreeFieldItem("FCopyShell")->SetExpanded(true);
  Skin->TreeFieldItem("FFileTop")->SetExpanded(true);
  GlobalBaseProperty().UniformColourOn = true;
  Model1->GetModel()->TransparencyLevel = 40;
  ASSERT_TRUE(Impression->AfterLoad);

  // Runs a copy, because the call clears the form's own AfterLoad; invoking the member directly
  // would destroy the function while it is executing.
  const std::function<void()> hook = Impression->AfterLoad;
  hook();
  EXPECT_TRUE(Shown("FFileImpression"));
  EXPECT_TRUE(Skin->FBtnViewEar->GetDown());
  EXPECT_FALSE(Shown("FCopyShell"));
  EXPECT_FALSE(Shown("FFileTop"));
  EXPECT_FALSE(GlobalBaseProperty().UniformColourOn);
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
  // The colour now sits on the model itself, while the global uniform colour is off.
  EXPECT_EQ(Model1->GetModel()->Color, 0x7392B5u);
  EXPECT_EQ(Model1->GetModel()->TransparencyLevel, 0);
  // The hook has run once and is off the form.
  EXPECT_FALSE(Impression->AfterLoad);
  EXPECT_EQ(Host.Enabled["btnEKSkinFixScale"], false);
}

TEST_F(ModellingViewsOlderModelNode, TheImpressionInAnOlderModelNodeTakesTheSkinColourToo) {
  OlderNode->Model.TransparencyLevel = 40;
  ASSERT_TRUE(Impression->AfterLoad);
  const std::function<void()> hook = Impression->AfterLoad;
  hook();
  EXPECT_EQ(OlderNode->Model.Color, 0x7392B5u);
  EXPECT_EQ(OlderNode->Model.TransparencyLevel, 0);
}

// An open tool's editor, recording its acceptance.
class TToolEditor : public IFeatureEditor {
 public:
  TAssemblyForm* GetAssemblyForm() const override { return nullptr; }
  void SetAssemblyForm(TAssemblyForm*) override {}
  // The item tells which tool the editor belongs to; the test sets it to the cross section's.
  TFeatureTreeItem* GetTreeItem() const override { return Item; }
  void SetTreeItem(TFeatureTreeItem* item) override { Item = item; }
  TObject* GetFeature() const override { return nullptr; }
  void SetFeature(TObject*) override {}
  void Show() override {}
  void Hide() override {}
  bool GetVisible() const override { return true; }
  void UpdateLanguage() override {}
  void RegisterLanguageKeys(const std::string&) override {}
  // Counts instead of setting a flag, so a second, unwanted acceptance would show as 2.
  void AcceptForm() override { ++Accepted; }
  void CancelForm() override {}
  TFeatureTreeItem* Item = nullptr;
  int32_t Accepted = 0;
};

TEST_F(ModellingViews, OpeningOneInspectionToolClosesTheOther) {
  TFeatureTreeItem* crossSection = Add("Cross Section");
  Add("Distance");
  Skin->BindTreeItems();
  TToolEditor editor;
  editor.Item = crossSection;
  Document.SetActiveFeatureForm(&editor);
  // The host button starts down so that its release can be observed.
  Host.Down["BtnOstravaCrossSection"] = true;
  Skin->OpenDistanceTool();
  EXPECT_EQ(editor.Accepted, 1);
  EXPECT_FALSE(Host.Down["BtnOstravaCrossSection"]);
  // Closing the distance tool leaves an editor of another item alone.
  Skin->CloseDistanceTool();
  EXPECT_EQ(editor.Accepted, 1);
  // The editor is a local while the document belongs to the fixture, so the pointer is withdrawn
  // before the editor goes out of scope.
  Document.SetActiveFeatureForm(nullptr);
}

TEST(ModellingHead, TheHeadTemplateOfTheLeftEarGoesIntoFileHead) {
  TAssyForm document;
  auto owned = std::make_unique<TekSkinModelling>();
  TekSkinModelling* skin = owned.get();
  document.SetSkin(std::move(owned));
  // Uses a real file feature, since the result is read from its file name; the fixture's "File
  // Head" holds only placeholder data.
  auto head = std::make_unique<TSFileFeature>(&document);
  TSFileFeature* file = head.get();
  document.FeatureTree.Add(nullptr, "File Head")->SetData(head.release());
  skin->BindTreeItems();
  // Without a plane cut that says otherwise the skin is the left ear's.
  skin->LoadHeadTemplate();
  const std::string name = file->GetFileName();
  // Compares just the last 21 characters, leaving the folder free. The name must be at least that
  // long for substr to have a valid start.
  EXPECT_EQ(name.substr(name.size() - std::string("HeadTemplate_Left.wrl").size()), "HeadTemplate_Left.wrl");
  // Nothing to draw without a place-components feature; the hook is safe.
  skin->OpenGLDraw(0);
  skin->OpenGLDraw(1);
}

TEST_F(ModellingViews, LockZoomNeedsBothEarSkins) {
  // Starts enabled, so the check proves that the update switched it off.
  Host.Enabled["btnEKSkinFixScale"] = true;
  Skin->UpdateFixScaleButton();
  EXPECT_FALSE(Host.Enabled["btnEKSkinFixScale"]);
  // One ear is not enough, nor two ears whose plane cuts are not bound.
  Host.Ears[0] = &Document;
  Host.Ears[1] = &Document;
  Skin->UpdateFixScaleButton();
  EXPECT_FALSE(Host.Enabled["btnEKSkinFixScale"]);
}

}  // namespace
