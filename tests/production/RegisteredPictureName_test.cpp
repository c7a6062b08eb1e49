// The registration read from a camera picture's file name.
#include <gtest/gtest.h>

#include <numbers>
#include <string>

#include "production/RegisteredPictureNameUnit.h"

TEST(RegisteredPictureNameTest, ConventionTable) {
  constexpr float kPi = std::numbers::pi_v<float>;
  struct TCase {
    std::string Name;
    int32_t Camera;
    float Rotation;
    float Position;
  };
  const TCase cases[] = {
      {"/scans/day 1/_2_5_37,5_12_RGB.bmp", 2, 37.5f * kPi / 180, 12},
      {"C:\\scans\\_7_0_90_0_.png", 7, kPi / 2, 0},
      // A camera above 32 stops the reading with every field at 0.
      {"_33_0_10_5_", 0, 0, 0},
      {"_32_1_10_5_", 32, 10 * kPi / 180, 5},
      // The rotation does not end with "_": the camera alone.
      {"_3_0_12,5x", 3, 0, 0},
      {"_3_0_12,5", 3, 0, 0},
      {"_4_1_,5_2,25_", 4, 0.5f * kPi / 180, 2.25f},
      {"_4_1_10,_7,_", 4, 10 * kPi / 180, 7},
      // Two decimal points, or commas alone, are no number.
      {"_4_1_1,2,3_7_", 4, 0, 0},
      {"_4_1_,_7_", 4, 0, 0},
      // The running number must end with "_" too; an empty number stops.
      {"_5_x_10_2_", 5, 0, 0},
      {"_5__10_2_", 5, 0, 0},
      {"__1_10_2_", 0, 0, 0},
      {"_5", 0, 0, 0},
      {"5_1_10_2_", 0, 0, 0},
      {"_1_1_10_2_.", 1, 10 * kPi / 180, 2},
      // The extension is the last dot's; a dot in a folder is not one.
      {"dir.v2/_1_1_10_2_", 1, 10 * kPi / 180, 2},
      {"_1_1_10_2,5.x.bmp", 1, 10 * kPi / 180, 0},
      // Outside names that must give the defaults without harm.
      {"", 0, 0, 0},
      {"_", 0, 0, 0},
      {"/", 0, 0, 0},
      {".", 0, 0, 0},
      {"_" + std::string(300, '9'), 0, 0, 0},
      {"_" + std::string(300, '1') + "_0_0_0_", 0, 0, 0},
      {"_1_0_" + std::string(400, '9') + "_0_", 1, 0, 0},
      {"_\xC3\xA9_1_2_3_", 0, 0, 0},
      {"_1_\xE2\x82\xAC_2_3_", 1, 0, 0},
      {std::string("_1_0\0_2_3_", 10), 1, 0, 0},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    const TRegisteredPictureName r = ReadRegisteredPictureName(c.Name);
    EXPECT_EQ(r.Camera, c.Camera);
    EXPECT_FLOAT_EQ(r.Rotation, c.Rotation);
    EXPECT_FLOAT_EQ(r.Position, c.Position);
  }
}

TEST(RegisteredPictureNameTest, BaseName) {
  EXPECT_EQ(PictureBaseName("/a/b/_2_5_37,5_12_RGB.bmp"), "_2_5_37,5_12_RGB");
  EXPECT_EQ(PictureBaseName("c:\\x\\name.tar.gz"), "name.tar");
  EXPECT_EQ(PictureBaseName("name"), "name");
  EXPECT_EQ(PictureBaseName("folder/"), "");
}
