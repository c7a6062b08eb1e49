/*
 * Writes short XML texts to a temporary file, loads them and checks which placement items and axes
 * result. The helpers at the top build the fragments, and the fixture's Load puts each text into
 * the same file and reads it into the same object, so a later load in a test meets the state the
 * earlier one left. Names turns the linked chain into a list for comparison and checks its links
 * and count on the way. The last test fills the chain by hand, without a file.
 */
#include "hearing/placement/voTemplatePlacementInformation.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "hearing/data/CustomXMLFiles.h"
#include "support/TempDir.h"

namespace {

const std::string kIdentity = "1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1; 0; 0; 0; 0; 1;";
// Sixteen numbers row by row, so the fourth, eighth and twelfth are the translation. The text
// mixes decimal comma and point, has uneven blanks and lacks the closing semicolon, all of which
// must read.
const std::string kMoved = "1;0;0;5,5; 0;1;0;-2; 0;0;1;3.25; 0;0;0;1";
// One number short of a 4 x 4 matrix.
const std::string kFifteen = "1;0;0;0;0;1;0;0;0;0;1;0;0;0;0";

std::string Item(const std::string& name, const std::string& electronics, const std::string& extra,
                 const std::string& transducer) {
  return "<Item><Name>" + name + "</Name><Electronics>" + electronics + "</Electronics><Extra>" + extra +
         "</Extra><Transducer>" + transducer + "</Transducer></Item>";
}

std::string General(const std::string& x, const std::string& y) {
  return "<General><AxisX>" + x + "</AxisX><AxisY>" + y + "</AxisY></General>";
}

// Each item must point back to the one visited before it. After the loop prev is the last item, or
// null for an empty chain, so one comparison with Last() covers both.
std::vector<std::string> Names(const TvoTemplatePlacementInformation& info) {
  std::vector<std::string> names;
  const TvoTemplatePlacementItem* prev = nullptr;
  for (const TvoTemplatePlacementItem* item = info.First(); item; item = item->Next) {
    EXPECT_EQ(item->Prev, prev);
    names.push_back(item->Name);
    prev = item;
  }
  EXPECT_EQ(info.Last(), prev);
  EXPECT_EQ(info.Count(), static_cast<int32_t>(names.size()));
  return names;
}

class TemplatePlacementTest : public ::testing::Test {
 protected:
  void Load(const std::string& text) {
    WriteTextFile(file_, text);
    info_.LoadFromFile(file_);
  }
  TTempDir dir_;
  // Must stay below dir_: members are initialized in the order of declaration, and this
  // initializer uses dir_.
  std::string file_ = dir_.File("TemplatePlacement.xml");
  TvoTemplatePlacementInformation info_;
};

}  // namespace

TEST_F(TemplatePlacementTest, ReadsItemsAndAxesBehindADeclaration) {
  // Files written by XML tools begin with a declaration and may carry comments.
  Load("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- placements -->\n<TemplatePlacement>" +
       General("0;0;1", "0,5; 1 ; 2") + Item("Canal", kIdentity, kMoved, kIdentity) +
       Item("Half Concha", kMoved, kIdentity, kMoved) + "</TemplatePlacement>");
  EXPECT_EQ(Names(info_), (std::vector<std::string>{"Canal", "Half Concha"}));
  EXPECT_EQ(Xyz(info_.AxisX), Xyz({0, 0, 1}));
  // From "0,5; 1 ; 2": the comma is a decimal mark, the semicolon separates, and blanks around a
  // number do not matter.
  EXPECT_EQ(Xyz(info_.AxisY), Xyz({0.5f, 1, 2}));
  const TvoTemplatePlacementItem& canal = *info_.FindItem("Canal");
  EXPECT_FLOAT_EQ(canal.Extra[0][3], 5.5f) << "translation in the last column";
  EXPECT_FLOAT_EQ(canal.Extra[1][3], -2.0f);
  EXPECT_FLOAT_EQ(canal.Extra[2][3], 3.25f);
  EXPECT_FLOAT_EQ(canal.Electronics[2][2], 1.0f);
  EXPECT_EQ(info_.FindItem("canal"), nullptr) << "names are compared exactly";
  EXPECT_EQ(info_.FindItem("Half Concha"), info_.Last());
}

