#include "features/FeatureInterfaceUnit.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FeatureTestSupport.h"
#include "features/FeatureUIService.h"
#include "platform/MessageSink.h"
#include "support/TempDir.h"

namespace {

using namespace feature_test;
using TKind = TRecordingFeatureUIService::TRequestKind;

TEST(FeatureInterfaceTest, SetProgressMapsIntoTheRange) {
  struct TCase {
    int32_t min, max;
    float percent;
    int32_t expected;
  };
  const TCase cases[] = {
      {0, 100, 150, 100},  {0, 100, -5, 0}, {40, 60, 50, 50}, {60, 40, 80, 60},
      {0, 100, 50.5f, 50}, {0, 3, 50, 2},   {0, 100, NAN, 0},
  };
  TTestDocument doc;
  TTestOperation feature(&doc);
  TGauge other;
  for (const TCase& c : cases) {
    feature.SetProgressMin(c.min);
    feature.SetProgressMax(c.max);
    feature.SetProgress(&other, c.percent);  // a feature object moves its own gauge
    EXPECT_EQ(doc.gauge->GetProgress(), c.expected) << c.min << ".." << c.max << " at " << c.percent;
    EXPECT_EQ(feature.GetProgressPosition(), c.expected);
  }
  EXPECT_EQ(other.GetProgress(), 0);

  // The gauge of a background rebuild wins over the document's.
  feature.FThreadGauge = std::make_unique<TGauge>();
  feature.SetProgressMin(0);
  feature.SetProgressMax(100);
  feature.SetProgress(30);
  EXPECT_EQ(feature.FThreadGauge->GetProgress(), 30);
  TTestOperation alone;
  alone.SetProgress(30);  // no gauge at all
  EXPECT_EQ(alone.GetProgressPosition(), 0);
}

TEST(FeatureInterfaceTest, StateDisplayModesAndShowState) {
  TTestDocument doc;
  auto* f = doc.Add(std::make_unique<TTestOperation>(&doc), "Reduce 1", afOReduce);
  TFeatureTreeItem* item = f->GetTreeItem();
  EXPECT_EQ(item->GetStateImageIndex(), rsNeedsRebuild);
  f->SetState(rsRebuilding);
  EXPECT_EQ(item->GetStateImageIndex(), rsRebuilding);

  f->SetStateDisplayMode(1);
  struct TCase {
    TRebuildState state;
    bool italic, bold;
  };
  for (TCase c : {TCase{rsBuilt, false, false}, TCase{rsRebuilding, true, true}, TCase{rsNeedsRebuild, true, false}}) {
    f->SetState(c.state);
    EXPECT_EQ(item->GetItalic(), c.italic) << int(c.state);
    EXPECT_EQ(item->GetBold(), c.bold) << int(c.state);
  }

  // Show state off: no icon, not italic; bold stays; state changes show nothing.
  f->SetState(rsRebuilding);
  f->SetShowState(/*value=*/false);
  EXPECT_EQ(item->GetStateImageIndex(), -1);
  EXPECT_FALSE(item->GetItalic());
  EXPECT_TRUE(item->GetBold());
  int changes = 0;
  doc.tree.OnItemChange = [&](TFeatureTreeItem*, TTreeItemChange) { ++changes; };
  f->SetState(rsBuilt);
  EXPECT_EQ(f->GetState(), rsBuilt);
  EXPECT_EQ(changes, 0);
  // The same state again does not touch the item; SetShowState always does.
  f->SetShowState(/*value=*/true);
  EXPECT_GT(changes, 0);
  changes = 0;
  item->SetBold(/*value=*/true);
  changes = 0;
  f->SetState(rsBuilt);
  EXPECT_EQ(changes, 0);

  // Part features show no state.
  auto* node = doc.Add(std::make_unique<TTestModelNode>(&doc), "Model 1", afPModelFeature);
  EXPECT_FALSE(node->GetShowState());
  EXPECT_EQ(node->GetTreeItem()->GetStateImageIndex(), -1);
}

TEST(FeatureInterfaceTest, DependantLinksOnBothSides) {
  TTestDocument doc;
  auto* a = doc.Add(std::make_unique<TTestOperation>(&doc), "A", afOReduce);
  auto* b = doc.Add(std::make_unique<TTestOperation>(&doc), "B", afOSmooth);
  EXPECT_TRUE(a->AddDependant(b->GetTreeItem()));
  EXPECT_TRUE(a->AddDependant(b->GetTreeItem()));
  EXPECT_EQ(a->GetDependants()->Count(), 1);
  EXPECT_EQ(b->GetInputs()->Count(), 1);
  EXPECT_EQ(b->GetInputFeature(0), a);

  // RemoveDependant of an item that is not a dependant still takes this
  // feature out of the item's inputs.
  a->GetDependants()->Clear();
  a->RemoveDependant(b->GetTreeItem());
  EXPECT_EQ(b->GetInputs()->Count(), 0);

  a->AddDependant(b->GetTreeItem());
  b->RemoveInput(a->GetTreeItem());
  EXPECT_EQ(a->GetDependants()->Count(), 0);
  EXPECT_EQ(b->GetInputs()->Count(), 0);
}

TEST(FeatureInterfaceTest, FormStateReadsAndWritesTheParentsExpansion) {
  TTestDocument doc;
  auto* source = doc.Add(std::make_unique<TTestOperation>(&doc), "Fil\xC3\xA9 \xE2\x82\xAC\xE2\x98\x83", afOReduce);
  auto* node = doc.Add(std::make_unique<TTestModelNode>(&doc), "Model 1", afPModelFeature, source->GetTreeItem());
  source->GetTreeItem()->SetExpanded(/*value=*/true);
  source->SetVisible(/*value=*/true);

  TFeatureFormState state;
  EXPECT_FALSE(state.FeatureVisible);
  source->GetFormState(state);
  EXPECT_EQ(state.AssyFeature, afOReduce);
  EXPECT_TRUE(state.FeatureVisible);
  EXPECT_TRUE(state.Expanded);
  EXPECT_EQ(state.Name, "Fil\xC3\xA9 \xE2\x82\xAC?");  // the snowman has no 8-bit form

  node->GetTreeItem()->SetExpanded(/*value=*/false);
  node->GetFormState(state);
  EXPECT_TRUE(state.Expanded);  // the parent's flag, never the item's own
  EXPECT_EQ(state.Name, "Model 1");

  source->InitFormState(state);
  EXPECT_FALSE(state.FeatureVisible);
  EXPECT_FALSE(state.Expanded);
  EXPECT_EQ(state.AssyFeature, afPModelFeature);
  EXPECT_EQ(state.Name, "Model 1");

  state.FeatureVisible = true;
  state.Expanded = false;
  node->SetFormState(state);
  EXPECT_TRUE(node->GetVisible());
  EXPECT_TRUE(node->GetPopupMenu().Find("Visible")->Checked);
  EXPECT_FALSE(source->GetTreeItem()->GetExpanded());
  state.Expanded = true;
  source->SetFormState(state);
  EXPECT_TRUE(source->GetTreeItem()->GetExpanded());
}

class HelpSlotTest : public ::testing::Test {
 protected:
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scoped{ui};
  TTempDir dir;
};

TEST_F(HelpSlotTest, HelpToggles) {
  TTestDocument doc;
  TTestOperation f(&doc);
  f.SetHelpKey("", 0);
  f.SetHelpKey("Cut", 1);
  f.SetHelpHeader("Cutting", 1);
  f.SetHelpDescription("Cuts the model.", 1);
  f.SetHelpAVI("cut.avi", 1);
  f.SetHelpHeader("ignored", 10);
  f.ShowHelpByKey("Cut");
  ASSERT_EQ(ui.Count(TKind::ShowHelp), 1u);
  auto shown = ui.Last();
  EXPECT_EQ(shown.Header, "Cutting");
  EXPECT_EQ(shown.Description, "Cuts the model.");
  EXPECT_EQ(shown.MovieFile, "cut.avi");
  EXPECT_EQ(shown.Translator, &doc);
  f.ShowHelp(nullptr, 7);  // open: closes, whatever the index
  EXPECT_EQ(ui.Count(TKind::HideHelp), 1u);
  EXPECT_FALSE(ui.IsHelpWindowVisible());
  f.ShowHelpByKey("");  // slot 0 has the empty key and no text: no empty window
  EXPECT_EQ(ui.Count(TKind::ShowHelp), 1u);
  f.ShowHelpByKey("Cut");
  EXPECT_EQ(ui.Count(TKind::ShowHelp), 2u);
  f.ShowHelp(nullptr, 12);  // open: closes
  f.ShowHelp(nullptr, 12);  // out of range: nothing
  EXPECT_EQ(ui.Count(TKind::ShowHelp), 2u);
}

TEST_F(HelpSlotTest, PicturesAreFoundBelowTheProgramFolderAndKeptOtherwise) {
  { std::ofstream(dir.File("help.bmp")) << "BMpicture"; }
  setenv("WB_PROGRAM_DIR", (dir.Path().string() + "/").c_str(), 1);
  TTestDocument doc;
  TTestOperation f(&doc);
  f.SetHelpImageSmall("help.bmp", 2);  // relative: only below the program folder
  ASSERT_NE(f.GetHelpImageSmall(2), nullptr);
  EXPECT_EQ(f.GetHelpImageSmall(2)->Data.size(), 9u);
  std::string name = "x";
  f.GetHelpImageSmallName(2, name);
  EXPECT_EQ(name, "TBitmap");
  f.GetHelpImageLargeName(2, name);
  EXPECT_EQ(name, "");
  const THelpPicture* before = f.GetHelpImageSmall(2);
  f.SetHelpImageSmall("missing.bmp", 2);
  EXPECT_EQ(f.GetHelpImageSmall(2), before);
  f.SetHelpImageLarge(dir.File("help.bmp"), 2);
  f.ShowHelp(nullptr, 2);
  EXPECT_EQ(ui.Last().PictureFile, dir.File("help.bmp"));

  // Without a document a feature object loads no pictures.
  TTestOperation alone;
  alone.SetHelpImageSmall(dir.File("help.bmp"), 0);
  EXPECT_EQ(alone.GetHelpImageSmall(0), nullptr);
  EXPECT_EQ(alone.GetHelpImageSmall(-1), nullptr);
  unsetenv("WB_PROGRAM_DIR");
}

TEST_F(HelpSlotTest, ErrorsShowOnlyWithAKey) {
  TTestOperation f;
  f.SetErrorHeader("Hole", 0);
  f.ShowError(0);  // no key
  f.ShowErrorByKey("");
  EXPECT_EQ(ui.Count(), 0u);
  f.SetErrorKey("E1", 3);
  f.SetErrorHeader("Too many holes", 3);
  f.SetErrorDescription("Close them first.", 3);
  f.SetErrorImage("Images\\holes.bmp", 3);
  f.ShowErrorByKey("E1");
  ASSERT_EQ(ui.Count(TKind::ShowWarning), 1u);
  EXPECT_EQ(ui.Last().Header, "Too many holes");
  EXPECT_EQ(ui.Last().PictureFile, "Images\\holes.bmp");
  EXPECT_EQ(ui.Last().Translator, nullptr);
}

TEST(FeatureUIServiceTest, HeadlessWarningsGoToTheMessageSink) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  TTestOperation f;
  f.SetErrorKey("E1", 0);
  f.SetErrorHeader("Too many holes", 0);
  f.SetErrorDescription("Close them first.", 0);
  f.ShowError(0);
  ASSERT_EQ(sink.Count(), 1u);
  EXPECT_EQ(sink.LastText(), "Too many holes\nClose them first.");
  EXPECT_EQ(sink.Requests()[0].Type, TMsgDlgType::mtWarning);
}

