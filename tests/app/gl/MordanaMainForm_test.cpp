// The main window on the X server: the version it sets up, the table of ten
// documents, parking the editors of inactive documents, the edition's skin
// switch, opening and saving files, the drag-mode buttons, and what it
// stores when it closes.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>
#include <QWindow>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "app/ExceptionHandler.h"
#include "app/MordanaSettingsFile.h"
#include "app/gl/MainFormFixture.h"
#include "app/qt/AboutFormUnit.h"
#include "app/qt/GLWinFormUnit.h"
#include "app/qt/MordanaMainFormUnit.h"
#include "app/qt/MordanaSkinHostQt.h"
#include "app/qt/SplashFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "features/RedrawSortingUnit.h"
#include "features/SFileFeatureUnit.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureEditorRegistryQt.h"
#include "features/qt/ejStayOnTopForm.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/MeshFixtures.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "skins/SkinUnit.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/PinGLDriver.h"
#include "view/ibCamera.h"
#include "view/qt/niPictureComponents.h"
#include "view/qt/voMessageFormWide.h"
#include "view/qt/voToolbar97.h"
#include "view/qt/wyOpenGLWidget.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Opens in binary, so the "\r\n" endings the log and settings tests search for arrive unchanged on
// every platform. A file that can't be opened yields an empty string and no error, so a missing
// log shows up as a failed find.
std::string ReadText(const std::string& fileName) {
  std::ifstream in(fileName, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

using MainFormTest = TMainFormFixture;

// A skin whose answers a test sets.
class TScriptedSkin : public TSkin {
 public:
  // Keeps only a reference to the caller's vector. ChooseTreeFile and Start both append to it, so
  // the vector has to be alive whenever the form may call either of them.
  TScriptedSkin(bool choose, bool start, std::vector<std::string>& calls)
      : choose_(choose), start_(start), calls_(calls) {}
  // The path goes into the record as it came, so a call with an empty path reads "choose:" and can
  // be told from no call at all.
  bool ChooseTreeFile(const std::string& treeFile) override {
    calls_.push_back("choose:" + treeFile);
    return choose_;
  }
  // Besides the scripted answer, this notes two things that are true only during the call: whether
  // a document is already attached, and whether depth sorting is suppressed. Looking after
  // OpenDocument returns would be too late for the second, as the flag is down again by then.
  bool Start() override {
    calls_.push_back(GetDocument() ? "start attached" : "start detached");
    SortingSuppressedAtStart = RedrawSortingSuppressed;
    return start_;
  }
  // Static because the form takes ownership of the skin through a unique_ptr, and the test reads
  // the value afterwards without a pointer to it. The value survives from one case to the next, so
  // each case clears it first.
  static inline bool SortingSuppressedAtStart = false;

 private:
  bool choose_;
  bool start_;
  std::vector<std::string>& calls_;
};

// A new document starts with an origin wherever the origin's form is linked
// in, as in the program; what a test binary links decides that here.
int MainFormOriginItems() { return IsFeatureClassRegistered("TPOriginFeatureForm") ? 1 : 0; }

}  // namespace

// Everything here holds after creation alone, without ShowForm. With no document the table's
// active index is -1, since 0 is a valid slot.
TEST_F(MainFormTest, CreationSetsTheVersionTheEditionAndReadsTheSettings) {
  TMordanaMainForm& f = MakeForm();
  EXPECT_EQ(GlobalMordanaProperty().VersionText, "4.4 (build 051117) Professional");
  EXPECT_EQ(GlobalMordanaProperty().Edition, 0);
  EXPECT_EQ(GlobalMordanaProperty().Title, "Mordana");
  EXPECT_EQ(f.windowTitle().toStdString(), "Mordana");
  EXPECT_TRUE(f.SettingsRead);
  EXPECT_TRUE(ErrorLoggingOn());
  EXPECT_EQ(f.ActiveIndex, -1);
  EXPECT_FALSE(f.DocumentActive);
  EXPECT_EQ(f.ActiveDocument(), nullptr);
  // The trailing slash matters to code that appends a file name directly to the folder.
  EXPECT_EQ(GlobalBaseProperty().ProgramFolder.back(), '/');
}

// The picture's time depends on the command line: 3500 ms normally, half of it (1750) when a
// switch comes with its file. A lone "-s" has no file after it and so keeps the full 3500.
TEST_F(MainFormTest, TheShowStepShowsTheSplashWithTheEditionsPictureForItsTime) {
  struct TCase {
    std::vector<std::string> Arguments;
    int Delay;
  };
  const TCase cases[] = {{{}, 3500}, {{"-s", "tree.qvm"}, 1750}, {{"-i", "job.txt"}, 1750}, {{"-s"}, 3500}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Arguments.size());
    // Created before the main form, so that the show step finds it through SplashForm. The test
    // owns it and deletes it at the end of each case, so the next case starts with a new one.
    auto* splash = new TSplashForm();
    MakeForm(c.Arguments);
    ShowForm();
    ASSERT_EQ(SplashForm, splash);
    EXPECT_TRUE(splash->isVisible());
    EXPECT_TRUE(splash->CloseTimer->isActive());
    EXPECT_EQ(splash->CloseTimer->interval(), c.Delay);
    // The name is compared as it is stored, with a backslash, also where the platform's own
    // separator is a slash.
    EXPECT_EQ(splash->Image->GetFilename(), "Images\\Mordana.bmp");
    EXPECT_TRUE(splash->ImageQuorinLogo->isHidden());
    delete splash;
    form.reset();
  }
}

