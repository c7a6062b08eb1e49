// The inspection form bases and folders: bookmark names and report data,
// the model node a new inspection works on, the working copy that showing
// binds (the node's own model never changes), OK and Apply, a form without
// its model node, the folders' branch rebuilds, and the tree-file records of
// the folders and of a stand-in inspection form, written and read back byte
// for byte.

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureTree.h"
#include "features/qt/PartSourceRecordsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/qt/IFeatureFormUnit.h"
#include "inspection/qt/IMeasureFeatureFormUnit.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "inspection/qt/NFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "tools/SelectionHandlerFixtures.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/ibRenderer.h"

namespace inspfix {

// The stand-in is made for this kind, which no inspection form of this
// build uses.
constexpr TAssyFeature kStandInKind = afISplineExtract;

// A minimal inspection form: it counts its rebuilds, lets a test run code in the middle of one,
// and carries a setting and a link to be stored in the tree file.
class TIStandInFeatureForm : public TIFeatureForm {
  WB_CLASS(TIStandInFeatureForm, TIFeatureForm)
 public:
  explicit TIStandInFeatureForm(TAssyForm* document);

  // The record tests store 11, so a value that was not read back shows up as this 7.
  int32_t Tolerance_SAVE = 7;                   // NOLINT(readability-identifier-naming)
  // Does not own its target. AddFeatureLink keeps it in step with the target's list of dependants.
  TObject* RefFeatureForm1_SAVELINK = nullptr;  // NOLINT(readability-identifier-naming)
  // The link's name is repeated as text in the record that TStandInRegistration registers, so
  // renaming the member means changing both.
  static void DeclareProperties(TPropertyTable<TIStandInFeatureForm>& p) {
    WB_FIELD(Tolerance_SAVE);
    WB_FIELD(RefFeatureForm1_SAVELINK);
  }

  // Offering the referenced item again drops it, as the inspection forms do.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  // BeginRebuild, OnRebuild, EndRebuild; a failure is shown as
  // "Unable to inspect (...)".
  void Rebuild() override;

  TvoSelectionHandlerComponentA* Selections = nullptr;
  // Runs between BeginRebuild and EndRebuild. If it throws EInspectionModel the form shows a
  // message; any other exception leaves Rebuild.
  std::function<void(TIStandInFeatureForm& form)> OnRebuild;
  // Counts attempts, failed ones included.
  int rebuilds = 0;
  // Whether the rebuild had a working copy.
  bool copyDuringRebuild = false;
};

WB_REGISTER_CLASS(TIStandInFeatureForm);

// Notes each call in order, so a test can compare the whole sequence, such as shown on opening and
// hidden on closing.
class TToolbarShell : public IDocumentShell {
 public:
  void SetSelectionToolbarVisible(bool visible) override { shown.push_back(visible); }
  std::vector<bool> shown;
};

// A document with a renderer (no view), its messages recorded.
class TInspectionDocument : public TAssyForm {
 public:
  // Ready for use once constructed: it has a renderer, a recording shell and an initialised
  // feature tree, but no view.
  TInspectionDocument();
  ~TInspectionDocument() override;
  // The document keeps ownership; the pointer is valid as long as the document lives.
  TRenderer* Renderer() { return FmyRenderer.get(); }
  TToolbarShell ToolbarShell;
  TRecordingMessageSink Messages;

 private:
  // Declared after Messages, so the sink is installed once its target exists and taken out before
  // the target is destroyed.
  TScopedMessageSink scoped_{Messages};
};

// Registers the folders, the model-node forms and the stand-in (creator and
// record), and takes the stand-in away again.
class TStandInRegistration {
 public:
  TStandInRegistration();
  ~TStandInRegistration();
  // A copy would unregister the same kind a second time, so copying is ruled out.
  TStandInRegistration(const TStandInRegistration&) = delete;
  TStandInRegistration& operator=(const TStandInRegistration&) = delete;
};

// A 10 x 10 grid written as STL into Folder and loaded behind a file source;
// answers the model node's item.
TFeatureTreeItem* AddGridModel(TAssyForm& document, const std::string& folder, const std::string& name = "grid.stl");

// Positions and flags of every vertex and facet flags.
uint64_t ModelDigest(const TSysModel& model);

TIStandInFeatureForm* StandInOf(TFeatureTreeItem* item);

TIStandInFeatureForm::TIStandInFeatureForm(TAssyForm* document) : TIFeatureForm(document) {
  // GetReportData answers this title as the report caption, and the bookmark test compares against
  // it.
  setWindowTitle(QStringLiteral("Stand-in"));
  Selections = new TvoSelectionHandlerComponentA(TabSheetSettings);
  Selections->setObjectName(QStringLiteral("Selections"));
}

// Works as a switch: offering a new item links it, offering the linked one again removes the link.
// A null item, or one without a feature interface, is ignored.
void TIStandInFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item) return;
  IFeatureInterface* f = GetItemFeatureInterface(item);
  if (!f) return;
  if (RefFeatureForm1_SAVELINK == item->GetData()) {
    // The dependant entry and the pointer go together. If one stayed, the target would still list
    // a form that no longer refers to it.
    f->RemoveDependant(FTreeItem);
    RefFeatureForm1_SAVELINK = nullptr;
    return;
  }
  // Registers this form's tree item with the target, which is what the record test looks for after
  // reading.
  f->AddDependant(FTreeItem);
  RefFeatureForm1_SAVELINK = item->GetData();
}

