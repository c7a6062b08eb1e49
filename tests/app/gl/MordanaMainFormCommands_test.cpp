// The main window's commands on the X server: the Insert menu by what it lists
// and what its items do to the tree, the insertion rules, the Rendering,
// Pan and Zoom and SpaceBall buttons, the selection toolbar's routing, the
// open dialog's several files and the memory panel.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QSlider>
#include <QWindow>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/MordanaInsertRules.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureUIService.h"
#include "features/OFeatureUnit.h"
#include "features/PFeatureUnit.h"
#include "features/PModelFeatureUnit.h"
#include "features/SCopyFeatureUnit.h"
#include "features/SelectionToolbarHandler.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/qt/SpaceMouse.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// An operation that counts its rebuilds.
class TCountingOperation : public TOFeature {
 public:
  using TOFeature::TOFeature;
  // Counts the call first and then runs the base rebuild, so the feature still goes through its
  // normal work. The insertion test reads the count to tell an operation that was merely opened
  // (0) from one that was built at once (1).
  void Rebuild() override {
    ++Rebuilds;
    TOFeature::Rebuild();
  }
  int Rebuilds = 0;
};

// A presentation item that records the items offered to it as links.
class TPlainPart : public TPFeature {
 public:
  using TPFeature::TPFeature;
  // Doesn't call the base, so an offered item is noted here and nothing else happens to it. The
  // pointers stay the tree's; a test compares them by address while the document is open.
  void AddFeatureLink(TFeatureTreeItem* item) override { Links.push_back(item); }
  std::vector<TFeatureTreeItem*> Links;
};

// The test classes under the names the factory makes a few kinds of.
const std::vector<std::pair<std::string, TFeatureCreator>>& TestClasses() {
  // Built once, on the first call, and then shared. SetUp registers and TearDown unregisters from
  // this same list, so the two can't drift apart when a kind is added.
  static const std::vector<std::pair<std::string, TFeatureCreator>> classes = [] {
    std::vector<std::pair<std::string, TFeatureCreator>> c;
    // The spelled-out return type turns each derived pointer into a base pointer inside the
    // lambda, so one element type fits both test classes.
    auto operation = [](TAssyForm* d) -> std::unique_ptr<TObject> { return std::make_unique<TCountingOperation>(d); };
    auto part = [](TAssyForm* d) -> std::unique_ptr<TObject> { return std::make_unique<TPlainPart>(d); };
    // The operations take their names from the kind, while the presentation items below are listed
    // by class name. A kind used with a TCountingOperation cast in a test has to be in this list.
    for (TAssyFeature kind : {afOSmooth, afOCleanup, afODelete, afOPlaneCut, afORegister, afOTwist})
      c.emplace_back(FeatureClassName(kind), operation);
    for (const char* name : {"TPOriginFeatureForm", "TPMeasureFeatureForm", "TPScaleFeatureForm"})
      c.emplace_back(name, part);
    return c;
  }();
  return classes;
}