// Logo and address are independent of each other: edition 5 shows both, 6 only the logo, 0 only
// the address and 8 neither.
TEST_F(MainFormTest, EachEditionShowsOrHidesTheMakersLogoAndAddress) {
  struct TCase {
    uint8_t Edition;
    bool Logo;
    bool Address;
  };
  const TCase cases[] = {{0, false, true},  {4, false, true},  {5, true, true},    {6, true, false},
                         {8, false, false}, {11, true, false}, {24, false, false}, {30, true, true}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Edition));
    auto* splash = new TSplashForm();
    TAboutForm about;
    // The global points to an object on the stack of this iteration, so it is set back to null
    // before the iteration ends.
    AboutForm = &about;
    MakeForm();
    // Creation sets the edition to 0, so the case's number has to be written after MakeForm. It
    // also has to come before ShowForm, where the logo and the address are decided.
    GlobalMordanaProperty().Edition = c.Edition;
    ShowForm();
    // isHidden() tells whether the widget itself was hidden. isVisible() would be false for the
    // about panel in every case, because the about form around it is never shown.
    EXPECT_EQ(!splash->ImageQuorinLogo->isHidden(), c.Logo);
    EXPECT_EQ(!about.PanelInfo->isHidden(), c.Address);
    delete splash;
    form.reset();
    AboutForm = nullptr;
  }
}

TEST_F(MainFormTest, AnEleventhDocumentShowsTheMaximumMessageAndLeavesTheTenAlone) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  // Fills slots 0 to 9 of the table. The last one opened is the active one, hence index 9 below.
  for (int i = 0; i < kMaxDocuments; ++i) f.OpenDocument(/*loadDefaultTree=*/false);
  ASSERT_EQ(f.OpenDocuments().size(), 10u);
  EXPECT_EQ(messages.Count(), 0u);
  const std::vector<TAssyFormWindow*> ten = f.OpenDocuments();
  TAssyFormWindow* active = f.ActiveDocument();
  EXPECT_EQ(active, ten.back());
  EXPECT_EQ(f.ActiveIndex, 9);

  f.OpenDocument(/*loadDefaultTree=*/false);
  EXPECT_EQ(messages.LastText(), "The maximum number of windows allowed is 10");
  // The refusal must leave no trace: the same ten pointers in the same order, the same active
  // document and no extra window in the MDI area.
  EXPECT_EQ(f.OpenDocuments(), ten);
  EXPECT_EQ(f.ActiveDocument(), active);
  EXPECT_EQ(f.MdiArea->subWindowList().size(), 10);

  // A closed window frees its slot for the next one.
  ASSERT_TRUE(f.MdiArea->subWindowList().front()->close());
  // Lets the work that the close has queued run before the table is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(f.Documents[0], nullptr);
  f.OpenDocument(/*loadDefaultTree=*/false);
  EXPECT_NE(f.Documents[0], nullptr);
  // The index is the slot in the table and not the order of opening: the newest document takes the
  // first free slot, 0, and is active there although nine older ones follow it.
  EXPECT_EQ(f.ActiveIndex, 0);
}

TEST_F(MainFormTest, TheSkinsMessagesShowBesideTheMainWindowsCorner) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.move(150, 120);
  // The window system carries out a move in its own time. The dialog is placed relative to the
  // frame, so the test goes on only when the frame has really arrived.
  WaitUntil([&] { return f.frameGeometry().topLeft() == QPoint(150, 120); });
  // Real dialogs replace the recording sink for this test, as only a real dialog has a position.
  // That is also why the recorder's count is still 0 at the end.
  TvoMessageDialogSink dialogs;
  TScopedMessageSink scoped(dialogs);
  QRect seen;
  // Queued before the message is shown, because MessageAtMainWindow blocks in the dialog's own
  // event loop until it is answered. The timer fires inside that loop, notes the frame and ends
  // the dialog; without done() the call would not return.
  QTimer::singleShot(0, [&] {
    auto* modal = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    ASSERT_NE(modal, nullptr);
    seen = modal->frameGeometry();
    modal->done(mrOk);
  });
  EXPECT_EQ(f.SkinHost().MessageAtMainWindow("Scan time : 3 secs", TMsgDlgType::mtInformation, mbOK), mrOk);
  // Both corners are taken with their frames. With the main window at (150, 120) the dialog
  // belongs at (250, 220).
  EXPECT_EQ(seen.topLeft(), f.frameGeometry().topLeft() + QPoint(100, 100));
  EXPECT_EQ(messages.Count(), 0u);
}