// One unreadable or absent matrix drops the whole item, and Names then checks that its neighbours
// are linked to each other. An empty name is no reason to drop an item.
TEST_F(TemplatePlacementTest, ItemsWhoseMatricesDoNotReadAreDropped) {
  struct TCase {
    const char* Name;
    std::string Items;
    std::vector<std::string> Kept;
  } cases[] = {
      {"fifteen numbers between good items",
       Item("A", kIdentity, kIdentity, kIdentity) + Item("B", kIdentity, kIdentity, kFifteen) +
           Item("C", kIdentity, kIdentity, kIdentity),
       {"A", "C"}},
      {"only item with a bad Extra", Item("A", kIdentity, "1;2;x", kIdentity), {}},
      {"bad last item", Item("A", kIdentity, kIdentity, kIdentity) + Item("B", "", kIdentity, kIdentity), {"A"}},
      {"missing element", "<Item><Name>A</Name><Electronics>" + kIdentity + "</Electronics></Item>", {}},
      {"item without a name", Item("", kIdentity, kIdentity, kIdentity), {""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    Load("<Root>" + c.Items + "</Root>");
    EXPECT_EQ(Names(info_), c.Kept);
  }
}

TEST_F(TemplatePlacementTest, AxesReadAsFarAsTheyGoAndSurviveLaterFiles) {
  struct TCase {
    std::string X;
    std::array<float, 3> Expected;
  } cases[] = {
      {"7;x;9", {7, 0, 0}},  // the rest keeps its value
      {"", {1, 0, 0}},
      {"1;2", {1, 2, 0}},
      {"3;4;5;6", {3, 4, 5}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.X);
    // Set anew for each case because loading overwrites just the numbers it can read: "7;x;9"
    // stores 7, stops at x and leaves the two zeros.
    info_.AxisX = {1, 0, 0};
    Load("<Root>" + General(c.X, "") + "</Root>");
    EXPECT_EQ(Xyz(info_.AxisX), c.Expected);
    EXPECT_EQ(Xyz(info_.AxisY), Xyz({0, 1, 0}));
  }

  Load("<Root>" + General("0;0;1", "1;0;0") + Item("A", kIdentity, kIdentity, kIdentity) + "</Root>");
  Load("<Root>" + Item("B", kIdentity, kIdentity, kIdentity) + "</Root>");
  EXPECT_EQ(Names(info_), (std::vector<std::string>{"B"})) << "a second file replaces the items";
  EXPECT_EQ(Xyz(info_.AxisX), Xyz({0, 0, 1})) << "and keeps the axes without General";

  // Neither a missing nor a malformed file is an error; the chain is empty.
  Load("<Root><Item>");
  EXPECT_EQ(info_.Count(), 0);
  EXPECT_EQ(info_.First(), nullptr);
  // Gives the chain an item first, so that the empty chain after the missing file shows it was
  // cleared.
  Load("<Root>" + Item("C", kIdentity, kIdentity, kIdentity) + "</Root>");
  info_.LoadFromFile(dir_.File("missing.xml"));
  EXPECT_EQ(info_.Count(), 0);
  EXPECT_EQ(Xyz(info_.AxisX), Xyz({0, 0, 1}));
}

TEST(TemplatePlacementChain, AddsAndClears) {
  TvoTemplatePlacementInformation info;
  info.AddItem();
  info.AddNamedItem("Full Concha");
  EXPECT_EQ(Names(info), (std::vector<std::string>{"", "Full Concha"}));
  EXPECT_FLOAT_EQ(info.First()->Transducer[3][3], 0.0f) << "a new item has zero matrices";
  info.Clear();
  EXPECT_EQ(info.Count(), 0);
  EXPECT_EQ(info.Last(), nullptr);
}