void TIStandInFeatureForm::Rebuild() {
  ++rebuilds;
  // Cleared before anything can throw, so a rebuild left by an exception is not taken for a
  // success.
  SetRebuildSucceeded(false);
  try {
    // Raises EInspectionModel when there is no model to work on; the text "model is nil" in the
    // message comes from here.
    BeginRebuild(0);
    // Noted between begin and end, because a hidden form has its working copy just for that span.
    copyDuringRebuild = GetSelectionModel() != nullptr;
    if (OnRebuild) OnRebuild(*this);
    EndRebuild(0);
    SetRebuildSucceeded(true);
  } catch (const EInspectionModel& e) {
    ShowMessageWide("Unable to inspect (" + e.Message() + ")");
  }
}

TInspectionDocument::TInspectionDocument() {
  FmyRenderer = std::make_unique<TRenderer>();
  Shell = &ToolbarShell;
  InitFeatureTree();
}

// The shell is a member of this class and is gone before the base class destructor runs, so the
// base must not be left pointing at it.
TInspectionDocument::~TInspectionDocument() { Shell = nullptr; }

TStandInRegistration::TStandInRegistration() {
  RegisterPartAndSourceForms();
  RegisterInspectionFolderForms();
  // The creator is looked up by class name, so the name is derived from the kind here and again
  // when unregistering.
  RegisterFeatureClass(FeatureClassName(kStandInKind), [](TAssyForm* document) -> std::unique_ptr<TObject> {
    return std::make_unique<TIStandInFeatureForm>(document);
  });
  RegisterTreeFileKind(kStandInKind,
                       InspectionFormRecord(kStandInKind, {InspectionRecordLink<TIStandInFeatureForm>(
                                                              "RefFeatureForm1_SAVELINK",
                                                              &TIStandInFeatureForm::RefFeatureForm1_SAVELINK)}));
}

TStandInRegistration::~TStandInRegistration() {
  UnregisterTreeFileKind(kStandInKind);
  UnregisterFeatureClass(FeatureClassName(kStandInKind));
}

// Goes through a real STL file, so the node is created by the ordinary loading path. Answers null
// when the source has no interface or tree item. Two models in one folder need different names.
TFeatureTreeItem* AddGridModel(TAssyForm& document, const std::string& folder, const std::string& name) {
  TSysModel grid;
  selfix::FillGrid(grid);
  const std::string path = folder + "/" + name;
  grid.SaveToSTLFile(path, nullptr);
  TObject* source = document.AddFileFeatureForm(path);
  IFeatureInterface* f = GetFeatureInterface(source);
  return f && f->GetTreeItem() ? f->GetTreeItem()->GetFirstChild() : nullptr;
}

// A running hash over raw bytes: each byte is mixed in by exclusive-or and a multiplication that
// wraps modulo 2^64. It is compared only with digests from the same run, so byte order does not
// matter.
uint64_t ModelDigest(const TSysModel& model) {
  uint64_t h = 1469598103934665603ull;
  const auto mix = [&h](const void* data, size_t size) {
    const auto* b = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < size; ++i) h = (h ^ b[i]) * 1099511628211ull;
  };
  for (const TSysVertex* v : model.Vertices) {
    // Coordinates are hashed by their bits, so any change counts, however small.
    const float p[3] = {v->X, v->Y, v->Z};
    mix(p, sizeof p);
    // Flags are included because selecting is stored in them; a selection written to the wrong
    // model changes the digest.
    mix(&v->Flags, sizeof v->Flags);
  }
  for (const TSysFacet* f : model.Facets) mix(&f->Flags, sizeof f->Flags);
  // Adds the sizes of both lists, so models of different size also differ by their counts.
  const int32_t counts[2] = {model.Vertices.Count, model.Facets.Count};
  mix(counts, sizeof counts);
  return h;
}

// Null for a null item and for an item that holds another kind of form, so callers can pass search
// results straight in.
TIStandInFeatureForm* StandInOf(TFeatureTreeItem* item) {
  return item ? dynamic_cast<TIStandInFeatureForm*>(item->GetData()) : nullptr;
}

}  // namespace inspfix