// Parking moves the open editor kParkOffset to the left and leaves it open, so its state is kept.
// Activating its document again adds the same offset back, and the editor must land exactly on the
// position noted before.
TEST_F(MainFormTest, ActivatingADocumentParksTheOthersOpenEditorAndBringsItBack) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.OpenModelFile(WriteSphere("ball.stl"));
  TAssyFormWindow* first = f.ActiveDocument();
  ASSERT_NE(first, nullptr);
  WaitForView(first);
  TFeatureTreeItem* source = first->Document().FeatureTree.GetTopItem(1);
  ASSERT_NE(source, nullptr);
  first->Document().EditItem(source);
  auto* editor = dynamic_cast<QWidget*>(first->Document().GetActiveFeatureForm());
  ASSERT_NE(editor, nullptr);
  const QPoint shown = editor->pos();

  f.OpenDocument(/*loadDefaultTree=*/false);
  TAssyFormWindow* second = f.ActiveDocument();
  ASSERT_NE(second, first);
  f.DocumentActivated(second->Document());
  EXPECT_EQ(editor->pos(), shown - QPoint(kParkOffset, 0));
  EXPECT_EQ(f.ActiveIndex, 1);
  // Activated again while parked: it stays where it is.
  f.DocumentActivated(second->Document());
  // A second shift would put the editor two offsets away, and the single shift on return would no
  // longer bring it back.
  EXPECT_EQ(editor->pos(), shown - QPoint(kParkOffset, 0));

  // This time the change comes through the MDI area, as when a user clicks a window, and not by a
  // direct call of DocumentActivated.
  f.MdiArea->setActiveSubWindow(f.MdiArea->subWindowList().front());
  QCoreApplication::processEvents();
  EXPECT_EQ(f.ActiveDocument(), first);
  EXPECT_EQ(f.ActiveIndex, 0);
  EXPECT_EQ(editor->pos(), shown);
  EXPECT_TRUE(f.IsActiveDocument(first->Document()));
  EXPECT_FALSE(f.IsActiveDocument(second->Document()));
}

TEST_F(MainFormTest, ClosingAnInactiveDocumentKeepsTheActiveOne) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.OpenDocument(/*loadDefaultTree=*/false);
  f.OpenDocument(/*loadDefaultTree=*/false);
  TAssyFormWindow* second = f.ActiveDocument();
  ASSERT_TRUE(f.MdiArea->subWindowList().front()->close());
  QCoreApplication::processEvents();
  // The slot is emptied and the others don't move up, so the index of the remaining document stays
  // valid.
  EXPECT_EQ(f.Documents[0], nullptr);
  EXPECT_EQ(f.ActiveDocument(), second);
  EXPECT_TRUE(f.DocumentActive);
  // The front window is now the second document. With it gone nothing is left to activate, and
  // both the pointer and the flag have to say so.
  ASSERT_TRUE(f.MdiArea->subWindowList().front()->close());
  QCoreApplication::processEvents();
  EXPECT_EQ(f.ActiveDocument(), nullptr);
  EXPECT_FALSE(f.DocumentActive);
}

// Each row gives the skin's two answers and the exact calls expected. For edition 1 a refused
// choice ends the matter before Start, so the record holds just "choose:". A refused Start comes
// when the document is already attached, and that document must be gone afterwards.
TEST_F(MainFormTest, TheEditionsSkinDecidesWhetherADocumentOpens) {
  struct TCase {
    uint8_t Edition;
    bool LoadDefaultTree;
    bool Choose;
    bool Start;
    bool Opens;
    std::vector<std::string> Calls;
  };
  const std::string folder = GetApplicationDir();
  // With LoadDefaultTree the skin is offered the tree file in the program folder; without it the
  // path is empty.
  const TCase cases[] = {
      // Skin first: the tree choice comes before the window.
      {1, true, true, true, true, {"choose:" + folder + "ModellingTree.qvm", "start attached"}},
      {1, false, false, true, false, {"choose:"}},
      {1, false, true, false, false, {"choose:", "start attached"}},
      // Document first: no tree choice.
      {8, false, true, true, true, {"start attached"}},
      {8, false, true, false, false, {"start attached"}},
      // The identify skin starts like the others, once it has its document.
      {10, false, true, true, true, {"start attached"}},
      {10, false, true, false, false, {"start attached"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Edition));
    TMordanaMainForm& f = MakeForm();
    ShowForm();
    GlobalMordanaProperty().Edition = c.Edition;
    std::vector<std::string> calls;
    std::string skinClass;
    // Stands in for the form's own way of making a skin. It also notes the class name it was asked
    // for, which is checked against the edition table below.
    f.CreateEditionSkin = [&](const TEditionInfo& edition) {
      skinClass = edition.SkinClass;
      return std::make_unique<TScriptedSkin>(c.Choose, c.Start, calls);
    };
    TScriptedSkin::SortingSuppressedAtStart = false;
    f.OpenDocument(c.LoadDefaultTree);
    // A document that its skin turned down may leave work in the event queue; it has to be done
    // before the open documents are counted.
    QCoreApplication::processEvents();
    EXPECT_EQ(calls, c.Calls);
    // Redraws skip the depth sort while the skin starts, and only then.
    EXPECT_EQ(TScriptedSkin::SortingSuppressedAtStart, c.Calls.back() == "start attached");
    EXPECT_FALSE(RedrawSortingSuppressed);
    EXPECT_EQ(skinClass, EditionInfo(c.Edition).SkinClass);
    EXPECT_EQ(f.OpenDocuments().size(), c.Opens ? 1u : 0u);
    EXPECT_EQ(f.DocumentActive, c.Opens);
    if (c.Opens) {
      EXPECT_NE(f.ActiveDocument()->Document().GetSkin(), nullptr);
    }
  }
}

