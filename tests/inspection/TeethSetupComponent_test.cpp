/*
 * Checks a teeth setup component: its tooth labels, its store of six points per tooth, the widths
 * computed from them, and the binary body it is saved in. Points are addressed by side (0 or 1),
 * tooth (1 to 8) and index (0 to 5), and the jaw setting decides which quadrant a side means.
 * Switching the jaw exchanges the points of the two sides, so tests that fill a lower jaw set the
 * jaw first. The body tests write a component behind a filler head, then read it into a fresh
 * component from a stream positioned at the end of that head.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "inspection/InspectionFeatureFixtures.h"
#include "inspection/voTeethSetupComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

// The labels of teeth 1 to 8 per system and quadrant (upper right, upper
// left, lower right, lower left), as the form lists them.
const std::vector<std::vector<std::vector<std::string>>>& TeethNameTable() {
  // Indexed as [system][quadrant][tooth - 1] for systems 0 to 3 only; the labels of system 4 are
  // put together from kTeethKinds.
  static const std::vector<std::vector<std::vector<std::string>>> table = {
      {{"8", "7", "6", "5", "4", "3", "2", "1"},
       {"q", "w", "e", "r", "t", "y", "u", "i"},
       {"k", "j", "h", "g", "f", "d", "s", "a"},
       {"z", "x", "c", "v", "b", "n", "m", ","}},
      {{"11", "12", "13", "14", "15", "16", "17", "18"},
       {"21", "22", "23", "24", "25", "26", "27", "28"},
       {"41", "42", "43", "44", "45", "46", "47", "48"},
       {"31", "32", "33", "34", "35", "36", "37", "38"}},
      {{"1+", "2+", "3+", "4+", "5+", "6+", "7+", "8+"},
       {"+1", "+2", "+3", "+4", "+5", "+6", "+7", "+8"},
       {"1-", "2-", "3-", "4-", "5-", "6-", "7-", "8-"},
       {"-1", "-2", "-3", "-4", "-5", "-6", "-7", "-8"}},
      {{"8", "7", "6", "5", "4", "3", "2", "1"},
       {"9", "10", "11", "12", "13", "14", "15", "16"},
       {"25", "26", "27", "28", "29", "30", "31", "32"},
       {"24", "23", "22", "21", "20", "19", "18", "17"}},
  };
  return table;
}

const char* const kTeethKinds[8] = {"Central",      "Lateral",   "Cuspid",    "1st Bicuspid",
                                    "2nd Bicuspid", "1st Molar", "2nd Molar", "3th Molar"};

TEST(TeethSetupComponent, NamesOfEverySystemQuadrantAndTooth) {
  TvoTeethSetupComponentA setup;
  EXPECT_TRUE(setup.GetUpperJaw());
  EXPECT_EQ(setup.GetNamingSystem(), 4u);
  const char* const longQuadrant[4] = {"Upper Right ", "Upper Left ", "Lower Right ", "Lower Left "};
  for (uint32_t system = 0; system < 5; ++system) {
    setup.SetNamingSystem(system);
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
      // Quadrants 0 and 1 are the upper jaw and 2 and 3 the lower; the remainder gives the side, 0
      // for right and 1 for left. Quadrant 2 is thus lower jaw, side 0.
      setup.SetJaw(quadrant < 2);
      const uint32_t side = quadrant % 2;
      for (uint32_t tooth = 1; tooth <= 8; ++tooth) {
        SCOPED_TRACE(testing::Message() << "system " << system << " quadrant " << quadrant << " tooth " << tooth);
        if (system < 4) {
          const std::string& want = TeethNameTable()[system][quadrant][tooth - 1];
          EXPECT_EQ(setup.ToothName(side, tooth, true), want);
          // These systems have no separate long form, so both variants give the same label.
          EXPECT_EQ(setup.ToothName(side, tooth, false), want);
        } else {
          EXPECT_EQ(setup.ToothName(side, tooth, true), kTeethKinds[tooth - 1]);
          EXPECT_EQ(setup.ToothName(side, tooth, false), std::string(longQuadrant[quadrant]) + kTeethKinds[tooth - 1]);
        }
      }
    }
  }
  // The three examples.
  setup.SetJaw(/*upper=*/true);
  setup.SetNamingSystem(1);
  EXPECT_EQ(setup.ToothName(1, 3, true), "23");
  setup.SetJaw(/*upper=*/false);
  setup.SetNamingSystem(3);
  // Lower jaw and side 1 make quadrant 3, whose fifth entry in system 3 is 20.
  EXPECT_EQ(setup.ToothName(1, 5, true), "20");
  setup.SetNamingSystem(4);
  EXPECT_EQ(setup.ToothName(0, 8, false), "Lower Right 3th Molar");
  // Out of range: empty; a system of 5 is refused and the label stays.
  std::string name = "keep";
  setup.GetToothName(2, 1, /*isShort=*/true, name);
  EXPECT_EQ(name, "");
  name = "keep";
  setup.GetToothName(0, 9, /*isShort=*/true, name);
  EXPECT_EQ(name, "");
  setup.SetNamingSystem(5);
  EXPECT_EQ(setup.GetNamingSystem(), 4u);
}