TEST(FeaturePopupTest, MenuItemsAndTheirActions) {
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scoped(ui);
  TTestDocument doc;
  auto* f = doc.Add(std::make_unique<TTestOperation>(&doc), "Reduce 1", afOReduce);
  TFeatureMenu& menu = f->GetPopupMenu();
  ASSERT_EQ(menu.Count(), 5);
  EXPECT_EQ(menu.GetDefaultItem(), menu.Find("Edit"));

  ui.ChoosePopupItem("Visible");
  f->PopupMenu(10, 20);
  EXPECT_EQ(ui.Last().MenuItems, (std::vector<std::string>{"Visible", "Rebuild", "Edit", "Rename", "Delete"}));
  EXPECT_EQ(ui.Last().X, 10);
  EXPECT_TRUE(f->GetVisible());
  EXPECT_TRUE(menu.Find("Visible")->Checked);
  EXPECT_EQ(doc.GetTreeStateCounter(), 1);
  EXPECT_EQ(doc.redraws, 1);

  f->SetState(rsBuilt);
  menu.Find("Rebuild")->Click();  // rebuilds whatever the state
  EXPECT_EQ(f->rebuilds, 1);
  menu.Find("Edit")->Click();
  EXPECT_EQ(doc.edited, (std::vector<TObject*>{f}));
  menu.Find("Rename")->Click();
  EXPECT_EQ(ui.Last().Kind, TKind::ShowRename);
  EXPECT_EQ(ui.Last().Item, f->GetTreeItem());
  int renames = 0, deletes = 0;
  f->FOnRename = [&](TObject*) { ++renames; };
  f->FOnDelete = [&](TObject*) { ++deletes; };
  menu.Find("Rename")->Click();
  menu.Find("Delete")->Click();
  EXPECT_EQ(renames, 1);
  EXPECT_EQ(deletes, 1);
  EXPECT_EQ(ui.Count(TKind::ShowRename), 1u);
}

