/*
 * Checks the base skin and its toolbars without a real window: a recording host takes the skin's
 * requests, and the tests compare what it stored. XML validation is measured against the xmllint
 * program, run on the same files and DTD. The toolbar tests follow creation, placement, hiding and
 * destruction through the skin, then drive one toolbar directly and compare its whole sequence of
 * change notices. That sequence depends on the order of the calls, so adding or moving a call
 * there changes the expected list.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "foundation/persistence/XMLUtilUnit.h"
#include "skins/SkinToolbarUnit.h"
#include "skins/SkinUnit.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "tests/skins/SkinTestSupport.h"

namespace {

// Small enough that each bad document breaks one thing: Value is required, Form may hold nothing
// but Component, and SkinDefinitions isn't declared at all.
constexpr const char* kDtd = R"(<!ELEMENT TreeDefaults (Form*)>
<!ELEMENT Form (Component*)>
<!ATTLIST Form name CDATA #REQUIRED>
<!ELEMENT Component EMPTY>
<!ATTLIST Component Name CDATA #REQUIRED Value CDATA #REQUIRED>
)";

}  // namespace

// The skin's check agrees with libxml2's own validator, and a failure
// carries the parser's text.
TEST(SkinBase, ValidateXMLAgreesWithXmllint) {
  TTempDir dir;
  const std::string dtd = dir.File("defaults.dtd");
  std::ofstream(dtd) << kDtd;
  struct TCase {
    const char* Name;
    const char* Text;
  } cases[] = {
      {"valid", R"(<TreeDefaults><Form name="Cut"><Component Name="A" Value="1"/></Form></TreeDefaults>)"},
      {"another root", R"(<SkinDefinitions><Form name="Cut"/></SkinDefinitions>)"},
      {"missing attribute", R"(<TreeDefaults><Form name="Cut"><Component Name="A"/></Form></TreeDefaults>)"},
      {"undeclared element", R"(<TreeDefaults><Form name="Cut"><Help/></Form></TreeDefaults>)"},
      {"not well formed", R"(<TreeDefaults><Form name="Cut"></TreeDefaults>)"},
  };
  // One skin serves all the documents, so a failed validation must not affect the result of the
  // next one.
  TSkin skin;
  for (const TCase& c : cases) {
    const std::string file = dir.File(std::string(c.Name) + ".xml");
    std::ofstream(file) << c.Text;
    // The expected result comes from xmllint and not from the table. Its own output is discarded
    // and "ok" is echoed only on exit status 0, so the comparison is exact; the quotes are needed
    // because the case names, and so the file names, contain spaces.
    const bool valid = testsupport::RunCommand("xmllint --noout --dtdvalid '" + dtd + "' '" + file +
                                               "' >/dev/null 2>&1 && echo ok") == "ok\n";
    std::string error;
    EXPECT_EQ(skin.ValidateXML(file, dtd, "TreeDefaults", error), valid) << c.Name;
    if (!valid) {
      // rfind with start position 0 can match only at the beginning, which makes this a prefix
      // test; the parser's own text may follow.
      EXPECT_EQ(error.rfind("Error parsing XML document:", 0), 0u) << c.Name << ": " << error;
    }
  }
  EXPECT_EQ(skin.GetDefaultsRootName(), "TreeDefaults");
}

TEST(SkinBase, NeutralAnswersWithoutToolbarsOrFile) {
  // Declared before the skin, so it is destroyed after it and the pointer given to SetHost stays
  // valid for the skin's whole life.
  TRecordingSkinHost host;
  TSkin skin;
  skin.SetHost(&host);
  // No file name: nothing is loaded, nothing raised, the forms never asked.
  EXPECT_NO_THROW(skin.LoadDefaults("", "SkinDefinitions"));
  EXPECT_TRUE(skin.GetDefaultsFileName().empty());
  EXPECT_EQ(skin.GetDefaultsRootName(), "TreeDefaults");

  // Before the toolbars exist only the user-level hint changes.
  skin.UpdateLanguage();
  EXPECT_EQ(skin.GetProcessToolbar(), nullptr);
  EXPECT_EQ(host.Hints, (std::map<std::string, std::string>{{"btnSkinSuperUser", "Super User"}}));
  // The hint follows the button's picture: with no index stored the host answers -1 and the hint
  // is "Super User", with index 3 it becomes "Normal User".
  host.ImageIndices["btnSkinSuperUser"] = 3;
  skin.UpdateLanguage();
  EXPECT_EQ(host.Hints["btnSkinSuperUser"], "Normal User");

  // Starts as false so that the true checked below can only come from CloseQuery.
  bool canClose = false;
  skin.CloseQuery(canClose);
  EXPECT_TRUE(canClose);
}

TEST(SkinBase, ToolbarsArePlacedInTheTopDockAndHideTheViewToolbar) {
  TRecordingSkinHost host;
  TSkin skin;
  skin.SetHost(&host);
  skin.CreateToolbars();
  ASSERT_NE(skin.GetProcessToolbar(), nullptr);
  EXPECT_EQ(skin.GetProcessToolbar()->GetCaption(), "ProcessToolBar");
  EXPECT_EQ(skin.GetViewToolbar()->GetCaption(), "ViewToolBar");
  // Both toolbars ask for the same dock, the process toolbar first; the vector compares that order
  // too.
  EXPECT_EQ(host.Placed, (std::vector<std::pair<std::string, std::string>>{{"ProcessToolBar", "Dock973"},
                                                                           {"ViewToolBar", "Dock973"}}));
  skin.HideViewToolbar();
  EXPECT_FALSE(skin.GetViewToolbar()->GetVisible());
  skin.ShowViewToolbar();
  EXPECT_TRUE(skin.GetViewToolbar()->GetVisible());
  bool destroyed = false;
  // Must be set before DestroyToolbars, which runs it. The lambda refers to a local that dies
  // before the skin does, so the toolbar has to be gone by the end of the test.
  skin.GetProcessToolbar()->OnDestroy = [&] { destroyed = true; };
  skin.DestroyToolbars();
  EXPECT_TRUE(destroyed);
  EXPECT_EQ(skin.GetViewToolbar(), nullptr);
}

// A button of a group releases the others when it goes down; the window
// hears of each change.
TEST(SkinToolbar, GroupedButtonsAndChangeNotices) {
  TSkinToolbar bar("ProcessToolBar");
  std::vector<std::string> changes;
  bar.OnChange = [&](TSkinToolbarChange change, TSkinButton* button) {
    // Reduces each notice to one word: a change of the entries, the name of the button concerned,
    // or "toolbar" when no button is given.
    changes.push_back(change == TSkinToolbarChange::Entries ? "entries" : button ? button->Name() : "toolbar");
  };
  // The reference is used again after further entries are added, so adding entries must not move
  // existing buttons.
  TSkinButton& a = bar.AddButton("a");
  // Separators and buttons share one index sequence, so this one, added after "a", gets index 1.
  const int32_t separator = bar.AddSeparator(440);
  TSkinButton& b = bar.AddButton("b");
  for (TSkinButton* button : {&a, &b}) button->SetGroupIndex(1);
  a.SetDown(true);
  // Sends two notices, first "a" for its release and then "b" for going down.
  b.SetDown(true);
  EXPECT_FALSE(a.GetDown());
  EXPECT_TRUE(b.GetDown());
  ASSERT_EQ(bar.Entries().size(), 3u);
  EXPECT_EQ(bar.Entries()[1].Button, nullptr);
  EXPECT_EQ(bar.FindButton("b"), &b);
  EXPECT_EQ(bar.FindButton("c"), nullptr);
  int clicks = 0;
  b.OnClick = [&](TSkinButton&) { ++clicks; };
  b.SetEnabled(false);
  b.Click();
  EXPECT_EQ(clicks, 0);
  b.SetEnabled(true);
  b.Click();
  EXPECT_EQ(clicks, 1);
  bar.SetVisible(false);
  // In order: three added entries, the group index of a and b, a down, a released, b down, b
  // disabled, b enabled, and the toolbar hidden. Clicks send no notice, whether the button is
  // enabled or not.
  EXPECT_EQ(changes,
            (std::vector<std::string>{"entries", "entries", "entries", "a", "b", "a", "a", "b", "b", "b", "toolbar"}));

  // A separator hides by its entry index; a button's index or one beyond
  // the entries changes nothing.
  EXPECT_EQ(separator, 1);
  EXPECT_TRUE(bar.Entries()[1].SeparatorVisible);
  changes.clear();
  for (int32_t entry : {0, 2, 3, -1}) bar.SetSeparatorVisible(entry, false);
  EXPECT_TRUE(changes.empty());
  bar.SetSeparatorVisible(separator, false);
  // Repeats the state already set, which must send no second notice; hence the single "entries"
  // expected below.
  bar.SetSeparatorVisible(separator, false);
  EXPECT_FALSE(bar.Entries()[1].SeparatorVisible);
  EXPECT_EQ(changes, std::vector<std::string>{"entries"});
}