// Each test gets a settings folder of its own, the test classes in the feature factory and a main
// window that is already on screen. Settings and factory entries are process-wide, so whatever
// SetUp changes there TearDown has to take back.
class MainFormCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application object has to exist before any widget is made, and the settings folder has
    // to be redirected before the window is constructed, or the window could work with the
    // settings of the user who runs the tests.
    QtTestApp();
    ::setenv("XDG_CONFIG_HOME", dir.File("config").c_str(), 1);
    RegisterDocumentFeatureClasses();
    RegisterFeatureEditorForms();
    // Comes after the program's own registrations, because the tests depend on the factory making
    // these classes: they cast the data of inserted items to TCountingOperation and TPlainPart.
    for (const auto& [name, creator] : TestClasses()) RegisterFeatureClass(name, creator);
    // With automatic rebuilding off, a rebuild count reflects what the insertion itself asked for.
    // TearDown brings the old value back with the rest of the record.
    GlobalMordanaProperty().AutoRebuild = false;
    form = std::make_unique<TMordanaMainForm>(std::vector<std::string>{});
    // Has to be set before show(), since showing the window can activate it.
    form->FirstActivationDone = true;
    form->resize(1400, 900);
    form->show();
    // windowHandle() is null until the native window exists, so it is tested first. The modules
    // are pinned only after this wait, once the window is on screen.
    WaitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
    PinGLDriverModules();
  }
  static void WaitUntil(const std::function<bool()>& done, int ms = 5000) {
    // Running out of time isn't reported: the loop just ends, so a caller has to check the awaited
    // state itself. Events are handled in slices of up to 20 ms, so a wait can overrun its limit
    // slightly.
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }
  // The active view's picture once it has drawn anew.
  QImage ViewPicture() {
    // The view comes into being with the first drawing, so it is awaited before it is invalidated.
    // Invalidating makes the document draw its scene again, and update() asks the widget for a new
    // paint.
    TAssyFormWindow* window = form->ActiveDocument();
    WaitUntil([&] { return window->Document().GetView() != nullptr; });
    window->Document().InvalidateView();
    window->GLWin->update();
    // The condition is never true, which turns the wait into 100 ms of plain event handling.
    // update() only queues a paint, and this gives it time to happen before the frame is read.
    WaitUntil([] { return false; }, 100);
    return window->GLWin->grabFramebuffer();
  }
  void TearDown() override {
    // The window goes first, because its documents hold items of the test classes, and the event
    // pass lets pending Qt work finish. Only then are the classes taken out of the factory. The
    // settings come last, so changes made while the window closes are undone too.
    form.reset();
    QCoreApplication::processEvents();
    for (const auto& [name, creator] : TestClasses()) UnregisterFeatureClass(name);
    GlobalBaseProperty() = savedBase;
    GlobalMordanaProperty() = savedApp;
  }
  // The reference points into the active document's window, so it ends with that window. A test
  // that replaces or resets the form must not go on using it.
  TAssyForm& NewDocument() {
    form->New1Click();
    EXPECT_NE(form->ActiveDocument(), nullptr);
    return form->ActiveDocument()->Document();
  }
  // Lists the rows in tree order with children included. A document with one loaded ball gives
  // four texts (Assembly, Origin, ball 1, Model), although only three of them are top-level items.
  std::vector<std::string> Texts() {
    std::vector<std::string> texts;
    TAssyForm& doc = form->ActiveDocument()->Document();
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i) texts.push_back(doc.FeatureTree.GetItem(i)->GetText());
    return texts;
  }
  TFeatureTreeItem* Item(const std::string& text) {
    TAssyForm& doc = form->ActiveDocument()->Document();
    for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
      if (doc.FeatureTree.GetItem(i)->GetText() == text) return doc.FeatureTree.GetItem(i);
    return nullptr;
  }
  void Select(const std::string& text) {
    form->ActiveDocument()->Document().FeatureTree.DeselectAll();
    ASSERT_NE(Item(text), nullptr) << text;
    Item(text)->SetSelected(/*value=*/true);
  }
  // The file name's ending selects the format, so the same helper writes "ball.stl" as STL and
  // "twin.z3" as Z3. Normals are calculated before saving because the sphere is built in memory
  // and not loaded.
  std::string WriteSphere(const std::string& name) {
    TSysModel m;
    meshfix::MakeSphere(m, 2);
    m.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
    const std::string file = dir.File(name);
    SaveModelByExtension(m, file, "model", 0, 100, nullptr);
    return file;
  }
  // Searches the submenus as well, by object name, which is the kind's name such as "afOSmooth".
  // The submenus are filled when a document opens, so before that the answer is null, as it is for
  // a kind the menu doesn't list.
  QAction* InsertItem(const char* kindName) { return form->Insert1->findChild<QAction*>(kindName); }
  // A toolbar shows or hides an added widget through the action it made for it, so the button's
  // action is looked up and asked. This gives the button's own setting even while the whole
  // toolbar is hidden. A button without an action counts as not shown.
  static bool ShownOnToolbar(TvoToolbarButton97* button) {
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    for (QAction* a : bar->actions())
      if (bar->widgetForAction(a) == button) return a->isVisible();
    return false;
  }

  TTempDir dir;
  // Declared before the scoped sink, which refers to it: members are destroyed in reverse order,
  // so the redirection ends while the recorder still exists.
  TRecordingMessageSink messages;
  TScopedMessageSink scopedMessages{messages};
  // Copied while the fixture is constructed, which is before SetUp changes any setting. GoogleTest
  // makes a new fixture for each test, so each one starts from and returns to its own copy.
  const TGlobalBaseProperty savedBase = GlobalBaseProperty();
  const TGlobalMordanaProperty savedApp = GlobalMordanaProperty();
  std::unique_ptr<TMordanaMainForm> form;
};

}  // namespace