// A factory that returns null is not an error for the user: the document opens without a skin, the
// reason goes to the log and no message appears.
TEST_F(MainFormTest, AnEditionWhoseSkinIsNotBuiltOpensAPlainDocumentAndLogsIt) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  // Every edition's workflow is built now: the form makes none, as a
  // build without it would.
  f.CreateEditionSkin = [](const TEditionInfo&) { return std::unique_ptr<TSkin>(); };
  GlobalMordanaProperty().Edition = 26;
  f.OpenDocument(/*loadDefaultTree=*/false);
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  EXPECT_EQ(f.ActiveDocument()->Document().GetSkin(), nullptr);
  const std::string log = ReadText(ErrorLogFileName());
  EXPECT_NE(log.find("The workflow TOsmarSkinConvert of edition 26 is not part of this build; a plain document "
                     "is opened (caught by: TMordanaMainForm)"),
            std::string::npos)
      << log;
  EXPECT_EQ(messages.Count(), 0u);
}

TEST_F(MainFormTest, ModelAndTreeFilesOpenIntoNewDocuments) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  const std::string ball = WriteSphere("ball.stl");
  f.OpenModelFile(ball);
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  TAssyFormWindow* first = f.ActiveDocument();
  // The title is the bare file name, without its folder.
  EXPECT_EQ(first->windowTitle().toStdString(), "ball.stl");
  // Root, (origin,) file source and its model node.
  EXPECT_EQ(first->Document().FeatureTree.Count(), 3 + MainFormOriginItems());

  // With a document open the user is asked; No keeps the active one.
  messages.ScriptAnswer(mrNo);
  f.OpenModelFile(ball);
  EXPECT_EQ(messages.LastText(), "Load in a new window?");
  EXPECT_EQ(f.OpenDocuments().size(), 1u);
  // Loading the same file again adds a second source and its model node: 3 + 2 = 5. The first pair
  // is neither replaced nor merged.
  EXPECT_EQ(first->Document().FeatureTree.Count(), 5 + MainFormOriginItems());

  // A missing file opens nothing and asks nothing.
  const size_t asked = messages.Count();
  // Called directly, a missing file is passed over in silence. The same file named on the command
  // line is reported, as a later test checks.
  f.OpenModelFile(dir.File("missing.stl"));
  EXPECT_EQ(messages.Count(), asked);
  EXPECT_EQ(f.OpenDocuments().size(), 1u);

  // The tree goes out and comes back in a window of its own.
  const std::string tree = dir.File("ball.qvm");
  ASSERT_TRUE(f.SaveFeatureTree(tree));
  f.OpenModelFile(tree);
  ASSERT_EQ(f.OpenDocuments().size(), 2u);
  TAssyFormWindow* reopened = f.ActiveDocument();
  EXPECT_NE(reopened, first);
  // The same count as when it was saved, so loading the tree brings back its nodes without
  // doubling the ones a new document starts with.
  EXPECT_EQ(reopened->Document().FeatureTree.Count(), 5 + MainFormOriginItems());
  EXPECT_EQ(reopened->windowTitle().toStdString(), "ball.qvm");

  // An extension no reader knows is refused by the document.
  std::ofstream(dir.File("model.xyz")) << "1 2 3\n";
  messages.ScriptAnswer(mrNo);
  // A direct call lets the exception through to the caller. Coming from a menu command, the same
  // error is caught, logged and shown instead.
  EXPECT_THROW(f.OpenModelFile(dir.File("model.xyz")), std::exception);
  EXPECT_EQ(reopened->Document().FeatureTree.Count(), 5 + MainFormOriginItems());
}