TEST(FeatureLanguageTest, CaptionsAndKeys) {
  TTestOperation alone;
  EXPECT_EQ(alone.GetPopupMenu().Find("Rename")->Caption, "Rename");

  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scoped(ui);
  TTestDocument doc;
  doc.texts["Mordana_Feature_PopupMenu_Delete"] = "Entfernen";
  doc.texts["Mordana_Feature_strLoadStdPropError"] = "Ladefehler";
  TTestOperation f(&doc);
  EXPECT_EQ(f.GetPopupMenu().Find("Delete")->Caption, "Entfernen");
  EXPECT_EQ(f.FLoadErrorText, "Ladefehler");

  f.RegisterLanguageKeys("Mordana");
  EXPECT_EQ(doc.registered,
            (std::vector<std::string>{"Mordana_Feature_PopupMenu_Visible", "Mordana_Feature_PopupMenu_Rebuild",
                                      "Mordana_Feature_PopupMenu_Edit", "Mordana_Feature_PopupMenu_Rename",
                                      "Mordana_Feature_PopupMenu_Delete", "Mordana_Feature_strLoadStdPropError"}));
  auto requests = ui.Requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].Kind, TKind::RegisterWarningTexts);
  EXPECT_EQ(requests[1].Kind, TKind::RegisterHelpTexts);
  EXPECT_EQ(requests[2].Kind, TKind::RegisterRenameTexts);
  EXPECT_EQ(requests[2].Filter, "Mordana");
  alone.RegisterLanguageKeys("");
  EXPECT_EQ(ui.Count(), 3u);
}