namespace {

using inspfix::StandInOf;
using inspfix::TIStandInFeatureForm;

class InspectionForms : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    // The settings are global to the process; the copy lets TearDown undo whatever a test changes,
    // such as AutoRebuild.
    savedSettings = GlobalMordanaProperty();
    GlobalMordanaProperty().AutoLoad = false;
    // Created here and not as a plain member, because the application object and the settings must
    // be in place first.
    doc = std::make_unique<inspfix::TInspectionDocument>();
  }
  void TearDown() override {
    // The document goes first, while the settings it ran under, the registration and the temporary
    // folder are all still there.
    doc.reset();
    GlobalMordanaProperty() = savedSettings;
  }

  // Adds a feature of this kind at the given item, or below it with asChild, and answers its tree
  // item. The result is null if no feature came back.
  TFeatureTreeItem* AddItem(TAssyFeature kind, TFeatureTreeItem* at, bool asChild, const std::string& name = "NONE") {
    IFeatureInterface* f = GetFeatureInterface(doc->AddFeature(kind, at, name, asChild, /*ensureOutput=*/false));
    return f ? f->GetTreeItem() : nullptr;
  }
  TIStandInFeatureForm* AddStandIn(TFeatureTreeItem* at, bool asChild, const std::string& name = "NONE") {
    return StandInOf(AddItem(inspfix::kStandInKind, at, asChild, name));
  }
  // The texts of all messages so far, oldest first. Nothing is cleared between calls, so later
  // checks in a test see earlier messages too.
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const TMessageRequest& r : doc->Messages.Requests()) texts.push_back(r.Text);
    return texts;
  }

  // The first member, so the kinds are known before a document is made and stay known until after
  // it is gone.
  inspfix::TStandInRegistration registration;
  TGlobalMordanaProperty savedSettings;
  std::unique_ptr<inspfix::TInspectionDocument> doc;
  TTempDir dir;
};

// One form and the names expected of it: the parent names come from its folder and are empty
// outside one, the own names from the form itself.
struct TBookmarkCase {
  const char* Caption;
  const char* ObjectName;
  bool InFolder;
  const char* InstantParent;
  const char* InstantOwn;
  const char* TrendParent;
  const char* TrendOwn;
};

TEST_F(InspectionForms, BookmarkNamesComeFromTheFormsNameItsCaptionAndItsFolder) {
  TFeatureTreeItem* folderItem = AddItem(afNMeasures, nullptr, false);
  auto* folder = dynamic_cast<TNMeasuresFeatureForm*>(folderItem->GetData());
  ASSERT_NE(folder, nullptr);
  EXPECT_EQ(folder->objectName().toStdString(), "NMeasuresFeatureForm");
  // The folder's names are set before any form is added, as the forms inside it take them over as
  // parent names.
  folder->EditBMInstantName->setText("FolderInstant");
  folder->EditBMTrendName->setText("FolderTrend");
  // The instant name is "BM_" and the object name without "FeatureForm". The trend name adds "_"
  // and the caption with its blanks removed, so "Distance  2" with two blanks gives
  // "BM_IDistMeasure_Distance2".
  const TBookmarkCase cases[] = {
      {"Plane 2", "IPlaneExtractFeatureForm", false, "", "BM_IPlaneExtract", "", "BM_IPlaneExtract_Plane2"},
      {"Distance 1", "IDistMeasureFeatureForm", true, "FolderInstant", "BM_IDistMeasure", "FolderTrend",
       "BM_IDistMeasure_Distance1"},
      // A second measure of the kind: the same instant name.
      {"Distance  2", "IDistMeasureFeatureForm", true, "FolderInstant", "BM_IDistMeasure", "FolderTrend",
       "BM_IDistMeasure_Distance2"},
  };
  for (const TBookmarkCase& c : cases) {
    TIStandInFeatureForm* form =
        c.InFolder ? AddStandIn(folderItem, true, c.Caption) : AddStandIn(nullptr, false, c.Caption);
    ASSERT_NE(form, nullptr);
    // Caption and object name are both inputs of UpdateBookmarkNames and must be set before it is
    // called.
    form->GetTreeItem()->SetText(c.Caption);
    form->setObjectName(c.ObjectName);
    form->UpdateBookmarkNames();
    EXPECT_EQ(form->EditBMInstantParentName->text().toStdString(), c.InstantParent) << c.Caption;
    EXPECT_EQ(form->EditBMInstantName->text().toStdString(), c.InstantOwn) << c.Caption;
    EXPECT_EQ(form->EditBMTrendParentName->text().toStdString(), c.TrendParent) << c.Caption;
    EXPECT_EQ(form->EditBMTrendName->text().toStdString(), c.TrendOwn) << c.Caption;
    // The outputs start filled, so finding them empty shows that the call cleared them.
    std::string caption, table = "x";
    std::vector<std::string> values{"v"}, names{"n"}, bookmarks;
    EXPECT_TRUE(form->GetReportData(kTrendReport, caption, values, names, bookmarks, table)) << "included by default";
    // The order matters: the folder's name first, then the form's own. Outside a folder the first
    // entry is an empty string, not a missing one.
    EXPECT_EQ(bookmarks, (std::vector<std::string>{c.TrendParent, c.TrendOwn}));
    EXPECT_TRUE(values.empty() && names.empty() && table.empty());
    // The caption is the form's window title, not the text of its tree item.
    EXPECT_EQ(caption, "Stand-in");
  }
  // A form of the class itself takes the class's name once it is on an item.
  EXPECT_EQ(StandInOf(folderItem->GetFirstChild())->ShortName(), "IDistMeasure");
  TIStandInFeatureForm* plain = AddStandIn(nullptr, false);
  // The object name is the class name without its leading T, and the name the bookmarks are made
  // from is cut from it.
  EXPECT_EQ(plain->objectName().toStdString(), "IStandInFeatureForm");
}