// The setting travels inside the tree file. The order is therefore: switch off, save, switch on
// again, load. Only then does the load have something to change, and the program's setting, the
// button and both documents must all follow it.
TEST_F(MainFormTest, ATreeFileThatSwitchesAutoRebuildOffReleasesTheAutButton) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  TGlobalMordanaProperty& app = GlobalMordanaProperty();
  app.AllowFileReset = true;
  f.OpenModelFile(WriteSphere("ball.stl"));
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  TAssyForm& first = f.ActiveDocument()->Document();
  // A tree saved while AUTO REBUILD was off, then the button switches it on.
  app.AutoRebuild = false;
  const std::string tree = dir.File("manual.qvm");
  ASSERT_TRUE(f.SaveFeatureTree(tree));
  // A click toggles the button, so it has to be up first for the click to switch the setting on.
  f.BtnAutoRebuild->setChecked(false);
  f.BtnAutoRebuild->click();
  ASSERT_TRUE(app.AutoRebuild);
  EXPECT_TRUE(first.GetAutoRebuild());

  f.OpenModelFile(tree);
  ASSERT_EQ(f.OpenDocuments().size(), 2u);
  TAssyForm& loaded = f.ActiveDocument()->Document();
  EXPECT_FALSE(app.AutoRebuild);
  EXPECT_FALSE(f.BtnAutoRebuild->isChecked());
  EXPECT_FALSE(loaded.GetAutoRebuild());
  EXPECT_FALSE(first.GetAutoRebuild());  // one setting for every document

  // The button must be in step with the setting after the load. Were it still down, this click
  // would release it and switch the setting off.
  f.BtnAutoRebuild->click();
  EXPECT_TRUE(app.AutoRebuild);
  EXPECT_TRUE(loaded.GetAutoRebuild());
  EXPECT_TRUE(first.GetAutoRebuild());
}

// The mode is 1 for pan, 2 for rotate, 3 for zoom and 0 when no button is down. It has to reach
// the view of each open document and the view in the separate window as well.
TEST_F(MainFormTest, TheDragModeButtonsSetTheModeOfEveryViewAndTheSeparateOne) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.OpenDocument(/*loadDefaultTree=*/false);
  f.OpenDocument(/*loadDefaultTree=*/false);
  for (TAssyFormWindow* w : f.OpenDocuments()) WaitForView(w);
  TGLWinForm separate(&f);
  GLWinForm = &separate;
  EXPECT_EQ(f.DragMode(), 2);  // rotate is down at start
  struct TClick {
    TvoToolbarButton97* Button;
    uint8_t Mode;
  };
  // The rows build on one another. The second click on zoom finds the button down and releases it,
  // which gives 0; the rotate click then starts from no mode at all.
  const TClick clicks[] = {{f.PanViewBtn, 1}, {f.ZoomInOutBtn, 3}, {f.ZoomInOutBtn, 0}, {f.RotateViewBtn, 2}};
  for (const TClick& c : clicks) {
    c.Button->click();
    EXPECT_EQ(f.DragMode(), c.Mode);
    for (TAssyFormWindow* w : f.OpenDocuments()) EXPECT_EQ(w->Document().GetView()->NavigationMode, c.Mode);
    EXPECT_EQ(separate.GLWin->View().NavigationMode, c.Mode);
  }
}

TEST_F(MainFormTest, ClosingStoresThePlacementAndTheSettingsUnlessAnEditorHoldsTheProgram) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.move(40, 30);
  f.resize(900, 640);
  // The placement stored on closing is the one the window has then, so the move and the resize
  // must have taken effect first.
  WaitUntil([&] { return f.width() == 900 && f.x() == 40; });
  QCoreApplication::processEvents();

  // Plays an editor that refuses to let the program end. The query has to be taken off again
  // before the second close, which would be refused too.
  SetMainWindowCloseQuery([](TObject*, bool& canClose) { canClose = false; });
  EXPECT_FALSE(f.close());
  SetMainWindowCloseQuery(nullptr);
  // A refused close must write nothing, as the program goes on running.
  EXPECT_FALSE(FileExists(UserSettingsFileName()));

  ASSERT_TRUE(f.close());
  const std::string settings = ReadText(UserSettingsFileName());
  EXPECT_NE(settings.find("#80 WINDOWS LEFT =40\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("#82 WINDOWS WIDTH =900\r\n"), std::string::npos) << settings;
  EXPECT_NE(settings.find("#83 WINDOWS HEIGHT =640\r\n"), std::string::npos) << settings;
  TWindowPlacementStore store("Mordana");
  // The placement is stored twice, in the settings file and here. The default of -1 makes a
  // missing entry differ from each expected value.
  EXPECT_EQ(store.ReadRegistryInteger("Left", -1), 40);
  EXPECT_EQ(store.ReadRegistryInteger("Top", -1), 30);
  EXPECT_EQ(store.ReadRegistryInteger("Width", -1), 900);
  EXPECT_EQ(store.ReadRegistryInteger("Height", -1), 640);

  // The next start puts the window where it was.
  form.reset();
  TMordanaMainForm& again = MakeForm();
  ShowForm();
  EXPECT_EQ(again.width(), 900);
  EXPECT_EQ(again.height(), 640);
}

// The menu action runs the same opening code as the direct calls elsewhere, but its exception must
// end in the log and in one message, with the form still usable.
TEST_F(MainFormTest, AnErrorOfAMenuCommandIsLoggedAndShownAndTheProgramGoesOn) {
  TejExceptionHandler handler;
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  std::ofstream(dir.File("model.xyz")) << "1 2 3\n";
  std::vector<std::string> chosen = {dir.File("model.xyz")};
  // The hook captures the list by reference, so assigning to it later changes what the next
  // trigger opens.
  f.RunFileDialog = [&](QFileDialog&) { return chosen; };
  f.Open1->trigger();
  // The shown text ends with a full stop that the logged one does not have.
  EXPECT_EQ(messages.LastText(), "File format not supported.");
  const std::string log = ReadText(ErrorLogFileName());
  EXPECT_NE(log.find(" - File format not supported (caught by: TMordanaMainForm)\r\n"), std::string::npos) << log;
  // The folder is remembered from the choice itself, although the file could not be read.
  EXPECT_EQ(GlobalBaseProperty().BrowseDirOpenModel, dir.Path().string());
  // The window opened for it goes with it.
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.OpenDocuments().empty());
  EXPECT_EQ(f.ActiveDocument(), nullptr);

  // The next command works.
  chosen = {WriteSphere("ball.stl")};
  f.Open1->trigger();
  ASSERT_NE(f.ActiveDocument(), nullptr);
  EXPECT_EQ(f.ActiveDocument()->Document().FeatureTree.Count(), 3 + MainFormOriginItems());
}