class TEditedOperation : public TTestOperation {
 public:
  using TTestOperation::TTestOperation;
  std::string FormClass() const override { return "TTestOperationBaseForm"; }
};

TEST(FeatureEditorTest, ShowFormCreatesTheRegisteredEditor) {
  TTestDocument doc;
  TTestOperation plain(&doc);
  EXPECT_EQ(plain.ShowForm(), nullptr);

  auto* f = doc.Add(std::make_unique<TEditedOperation>(&doc), "Reduce 1", afOReduce);
  EXPECT_EQ(f->ShowForm(), nullptr);  // no editor class registered
  TTestEditor* made = nullptr;
  RegisterFeatureEditorClass("TTestOperationBaseForm", [&](TAssemblyForm* owner) {
    auto editor = std::make_unique<TTestEditor>(owner);
    made = editor.get();
    return editor;
  });
  EXPECT_TRUE(FeatureEditorClassRegistered("ttestoperationbaseform"));
  IFeatureEditor* editor = f->ShowForm();
  ASSERT_EQ(editor, made);
  EXPECT_EQ(editor->GetAssemblyForm(), &doc);
  EXPECT_EQ(editor->GetTreeItem(), f->GetTreeItem());
  EXPECT_EQ(editor->GetFeature(), f);
  EXPECT_EQ(made->calls, (std::vector<std::string>{"UpdateLanguage", "Show"}));
  EXPECT_EQ(doc.redraws, 1);
  EXPECT_TRUE(f->IsFormVisible());
  EXPECT_EQ(f->GetModelList(), &made->models);
  f->OpenGLDraw(1);
  made->visible = false;
  f->OpenGLDraw(2);
  EXPECT_EQ(made->calls.back(), "OpenGLDraw 1");
  EXPECT_EQ(f->ShowForm(), made);  // the same editor again

  // An editor that is the document's open editor is not replaced.
  doc.activeForm = made;
  std::unique_ptr<IFeatureEditor> other = std::make_unique<TTestEditor>(&doc);
  EXPECT_EQ(f->SetForm(other), made);
  EXPECT_NE(other, nullptr);
  doc.activeForm = nullptr;
  IFeatureEditor* second = other.get();
  EXPECT_EQ(f->SetForm(other), second);
  EXPECT_EQ(other, nullptr);

  // A feature without a tree item hands itself to the editor.
  TEditedOperation loose(&doc);
  IFeatureEditor* looseEditor = loose.ShowForm();
  ASSERT_NE(looseEditor, nullptr);
  EXPECT_EQ(looseEditor->GetFeature(), &loose);
  EXPECT_EQ(GetFeatureInterface(looseEditor), nullptr);
  EXPECT_EQ(GetFeatureInterface(&loose), static_cast<IFeatureInterface*>(&loose));
  EXPECT_EQ(GetFeatureInterface(nullptr), nullptr);

  // A feature that goes takes its editor out of the document's slot.
  doc.activeForm = looseEditor;
  doc.activeType = afOReduce;
  UnregisterFeatureEditorClass("TTestOperationBaseForm");
  EXPECT_FALSE(FeatureEditorClassRegistered("TTestOperationBaseForm"));
  {
    TEditedOperation goes(&doc);
    std::unique_ptr<IFeatureEditor> given = std::make_unique<TTestEditor>(&doc);
    doc.activeForm = goes.SetForm(given);
  }
  EXPECT_EQ(doc.activeForm, nullptr);
  EXPECT_EQ(doc.activeType, afNone);
}