// Sets the six points of every tooth with distinct hit points.
void FillTeethSetup(TvoTeethSetupComponentA& setup) {
  for (uint32_t side = 0; side < 2; ++side)
    for (uint32_t tooth = 1; tooth <= 8; ++tooth)
      for (uint32_t index = 0; index < 6; ++index) {
        // The hit point's X encodes the slot: side 1, tooth 4, index 2 gives 142. No two slots
        // share a value, so a point that lands in the wrong place shows up.
        const float k = static_cast<float>(side * 100 + tooth * 10 + index);
        setup.SetToothPoint(side, tooth, index, {k, 0, 50}, {0, 0, -1}, {k, 1, 2});
      }
}

TEST(TeethSetupComponent, JawSwitchExchangesTheSides) {
  TvoTeethSetupComponentA setup;
  FillTeethSetup(setup);
  // Removes indices 2 to 5 of this tooth; its width points 0 and 1 stay, as the last loop checks.
  // The gap has to travel with the side just as the points do.
  setup.ClearProminentPoints(1, 4);
  setup.SetJaw(/*upper=*/true);  // the current value: nothing moves
  EXPECT_FLOAT_EQ(setup.GetToothPoint(0, 3, 2)->HitPoint.X, 32.0f);
  EXPECT_EQ(setup.GetToothPoint(1, 4, 2), nullptr);
  setup.SetJaw(/*upper=*/false);
  EXPECT_FALSE(setup.GetUpperJaw());
  EXPECT_FLOAT_EQ(setup.GetToothPoint(1, 3, 2)->HitPoint.X, 32.0f);
  EXPECT_FLOAT_EQ(setup.GetToothPoint(0, 3, 2)->HitPoint.X, 132.0f);
  EXPECT_EQ(setup.GetToothPoint(0, 4, 3), nullptr);
  // A second switch undoes the first, so each point is back in the slot it was filled into.
  setup.SetJaw(/*upper=*/true);
  for (uint32_t side = 0; side < 2; ++side)
    for (uint32_t tooth = 1; tooth <= 8; ++tooth)
      for (uint32_t index = 0; index < 6; ++index) {
        const TssaClosestSelection* p = setup.GetToothPoint(side, tooth, index);
        if (side == 1 && tooth == 4 && index >= 2) {
          EXPECT_EQ(p, nullptr);
          continue;
        }
        ASSERT_NE(p, nullptr);
        EXPECT_FLOAT_EQ(p->HitPoint.X, static_cast<float>(side * 100 + tooth * 10 + index));
      }
}

