// The simple-operation form's list: its captions in order and the page each
// index shows.
#include <gtest/gtest.h>

#include "production/OSimpleOperationTableUnit.h"

// Pins the caption list, the lookup from caption to index and the mapping from index to page to
// fixed values, so a caption added, removed or moved shows up here.
TEST(SimpleOperationTableTest, CaptionsAndPages) {
  EXPECT_EQ(SimpleOperationCaptions().size(), 67u);
  EXPECT_STREQ(SimpleOperationCaptions()[0], "Keep largest connected object");
  EXPECT_STREQ(SimpleOperationCaptions()[66], "Draw simple vector or ball");
  EXPECT_EQ(SimpleOperationIndex("Align subscans"), kSimpleOperationAlignSubscans);
  EXPECT_EQ(SimpleOperationIndex("Check Occlusion"), kSimpleOperationCheckOcclusion);
  // Compared as typed.
  EXPECT_EQ(SimpleOperationIndex("align subscans"), -1);
  struct TCase {
    int32_t Index;
    const char* Page;
  };
  // Page strings can be shared, as indices 9 and 24 show, or empty. Index 67 is one past the last
  // caption and still expects an empty string.
  const TCase cases[] = {{0, ""},  {4, "4"},   {9, "9,22,23,24"}, {24, "9,22,23,24"}, {21, "20,21"},
                         {38, ""}, {39, "38"}, {46, "39"},        {49, "44"},         {53, "45"},
                         {56, ""}, {57, "48"}, {59, "50"},        {66, "57"},         {67, ""}};
  for (const TCase& c : cases) EXPECT_EQ(SimpleOperationPage(c.Index), c.Page) << c.Index;
}
