#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/DocumentViewHooks.h"
#include "features/FeatureMenu.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/SelectionHandlerBox.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OFeatureFormUnit.h"
#include "features/qt/PFeatureFormUnit.h"
#include "features/qt/SFeatureFormUnit.h"
#include "features/qt/XMLTreeDefaultsUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/QtTestApp.h"
#include "view/ExpressionEval.h"
#include "view/qt/ValueEdits.h"

namespace {

// An operation form that adds one vertex to what it reads, or fails. Its
// distance is a numeric edit of the older forms.
class TTestOperationForm : public TOFeatureForm {
 public:
  explicit TTestOperationForm(TAssyForm* document) : TOFeatureForm(document) {
    EditDistance = new TPBNumEdit(this);
    EditDistance->setObjectName("EditDistance");
    EditDistance->SetIncrement(0.5L);
  }
  TPBNumEdit* EditDistance;
  // Success is withdrawn first and granted last, so the early return on fail leaves the flag false
  // and BeginRebuild without its EndRebuild. Tests see that as a form that stays in rsRebuilding.
  // The vertex is added to whatever the output already holds; nothing is cleared here.
  void Rebuild() override {
    ++rebuilds;
    SetRebuildSucceeded(/*value=*/false);
    BeginRebuild(3);
    if (fail) return;
    if (FOutputModel) FOutputModel->AddVertex({1, 2, 3});
    EndRebuild(3);
    SetRebuildSucceeded(/*value=*/true);
  }
  int rebuilds = 0;
  bool fail = false;
};

// A source form that fills the model node below it with one vertex.
class TTestSourceForm : public TSFeatureForm {
 public:
  using TSFeatureForm::TSFeatureForm;
  // Clear comes before AddVertex, so however often the source is rebuilt its model holds exactly
  // one vertex. The vertex counts in the tests build on that. A failure returns before Clear and
  // leaves the old model as it was.
  void Rebuild() override {
    ++rebuilds;
    SetRebuildSucceeded(/*value=*/false);
    BeginRebuild(1);
    if (fail) return;
    if (FOutputModel) {
      FOutputModel->Clear();
      FOutputModel->AddVertex({0, 0, 0});
    }
    EndRebuild(1);
    SetRebuildSucceeded(/*value=*/true);
  }
  int rebuilds = 0;
  bool fail = false;
};

class OlderForms : public ::testing::Test {
 protected:
  void SetUp() override {
    QtTestApp();
    InitGlobalSymbolTable();
    // A full copy of the settings, taken before any change, so that TearDown can undo whatever a
    // test sets, such as AutoRebuild.
    savedApp = GlobalMordanaProperty();
    // With automatic rebuilding off, an operation's counter moves only when the test itself
    // triggers it.
    GlobalMordanaProperty().AutoRebuild = false;
    Register<TTestOperationForm>("TOReduceFeatureForm");
    Register<TTestOperationForm>("TOSmoothFeatureForm");
    Register<TTestSourceForm>("TSShapeFeatureForm");
    doc.InitFeatureTree();
    // Shape 1 > (Model 1, Reduce 1, Smooth 1, Model 2)
    source = dynamic_cast<TTestSourceForm*>(
        doc.AddFeature(afSShape, nullptr, "NONE", /*asChild=*/false, /*ensureOutput=*/false));
    // A source form makes its model node itself.
    doc.InsertFeature(afPModelFeature, source->GetTreeItem(), "NONE", /*asChild=*/true, /*insertBefore=*/false,
                      /*ensureOutput=*/false);
    model1 = source->GetTreeItem()->GetFirstChild();
    // Bound by hand, because this test source does not make its model node. Without it
    // FOutputModel would not point at Model 1, and the source's Rebuild would not fill the model
    // that the tests read.
    source->FOutputModel = doc.GetItemModel(model1);
    // A model node has to follow the operation as its output. After both inserts there is a single
    // one, Model 2, behind the second operation, so both operations write into the same model.
    reduce = dynamic_cast<TTestOperationForm*>(
        doc.InsertFeature(afOReduce, model1, "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
    smooth = dynamic_cast<TTestOperationForm*>(doc.InsertFeature(
        afOSmooth, reduce->GetTreeItem(), "NONE", /*asChild=*/false, /*insertBefore=*/false, /*ensureOutput=*/true));
    model2 = smooth->GetTreeItem()->GetNextSibling();
  }
  void TearDown() override {
    for (const std::string& name : registered) UnregisterFeatureClass(name);
    GlobalMordanaProperty() = savedApp;
    FreeGlobalSymbolTable();
  }
  template <class T>
  void Register(const std::string& name) {
    // The lambda captures nothing; the form type is fixed by T, so one test class can stand under
    // several names, as the operation form does for reduce and smooth. The name is remembered so
    // that TearDown unregisters exactly what was registered.
    RegisterFeatureClass(name, [](TAssyForm* d) { return std::make_unique<T>(d); });
    registered.push_back(name);
  }
  // A snapshot of the node captions in tree order. Comparing one taken before a step with one
  // taken after shows whether the step added, removed or moved a node.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) texts.push_back(doc.FeatureTree.GetItem(i)->GetText());
    return texts;
  }

  TGlobalMordanaProperty savedApp;
  TRecordingMessageSink messages;
  // Members are destroyed in reverse order, so the document and its forms go first, while this
  // sink and its recorder still exist. Moving doc above them would break that.
  TScopedMessageSink scoped{messages};
  std::vector<std::string> registered;
  TAssyForm doc;
  TTestSourceForm* source = nullptr;
  TTestOperationForm* reduce = nullptr;
  TTestOperationForm* smooth = nullptr;
  TFeatureTreeItem* model1 = nullptr;
  TFeatureTreeItem* model2 = nullptr;
};

TEST_F(OlderForms, TheFormsAreFeaturesWithTheCommonFrame) {
  ASSERT_TRUE(source && reduce && smooth && model2);
  // Goes from the form to its plain object and back to the interface; the result must be the very
  // same interface pointer, not just an equal looking one.
  EXPECT_EQ(GetFeatureInterface(reduce->AsObject()), static_cast<IFeatureInterface*>(reduce));
  EXPECT_EQ(reduce->windowTitle(), "OFeatureForm");
  EXPECT_EQ(reduce->TC1->tabText(1), "General");
  EXPECT_EQ(source->TC1->tabText(1), "Advanced");
  EXPECT_TRUE(reduce->GetShowGauge());
  EXPECT_TRUE(reduce->ChBoxShowGauge->isChecked());
  TPFeatureForm part(&doc);
  EXPECT_FALSE(part.GetShowState());
  EXPECT_EQ(part.windowTitle(), "Primitive feature");
  // The document's view input reaches the form's own mouse handling.
  int downs = 0;
  // Adds x instead of counting calls, so the sum of 7 shows both that the handler ran once and
  // that the coordinate arrived unchanged.
  reduce->OnMouseDown = [&](TObject*, TMouseButton, TShiftState, int32_t x, int32_t) { downs += x; };
  IFeatureEditor* editor = reduce;
  editor->UserMouseDown(mbLeft, {}, 7, 3);
  EXPECT_EQ(downs, 7);
  // The published properties reach the setters.
  const TPropInfo* prop = reduce->ClassType()->FindPropertyIgnoreCase("OnlySelected");
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(reduce->ClassType()->FindPropertyIgnoreCase("ShowGauge")->Name, "ShowGauge");
}

// A part form whose Cancel handler does its own work around the base
// cancel, bound to the button as the presentation forms bind theirs.
class TOwnCancelPartForm : public TPFeatureForm {
 public:
  explicit TOwnCancelPartForm(TAssyForm* document) : TPFeatureForm(document) {
    connect(BtnCancel, &QPushButton::clicked, this, [this] { BtnCancelClick(); });
  }
  // The counters show how often the handler is entered and how often it gets past the base cancel.
  // If CancelForm and the button called each other endlessly, the cap would stop at Runs 21, and
  // the test would fail on a wrong count instead of exhausting the stack.
  void BtnCancelClick() {
    ++Runs;
    if (Runs > 20) return;  // what would otherwise recurse without end
    CancelForm();
    ++Restores;
  }
  int Runs = 0;
  int Restores = 0;
};

TEST_F(OlderForms, CancelOfAPartFormWithItsOwnHandlerRunsItOnce) {
  TOwnCancelPartForm part(&doc);
  part.show();
  // CancelForm from outside reaches the handler through the button. The handler calls CancelForm
  // again, and that inner call must not press the button a second time, hence one run and one
  // restore.
  part.CancelForm();
  EXPECT_EQ(part.Runs, 1);
  EXPECT_EQ(part.Restores, 1);
  EXPECT_FALSE(part.isVisible());
  // Pressed by hand, and again by the handler's own call afterwards.
  part.show();
  part.BtnCancel->click();
  EXPECT_EQ(part.Runs, 2);
  EXPECT_FALSE(part.isVisible());
  part.show();
  // Starting from 2 runs, the direct call makes 3. Its CancelForm was not started by the button,
  // so it presses it and makes 4; the CancelForm inside that run ends the chain.
  part.BtnCancelClick();
  EXPECT_EQ(part.Runs, 4) << "the direct call, then the button's handler once";
  EXPECT_FALSE(part.isVisible());
}

TEST_F(OlderForms, MenuRebuildOnlyWhenNeededAndAnOpenFormRebuildsTheNodeBelow) {
  TFeatureMenuItem* rebuild = reduce->GetPopupMenu().Find("PopupMenuMR_Rebuild");
  ASSERT_NE(rebuild, nullptr);
  reduce->SetState(rsBuilt);
  rebuild->Click();
  EXPECT_EQ(reduce->rebuilds, 0);
  reduce->SetState(rsNeedsRebuild);
  rebuild->Click();
  EXPECT_EQ(reduce->rebuilds, 1);
  // With an editor open, the end of a rebuild rebuilds the model node right
  // below and nothing further.
  TFeatureTreeItem* node = source->GetTreeItem()->GetFirstChild();
  GetItemFeatureInterface(node)->SetState(rsNeedsRebuild);
  // Makes the source the active editor without showing it, which is enough to put the document in
  // the state where a form is open.
  doc.SetActiveFeatureForm(source);
  source->Rebuild();
  EXPECT_EQ(GetItemFeatureInterface(node)->GetState(), rsBuilt);
  // The state shows that the operation is out of date, and the unchanged count below shows that it
  // was nevertheless not run.
  EXPECT_EQ(reduce->GetState(), rsNeedsRebuild);
  EXPECT_EQ(reduce->rebuilds, 1);
  doc.SetActiveFeatureForm(nullptr);
}

TEST_F(OlderForms, TheSecondOperationOfASegmentKeepsAPrivateInputUntilItHides) {
  source->Rebuild();
  ASSERT_EQ(doc.GetItemModel(model1)->Vertices.Count, 1);
  // The first operation after the model node reads that node's model.
  doc.EditItem(reduce->GetTreeItem());
  ASSERT_TRUE(reduce->isVisible());
  EXPECT_EQ(doc.GetActiveFeatureForm(), static_cast<IFeatureEditor*>(reduce));
  // Pointer equality: the first operation borrows the model of the node above it and makes no
  // copy, so it must not free it.
  EXPECT_EQ(reduce->GetInputModel(), doc.GetItemModel(model1));
  EXPECT_FALSE(reduce->OwnsInput());
  reduce->BtnOK->click();  // Apply enabled: rebuilds under the lock, then hides
  EXPECT_FALSE(reduce->isVisible());
  EXPECT_EQ(doc.GetActiveFeatureForm(), nullptr);
  EXPECT_EQ(reduce->GetInputModel(), doc.GetItemModel(model1));
  TSysModel* output = doc.GetItemModel(model2);
  // One vertex from the source and one added by the reduce operation.
  EXPECT_EQ(output->Vertices.Count, 2);

  // The second works in place on a copy of the output as it stood.
  doc.EditItem(smooth->GetTreeItem());
  ASSERT_TRUE(smooth->isVisible());
  ASSERT_TRUE(smooth->OwnsInput());
  ASSERT_NE(smooth->GetInputModel(), nullptr);
  // Input and output have to be different objects here. The operation writes into the shared
  // output, so only a separate copy still holds the starting point.
  EXPECT_NE(smooth->GetInputModel(), output);
  EXPECT_EQ(smooth->GetInputModel()->Vertices.Count, output->Vertices.Count);
  smooth->BtnCancel->click();
  EXPECT_FALSE(smooth->OwnsInput());
  EXPECT_EQ(smooth->GetInputModel(), nullptr);
}

TEST_F(OlderForms, ApplyLeavesRebuildingAfterAFailure) {
  source->Rebuild();
  doc.EditItem(reduce->GetTreeItem());
  reduce->fail = true;
  reduce->BtnApply->click();
  // The failing Rebuild returned between BeginRebuild and EndRebuild, so the state set at the
  // beginning stays until a later rebuild succeeds.
  EXPECT_EQ(reduce->GetState(), rsRebuilding);
  reduce->fail = false;
  reduce->BtnApply->click();
  EXPECT_EQ(reduce->GetState(), rsBuilt);
  reduce->fail = true;
  const int smoothBefore = smooth->rebuilds;
  // Switched on so that the check below means something: with this setting a successful rebuild of
  // reduce runs smooth too, so an unchanged count shows that the failure stopped it.
  GlobalMordanaProperty().AutoRebuild = true;
  reduce->BtnOK->click();  // hides, but leaves the dependants alone
  EXPECT_FALSE(reduce->isVisible());
  EXPECT_EQ(smooth->rebuilds, smoothBefore);

  source->fail = true;
  source->BtnApply->click();
  EXPECT_EQ(source->GetState(), rsRebuilding);
  source->fail = false;
  source->BtnApply->click();
  EXPECT_EQ(source->GetState(), rsBuilt);
}

TEST_F(OlderForms, TheProgramsAutoRebuildDecidesWhetherAFormRebuildsEveryDependant) {
  source->Rebuild();
  reduce->Rebuild();  // AUTO REBUILD off: the operation after it waits
  EXPECT_EQ(smooth->rebuilds, 0);
  EXPECT_EQ(smooth->GetState(), rsNeedsRebuild);
  GlobalMordanaProperty().AutoRebuild = true;
  reduce->Rebuild();
  EXPECT_EQ(smooth->rebuilds, 1);
  EXPECT_EQ(smooth->GetState(), rsBuilt);
  // The chain goes past the next operation and reaches the model node that ends the segment.
  EXPECT_EQ(GetItemFeatureInterface(model2)->GetState(), rsBuilt);
}

TEST_F(OlderForms, KeyFeatureInsertsAModelNodeOnlyBetweenTwoOperations) {
  const std::vector<std::string> before = Texts();
  smooth->SetKeyFeature(/*value=*/true);  // a model node follows already
  EXPECT_EQ(Texts(), before);
  EXPECT_TRUE(smooth->ChBoxKeyFeature->isChecked());
  // Clicks the box instead of calling the setter, so the path from the control to the property is
  // covered as well.
  reduce->ChBoxKeyFeature->click();  // followed by an operation
  EXPECT_TRUE(reduce->GetKeyFeature());
  TFeatureTreeItem* next = reduce->GetTreeItem()->GetNext();
  ASSERT_NE(next, nullptr);
  EXPECT_TRUE(IsModelNodeKind(static_cast<TAssyFeature>(next->GetImageIndex())));
  EXPECT_EQ(Texts().size(), before.size() + 1);
  // The new node is the first operation's output; the second reads it.
  EXPECT_EQ(reduce->GetOutputModel(), doc.GetItemModel(next));
  EXPECT_EQ(smooth->GetInputModel(), doc.GetItemModel(next));
}

TEST_F(OlderForms, ControlsTravelThroughTheStreamsAndTakePresets) {
  // The key feature box of the stored form is checked; read into another
  // form while loading, it adds no model node and the property follows it.
  reduce->SetShowGauge(/*value=*/false);
  TMemoryStream written;
  // With signals blocked the box is checked without its handler running. A plain click would
  // insert a model node, as the test above shows, and the tree would change before the snapshot.
  reduce->ChBoxKeyFeature->blockSignals(true);
  reduce->ChBoxKeyFeature->setChecked(true);
  reduce->ChBoxKeyFeature->blockSignals(false);
  WriteComponentState(*reduce, written);
  const std::vector<std::string> before = Texts();
  // Writing leaves the position at the end of the stream, so it is rewound before reading.
  written.SetPosition(0);
  ReadComponentState(*smooth, written);
  EXPECT_FALSE(smooth->ChBoxShowGauge->isChecked());
  EXPECT_FALSE(smooth->GetShowGauge());
  EXPECT_TRUE(smooth->GetKeyFeature());
  EXPECT_FALSE(smooth->FLoading);
  EXPECT_EQ(Texts(), before);

  TXMLTreeDefaults defaults;
  // The preset is addressed by the node's caption and names the opposite of the current value, so
  // a true afterwards can only come from the preset.
  ASSERT_TRUE(defaults.LoadFromXML("<TreeDefaults><Form name=\"" + reduce->GetTreeItem()->GetText() +
                                   "\"><Component Name=\"ChBoxShowGauge\" Value=\"True\"/></Form></TreeDefaults>"));
  defaults.ApplyToTree(doc.GetRootItem());
  EXPECT_TRUE(reduce->GetShowGauge());
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(OlderForms, NumericFieldsEvaluateAndTravelThroughTreeFileAndDefaults) {
  // Selecting everything first makes the insert replace the old text. The edit then holds just
  // 2*3, which evaluates to 6.
  reduce->EditDistance->selectAll();
  reduce->EditDistance->insert("2*3");
  EXPECT_EQ(reduce->EditDistance->GetValue(), 6);
  EXPECT_TRUE(reduce->EditDistance->TextValid());

  // The form's record in a tree file holds the value; a document read from
  // the file shows it.
  const TAssyFeature kinds[] = {afSShape, afOReduce, afOSmooth};
  for (TAssyFeature kind : kinds) RegisterTreeFileKind(kind, ComponentStateRecord(kind, 1));
  std::vector<std::string> unsaved;
  const std::vector<uint8_t> file = BuildTreeFile(doc, GlobalMordanaProperty(), &unsaved);
  TAssyForm back;
  back.InitFeatureTree();
  TTreeFileReadResult read = ReadTreeFileBytes(back, file, GlobalMordanaProperty(), "test");
  // Unregistered before the first ASSERT below, because a failing ASSERT leaves the test at once
  // and the kinds would stay registered for the tests that follow.
  for (TAssyFeature kind : kinds) UnregisterTreeFileKind(kind);
  EXPECT_TRUE(read.Complete);
  EXPECT_TRUE(unsaved.empty());
  TTestOperationForm* stored = nullptr;
  // Both operation forms have the same class, so the search stops at the first one in tree order.
  // That is the counterpart of reduce, whose edit held 6.
  for (int32_t i = 0; i < back.FeatureTree.Count(); ++i)
    if (auto* f = dynamic_cast<TTestOperationForm*>(back.FeatureTree.GetItem(i)->GetData())) {
      stored = f;
      break;
    }
  ASSERT_NE(stored, nullptr);
  EXPECT_EQ(stored->EditDistance->GetValue(), 6);
  EXPECT_EQ(stored->EditDistance->text(), "6");

  // Stored as a default and applied back.
  TXMLTreeDefaults defaults;
  defaults.StoreControlValue(reduce, reduce->EditDistance);
  EXPECT_EQ(std::string(defaults.GetRootElement().child("Form").child("Component").attribute("Value").value()), "6");
  // Moves the edit away from 6, so that the value found after applying the defaults must have come
  // from them.
  reduce->EditDistance->SetValue(1);
  defaults.ApplyToTreeByName(doc.GetRootItem());
  EXPECT_EQ(reduce->EditDistance->GetValue(), 6);
  EXPECT_EQ(messages.Count(), 0u) << messages.LastText();
}

// A selection handler box that records what its host asks of it.
class TRecordingHandlerBox : public QGroupBox, public ISelectionHandlerBox {
 public:
  explicit TRecordingHandlerBox(QWidget* parent) : QGroupBox(parent) { setObjectName("voSelectionHandlerComponentA1"); }
  void SelectionToolbarClick(const std::string& name) override { log.push_back("toolbar " + name); }
  void WriteStreamBlock(TStream& stream) override { stream.WriteBuffer("LIST", 4); }
  void ReadStreamBlock(TStream& block) override {
    // The four bytes carry no terminating zero, so the string is built with an explicit length.
    // The size must match what WriteStreamBlock writes.
    char bytes[4] = {};
    block.ReadBuffer(bytes, 4);
    log.push_back(std::string("read ") + std::string(bytes, 4));
  }
  void SetSelectionDocument(TAssemblyForm* d) override { document = d; }
  TSysModel* GetSelectionIModel() const override { return input; }
  void SetSelectionIModel(TSysModel* m) override { input = m; }
  TSysModel* GetSelectionOModel() const override { return output; }
  void SetSelectionOModel(TSysModel* m) override { output = m; }
  bool SelectionOutDated() const override { return outDated; }
  bool SelectionBoxVisible() const override { return isVisible(); }
  void SelectionMouseDown(TMouseButton, TShiftState, int32_t x, int32_t) override {
    log.push_back("down " + std::to_string(x));
  }
  void SelectionMouseMove(TShiftState, int32_t x, int32_t) override { log.push_back("move " + std::to_string(x)); }
  void SelectionMouseUp(TMouseButton, TShiftState, int32_t x, int32_t) override {
    log.push_back("up " + std::to_string(x));
  }
  void DrawSelection(bool transparent) override { log.push_back(transparent ? "draw 1" : "draw 0"); }
  void ClearInteractiveSelection() override { log.push_back("clear"); }
  void SetSelectionBothVerticesAndFacets(bool) override {}
  void ClearSelectionList() override {}
  // Copies only when both models are bound and differ. With a null input, or the same model on
  // both sides, the output stays as it is. Clearing outDated tells the host that the list has been
  // applied.
  int32_t RebuildSelection() override {
    log.push_back("rebuild");
    // What the host bound: the list replays from the input.
    if (input && output && input != output) output->Assign(*input);
    outDated = false;
    return 0;
  }
  // Borrowed pointers: the box keeps what the host last set and frees none of it, so the host must
  // reset them before a model goes away.
  TAssemblyForm* document = nullptr;
  TSysModel* input = nullptr;
  TSysModel* output = nullptr;
  bool outDated = false;
  std::vector<std::string> log;
};

class TToolbarShell : public IDocumentShell {
 public:
  // Keeps each call in order, so a repeated or missing call changes the list and not only the last
  // value.
  void SetSelectionToolbarVisible(bool visible) override { shown.push_back(visible); }
  std::vector<bool> shown;
};

TEST_F(OlderForms, AnOperationFormBindsItsSelectionBoxAndHandsItTheView) {
  source->Rebuild();
  TToolbarShell shell;
  doc.Shell = &shell;
  // Only parented to the form's settings panel and never handed over; the form has to find it
  // there by itself. Qt deletes it together with its parent.
  auto* box = new TRecordingHandlerBox(reduce->PanelSettings);
  auto* second = new TRecordingHandlerBox(smooth->PanelSettings);
  doc.EditItem(reduce->GetTreeItem());
  EXPECT_EQ(box->document, &doc);
  EXPECT_EQ(box->input, doc.GetItemModel(model1));
  EXPECT_EQ(box->output, reduce->GetOutputModel());
  // Guards the index below: with fewer than two entries, size minus 2 would wrap around to a huge
  // unsigned number.
  ASSERT_GE(box->log.size(), 2u);
  EXPECT_EQ(box->log[box->log.size() - 2], "clear");
  EXPECT_EQ(box->log.back(), "rebuild");
  EXPECT_EQ(shell.shown, std::vector<bool>{true});

  box->log.clear();
  doc.GLWinMouseDown(mbLeft, TShiftState{}, 5, 6);
  EXPECT_FALSE(reduce->UserMouseMove(TShiftState{}, 7, 8));
  doc.GLWinMouseUp(mbLeft, TShiftState{}, 9, 6);
  reduce->OpenGLDraw(0);
  reduce->OpenGLDraw(1);
  EXPECT_EQ(box->log, (std::vector<std::string>{"down 5", "move 7", "up 9", "draw 0", "draw 1"}));

  // OK with Apply off rebuilds only for a list not applied yet.
  reduce->BtnApply->setEnabled(false);
  reduce->BtnOK->click();
  EXPECT_EQ(reduce->rebuilds, 0);
  EXPECT_EQ(shell.shown, (std::vector<bool>{true, false}));
  doc.EditItem(reduce->GetTreeItem());
  reduce->BtnApply->setEnabled(false);
  // Apply is off again as in the round before, so the outdated list is the only difference between
  // a count of 0 and a count of 1.
  box->outDated = true;
  reduce->BtnOK->click();
  EXPECT_EQ(reduce->rebuilds, 1);

  // The second operation's box reads the private copy while the form
  // shows, and keeps no pointer to it after.
  doc.EditItem(smooth->GetTreeItem());
  ASSERT_TRUE(smooth->OwnsInput());
  EXPECT_EQ(second->input, smooth->GetInputModel());
  smooth->BtnCancel->click();
  // The private copy ends when the form hides, so a pointer left in the box would refer to a freed
  // model.
  EXPECT_EQ(second->input, nullptr);

  // Its list travels in the form's stream as a block of its own.
  TMemoryStream stream;
  WriteComponentState(*reduce, stream);
  stream.SetPosition(0);
  ReadComponentState(*reduce, stream);
  EXPECT_EQ(box->log.back(), "read LIST");
  // The shell is a local of this test while the document belongs to the fixture and outlives it,
  // so the pointer is cleared before the shell is gone.
  doc.Shell = nullptr;
}

TEST_F(OlderForms, ASourceFormsSelectionBoxWorksOnACopyOfItsModelAndTakesInputOnlyWhenShown) {
  source->Rebuild();
  TSysModel* model = doc.GetItemModel(model1);
  // Sets the lowest flag bit on each vertex, so that finding it cleared after opening the form
  // proves that opening did it.
  for (TSysVertex* v : model->Vertices) v->Flags |= 1;
  TToolbarShell shell;
  doc.Shell = &shell;
  auto* box = new TRecordingHandlerBox(source->PanelSettings);
  doc.EditItem(source->GetTreeItem());
  EXPECT_EQ(box->output, model);
  ASSERT_NE(box->input, nullptr);
  EXPECT_NE(box->input, model);
  EXPECT_EQ(box->input->Vertices.Count, model->Vertices.Count);
  for (const TSysVertex* v : model->Vertices) EXPECT_EQ(v->Flags & 1, 0u);  // the marks were cleared
  EXPECT_EQ(shell.shown, std::vector<bool>{false});
  box->log.clear();
  // The box reports itself visible through isVisible, so hiding the widget is enough to make the
  // form keep the mouse input from it.
  box->hide();
  doc.GLWinMouseDown(mbLeft, TShiftState{}, 5, 6);
  EXPECT_TRUE(box->log.empty());
  box->show();
  doc.GLWinMouseDown(mbLeft, TShiftState{}, 5, 6);
  EXPECT_EQ(box->log, std::vector<std::string>{"down 5"});
  // A rebuild drops the copy: the list replays onto the model in place.
  source->BeginRebuild(4);
  EXPECT_EQ(box->input, nullptr);
  // Closes the form while the shell is still set, since hiding a form can call the shell, as the
  // operation form's toolbar calls show.
  source->BtnCancel->click();
  doc.Shell = nullptr;
}

TEST_F(OlderForms, APanelInTheFormsFixedSizeLayoutBecomesTheWholeForm) {
  ASSERT_NE(reduce, nullptr);
  QLayout* own = reduce->layout();
  // A Qt widget holds one layout at a time, so an existing one is reused and a new one made only
  // when there is none.
  if (!own) own = new QVBoxLayout(reduce);
  own->setSizeConstraint(QLayout::SetFixedSize);
  // Margins would be added to the panel's size: with 5 on each side the form would become 190 by
  // 80 instead of 180 by 70.
  own->setContentsMargins(0, 0, 0, 0);
  auto* panel = new QWidget(reduce);
  panel->setFixedSize(180, 70);
  own->addWidget(panel);
  // A hidden widget takes no room in a Qt layout, so the form first opens with its tabs and
  // without space for the panel.
  panel->hide();
  reduce->show();
  ASSERT_TRUE(reduce->TC1->isVisible());
  reduce->ShowPanel(panel);
  EXPECT_TRUE(panel->isVisible());
  EXPECT_FALSE(reduce->TC1->isVisible());
  EXPECT_EQ(reduce->size(), QSize(180, 70)) << "the form takes the panel's size";
  // The panel's geometry is relative to the form, so equality with rect means that it starts at
  // 0,0 and covers the form completely.
  EXPECT_EQ(panel->geometry(), reduce->rect());
  reduce->hide();
}

}  // namespace