TEST(TeethSetupComponent, WidthsFromStoredHitPointsAndFoundFlags) {
  TSysModel model;
  // The top of the box lies at z = 0 and spans -10 to 10 in x and y, so rays going down from z =
  // 50 hit it only within that square.
  ifeaturefix::MakeBox(model, {-10, -10, -1}, {10, 10, 0});
  TvoTeethSetupComponentA setup;
  // Without a model nothing is found, yet the width is the points' distance.
  setup.SetToothPoint(0, 1, 0, {0, 0, 50}, {0, 0, -1}, {0, 0, 0});
  // The stored hit points (0, 0, 0) and (3, 4, 0) are 5 apart.
  setup.SetToothPoint(0, 1, 1, {3, 4, 50}, {0, 0, -1}, {3, 4, 0});
  EXPECT_FALSE(setup.HasToothWidth(0, 1));
  EXPECT_FLOAT_EQ(setup.GetToothWidth(0, 1), 5.0f);
  // On the model both rays hit.
  setup.OModel = &model;
  EXPECT_EQ(setup.Execute(), 0);
  EXPECT_TRUE(setup.HasToothWidth(0, 1));
  // Rays beside the model: no width, but the distance stays.
  setup.SetToothPoint(1, 2, 0, {50, 0, 50}, {0, 0, -1}, {1, 1, 1});
  setup.SetToothPoint(1, 2, 1, {60, 0, 50}, {0, 0, -1}, {1, 1, 3});
  EXPECT_FALSE(setup.HasToothWidth(1, 2));
  EXPECT_FLOAT_EQ(setup.GetToothWidth(1, 2), 2.0f);
  // The evaluation leaves the stored hit point alone.
  setup.SetToothPoint(0, 2, 0, {1, 1, 50}, {0, 0, -1}, {7, 7, 7});
  EXPECT_TRUE(setup.GetToothPoint(0, 2, 0)->Found);
  EXPECT_FLOAT_EQ(setup.GetToothPoint(0, 2, 0)->HitPoint.X, 7.0f);
  // One width point: 0.
  EXPECT_FLOAT_EQ(setup.GetToothWidth(0, 2), 0.0f);
  setup.ClearToothWidth(0, 1);
  EXPECT_EQ(setup.GetToothPoint(0, 1, 0), nullptr);
  EXPECT_FLOAT_EQ(setup.GetToothWidth(0, 1), 0.0f);
  // Out of range: ignored and nil.
  setup.SetToothPoint(2, 1, 0, {}, {0, 0, -1}, {});
  setup.SetToothPoint(0, 0, 0, {}, {0, 0, -1}, {});
  setup.SetToothPoint(0, 1, 6, {}, {0, 0, -1}, {});
  EXPECT_EQ(setup.GetToothPoint(0, 1, 6), nullptr);
  EXPECT_FALSE(setup.HasToothWidth(2, 1));
  // Left are both points of side 1, tooth 2 and the single one of side 0, tooth 2; the refused
  // calls added nothing.
  EXPECT_EQ(setup.PointCount(), 3);
}

// ---- The tree-file body

std::vector<uint8_t> TeethSetupBody(const TvoTeethSetupComponentA& setup, int64_t h) {
  TMemoryStream stream;
  std::vector<uint8_t> head(static_cast<size_t>(h), 0xEE);
  stream.WriteBuffer(head.data(), head.size());
  EXPECT_EQ(WriteTeethSetupBody(setup, stream, h), h + 96 + 36 * setup.PointCount());
  return stream.TakeBytes();
}

TEST(TeethSetupBody, LayoutAndRoundTrip) {
  TvoTeethSetupComponentA empty;
  std::vector<uint8_t> bytes = TeethSetupBody(empty, 288);
  // 288 head + 288 settings + 96 grid, with no points.
  ASSERT_EQ(bytes.size(), 672u);
  // The first settings byte is 1 for the upper jaw, and the next is the naming system, 4 by
  // default.
  EXPECT_EQ(bytes[288], 1);
  EXPECT_EQ(bytes[289], 4);
  for (size_t i = 290; i < bytes.size(); ++i) ASSERT_EQ(bytes[i], 0) << i;

  TvoTeethSetupComponentA setup;
  setup.SetNamingSystem(2);
  for (uint32_t index = 0; index < 6; ++index)
    setup.SetToothPoint(1, 3, index, {float(index), 2, 3}, {0, 0.6f, -0.8f}, {float(index), 5, 6});
  setup.SetToothPoint(0, 8, 5, {9, 9, 9}, {1, 0, 0}, {8, 8, 8});
  bytes = TeethSetupBody(setup, 288);
  ASSERT_EQ(bytes.size(), 672u + 7 * 36);
  EXPECT_EQ(bytes[289], 2);
  for (size_t g = 0; g < 96; ++g) {
    // The grid index is side * 48 + (tooth - 1) * 6 + index. Side 1, tooth 3 fills 60 to 65, and
    // side 0, tooth 8, index 5 is 42 + 5 = 47.
    const bool set = (g >= 48 + 12 && g <= 48 + 17) || g == 47;
    EXPECT_EQ(bytes[576 + g], set ? 1 : 0) << g;
  }

  TvoTeethSetupComponentA back;
  TMemoryStream in(bytes);
  in.SetPosition(288);
  EXPECT_EQ(ReadTeethSetupBody(back, in, 288), 288 + 96 + 7 * 36);
  EXPECT_EQ(back.GetNamingSystem(), 2u);
  EXPECT_FLOAT_EQ(back.GetToothPoint(1, 3, 4)->Direction.Y, 0.6f);
  // The component read into has no model, so its rays find nothing.
  EXPECT_FALSE(back.GetToothPoint(1, 3, 4)->Found);
  EXPECT_EQ(TeethSetupBody(back, 288), bytes);
}