TEST_F(InspectionForms, AnUnknownReportTypeIsRefusedWithAMessageAndEmptyLists) {
  TIStandInFeatureForm* form = AddStandIn(nullptr, false);
  std::string caption, table;
  std::vector<std::string> values{"v"}, names{"n"}, bookmarks{"b"};
  // Type 2 is neither of the two report types used in these tests. The refusal empties the lists
  // as well, so no stale entries are left for the caller.
  EXPECT_FALSE(form->GetReportData(2, caption, values, names, bookmarks, table));
  EXPECT_TRUE(values.empty() && names.empty() && bookmarks.empty());
  EXPECT_EQ(Messages(), std::vector<std::string>{"Report type not implemented."});
  // The measures folder adds one empty pair; its inclusion is its box's.
  auto* folder = dynamic_cast<TNMeasuresFeatureForm*>(AddItem(afNMeasures, nullptr, false)->GetData());
  // The lists are empty from the refused call, so the single empty name and value found here were
  // added by the folder.
  EXPECT_TRUE(folder->GetReportData(kInstantReport, caption, values, names, bookmarks, table));
  EXPECT_EQ(names, std::vector<std::string>{""});
  EXPECT_EQ(values, std::vector<std::string>{""});
  folder->ChBoxInstantIncludeInReport->setChecked(false);
  EXPECT_FALSE(folder->GetReportData(kInstantReport, caption, values, names, bookmarks, table));
}

TEST_F(InspectionForms, TheTabsOfTheBasesAndTheFolders) {
  // Lists the object names of the visible pages in tab order. Hidden pages stay in the QTabWidget,
  // so count() alone would include them.
  const auto shownTabs = [](QTabWidget* pages) {
    std::vector<std::string> tabs;
    for (int i = 0; i < pages->count(); ++i)
      if (pages->isTabVisible(i)) tabs.push_back(pages->widget(i)->objectName().toStdString());
    return tabs;
  };
  TIStandInFeatureForm* form = AddStandIn(nullptr, false);
  EXPECT_EQ(shownTabs(form->PageControl1), std::vector<std::string>{"TabSheetSettings"});
  // Built directly on the document without a tree item, which is enough to look at its pages and
  // boxes.
  TIMeasureFeatureForm measure(doc.get());
  EXPECT_EQ(shownTabs(measure.PageControl1),
            (std::vector<std::string>{"TabSheetSettings", "TabSheetDisplay", "TabSheetReport", "TabSheetInstantReport",
                                      "TabSheetTrendReport"}));
  EXPECT_TRUE(measure.ChBoxInstantIncludeInReport->isChecked());
  EXPECT_TRUE(measure.ChBoxShowGauge->isChecked());
  EXPECT_TRUE(measure.ChBoxDisplayBillboard->isChecked());
  EXPECT_FALSE(measure.ChBoxDisplayScreen->isChecked());
  // Captions are translated under keys of the class that made them.
  EXPECT_EQ(HelpKeyword(measure.ChBoxDisplayBillboard).toStdString(), "!Mordana_IFeatureForm_ChBoxDisplayBillboard");
  EXPECT_EQ(HelpKeyword(measure.TabSheetReport).toStdString(), "!Mordana_ExtFeatureForm_TabSheetReport");
  EXPECT_EQ(HelpKeyword(measure.LabelBMTrendName).toStdString(), "!Mordana_ExtFeatureForm_LabelBMTrendName");
  // The measures folder shows the report pages alone, while the geometric folder below shows no
  // page at all.
  auto* measures = dynamic_cast<TNFeatureForm*>(AddItem(afNMeasures, nullptr, false)->GetData());
  EXPECT_EQ(shownTabs(measures->PageControl1),
            (std::vector<std::string>{"TabSheetReport", "TabSheetInstantReport", "TabSheetTrendReport"}));
  auto* geometric = dynamic_cast<TNFeatureForm*>(AddItem(afNGeometricFeatures, nullptr, false)->GetData());
  EXPECT_TRUE(shownTabs(geometric->PageControl1).empty());
  EXPECT_FALSE(geometric->ChBoxInstantIncludeInReport->isChecked());
  TFeatureMenuItem* extract = geometric->GetPopupMenu().Find("PopupMenuMR_ExtractNewFeature");
  ASSERT_NE(extract, nullptr);
  // The entry is disabled, yet its submenu is already filled with four kinds.
  EXPECT_FALSE(extract->Enabled);
  ASSERT_NE(extract->SubMenu, nullptr);
  EXPECT_EQ(extract->SubMenu->Count(), 4);
  EXPECT_EQ(extract->SubMenu->GetItem(3)->Caption, "Cylinder");
  EXPECT_NE(geometric->GetPopupMenu().Find("PopupMenuMR_RebuildBranch"), nullptr);
}

