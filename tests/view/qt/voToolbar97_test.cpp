/*
 * Drives the Qt toolbar with its buttons, and the selection form built on them, in a live
 * QApplication. A fixture shows a window with three buttons and a separator; the tests then ask
 * the toolbar for child positions directly, and again from a second thread over its message
 * channel while the main thread pumps events. The remaining tests press accelerators under
 * different button states, and check the selection form's child order, help keywords and
 * translated hints.
 */
#include "view/qt/voToolbar97.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QMainWindow>
#include <atomic>
#include <thread>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "platform/LocalMessageChannel.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/qt/voSelectionHandlerForm.h"

namespace {

// A toolbar with a button at x 10 .. 33, y 2 .. 24 between two others, and
// a separator.
struct TToolbar97WithApp {
  // A base class is constructed before the derived struct's members, so the application exists by
  // the time the QMainWindow member is built. Qt aborts when a widget is created without one.
  TToolbar97WithApp() { QtTestApp(); }
};

struct TToolbarFixture : TToolbar97WithApp {
  QMainWindow window;
  // The window is the parent and deletes the toolbar, so the raw pointer needs no delete here.
  TvoToolbar97* toolbar = new TvoToolbar97(&window);
  TvoToolbarButton97* buttons[3];
  TToolbarFixture() {
    toolbar->setObjectName("ToolbarTest");
    window.addToolBar(toolbar);
    // One plain hint, one with letters outside ASCII and one empty: the channel test needs all
    // three to check encoding and lengths.
    const char* hints[] = {"Scan", "Größe ändern", ""};
    for (int i = 0; i < 3; ++i) {
      buttons[i] = new TvoToolbarButton97(toolbar);
      buttons[i]->SetCaption(i == 0 ? "&Scan" : "B");
      buttons[i]->SetHint(hints[i]);
      toolbar->addWidget(buttons[i]);
      if (i == 1) toolbar->addSeparator();
    }
    window.show();
    QCoreApplication::processEvents();
    // Set after the events have run, since the toolbar's layout places its buttons on showing and
    // would overwrite an earlier geometry.
    buttons[0]->setGeometry(10, 2, 23, 22);
  }
};

TEST(Toolbar97, ChildCentresCountsAndBadIndexes) {
  TToolbarFixture f;
  EXPECT_EQ(f.toolbar->ChildCount(), 4);  // three buttons and the separator
  EXPECT_EQ(f.toolbar->Child(2)->objectName(), QString());
  // The centre is packed as x * 65536 + y: (10 + 33) / 2 = 21 and (2 + 24) / 2 = 13, both rounded
  // down.
  EXPECT_EQ(f.toolbar->ChildCenter(0), 21 * 65536 + 13);
  EXPECT_EQ(f.toolbar->ChildCenter(-1), -1);
  EXPECT_EQ(f.toolbar->ChildCenter(4), -1);
  QRect b = f.buttons[2]->geometry();
  EXPECT_EQ(f.toolbar->ChildCenter(3), (b.x() + b.x() + b.width()) / 2 * 65536 + (b.y() + b.y() + b.height()) / 2);
}

TEST(Toolbar97, OtherProgramsAskOverTheMessageChannel) {
  TToolbarFixture f;
  // The toolbar opened a channel of its own when it was shown.
  std::string path = f.toolbar->MessageChannelPath();
  ASSERT_FALSE(path.empty());
  EXPECT_NE(path.find("ToolbarTest"), std::string::npos);

  struct TAnswers {
    int64_t count = 0, centre = 0, hint = 0, emptyHint = 0, refused = 0, badIndex = 0;
    std::vector<TCopyData> copies;
  } a;
  std::atomic<bool> done{false};
  // The questions come from another thread because the toolbar answers from the main thread's
  // event loop, which the loop below keeps running. No fatal assertion may stand between here and
  // the join: it would return and destroy a joinable thread, which ends the program.
  std::thread asker([&] {
    auto take = [&](int64_t answer) {
      return [&a, answer](const TCopyData& d) {
        a.copies.push_back(d);
        return answer;
      };
    };
    SendLocalMessage(path, {kToolbarChildCount, 0, 0}, a.count);
    SendLocalMessage(path, {kToolbarChildCenter, 0, 0}, a.centre);
    SendLocalMessage(path, {kToolbarChildHint, 1234, 1}, a.hint, take(1));
    SendLocalMessage(path, {kToolbarChildHint, 1234, 3}, a.emptyHint, take(1));
    SendLocalMessage(path, {kToolbarChildHint, 1234, 0}, a.refused, take(0));
    SendLocalMessage(path, {kToolbarChildHint, 1234, 9}, a.badIndex, take(1));
    done = true;
  });
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  // The join also makes the asker's plain writes to the answers visible here.
  asker.join();
  EXPECT_EQ(a.count, 4);
  EXPECT_EQ(a.centre, 21 * 65536 + 13);
  EXPECT_EQ(a.hint, 1);
  EXPECT_EQ(a.emptyHint, 1);
  EXPECT_EQ(a.refused, 0);
  EXPECT_EQ(a.badIndex, 0);
  // Three copies for four hint questions: index 9 has no child, so its callback never ran and its
  // answer stays 0.
  ASSERT_EQ(a.copies.size(), 3u);
  EXPECT_EQ(a.copies[0].Tag, 1u);
  // One byte per letter, 12 letters and the terminator making 13. The literal is split after \xDF
  // because the following "e" would be read as another hex digit.
  EXPECT_EQ(a.copies[0].Data, std::string("Gr\xF6\xDF"
                                          "e \xE4ndern\0",
                                          13));
  EXPECT_EQ(a.copies[1].Data, "");  // an empty hint has length 0
  EXPECT_EQ(a.copies[2].Data, std::string("Scan\0", 5));
}

TEST(Toolbar97, AcceleratorsClickOnlyButtonsThatShowTheirCaption) {
  EXPECT_EQ(CaptionAccelerator("&Scan"), QChar('S'));
  // A doubled ampersand stands for a literal one and is passed over; the letter comes back in the
  // case it was written.
  EXPECT_EQ(CaptionAccelerator("Save && &close"), QChar('c'));
  EXPECT_EQ(CaptionAccelerator("A&&B"), QChar());
  EXPECT_EQ(CaptionAccelerator(QString::fromUtf8("&Ändern")), QChar(0xC4));
  TToolbarFixture f;
  int clicks = 0;
  QObject::connect(f.buttons[0], &QToolButton::clicked, [&] { ++clicks; });
  EXPECT_TRUE(f.buttons[0]->DialogChar('s'));
  EXPECT_FALSE(f.buttons[0]->DialogChar('x'));
  f.buttons[0]->SetDisplayMode(TButtonDisplayMode::dmGlyphOnly);
  EXPECT_FALSE(f.buttons[0]->DialogChar('S'));
  // Back to a mode that shows the caption, so that the next refusal can only come from the
  // disabled button.
  f.buttons[0]->SetDisplayMode(TButtonDisplayMode::dmTextOnly);
  f.buttons[0]->setEnabled(false);
  EXPECT_FALSE(f.buttons[0]->DialogChar('S'));
  f.buttons[0]->setEnabled(true);
  f.toolbar->setEnabled(false);
  EXPECT_FALSE(f.buttons[0]->DialogChar('S'));
  // Only the first, accepted key clicked; the refused ones left the count alone.
  EXPECT_EQ(clicks, 1);
}

TEST(SelectionHandlerForm, ToolbarButtonsHintsAndKeywords) {
  QtTestApp();
  TvoSelectionHandlerForm form;
  TvoToolbar97* toolbar = form.ToolbarOSelection;
  EXPECT_EQ(toolbar->objectName(), "ToolbarOSelection");
  EXPECT_EQ(toolbar->GetCaption(), "Selection tools");
  EXPECT_EQ(HelpKeyword(toolbar), "!Mordana_SelectionTools");
  ASSERT_EQ(toolbar->ChildCount(), 17);
  EXPECT_EQ(toolbar->Child(4)->objectName(), QString());
  EXPECT_EQ(toolbar->Child(16)->objectName(), QString());
  EXPECT_EQ(toolbar->Child(0), form.BtnOSelectionClosest);
  EXPECT_EQ(toolbar->Child(5), form.BtnOSelectionInvert);
  EXPECT_EQ(toolbar->Child(15), form.BtnOSelectionReduce);
  EXPECT_EQ(form.BtnOSelectionUndo->GetHint(), "Undo last selection");
  EXPECT_EQ(HelpKeyword(form.BtnOSelectionUndo), "!Mordana_UndoLastSelection");
  EXPECT_EQ(form.BtnOSelectionTupe->objectName(), "BtnOSelectionTupe");
  EXPECT_EQ(HelpKeyword(form.BtnOSelectionTupe), "!Mordana_TubeSelection");
  EXPECT_EQ(HelpKeyword(form.BtnOSelectionClosest), "!Mordana_ClosestSelection");

  TvoMultiLanguageSupport store;
  // The key is the button's help keyword without its leading "!", followed by "[HINT]".
  store.AddKey("Mordana_TubeSelection[HINT]");
  store.FindKey("Mordana_TubeSelection[HINT]")->SetText(voLanguage_German, "Röhrenauswahl");
  store.SetDisplayLanguage(voLanguage_German);
  TranslateControl(store, &form);
  EXPECT_EQ(form.BtnOSelectionTupe->GetHint(), "Röhrenauswahl");
}

}  // namespace