TEST(FeatureBaseTest, NeutralAnswersOfTheBase) {
  TTestOperation f;
  std::string name;
  f.GetTypeName(name);
  EXPECT_EQ(name, "Unknown");
  TVector3f min, max;
  f.GetBoundingBox(min, max);
  EXPECT_EQ(min.X, 1e6f);
  EXPECT_EQ(max.Z, -1e6f);
  int32_t result = 0;
  EXPECT_EQ(f.EstimateCost(42, result), 42.0f);
  EXPECT_EQ(result, 42);
  TMetafile* picture = nullptr;
  EXPECT_FALSE(f.Draw2D(picture));
  EXPECT_FALSE(f.QueryFlag());
  EXPECT_EQ(f.GetState(), rsNeedsRebuild);
  EXPECT_FALSE(f.GetVisible());

  f.SetRebuildOptions({foAbortable});
  EXPECT_FALSE(f.FBackgroundRebuild);
  f.SetBackgroundRebuild(/*value=*/true);
  EXPECT_FALSE(f.FBackgroundRebuild);
  f.SetRebuildOptions({foBackgroundRebuild});
  EXPECT_TRUE(f.FBackgroundRebuild);
  f.SetBackgroundRebuild(/*value=*/false);
  EXPECT_FALSE(f.FBackgroundRebuild);
}

}  // namespace