TEST_F(MainFormTest, SeveralChosenFilesAreOpenedInOrderAskingOnce) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  const std::string c = WriteSphere("c.stl"), a = WriteSphere("a.stl"), b = WriteSphere("b.stl");
  f.RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{a}; };
  f.BtnSInsert();
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  TAssyFormWindow* first = f.ActiveDocument();

  // Three more with a document open, one of them gone: one question, and No
  // puts the two others into the active document in name order.
  std::filesystem::remove(c);
  // The dialog gives c, b, a. With c deleted and the rest sorted, a is loaded before b.
  f.RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{c, b, a}; };
  messages.ScriptAnswer(mrNo);
  const size_t before = messages.Count();
  f.BtnSInsert();
  EXPECT_EQ(messages.Count(), before + 1);
  EXPECT_EQ(messages.LastText(), "Load file(s) in new window(s)?");
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  // The number counts the sources of one name: a was already loaded once, so this one is "a 2",
  // while b is new and becomes "b 1". Top-level positions start with the root, then the origin if
  // there is one, then the earlier a.
  EXPECT_EQ(first->Document().FeatureTree.GetTopItem(2 + MainFormOriginItems())->GetText(), "a 2");
  EXPECT_EQ(first->Document().FeatureTree.GetTopItem(3 + MainFormOriginItems())->GetText(), "b 1");

  // Yes gives each file a window of its own.
  f.RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{b, a}; };
  messages.ScriptAnswer(mrYes);
  f.BtnSInsert();
  EXPECT_EQ(f.OpenDocuments().size(), 3u);
  // Again opened in name order, so b comes last and ends up active although the dialog named it
  // first.
  EXPECT_EQ(f.ActiveDocument()->windowTitle().toStdString(), "b.stl");

  // The three side by side, for a look at the window.
  f.MdiArea->tileSubWindows();
  // The condition never holds, so this simply keeps the event loop running for 300 ms and lets the
  // views paint before the picture is taken.
  WaitUntil([&] { return false; }, 300);
  QDir().mkpath(testsupport::TestOutputDir());
  f.grab().save(QString(testsupport::TestOutputDir()) + "/mainwindow-tiled.png");
}

TEST_F(MainFormTest, TheSixStandardViewsTurnTheViewAndKeepTheModelInTheMiddle) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  // The toolbar can be clicked with nothing open, so both handlers have to cope with having no
  // active view.
  f.StandardViewClick(TMordanaMainForm::TStandardView::svTop);  // no document: nothing happens
  f.ZoomAllBtnClick();
  f.OpenModelFile(WriteSphere("ball.stl"));
  TAssyFormWindow* window = f.ActiveDocument();
  ASSERT_NE(window, nullptr);
  WaitForView(window);
  TwyOpenGLWindowComponentA* view = window->Document().GetView();
  // The two arrays are matched by index: button i must produce rotation i, so their order has to
  // stay the same.
  const TvoToolbarButton97* buttons[] = {f.btnFrontView, f.btnRearView, f.btnLeftView,
                                         f.btnRightView, f.btnTopView,  f.btnBottomView};
  const TObjectTransform* standards[] = {view->FrontView.get(), view->RearView.get(), view->LeftView.get(),
                                         view->RightView.get(), view->TopView.get(),  view->BottomView.get()};
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    const_cast<TvoToolbarButton97*>(buttons[i])->click();
    const TQuaternion q = view->ObjectTransform->Rotation, s = standards[i]->Rotation;
    // The same rotation (a quaternion and its negative turn alike).
    const float dot = q.X * s.X + q.Y * s.Y + q.Z * s.Z + q.W * s.W;
    // For unit quaternions the dot product is the cosine of half the angle between the two
    // rotations. A view that is 90 degrees off would give about 0.707, far outside the tolerance,
    // and a negated quaternion gives -1, which fabs turns into 1.
    EXPECT_NEAR(std::fabs(dot), 1.0f, 1e-4f);
    window->Document().InvalidateView();
    window->GLWin->update();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const QImage picture = window->GLWin->grabFramebuffer();
    const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
    // A point close to the edge shows the background. If the model had left the middle, or nothing
    // had been drawn, both pixels would have the same colour.
    const QColor corner = picture.pixelColor(2, 2);
    EXPECT_NE(centre, corner) << "the model fills the middle of the view";
  }

  // Perspective follows the active view: down for this one, up for a new one,
  // down again when this one is activated.
  f.PerspectiveBtn->click();
  // Perspective belongs to the camera of one view, and the button only mirrors the active one. It
  // has to be set anew whenever another document becomes active.
  EXPECT_TRUE(view->Camera->Perspective);
  f.OpenDocument(/*loadDefaultTree=*/false);
  EXPECT_FALSE(f.PerspectiveBtn->isChecked());
  f.DocumentActivated(window->Document());
  EXPECT_TRUE(f.PerspectiveBtn->isChecked());
}