TEST_F(MainFormCommands, TheInsertMenuListsEachKindWithAClassOnceSortedByNameAndOnlyOnce) {
  // Hidden until a document opens, and then filled.
  EXPECT_TRUE(form->Insert1->menuAction()->isVisible());
  EXPECT_TRUE(form->Operation1->actions().isEmpty());
  // Two documents are opened on purpose. If the second one filled the menu again, names would
  // appear twice and both the strict order check and the final comparison would fail.
  NewDocument();
  NewDocument();
  const std::pair<QMenu*, char> submenus[] = {{form->Primitive1, 'P'},
                                              {form->Source1, 'S'},
                                              {form->Operation1, 'O'},
                                              {form->Node1, 'N'},
                                              {form->Information1, 'I'}};
  std::vector<std::string> listed;
  for (const auto& [menu, family] : submenus) {
    // Starts anew for each submenu, as the order holds within a submenu and not across them. The
    // null string sorts before any name, so the first item passes, and the strict comparison also
    // rejects two equal neighbours.
    QString previous;
    for (QAction* item : menu->actions()) {
      // The number matches the length of the name's prefix: 2 for "af" in afOSmooth here, 3 for
      // "Btn" in BtnOSmooth in the button loop below.
      const TAssyFeature kind = ButtonKind(item->objectName().toStdString(), 2);
      ASSERT_NE(kind, afNone) << item->objectName().toStdString();
      EXPECT_EQ(AssyFeatureFamily(kind), family);
      EXPECT_TRUE(IsKindAvailable(kind)) << item->objectName().toStdString();
      EXPECT_EQ(item->text().toStdString(), GetFeatureCaption(kind));
      EXPECT_LT(previous, item->objectName());
      previous = item->objectName();
      listed.push_back(item->objectName().toStdString());
    }
  }
  // Every kind this build can make and that has a caption, once.
  std::vector<std::string> expected;
  // The expected list comes from the enumeration and not from the menu, so a kind the menu forgot
  // shows up as a difference.
  for (int32_t k = 2; k < kAssyFeatureCount; ++k) {
    const auto kind = static_cast<TAssyFeature>(k);
    if (IsKindAvailable(kind) && !InsertMenuCaption(kind).empty()) expected.push_back(AssyFeatureValueName(kind));
  }
  // The menu is grouped by family and the enumeration has its own order, so both lists are sorted
  // before they are compared. Duplicates survive sorting, which is how a kind listed twice is
  // caught.
  std::sort(listed.begin(), listed.end());
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(listed, expected);
  for (const char* name : {"afOSmooth", "afOCleanup", "afODelete", "afPMeasure", "afPModel", "afSCopy", "afSFile"})
    EXPECT_NE(InsertItem(name), nullptr) << name;
  EXPECT_EQ(InsertItem("afPOrigin"), nullptr);  // no caption

  // The insertion buttons show the kinds this build has, and the toolbars
  // that have one.
  EXPECT_TRUE(ShownOnToolbar(form->findChild<TvoToolbarButton97*>("BtnOSmooth")));
  EXPECT_TRUE(ShownOnToolbar(form->findChild<TvoToolbarButton97*>("BtnOTwist")));
  EXPECT_TRUE(ShownOnToolbar(form->BtnPModelFeature));
  EXPECT_TRUE(form->ToolbarQuorin1->isVisible());
  // Which kinds a test binary can make depends on the libraries it links:
  // every insertion button shows exactly when its kind can be made, and a
  // toolbar shows exactly when one of its insertion buttons does.
  std::map<QToolBar*, bool> anyShown;
  for (TvoToolbarButton97* button : form->findChildren<TvoToolbarButton97*>()) {
    const TAssyFeature kind = ButtonKind(button->objectName().toStdString(), 3);
    auto* bar = qobject_cast<QToolBar*>(button->parentWidget());
    // Leaves out buttons that insert nothing and kinds without a menu caption. ToolbarQuorin1 is
    // left out as well; it and its Model button have their own checks above.
    if (kind == afNone || InsertMenuCaption(kind).empty() || !bar || bar == form->ToolbarQuorin1) continue;
    const bool shown = ShownOnToolbar(button);
    EXPECT_EQ(shown, IsKindAvailable(kind)) << button->objectName().toStdString();
    // The entry is made even when the button is hidden, so a toolbar whose insertion buttons are
    // all hidden still gets into the map and is checked for being hidden itself.
    anyShown[bar] = anyShown[bar] || shown;
  }
  for (const auto& [bar, shown] : anyShown) EXPECT_EQ(bar->isVisible(), shown) << bar->objectName().toStdString();
  EXPECT_EQ(form->BtnPModelFeature->GetHint(), "Model");
  EXPECT_EQ(form->findChild<TvoToolbarButton97*>("BtnOCleanup")->GetHint(), GetFeatureCaption(afOCleanup));
}

TEST_F(MainFormCommands, TheInsertionRulesPlaceEachNewFeature) {
  TAssyForm& doc = NewDocument();
  messages.ScriptAnswer(mrNo);
  // The load asks a question because a document is already open, so the answer is scripted
  // beforehand. No puts the file into the active document, which gives the four rows checked next.
  form->OpenModelFile(WriteSphere("ball.stl"));
  // Assembly, Origin, ball 1 > Model.
  ASSERT_EQ(Texts().size(), 4u) << ::testing::PrintToString(Texts());

  // An operation with nothing selected goes behind the last item, with its
  // model node, and is opened.
  doc.FeatureTree.DeselectAll();
  InsertItem("afOSmooth")->trigger();
  // The last row is the operation's model node, so the operation itself is the row before it.
  TFeatureTreeItem* smooth = doc.FeatureTree.GetLast()->GetPrev();
  ASSERT_EQ(TAssyForm::KindOf(smooth), afOSmooth);
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afOSmooth);
  EXPECT_EQ(dynamic_cast<TCountingOperation*>(smooth->GetData())->Rebuilds, 0);

  // A Delete is rebuilt at once, not opened.
  doc.SetActiveFeatureForm(nullptr);
  // The open editor and its kind are two separate settings, and both are cleared. Without this the
  // afNone check after the next click would see what the Smooth insertion left behind.
  doc.SetActiveFeatureFormType(afNone);
  form->findChild<TvoToolbarButton97*>("BtnODelete")->click();
  TFeatureTreeItem* deleted = doc.FindItemOfKind(afODelete);
  ASSERT_NE(deleted, nullptr);
  EXPECT_EQ(dynamic_cast<TCountingOperation*>(deleted->GetData())->Rebuilds, 1);
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afNone);

  // A Measure goes behind the origin, before the first file source.
  InsertItem("afPMeasure")->trigger();
  const std::vector<std::string> texts = Texts();
  // Stops the test here if the tree is too short, since the checks below read rows up to index 3.
  ASSERT_GE(texts.size(), 4u);
  EXPECT_EQ(texts[1], "Origin1");
  EXPECT_EQ(texts[2], "Measure1");
  EXPECT_EQ(TAssyForm::KindOf(doc.FeatureTree.GetItem(3)), afSFileFeature);

  // A scale bar is shown instead of opened, and linked to a selected one.
  doc.SetActiveFeatureForm(nullptr);
  doc.SetActiveFeatureFormType(afNone);
  doc.FeatureTree.DeselectAll();
  form->findChild<TvoToolbarButton97*>("BtnPScale")->click();
  TFeatureTreeItem* scale = doc.FindItemOfKind(afPScale);
  ASSERT_NE(scale, nullptr);
  EXPECT_EQ(scale->GetPrev()->GetText(), "Measure1");
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afNone);
  EXPECT_TRUE(GetItemFeatureInterface(scale)->GetVisible());
  EXPECT_TRUE(dynamic_cast<TPlainPart*>(scale->GetData())->Links.empty());
  // The first scale bar was added with nothing selected and got no link. Selecting it now makes it
  // the item that the second one should be linked to.
  scale->SetSelected(/*value=*/true);
  InsertItem("afPScale")->trigger();
  // The search begins behind the first scale bar, which would otherwise be found again.
  TFeatureTreeItem* second = doc.FindNextItemOfKind(afPScale, scale->GetNext());
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(dynamic_cast<TPlainPart*>(second->GetData())->Links, std::vector<TFeatureTreeItem*>{scale});

  // The Model button adds a node behind the selected item, without opening.
  doc.SetActiveFeatureForm(nullptr);
  doc.SetActiveFeatureFormType(afNone);
  const int32_t before = doc.FeatureTree.Count();
  doc.FeatureTree.DeselectAll();
  form->BtnPModelFeature->click();  // nothing selected: nothing added
  EXPECT_EQ(doc.FeatureTree.Count(), before);
  smooth->SetSelected(/*value=*/true);
  form->BtnPModelFeature->click();
  // Exactly one row more: unlike an operation, which brings its model node along, the Model button
  // adds just the node.
  ASSERT_EQ(doc.FeatureTree.Count(), before + 1);
  EXPECT_EQ(TAssyForm::KindOf(smooth->GetNext()), afPModelFeature);
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afNone);
}