TEST(TeethSetupBody, LowerJawRevisionThreeAndShortRecords) {
  // A revision-3 record of a lower jaw: grid at 64.
  TvoTeethSetupComponentA lower;
  // Set before the points are stored, as a later switch would move them to the other side.
  lower.SetJaw(/*upper=*/false);
  lower.SetNamingSystem(0);
  lower.SetToothPoint(0, 1, 0, {1, 2, 3}, {0, 0, -1}, {4, 5, 6});
  lower.SetToothPoint(1, 6, 3, {7, 8, 9}, {0, 0, -1}, {10, 11, 12});
  std::vector<uint8_t> bytes = TeethSetupBody(lower, 32);
  ASSERT_EQ(bytes.size(), 64u + 96 + 2 * 36);
  EXPECT_EQ(bytes[32], 0);
  EXPECT_EQ(bytes[64], 1);

  // The reader's side order applies through SetJaw: a lower jaw read into a
  // fresh (upper) component exchanges its sides, so the stored slots end up
  // where the writer had them.
  TvoTeethSetupComponentA back;
  TMemoryStream in(bytes);
  in.SetPosition(32);
  ReadTeethSetupBody(back, in, 32);
  EXPECT_FALSE(back.GetUpperJaw());
  EXPECT_EQ(back.GetNamingSystem(), 0u);
  ASSERT_NE(back.GetToothPoint(0, 1, 0), nullptr);
  EXPECT_FLOAT_EQ(back.GetToothPoint(1, 6, 3)->HitPoint.Z, 12.0f);

  // A naming system of 5 and above is ignored.
  bytes[33] = 7;
  TvoTeethSetupComponentA ignored;
  // Differs from the default 4, so an ignored value can be told from a reset to the default.
  ignored.SetNamingSystem(1);
  TMemoryStream seven(bytes);
  seven.SetPosition(32);
  ReadTeethSetupBody(ignored, seven, 32);
  EXPECT_EQ(ignored.GetNamingSystem(), 1u);

  // Cut within the second point: the first is kept, the loss is reported.
  bytes.resize(bytes.size() - 10);
  TvoTeethSetupComponentA cut;
  TMemoryStream shortStream(bytes);
  shortStream.SetPosition(32);
  EXPECT_THROW(ReadTeethSetupBody(cut, shortStream, 32), EReadError);
  ASSERT_NE(cut.GetToothPoint(0, 1, 0), nullptr);
  EXPECT_FLOAT_EQ(cut.GetToothPoint(0, 1, 0)->HitPoint.Y, 5.0f);
  EXPECT_EQ(cut.GetToothPoint(1, 6, 3), nullptr);
  // Cut within the presence grid: nothing but the settings.
  bytes.resize(100);
  TvoTeethSetupComponentA grid;
  TMemoryStream gridStream(bytes);
  gridStream.SetPosition(32);
  EXPECT_THROW(ReadTeethSetupBody(grid, gridStream, 32), EReadError);
  EXPECT_EQ(grid.PointCount(), 0);
}

}  // namespace