TEST_F(MainFormTest, APlainDocumentWithAChangedTreeAsksBeforeItClosesOrTheProgramQuits) {
  const std::string question = "The feature tree has changed. Save the changes before closing?";
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  f.OpenModelFile(WriteSphere("ball.stl"));
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  TAssyForm& doc = f.ActiveDocument()->Document();
  QMdiSubWindow* sub = f.MdiArea->subWindowList().front();

  // Freshly opened: closing the program or the document asks nothing.
  const size_t before = messages.Count();
  // The query only ever speaks through this flag, so it is set to true before each call and a
  // refusal turns it to false.
  bool canClose = true;
  doc.TntFormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  EXPECT_EQ(messages.Count(), before);

  // Renaming a node is enough to count as a change of the tree.
  doc.FeatureTree.GetItem(1)->SetText("renamed");
  messages.ScriptAnswer(mrCancel);
  EXPECT_FALSE(sub->close());
  EXPECT_EQ(messages.LastText(), question);
  messages.ScriptAnswer(mrCancel);
  // Closing the program has to put the same question as closing the window, and Cancel there must
  // keep both the program and the document.
  EXPECT_FALSE(f.close());
  EXPECT_EQ(f.OpenDocuments().size(), 1u);

  // Save writes the tree into the file the dialog gives; then all is quiet.
  const std::string tree = dir.File("renamed.qvm");
  f.RunFileDialog = [&](QFileDialog&) { return std::vector<std::string>{tree}; };
  messages.ScriptAnswer(mrYes);
  canClose = true;
  doc.TntFormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  ASSERT_TRUE(FileExists(tree));
  EXPECT_NE(ReadText(tree).find("renamed"), std::string::npos);
  const size_t saved = messages.Count();
  canClose = true;
  doc.TntFormCloseQuery(canClose);
  EXPECT_TRUE(canClose);
  // Saving makes the current tree the unchanged state, so the second query passes without a
  // question.
  EXPECT_EQ(messages.Count(), saved);

  // A cancelled save dialog keeps the document.
  doc.FeatureTree.GetItem(1)->SetText("again");
  // An empty list is what a cancelled dialog gives. Answering Yes and then cancelling must not
  // lose the changes, so the close is refused.
  f.RunFileDialog = [](QFileDialog&) { return std::vector<std::string>{}; };
  messages.ScriptAnswer(mrYes);
  EXPECT_FALSE(sub->close());
  EXPECT_EQ(f.OpenDocuments().size(), 1u);

  // Discard closes the document without writing.
  messages.ScriptAnswer(mrNo);
  EXPECT_TRUE(sub->close());
  QCoreApplication::processEvents();
  EXPECT_TRUE(f.OpenDocuments().empty());
  // The file still holds the tree saved earlier, with "renamed" in it; the later change was
  // dropped with the document.
  EXPECT_EQ(ReadText(tree).find("again"), std::string::npos);

  // Quitting asks for every changed document; Discard lets the program go.
  f.OpenModelFile(WriteSphere("cube.stl"));
  ASSERT_EQ(f.OpenDocuments().size(), 1u);
  f.ActiveDocument()->Document().FeatureTree.GetItem(1)->SetText("changed");
  messages.ScriptAnswer(mrNo);
  const size_t asked = messages.Count();
  EXPECT_TRUE(f.close());
  // One changed document means one question. It must not be asked a second time when its window
  // goes down with the program.
  EXPECT_EQ(messages.Count(), asked + 1);
  EXPECT_EQ(messages.LastText(), question);
}