TEST_F(InspectionForms, ANewInspectionWorksOnTheSelectedOrTheFirstModelNode) {
  TFeatureTreeItem* first = inspfix::AddGridModel(*doc, dir.Path().string(), "first.stl");
  TFeatureTreeItem* second = inspfix::AddGridModel(*doc, dir.Path().string(), "second.stl");
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  struct TCase {
    const char* What;
    TFeatureTreeItem* Selected;
    TFeatureTreeItem* Want;
  } cases[] = {
      {"nothing selected", nullptr, first},
      {"a model node selected", second, second},
      {"a source selected", second->GetParent(), second},
  };
  for (const TCase& c : cases) {
    // Clears the selection left by the case before, so each case depends only on its own entry.
    doc->DeselectAll();
    if (c.Selected) c.Selected->SetSelected(true);
    TIStandInFeatureForm* form = AddStandIn(doc->FeatureTree.GetLast(), false);
    EXPECT_EQ(form->LinkedModelItem(), c.Want) << c.What;
    // The link has two sides: the form knows the node, and the node lists the form's item among
    // its dependants.
    EXPECT_TRUE(GetItemFeatureInterface(c.Want)->GetDependants()->IndexOf(form->GetTreeItem()) >= 0) << c.What;
  }
  // Without any model node the link stays nil.
  inspfix::TInspectionDocument empty;
  // A second, empty document, since the first already holds two models. The item is fetched by
  // hand because the fixture's helpers work on doc.
  auto* lone = StandInOf(
      GetFeatureInterface(empty.AddFeature(inspfix::kStandInKind, nullptr, "NONE", false, false))->GetTreeItem());
  EXPECT_EQ(lone->IFacetModelFeatureForm_SAVELINK, nullptr);
}

TEST_F(InspectionForms, ShowingBindsAWorkingCopyAndTheNodesModelNeverChanges) {
  TFeatureTreeItem* node = inspfix::AddGridModel(*doc, dir.Path().string());
  node->SetSelected(true);
  TIStandInFeatureForm* form = AddStandIn(doc->FeatureTree.GetLast(), false);
  TSysModel* model = doc->GetItemModel(node);
  ASSERT_EQ(form->LinkedModel(), model);
  // Taken before the form is shown; the later digests are compared with it to prove that the
  // node's model was left alone.
  const uint64_t before = inspfix::ModelDigest(*model);
  // Switched on so that both the switching off while the form is shown and the return to true
  // afterwards can be seen.
  doc->Renderer()->Accelerated = true;

  doc->EditItem(form->GetTreeItem());
  ASSERT_TRUE(form->isVisible());
  TSysModel* copy = form->GetSelectionModel();
  ASSERT_NE(copy, nullptr);
  EXPECT_NE(copy, model);
  // The selection box reads from the node's model and writes to the copy, which is how a selection
  // is kept out of the original.
  EXPECT_EQ(form->Selections->GetIModel(), model);
  EXPECT_EQ(form->Selections->GetOModel(), copy);
  EXPECT_FALSE(doc->Renderer()->Accelerated) << "cached rendering is off while the box is bound";
  EXPECT_EQ(doc->ToolbarShell.shown, std::vector<bool>{true});

  // Choosing the tool and then rebuilding the selection marks all facets of the copy. The digest
  // below covers facet flags and would reveal marks made on the node's model.
  form->Selections->ToolbarButtonClick(TSelectionTool::SelectAll);
  form->Selections->RebuildSelection();
  EXPECT_EQ(selfix::SelectedFacets(*copy), copy->Facets.Count);
  // Apply rebuilds and leaves the form open, so the same working copy stays bound.
  form->BtnApply->click();
  EXPECT_EQ(form->rebuilds, 1);
  EXPECT_TRUE(form->copyDuringRebuild);
  EXPECT_EQ(form->GetState(), rsBuilt);
  EXPECT_EQ(form->GetSelectionModel(), copy) << "a shown form keeps its copy through a rebuild";
  EXPECT_EQ(inspfix::ModelDigest(*model), before);

  // OK with nothing pending and Apply off only closes.
  form->BtnApply->setEnabled(false);
  form->BtnOK->click();
  EXPECT_EQ(form->rebuilds, 1);
  EXPECT_FALSE(form->isVisible());
  // Closing releases the copy, so the pointer taken above is not used from here on.
  EXPECT_EQ(form->GetSelectionModel(), nullptr);
  EXPECT_EQ(form->Selections->GetOModel(), nullptr);
  EXPECT_TRUE(doc->Renderer()->Accelerated);
  EXPECT_EQ(doc->ToolbarShell.shown, (std::vector<bool>{true, false}));

  // A hidden form's rebuild has a copy for the rebuild alone.
  form->Rebuild();
  EXPECT_EQ(form->rebuilds, 2);
  EXPECT_TRUE(form->copyDuringRebuild);
  EXPECT_EQ(form->GetSelectionModel(), nullptr);
  EXPECT_EQ(inspfix::ModelDigest(*model), before);
  EXPECT_TRUE(doc->Renderer()->Accelerated) << "a rebuild leaves the view's setting alone";
  EXPECT_TRUE(Messages().empty());
}