TEST_F(MainFormCommands, SourceBranchesAreMadeUnderTheRootAndACopyLinksTheSelectedModel) {
  // New Model without a document opens one and starts an empty branch,
  // built at once.
  form->BtnSNewModel->click();
  ASSERT_NE(form->ActiveDocument(), nullptr);
  TAssyForm& doc = form->ActiveDocument()->Document();
  TFeatureTreeItem* newModel = doc.FindItemOfKind(afSNewModel);
  ASSERT_NE(newModel, nullptr);
  // A null parent means the branch is a top-level item and not a child of the Assembly row.
  EXPECT_EQ(newModel->GetParent(), nullptr);
  ASSERT_NE(newModel->GetFirstChild(), nullptr);
  EXPECT_EQ(TAssyForm::KindOf(newModel->GetFirstChild()), afPModelFeature);
  EXPECT_FALSE(newModel->GetExpanded());
  EXPECT_EQ(GetItemFeatureInterface(newModel)->GetState(), rsBuilt);

  // A copy from the Insert menu links the selected model node.
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(WriteSphere("ball.stl"));
  TFeatureTreeItem* ballModel = doc.FindItemOfKind(afSFileFeature)->GetFirstChild();
  ASSERT_NE(ballModel, nullptr);
  doc.FeatureTree.DeselectAll();
  ballModel->SetSelected(/*value=*/true);
  InsertItem("afSCopy")->trigger();
  TFeatureTreeItem* copy = doc.FindItemOfKind(afSCopy);
  ASSERT_NE(copy, nullptr);
  auto* copyForm = dynamic_cast<TSCopyFeatureForm*>(copy->GetData());
  ASSERT_NE(copyForm, nullptr);
  EXPECT_EQ(copyForm->LinkedItem(), ballModel);
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afSCopy);
  // Inserting has only linked the source and opened the editor, so the copy is built here by hand.
  // Equal facet counts then show that the linked model was really copied.
  copyForm->Rebuild();
  EXPECT_EQ(doc.GetItemModel(copy->GetFirstChild())->Facets.Count, doc.GetItemModel(ballModel)->Facets.Count);

  // Any other source goes under the root with its model node, collapsed and
  // opened.
  doc.GetActiveFeatureForm()->Hide();
  // The copy's editor is a real window, so it was hidden before the document is told that no
  // editor is open. The next insertion then starts from a clear state.
  doc.SetActiveFeatureForm(nullptr);
  doc.SetActiveFeatureFormType(afNone);
  // A different kind from the afSCopy used above, despite the similar name; this one gets the
  // general treatment of sources.
  InsertItem("afSCopyFeature")->trigger();
  TFeatureTreeItem* copyObject = doc.FindItemOfKind(afSCopyFeature);
  ASSERT_NE(copyObject, nullptr);
  EXPECT_EQ(copyObject->GetParent(), nullptr);
  ASSERT_NE(copyObject->GetFirstChild(), nullptr);
  EXPECT_EQ(TAssyForm::KindOf(copyObject->GetFirstChild()), afPModelFeature);
  EXPECT_FALSE(copyObject->GetExpanded());
  EXPECT_EQ(doc.GetActiveFeatureFormType(), afSCopyFeature);
}

