/*
 * Folds and unfolds a collapsible group through calls and simulated header clicks, and checks its
 * height, state, events, painting and translated caption. A table of cases runs each action on a
 * fresh group of 185 x 200 pixels, which is 32 pixels high when folded. Header clicks are preceded
 * by a pointer move, because the group tracks whether the pointer is on its hot strip. The visual
 * style switch is global, so a scope object puts it back after each use.
 */
#include "view/qt/voGroupControlUnit.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QMouseEvent>
#include <functional>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "support/QtInput.h"
#include "support/QtTestApp.h"

namespace {

// Puts the visual styles back as they were.
struct TStylesScope {
  // The old setting is read in the initialiser, before the body overwrites it. The destructor
  // restores it even when a failed ASSERT leaves the test early.
  explicit TStylesScope(bool on) : before(VisualStylesOn()) { SetVisualStylesOn(on); }
  ~TStylesScope() { SetVisualStylesOn(before); }
  bool before;
};

// Sends the move straight to the widget, so the result does not depend on where the real pointer
// is.
void MovePointer(QWidget* target, QPoint at) {
  QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(target->mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                   Qt::NoModifier);
  QCoreApplication::sendEvent(target, &move);
}

// Points at the header, then clicks there with Button.
void ClickHeader(TvoGroup& g, Qt::MouseButton button = Qt::LeftButton, QPoint at = QPoint(60, 20)) {
  MovePointer(&g, at);
  ClickMouse(&g, at, button);
}

TEST(CollapsibleGroup, FoldingHeightsAndEvents) {
  QtTestApp();
  struct Case {
    const char* name;
    std::function<void(TvoGroup&)> act;
    int height;
    bool collapsed;
    int events;
  };
  const Case cases[] = {
      {"a new height while folded is kept for later",
       [](TvoGroup& g) {
         g.SetCollapsed(true);
         // The folded group stays at 32 pixels; the 150 only shows after unfolding, as in the next
         // case.
         g.SetHeight(150);
       },
       32, true, 1},
      {"and unfolding takes it",
       [](TvoGroup& g) {
         g.SetCollapsed(true);
         g.SetHeight(150);
         g.SetCollapsed(false);
       },
       150, false, 2},
      {"the right button does nothing", [](TvoGroup& g) { ClickHeader(g, Qt::RightButton); }, 200, false, 0},
      {"the left button folds once", [](TvoGroup& g) { ClickHeader(g); }, 32, true, 1},
      {"and again unfolds",
       [](TvoGroup& g) {
         ClickHeader(g);
         ClickHeader(g);
       },
       200, false, 2},
      {"below the header nothing happens", [](TvoGroup& g) { ClickHeader(g, Qt::LeftButton, QPoint(60, 80)); }, 200,
       false, 0},
      {"above the hot strip nothing happens", [](TvoGroup& g) { ClickHeader(g, Qt::LeftButton, QPoint(60, 3)); }, 200,
       false, 0},
      {"a disabled group does not fold",
       [](TvoGroup& g) {
         g.setEnabled(false);
         ClickHeader(g);
       },
       200, false, 0},
      {"CanCollapse false unfolds a folded group once and then holds",
       [](TvoGroup& g) {
         g.SetCollapsed(true);
         // Two events in all: the fold above and the unfolding forced here. The later attempt to
         // fold and the click add none.
         g.SetCanCollapse(false);
         g.SetCollapsed(true);
         ClickHeader(g);
       },
       200, false, 2},
      {"setting the current value fires nothing", [](TvoGroup& g) { g.SetCollapsed(false); }, 200, false, 0},
      {"without visual styles a header click still folds",
       [](TvoGroup& g) {
         // The scope ends with the action, so the styles are back before the results are compared.
         TStylesScope plain(/*on=*/false);
         ClickHeader(g);
       },
       32, true, 1},
  };
  for (const Case& c : cases) {
    TvoGroup g;
    int events = 0;
    // Connected before the action runs, and called for folding as well as unfolding: two clicks
    // give two events.
    g.OnCollapse = [&](TObject* sender) {
      EXPECT_EQ(sender, &g);
      ++events;
    };
    EXPECT_EQ(g.height(), 200);
    EXPECT_EQ(g.width(), 185);
    c.act(g);
    EXPECT_EQ(g.height(), c.height) << c.name;
    EXPECT_EQ(g.GetCollapsed(), c.collapsed) << c.name;
    EXPECT_EQ(events, c.events) << c.name;
  }
}

TEST(CollapsibleGroup, HotHeaderFontAndFoldButton) {
  QtTestApp();
  TvoGroup g;
  g.SetCaption("Settings");
  EXPECT_EQ(g.GetFont().family(), "Verdana");
  EXPECT_EQ(g.GetFont().pointSize(), 8);
  EXPECT_EQ(g.GetColor(), RGBColor(214, 223, 247));
  EXPECT_EQ(g.GetHeaderHeight(), 32);
  // Row 7 is already hot while row 3, clicked in the table above, is not, so the hot strip starts
  // a little below the top edge.
  MovePointer(&g, QPoint(10, 7));
  EXPECT_TRUE(g.IsHot());
  MovePointer(&g, QPoint(10, 33));
  EXPECT_FALSE(g.IsHot());
  // The header takes the top 32 rows and a one-pixel border the left, right and bottom: 185 - 2 =
  // 183 wide and 200 - 32 - 1 = 167 high.
  EXPECT_EQ(g.contentsRect(), QRect(1, 32, 183, 167));

  // The fold button's knob sits 22 pixels left of the right edge in the
  // header's middle; without visual styles the header gradient shows there.
  const QPoint knob(g.width() - 22, 19);
  EXPECT_EQ(g.grab().toImage().pixelColor(knob), QColor(Qt::white));
  // Lasts to the end of the test, so the second picture is painted without the fold button.
  TStylesScope plain(/*on=*/false);
  const QImage shot = g.grab().toImage();
  EXPECT_NE(shot.pixelColor(knob), QColor(Qt::white));
  // The header gradient runs from white at the left to a light blue at the right.
  EXPECT_EQ(shot.pixelColor(1, 8), QColor(Qt::white));
  EXPECT_EQ(shot.pixelColor(g.width() - 2, 8), QColor(198, 210, 240));
  EXPECT_EQ(shot.pixelColor(100, 100), QColor(214, 223, 247));  // the body
}

TEST(CollapsibleGroup, TheTranslationWalkSeesItsCaption) {
  QtTestApp();
  TvoGroup g;
  g.SetCaption("Settings");
  // The leading exclamation mark belongs to the keyword only; the store knows the text by the rest
  // of it.
  SetHelpKeyword(&g, "!Mordana_Common_GroupSettings");
  TvoMultiLanguageSupport store;
  CollectControlTexts(store, &g, "", /*overwrite=*/false);
  // An ASSERT, because the lines below use the key's pointer without another check.
  ASSERT_NE(store.FindKey("Mordana_Common_GroupSettings"), nullptr);
  EXPECT_EQ(store.FindKey("Mordana_Common_GroupSettings")->GetText(voLanguage_English), "Settings");
  store.FindKey("Mordana_Common_GroupSettings")->SetText(voLanguage_German, "Einstellungen");
  store.SetDisplayLanguage(voLanguage_German);
  // Changing the display language alone does not touch the control; this walk looks up its keyword
  // and replaces the caption.
  TranslateControl(store, &g);
  EXPECT_EQ(g.GetCaption(), "Einstellungen");
  // The new caption leaves the header at 32 pixels.
  EXPECT_EQ(g.contentsRect().top(), 32);
}

}  // namespace