TEST_F(InspectionForms, AFormWithoutItsModelNodeBindsNothingAndItsRebuildSaysModelIsNil) {
  // Never linked: an inspection in a tree without models.
  TIStandInFeatureForm* lone = AddStandIn(nullptr, false);
  ASSERT_EQ(lone->LinkedModelItem(), nullptr);
  // Showing the form without a model is allowed; it just has nothing to bind.
  doc->EditItem(lone->GetTreeItem());
  EXPECT_EQ(lone->GetSelectionModel(), nullptr);
  EXPECT_EQ(lone->Selections->GetOModel(), nullptr);
  lone->BtnApply->click();
  EXPECT_EQ(Messages(), std::vector<std::string>{"Unable to inspect (model is nil)"});
  EXPECT_NE(lone->GetState(), rsBuilt) << "a failed rebuild is not reported built";
  lone->BtnCancel->click();

  // Linked, then the model node's branch is deleted.
  TFeatureTreeItem* node = inspfix::AddGridModel(*doc, dir.Path().string());
  // With nothing selected, the new form takes the first model node in the tree.
  doc->DeselectAll();
  TIStandInFeatureForm* form = AddStandIn(nullptr, false);
  ASSERT_EQ(form->LinkedModelItem(), node);
  // Deletes the file source and with it the model node below. The form's link must then read as
  // null and not keep pointing at a deleted item.
  doc->DeleteItem(node->GetParent());
  EXPECT_EQ(form->LinkedModelItem(), nullptr);
  EXPECT_EQ(form->LinkedModel(), nullptr);
  doc->EditItem(form->GetTreeItem());
  EXPECT_EQ(form->GetSelectionModel(), nullptr);
  form->Rebuild();
  // The message from the first half of the test is still recorded, so the total is two.
  EXPECT_EQ(Messages().size(), 2u);
  EXPECT_EQ(Messages().back(), "Unable to inspect (model is nil)");
  form->BtnCancel->click();
}

TEST_F(InspectionForms, RebuildBranchRebuildsTheItemsNotBuiltInTreeOrder) {
  inspfix::AddGridModel(*doc, dir.Path().string());
  TFeatureTreeItem* folderItem = AddItem(afNGeometricFeatures, doc->FeatureTree.GetLast(), false);
  auto* folder = dynamic_cast<TNFeatureForm*>(folderItem->GetData());
  // The hooks below hold references to these vectors, so no form may be rebuilt after the test
  // body has ended.
  std::vector<std::string> order;
  std::vector<bool> autoRebuild;
  std::vector<TIStandInFeatureForm*> forms;
  for (const char* name : {"A", "B", "C"}) {
    TIStandInFeatureForm* form = AddStandIn(folderItem, true, name);
    // name is captured by value: the loop variable is gone when the hook runs, but the string
    // literal it points to remains.
    form->OnRebuild = [&order, &autoRebuild, name](TIStandInFeatureForm&) {
      order.push_back(name);
      autoRebuild.push_back(GlobalMordanaProperty().AutoRebuild);
    };
    forms.push_back(form);
  }
  folder->SetState(rsBuilt);
  // With B marked as built, A and C remain, and they must be rebuilt in tree order.
  forms[1]->SetState(rsBuilt);
  folder->PopupMenuMR_RebuildBranchClick(nullptr);
  EXPECT_EQ(order, (std::vector<std::string>{"A", "C"}));
  order.clear();
  folder->PopupMenuMR_RebuildBranchClick(nullptr);
  EXPECT_TRUE(order.empty()) << "a built branch does nothing";

  // Recursive: auto rebuild on meanwhile, as it was afterwards, also when a
  // rebuild raises.
  GlobalMordanaProperty().AutoRebuild = false;
  forms[2]->SetState(rsNeedsRebuild);
  folder->PopupMenuMR_RebuildRecursiveClick(nullptr);
  EXPECT_EQ(order, std::vector<std::string>{"C"});
  EXPECT_EQ(autoRebuild.back(), true);
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
  forms[0]->SetState(rsNeedsRebuild);
  forms[0]->OnRebuild = [](TIStandInFeatureForm&) { throw Exception("broken"); };
  EXPECT_THROW(folder->PopupMenuMR_RebuildRecursiveClick(nullptr), Exception);
  EXPECT_FALSE(GlobalMordanaProperty().AutoRebuild);
  // A folder itself is built by its rebuild: it holds nothing to build.
  TFeatureTreeItem* other = AddItem(afNMeasures, nullptr, false);
  EXPECT_EQ(GetItemFeatureInterface(other)->GetState(), rsNeedsRebuild);
  // The folder starts as needing a rebuild and becomes built although it contains no inspection.
  doc->RebuildItem(other);
  EXPECT_EQ(GetItemFeatureInterface(other)->GetState(), rsBuilt);
}

// ---- Tree file

constexpr size_t kH = 288;

// Puts the value together from the low byte up, whatever the host's byte order. The top byte is
// made unsigned before the shift, as 0x80 and above would not fit a signed int.
uint32_t U32(const std::vector<uint8_t>& b, size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<uint32_t>(b[at + 3]) << 24);
}
uint16_t U16(const std::vector<uint8_t>& b, size_t at) { return static_cast<uint16_t>(b[at] | (b[at + 1] << 8)); }

// Where a record starts and what its frame says. Length counts from Start and includes the frame.
struct TRecordSpan {
  size_t Start;
  uint32_t Length;
  uint16_t Group, Code, Version;
};