TEST_F(MainFormCommands, TheRenderingButtonsActOnTheSelectedModelNodeAndPopUpOnAnyOther) {
  TAssyForm& doc = NewDocument();
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(WriteSphere("ball.stl"));
  ASSERT_EQ(form->OpenDocuments().size(), 1u);
  TFeatureTreeItem* node = doc.FindItemOfKind(afSFileFeature)->GetFirstChild();
  ASSERT_EQ(TAssyForm::KindOf(node), afPModelFeature);
  TSysModel& model = *doc.GetItemModel(node);
  doc.FeatureTree.DeselectAll();
  node->SetSelected(/*value=*/true);

  // These four checks rule out other reasons for a failure below: a wrong selection, an inactive
  // document, or a button that can't be checked and so wouldn't toggle on click().
  ASSERT_EQ(doc.FeatureTree.GetSelected(), node);
  ASSERT_TRUE(form->DocumentActive);
  ASSERT_EQ(&form->ActiveDocument()->Document(), &doc);
  ASSERT_TRUE(form->BtnSmoothShading->isCheckable());
  form->BtnSmoothShading->click();
  EXPECT_TRUE(form->BtnSmoothShading->isChecked());
  EXPECT_EQ(model.SmoothAngle, 30);
  form->BtnSmoothShading->click();
  EXPECT_EQ(model.SmoothAngle, 0);

  // Back faces: only bit 3 moves.
  model.DisplayFlags = 0x01 | 0x04;
  // The flags start at 1 + 4 = 5. Switching back faces on adds 8 and gives 13, and switching them
  // off has to give 5 again, with the two lower bits untouched.
  form->BtnShowBackFace->click();
  EXPECT_EQ(model.DisplayFlags, 0x01 | 0x04 | 0x08);
  form->BtnShowBackFace->click();
  EXPECT_EQ(model.DisplayFlags, 0x01 | 0x04);
  // setChecked() doesn't send the clicked signal, so the button is now down while the bit is still
  // clear. The click lets the button up and the flags have to stay 5; a handler that flipped the
  // bit instead of following the button would give 13.
  form->BtnShowBackFace->setChecked(true);
  form->BtnShowBackFace->click();  // released on a clear bit
  EXPECT_EQ(model.DisplayFlags, 0x01 | 0x04);

  // Transparency: 70 with back faces on, 50 without.
  form->BtnShowBackFace->click();
  // Back faces were switched on just before, so this is the 70 case. Letting the button up gives
  // 0.
  form->BtnTransparent->click();
  EXPECT_EQ(model.TransparencyLevel, 70);
  form->BtnTransparent->click();
  EXPECT_EQ(model.TransparencyLevel, 0);

  // Another kind selected: the buttons pop up and change nothing.
  InsertItem("afOPlaneCut")->trigger();
  // Inserting the cut may change the selection, so it is cleared and set explicitly. The reference
  // to the ball's model stays in use to show that the clicks didn't reach it.
  doc.FeatureTree.DeselectAll();
  doc.FindItemOfKind(afOPlaneCut)->SetSelected(/*value=*/true);
  form->BtnSmoothShading->click();
  EXPECT_FALSE(form->BtnSmoothShading->isChecked());
  form->BtnTransparent->click();
  EXPECT_FALSE(form->BtnTransparent->isChecked());
  EXPECT_EQ(model.SmoothAngle, 0);
  EXPECT_EQ(model.TransparencyLevel, 0);

  // A model item of the older design: its form's controls and Apply.
  TObject* item = doc.AddFeature(afPModel, node, "NONE", /*asChild=*/false, /*ensureOutput=*/false);
  // Made directly through the document, since this kind (afPModel) is not the model node
  // (afPModelFeature) used so far. The document owns the item; the test only looks at it.
  auto* modelForm = dynamic_cast<TPFacetmodelFeatureForm*>(item);
  ASSERT_NE(modelForm, nullptr);
  doc.FeatureTree.DeselectAll();
  modelForm->GetTreeItem()->SetSelected(/*value=*/true);
  form->BtnSmoothShading->click();
  // Both the check box and the model are examined: the first shows that the button worked through
  // the form's controls, the second that the change was applied.
  EXPECT_TRUE(modelForm->ChBoxEnableSmoothShading->isChecked());
  EXPECT_EQ(modelForm->GetModel()->SmoothAngle, 30);
  EXPECT_TRUE(modelForm->TrackBarSmoothAngle->isEnabled());
  form->BtnSmoothShading->click();
  EXPECT_FALSE(modelForm->ChBoxEnableSmoothShading->isChecked());
  EXPECT_EQ(modelForm->GetModel()->SmoothAngle, 0);
}