// These files have extensions that are known but contents that can't be used. Unlike an unknown
// extension they raise no exception: the user gets the reason in a message, and the window opened
// for the file is removed again.
TEST_F(MainFormTest, AFileThatCannotBeLoadedSaysWhyAndLeavesNoDocumentBehind) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  SetErrorLogging(/*on=*/true);
  struct TCase {
    const char* name;
    std::string bytes;
    const char* says;
  };
  const std::vector<TCase> cases = {
      {"empty.stl", "", " (Ascii STL file: Keyword SOLID missing), try with another filename"},
      {"quad.ply",
       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 1\nproperty list uchar int vertex_indices\nend_header\n0 0 0\n1 0 0\n1 1 0\n0 1 0\n"
       "4 0 1 2 3\n",
       "only handle triple faces), try with another filename"},
      {"faces.dxf",
       "0\nSECTION\n2\nHEADER\n0\nENDSEC\n0\nSECTION\n2\nTABLES\n0\nENDSEC\n0\nSECTION\n2\nBLOCKS\n0\nENDSEC\n"
       "0\nSECTION\n2\nENTITIES\n0\n3DFACE\n10\n0\n0\nENDSEC\n0\nEOF\n",
       "nothing was read: the file holds no LINE, POINT, CIRCLE, ARC or POLYLINE entity; skipped 1 3DFACE"},
      {"not-a-tree.qvm", "random bytes", "Unable to load file (not a feature-tree file)."},
  };
  for (const TCase& c : cases) {
    std::ofstream(dir.File(c.name), std::ios::binary) << c.bytes;
    // Starting empty ensures that a text found below belongs to this file and not to the one
    // before.
    messages.Clear();
    f.OpenModelFile(dir.File(c.name));
    QCoreApplication::processEvents();
    EXPECT_TRUE(f.OpenDocuments().empty()) << c.name;
    std::string texts;
    // All messages are joined, so the reason may stand in any of them; each case names only the
    // part that matters.
    for (const TMessageRequest& r : messages.Requests()) texts += r.Text + "\n";
    EXPECT_NE(texts.find(c.says), std::string::npos) << texts;
  }
  // The reader's reason reaches the error log in the same line.
  const std::string log = ReadText(ErrorLogFileName());
  EXPECT_NE(log.find("Unable to load model " + dir.File("empty.stl") + " (Ascii STL file: Keyword SOLID missing)"),
            std::string::npos)
      << log;

  // A file named on the command line that is not there is said.
  form.reset();
  messages.Clear();
  TMordanaMainForm& started = MakeForm({dir.File("gone.stl")});
  // A file from the command line is opened on the first activation and not during creation.
  // Clearing the flag lets that step run when the form shows, and the wait below ends when it is
  // set again.
  started.FirstActivationDone = false;
  ShowForm();
  WaitUntil([&] { return started.FirstActivationDone; });
  EXPECT_EQ(messages.LastText(),
            "Unable to load model " + dir.File("gone.stl") + " (File not found), try with another filename");
}

// The scale of the view serves as the measure of the fit. It is noted after a fresh load, must
// differ while the collapsed branch keeps the model out of sight, and must return to the first
// value once the branch is opened.
TEST_F(MainFormTest, AReopenedTreeWithCollapsedBranchesIsFittedWhenItsModelFirstShows) {
  TMordanaMainForm& f = MakeForm();
  ShowForm();
  GlobalMordanaProperty().ExpansionState = 0;  // "Colapse all"
  f.OpenModelFile(WriteSphere("ball.stl"));
  ASSERT_NE(f.ActiveDocument(), nullptr);
  WaitForView(f.ActiveDocument());
  WaitUntil([] { return false; }, 300);  // the fit after the first frame
  const float fresh = f.ActiveDocument()->Document().GetView()->ObjectTransform->Scale.X;
  const std::string tree = dir.File("ball.qvm");
  ASSERT_TRUE(f.SaveFeatureTree(tree));
  // The tree was saved just before, so this close goes through without a question.
  ASSERT_TRUE(f.MdiArea->subWindowList().front()->close());
  QCoreApplication::processEvents();

  f.OpenModelFile(tree);
  TAssyFormWindow* window = f.ActiveDocument();
  ASSERT_NE(window, nullptr);
  WaitForView(window);
  WaitUntil([] { return false; }, 300);
  TAssyForm& doc = window->Document();
  TFeatureTreeItem* source = doc.FeatureTree.GetItem(1 + MainFormOriginItems());
  // The rest of the test means nothing unless the branch really came back collapsed.
  ASSERT_FALSE(source->GetExpanded());
  const float collapsed = doc.GetView()->ObjectTransform->Scale.X;
  EXPECT_NE(collapsed, fresh);
  // Opening the branch shows the model as the fresh load did.
  source->SetExpanded(/*value=*/true);
  // Setting the state from code is followed by a direct call of the handler for an expanded item,
  // which is where the model appears and the view is fitted.
  doc.FeatureTreeItemExpand();
  // The tolerance is relative, a thousandth of the scale: for a scale of 0.5 a difference of
  // 0.0005 is accepted.
  EXPECT_NEAR(doc.GetView()->ObjectTransform->Scale.X, fresh, 1e-3f * fresh);
  window->GLWin->update();
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  const QImage picture = window->GLWin->grabFramebuffer();
  // The picture is stored only when the variable is set; the check below does not depend on it.
  if (const char* shots = std::getenv("WB_SCREENSHOT_DIR")) picture.save(QString(shots) + "/reopened-collapsed.png");
  EXPECT_NE(picture.pixelColor(picture.width() / 2, picture.height() / 2), picture.pixelColor(2, 2));
}