// Walks the file from byte 512, behind the file header, adding each record's length to reach the
// next. A record of 384 bytes at 512 puts the next one at 896.
std::vector<TRecordSpan> Records(const std::vector<uint8_t>& file) {
  std::vector<TRecordSpan> records;
  size_t at = 512;
  // A frame needs 12 bytes, up to the end of the version at +10, so a shorter rest is not read.
  while (at + 12 <= file.size()) {
    const uint32_t length = U32(file, at + 2);
    // A zero length marks the end; without this stop the walk would stay on the same spot forever.
    if (length == 0) break;
    records.push_back({at, length, U16(file, at + 6), U16(file, at + 8), U16(file, at + 10)});
    at += length;
  }
  return records;
}

// The first record with this group and code, or null. The pointer leads into the vector passed in,
// which must stay alive and unchanged while it is used.
const TRecordSpan* RecordOf(const std::vector<TRecordSpan>& records, uint16_t group, uint16_t code) {
  for (const TRecordSpan& r : records)
    if (r.Group == group && r.Code == code) return &r;
  return nullptr;
}

class InspectionRecords : public InspectionForms {
 protected:
  // A model, the four folders, a stand-in in the geometric folder linked to
  // the model and to a second stand-in behind it.
  void BuildTree() {
    node = inspfix::AddGridModel(*doc, dir.Path().string());
    doc->DeselectAll();
    node->SetSelected(true);
    measures = AddItem(afNMeasures, doc->FeatureTree.GetLast(), false);
    geometric = AddItem(afNGeometricFeatures, doc->FeatureTree.GetLast(), false);
    standIn = AddStandIn(geometric, true, "Spline 1");
    second = AddStandIn(geometric, true, "Spline 2");
    alignments = AddItem(afNAlignOperations, doc->FeatureTree.GetLast(), false);
    maps = AddItem(afNDifferenceMaps, doc->FeatureTree.GetLast(), false);
    // Values that differ from the defaults, so that fields lost on the way would be noticed after
    // reading.
    standIn->Tolerance_SAVE = 11;
    standIn->OffsetX_SAVE = -4;
    standIn->HighLight_SAVE = hlt_selected_low;
    standIn->AddFeatureLink(second->GetTreeItem());
    // The box is checked by default; the unchecked state therefore has to come from the record
    // when it is read back.
    dynamic_cast<TNFeatureForm*>(measures->GetData())->ChBoxTrendIncludeInReport->setChecked(false);
  }
  std::vector<uint8_t> Build(TAssyForm& document) { return BuildTreeFile(document, GlobalMordanaProperty()); }
  TTreeFileReadResult Read(TAssyForm& target, const std::vector<uint8_t>& bytes) {
    return ReadTreeFileBytes(target, bytes, GlobalMordanaProperty(), "test");
  }

  // These point into the document's tree and are valid until TearDown destroys it.
  TFeatureTreeItem* node = nullptr;
  TFeatureTreeItem *measures = nullptr, *geometric = nullptr, *alignments = nullptr, *maps = nullptr;
  TIStandInFeatureForm *standIn = nullptr, *second = nullptr;
};

TEST_F(InspectionRecords, FoldersAndAnInspectionGoBackByteForByteWithTheirLinks) {
  BuildTree();
  const std::vector<uint8_t> file = Build(*doc);
  const std::vector<TRecordSpan> records = Records(file);
  const TRecordSpan* geo = RecordOf(records, 5, 2);
  const TRecordSpan* align = RecordOf(records, 5, 3);
  ASSERT_NE(geo, nullptr);
  ASSERT_NE(align, nullptr);
  // 288 bytes come before the data block, so the folder records are 288 + 96 = 384 and 288 + 224 =
  // 512 bytes long.
  EXPECT_EQ(geo->Length, kH + 96);
  EXPECT_EQ(align->Length, kH + 224);
  for (uint16_t code : {2, 3, 4, 5}) {
    const TRecordSpan* r = RecordOf(records, 5, code);
    ASSERT_NE(r, nullptr) << code;
    EXPECT_EQ(r->Version, 1) << code;
  }
  const TRecordSpan* inspection = RecordOf(records, 4, 16);
  ASSERT_NE(inspection, nullptr);
  EXPECT_EQ(inspection->Version, 1);
  // Every inspection record begins with the model link.
  const std::string data(reinterpret_cast<const char*>(file.data() + inspection->Start + kH), 31);
  // The name has 31 characters, the length cut out above, and must stand right at the start of the
  // data block.
  EXPECT_EQ(data, "IFacetModelFeatureForm_SAVELINK");

  inspfix::TInspectionDocument copy;
  const TTreeFileReadResult result = Read(copy, file);
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  // The copy, written again, must match the file byte for byte; the checks that follow look at the
  // objects behind those bytes.
  EXPECT_EQ(Build(copy), file);
  // The stand-in as it was: settings, its model node (which depends on it)
  // and its own link.
  TIStandInFeatureForm* read = nullptr;
  TIStandInFeatureForm* readSecond = nullptr;
  for (int32_t i = 0; i < copy.FeatureTree.Count(); ++i)
    if (TIStandInFeatureForm* f = StandInOf(copy.FeatureTree.GetItem(i))) (read ? readSecond : read) = f;
  ASSERT_NE(read, nullptr);
  ASSERT_NE(readSecond, nullptr);
  EXPECT_EQ(read->GetTreeItem()->GetParent()->GetText(), geometric->GetText());
  EXPECT_EQ(read->Tolerance_SAVE, 11);
  EXPECT_EQ(read->OffsetX_SAVE, -4);
  EXPECT_EQ(read->HighLight_SAVE, hlt_selected_low);
  TFeatureTreeItem* readNode = read->LinkedModelItem();
  ASSERT_NE(readNode, nullptr);
  EXPECT_EQ(readNode->GetText(), node->GetText());
  EXPECT_TRUE(IsModelNodeKind(TAssyForm::KindOf(readNode)));
  EXPECT_GE(GetItemFeatureInterface(readNode)->GetDependants()->IndexOf(read->GetTreeItem()), 0);
  // The link must lead to the second form of the copy itself, so the objects are compared and not
  // their names.
  EXPECT_EQ(read->RefFeatureForm1_SAVELINK, readSecond->AsObject());
  EXPECT_GE(readSecond->GetDependants()->IndexOf(read->GetTreeItem()), 0);
  EXPECT_FALSE(dynamic_cast<TNFeatureForm*>(copy.FindItemOfKind(afNMeasures)->GetData())
                   ->ChBoxTrendIncludeInReport->isChecked());
}