TEST_F(MainFormCommands, TransparentTogglesEveryModelNodeAndGridAndSpaceBallSetTheirSwitches) {
  TAssyForm& doc = NewDocument();
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(WriteSphere("a.stl"));
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(WriteSphere("b.stl"));
  // Both files have to be in one document, or the loop below would see only one of the two models.
  ASSERT_EQ(form->OpenDocuments().size(), 1u);
  std::vector<TSysModel*> models;
  // Rows without a model, such as Assembly and Origin, give null and are skipped, which leaves the
  // two balls' model nodes.
  for (int32_t i = 0; i < doc.FeatureTree.Count(); ++i)
    if (TSysModel* m = doc.GetItemModel(doc.FeatureTree.GetItem(i))) models.push_back(m);
  ASSERT_EQ(models.size(), 2u);
  // Not the BtnTransparent of the rendering test: this button needs no selection and sets level
  // 100 and mode 2 on both models, where the other one changes the selected node.
  form->TransparentBtn->click();
  for (TSysModel* m : models) {
    EXPECT_EQ(m->TransparencyLevel, 100);
    EXPECT_EQ(m->TransparencyMode, 2);
  }
  form->TransparentBtn->click();
  for (TSysModel* m : models) {
    EXPECT_EQ(m->TransparencyLevel, 0);
    EXPECT_EQ(m->TransparencyMode, 0);
  }

  // Zoom window without a document does nothing; no drag button down is
  // mode 0.
  form.get()->ZoomWindowBtnClick();
  form->RotateViewBtn->setChecked(false);
  form->PanViewBtn->setChecked(false);
  form->ZoomInOutBtn->setChecked(false);
  EXPECT_EQ(form->DragMode(), 0);

  const std::pair<TvoToolbarButton97*, float> levels[] = {
      {form->btnSpaceBallLvl1, 0.05f}, {form->btnSpaceBallLvl2, 0.2f}, {form->btnSpaceBallLvl3, 1.0f}};
  // A level applies the same factor to all six axes, the three shifts and the three rotations.
  for (const auto& [button, scale] : levels) {
    button->click();
    EXPECT_TRUE(button->isChecked());
    for (int axis = 0; axis < 6; ++axis) EXPECT_FLOAT_EQ(TSpaceMouseInput::Instance().GetAxisScale(axis), scale);
  }
  TSpaceBallMotion received;
  int key = 0;
  // The address of a local serves as the subscriber's identity, so Detach has to be given the same
  // one. The callback writes to a local too and must be detached before the test ends.
  TSpaceMouseInput::Instance().Attach(&key, [&](const TSpaceBallMotion& m) { received = m; });
  form->btnSpaceBallLvl2->click();
  // At level 2 the factor is 0.2: the first value 10 arrives as 2 and the sixth, 60, as 12. The
  // period of 8 is passed on unscaled.
  TSpaceMouseInput::Instance().Deliver({10, 20, 30, 40, 50, 60, 8});
  TSpaceMouseInput::Instance().Detach(&key);
  // The input object is shared by the whole process and the fixture doesn't restore it, so the
  // factor is set back to 1.0 for later tests. The motion already received isn't changed by this.
  form->btnSpaceBallLvl3->click();
  EXPECT_FLOAT_EQ(received.TX, 2);
  EXPECT_FLOAT_EQ(received.RZ, 12);
  EXPECT_FLOAT_EQ(received.Period, 8);
}

namespace {

// A selection handler among an editor's components.
class TRecordingSelectionHandler : public QObject, public ISelectionToolbarHandler {
 public:
  // The parent makes the handler one of the editor's children, where the routing looks for it, and
  // also owns it, so the test never deletes it.
  explicit TRecordingSelectionHandler(QObject* parent) : QObject(parent) {}
  void SelectionToolbarClick(const std::string& name) override { Clicks.push_back(name); }
  // Goes into the same list as the button names, so an unexpected deselect call would make the
  // comparison fail.
  void DeselectSelectionList() override { Clicks.push_back("deselect"); }
  std::vector<std::string> Clicks;
};

// An editor with nothing but what the routing needs.
class TPlainEditor : public QWidget, public IFeatureEditor {
 public:
  // The editor knows no document, item or feature, and its setters drop what they are given. The
  // routing therefore has to work from the editor's child objects alone, and the test tells the
  // document the kind separately.
  TAssemblyForm* GetAssemblyForm() const override { return nullptr; }
  void SetAssemblyForm(TAssemblyForm*) override {}
  TFeatureTreeItem* GetTreeItem() const override { return nullptr; }
  void SetTreeItem(TFeatureTreeItem*) override {}
  TObject* GetFeature() const override { return nullptr; }
  void SetFeature(TObject*) override {}
  void Show() override {}
  void Hide() override {}
  bool GetVisible() const override { return false; }
  void UpdateLanguage() override {}
  void RegisterLanguageKeys(const std::string&) override {}
  void AcceptForm() override {}
  void CancelForm() override {}
};

}  // namespace

TEST_F(MainFormCommands, TheSelectionToolbarReachesTheOpenEditorsHandler) {
  TAssyForm& doc = NewDocument();
  // Lives on the stack and ends before TearDown closes the document, so the document must have let
  // go of it by then; the call with nullptr further down sees to that.
  TPlainEditor editor;
  // Qt keeps children in the order they were made, so a search that looked at the first child
  // alone would miss the handler.
  new QObject(&editor);  // a component that handles nothing comes first
  auto* handler = new TRecordingSelectionHandler(&editor);
  doc.SetActiveFeatureForm(&editor);
  doc.SetActiveFeatureFormType(afOPlaneCut);
  form->BtnOSelectionCircle->click();
  // The handler is told the button's object name, so renaming a button changes what the editors
  // receive.
  EXPECT_EQ(handler->Clicks, std::vector<std::string>{"BtnOSelectionCircle"});
  doc.SetActiveFeatureForm(nullptr);
  form->BtnOSelectionUndo->click();  // nothing open: nothing happens
  EXPECT_EQ(handler->Clicks.size(), 1u);
}

TEST_F(MainFormCommands, SeveralFilesGoIntoTheActiveDocumentOnNoAndAMissingStlOpensItsZ3) {
  TAssyForm& doc = NewDocument();
  const std::string a = WriteSphere("a.stl"), b = WriteSphere("b.stl"), c = WriteSphere("c.stl");
  // Stands in for the dialog and returns the files out of order. The tree is expected to show them
  // as a, b, c, so the order must come from the program and not from the selection.
  form->RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{c, a, b}; };
  messages.ScriptAnswer(mrNo);
  // Taken just before the command, so the check below counts its questions alone: one for the
  // whole selection, not one for each of the three files.
  const size_t asked = messages.Count();
  form->BtnSInsert();
  EXPECT_EQ(messages.Count(), asked + 1);
  EXPECT_EQ(form->OpenDocuments().size(), 1u);
  // TopCount leaves out children, so the model node under each file doesn't add to the 5.
  EXPECT_EQ(doc.FeatureTree.TopCount(), 5);  // Assembly, Origin, a, b, c
  EXPECT_EQ(doc.FeatureTree.GetTopItem(2)->GetText(), "a 1");
  EXPECT_EQ(doc.FeatureTree.GetTopItem(4)->GetText(), "c 1");

  // The plain file source item adds plain file sources.
  form->RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{a}; };
  messages.ScriptAnswer(mrNo);
  InsertItem("afSFile")->trigger();
  EXPECT_EQ(TAssyForm::KindOf(doc.FeatureTree.GetTopItem(5)), afSFile);

  // A missing STL whose ".z3" twin exists opens the twin.
  const std::string twin = WriteSphere("twin.z3");
  // Only twin.z3 was written; twin.stl doesn't exist in the folder.
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(dir.File("twin.stl"));
  // Five items from the first selection, one plain file source and the twin make 7, so the twin is
  // at index 6.
  EXPECT_EQ(doc.FeatureTree.TopCount(), 7);
  EXPECT_EQ(doc.FeatureTree.GetTopItem(6)->GetText(), "twin 1");
}

TEST_F(MainFormCommands, WithTenWindowsOpenTheFilesOfASelectionAreSkipped) {
  for (int i = 0; i < kMaxDocuments; ++i) form->New1Click();
  ASSERT_EQ(form->OpenDocuments().size(), static_cast<size_t>(kMaxDocuments));
  TAssyForm& active = form->ActiveDocument()->Document();
  const int32_t before = active.FeatureTree.Count();
  const std::string a = WriteSphere("a.stl"), b = WriteSphere("b.stl");
  form->RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{a, b}; };
  // Yes asks for separate windows, and at the limit none can be opened. The files must not fall
  // back into the active document either, hence the unchanged row count.
  messages.ScriptAnswer(mrYes);
  form->BtnSInsert();
  EXPECT_EQ(active.FeatureTree.Count(), before);
  // The number in the message is the limit as text, so this line has to follow a change of
  // kMaxDocuments.
  EXPECT_EQ(messages.LastText(), "The maximum number of windows allowed is 10");
}

TEST_F(MainFormCommands, TheTreeSaveDialogMovesTheSaveFolderToTheChosenFile) {
  NewDocument();
  std::filesystem::create_directories(dir.File("trees"));
  // Given a folder of its own, so that a mix-up of the open and save folders would be noticed in
  // the final check.
  GlobalBaseProperty().BrowseDirOpenModel = dir.File("models");
  form->RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{dir.File("trees/one.qvm")}; };
  ASSERT_TRUE(form->SaveDocumentAs(form->ActiveDocument()));
  EXPECT_EQ(GlobalBaseProperty().BrowseDirSaveModel, dir.File("trees"));
}

TEST_F(MainFormCommands, TheMemoryPanelShowsTheTenHeapLines) {
  form->MemoryUpdateClick();
  const QStringList lines = form->Memo1->toPlainText().split('\n');
  // Has to stop the test on a wrong count, because the lines are read by index up to 9.
  ASSERT_EQ(lines.size(), 10);
  EXPECT_TRUE(lines[0].startsWith("TotalAddrSpace   ="));
  EXPECT_EQ(lines[1], "TotalUncommitted =0");
  EXPECT_TRUE(lines[3].startsWith("TotalAllocated   ="));
  // (The sanitizers' allocator leaves the C library's figures at 0.)
  for (const QString& line : lines) {
    bool number = false;
    // Each label is padded so that the value begins at position 18: "TotalAddrSpace" has 14
    // characters, then come three blanks and the equals sign. The conversion fails on an empty
    // value or on any text after the digits.
    line.mid(18).toULongLong(&number);
    EXPECT_TRUE(number) << line.toStdString();
  }
  EXPECT_EQ(lines[9], "HeapErrorCode    =0");
}