TEST_F(InspectionRecords, AFolderRecordOfAnotherVersionIsSkippedAndTheFormKeepsItsDefaults) {
  BuildTree();
  std::vector<uint8_t> file = Build(*doc);
  const std::vector<TRecordSpan> records = Records(file);
  const TRecordSpan* r = RecordOf(records, 5, 5);
  ASSERT_NE(r, nullptr);
  // Changes the low byte of the version at +10. The length is left alone, so the records behind it
  // are still found.
  file[r->Start + 10] = 2;
  inspfix::TInspectionDocument copy;
  Read(copy, file);
  TFeatureTreeItem* folder = copy.FindItemOfKind(afNMeasures);
  ASSERT_NE(folder, nullptr);
  // The file holds false for this box, so true shows that the record was skipped and the default
  // kept.
  EXPECT_TRUE(dynamic_cast<TNFeatureForm*>(folder->GetData())->ChBoxTrendIncludeInReport->isChecked());
  // The inspection behind it reads as usual.
  EXPECT_NE(copy.FindItemOfKind(inspfix::kStandInKind), nullptr);
}

TEST_F(InspectionRecords, ARevisionThreeFileWithItsDataBlocksAt32Reads) {
  BuildTree();
  const std::vector<uint8_t> file = Build(*doc);
  const std::vector<TRecordSpan> records = Records(file);
  // The same records without name fields: header, then the data block at 32.
  std::vector<uint8_t> old(file.begin(), file.begin() + 512);
  // This byte of the file header holds the revision; the result of the read confirms it as 3.
  old[256] = 3;
  for (const TRecordSpan& r : records) {
    std::vector<uint8_t> rec(
        file.begin() + static_cast<std::ptrdiff_t>(r.Start),
        file.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(file.size(), r.Start + r.Length)));
    // Pads with zeros in case the file ends before the record's stated length, so that the cuts
    // below work on a full record.
    rec.resize(r.Length, 0);
    // A record too short to have a data block keeps its 32-byte header alone.
    if (rec.size() < kH) {
      rec.resize(32);
    } else {
      // Drops bytes 32 to 287, so the data block moves up to 32. A folder record of 384 bytes
      // shrinks to 128.
      rec.erase(rec.begin() + 32, rec.begin() + static_cast<std::ptrdiff_t>(kH));
    }
    const uint32_t length = static_cast<uint32_t>(rec.size());
    // The length field must give the new size, low byte first, because the reader steps from
    // record to record by it.
    for (int i = 0; i < 4; ++i) rec[2 + static_cast<size_t>(i)] = static_cast<uint8_t>(length >> (8 * i));
    old.insert(old.end(), rec.begin(), rec.end());
  }
  inspfix::TInspectionDocument copy;
  const TTreeFileReadResult result = Read(copy, old);
  EXPECT_EQ(result.Revision, 3);
  EXPECT_TRUE(result.Complete) << (result.Problems.empty() ? "" : result.Problems.front());
  for (TAssyFeature kind : {afNMeasures, afNGeometricFeatures, afNAlignOperations, afNDifferenceMaps})
    EXPECT_NE(copy.FindItemOfKind(kind), nullptr) << kind;
  TIStandInFeatureForm* read = StandInOf(copy.FindItemOfKind(inspfix::kStandInKind));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->Tolerance_SAVE, 11);
  // The link survives the older layout as well: it is found again and leads to a model node of the
  // copy.
  ASSERT_NE(read->LinkedModelItem(), nullptr);
  EXPECT_TRUE(IsModelNodeKind(TAssyForm::KindOf(read->LinkedModelItem())));
  EXPECT_FALSE(dynamic_cast<TNFeatureForm*>(copy.FindItemOfKind(afNMeasures)->GetData())
                   ->ChBoxTrendIncludeInReport->isChecked());
}

}  // namespace