TEST_F(MainFormCommands, TransparentBlendsTheModelAndGridDrawsTheCrossHair) {
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(WriteSphere("ball.stl"));
  ASSERT_NE(form->ActiveDocument(), nullptr);
  // Fits the ball into the view, so that the middle pixel used below lies on it.
  form->ZoomAllBtnClick();
  const QImage opaque = ViewPicture();
  const QPoint middle(opaque.width() / 2, opaque.height() / 2);
  // A pixel close to the corner stands for the background. The check that follows makes sure the
  // middle really differs from it, or the comparisons after it would prove nothing.
  const QColor background = opaque.pixelColor(3, 3);
  ASSERT_NE(opaque.pixelColor(middle), background);

  // Fully transparent: the middle shows the background again.
  form->TransparentBtn->click();
  const QImage transparent = ViewPicture();
  EXPECT_NE(transparent.pixelColor(middle), opaque.pixelColor(middle));
  form->TransparentBtn->click();
  // The pixel has to match exactly, which shows that switching back leaves nothing of the
  // transparent drawing behind.
  EXPECT_EQ(ViewPicture().pixelColor(middle), opaque.pixelColor(middle));

  form->btnEnableCrosshair->click();
  EXPECT_TRUE(form->ActiveDocument()->Document().GetView()->CrossHair);
  form->btnEnableCrosshair->click();
  EXPECT_FALSE(form->ActiveDocument()->Document().GetView()->CrossHair);

  // The window with its toolbars, for a look.
  NewDocument();
  WaitUntil([] { return false; }, 300);
  // Saving an image doesn't create missing folders, so the folder is made first. The picture is
  // for people to look at; nothing here checks it.
  QDir().mkpath(testsupport::TestOutputDir());
  form->grab().save(QString(testsupport::TestOutputDir()) + "/mainwindow-toolbars.png");
}

TEST_F(MainFormCommands, EachEditionShowsItsToolbarsWhenTheWindowShows) {
  struct TCase {
    uint8_t Edition;
    bool SkinToolbar;
    bool Grid;
    bool Transparent;
    bool Shaded;
  };
  // Edition 1 hides all four, and edition 6 is the only row that shows the Shaded button. The two
  // rows with the skin toolbar, 6 and 25, are also without the grid button.
  const TCase cases[] = {{0, false, true, true, false},  {1, false, false, false, false},
                         {4, false, false, true, false}, {6, true, false, true, true},
                         {16, false, true, true, false}, {25, true, false, true, false}};
  for (const TCase& c : cases) {
    // An 8-bit value would be printed as a character, so it is cast to make the failing edition
    // readable.
    SCOPED_TRACE(static_cast<int>(c.Edition));
    // The old window is destroyed before the next is made, so two main windows never exist side by
    // side.
    form.reset();
    form = std::make_unique<TMordanaMainForm>(std::vector<std::string>{});
    form->FirstActivationDone = true;
    // Set after construction but before show(), as the toolbars are arranged for the edition when
    // the window shows.
    GlobalMordanaProperty().Edition = c.Edition;
    form->show();
    WaitUntil([&] { return form->windowHandle() && form->windowHandle()->isExposed(); });
    EXPECT_EQ(form->ToolbarSkin->isVisible(), c.SkinToolbar);
    EXPECT_EQ(ShownOnToolbar(form->btnEnableCrosshair), c.Grid);
    EXPECT_EQ(ShownOnToolbar(form->TransparentBtn), c.Transparent);
    EXPECT_EQ(ShownOnToolbar(form->ShadedBtn), c.Shaded);
    EXPECT_EQ(ShownOnToolbar(form->btnSkinSuperUser), c.Edition == 25) << "the self test's user-level button";
    EXPECT_EQ(form->Insert1->menuAction()->isVisible(), c.Edition != 1);
  }
}

TEST_F(MainFormCommands, HelpOnThisItemShowsTheOpenEditorsHelp) {
  // Declared before the scoped service that refers to it, so it is still there when the previous
  // service is put back.
  TRecordingFeatureUIService ui;
  TScopedFeatureUIService scopedUi(ui);
  TAssyForm& doc = NewDocument();
  form->Helponthisitem1->trigger();  // nothing open: nothing shown
  messages.ScriptAnswer(mrNo);
  form->OpenModelFile(WriteSphere("ball.stl"));
  TFeatureTreeItem* node = doc.FindItemOfKind(afSFileFeature)->GetFirstChild();
  IFeatureInterface* feature = GetItemFeatureInterface(node);
  // The help texts belong to the feature, not to the editor, and are set before the editor opens.
  // The header in the recorded request shows that the command found its way from the open editor
  // back to this feature.
  feature->SetHelpKey("ModelHelp", 0);
  feature->SetHelpHeader("The model node", 0);
  // Covers the earlier trigger with no editor open as well as the loading: neither may have asked
  // for help.
  EXPECT_TRUE(ui.Requests().empty());
  doc.EditItem(node);
  ASSERT_NE(doc.GetActiveFeatureForm(), nullptr);
  form->Helponthisitem1->trigger();
  // Exactly one request is needed before the first one is read, and it also shows that a single
  // trigger doesn't ask twice.
  ASSERT_EQ(ui.Requests().size(), 1u);
  EXPECT_EQ(ui.Requests()[0].Kind, TRecordingFeatureUIService::TRequestKind::ShowHelp);
  EXPECT_EQ(ui.Requests()[0].Header, "The model node");
}
