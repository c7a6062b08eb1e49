// The motion-program path: axis counts to points (a quarter turn, a full
// turn, lower-case and foreign lines, missing numbers), a missing file and a
// bad number, and the corner rating of straight runs and a right angle.

#include "geometry/voMotionProgramUnit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>

#include "platform/Exceptions.h"
#include "support/TempDir.h"

namespace {

std::string Program(const TTempDir& dir, const std::string& text) {
  const std::string file = dir.File("program.dmc");
  std::ofstream(file, std::ios::binary) << text;
  return file;
}

std::vector<TvoSliceVertex*> Vertices(const TMotionProgramPath& path) {
  std::vector<TvoSliceVertex*> out;
  for (TvoSliceVertex* v : *path.Slices.at(0)) out.push_back(v);
  return out;
}

float Corner(const TvoSliceVertex* v) { return static_cast<TvoDMCAnalyser*>(v->Data)->CornerValue; }

void ExpectNear(const TVector3f& a, const TVector3f& b, float tol) {
  EXPECT_NEAR(a.X, b.X, tol);
  EXPECT_NEAR(a.Y, b.Y, tol);
  EXPECT_NEAR(a.Z, b.Z, tol);
}

}  // namespace

TEST(ReadMotionProgram, CountsBecomePointsOnTheRotaryPath) {
  TTempDir dir;
  const auto path = ReadMotionProgram(
      Program(dir, "PA 0,10000,0\r\nPR 0,0,21437.5\r\nMG \"text\"\r\npa 1,2,3\r\nPA 5000,,85750\nLI ,-2000\nPR\n"));
  ASSERT_EQ(path->Slices.size(), 1u);
  EXPECT_FALSE(path->Slices[0]->Closed);
  const auto v = Vertices(*path);
  ASSERT_EQ(v.size(), 5u);
  ExpectNear(v[0]->Position, {-10, 0, 0}, 1e-5f);
  ExpectNear(v[1]->Position, {0, 10, 0}, 1e-2f);    // a quarter turn
  ExpectNear(v[2]->Position, {-10, 0, -5}, 1e-5f);  // a full turn is none
  ExpectNear(v[3]->Position, {-8, 0, -5}, 1e-5f);
  ExpectNear(v[4]->Position, v[3]->Position, 0);
  const int lines[] = {0, 1, 4, 5, 6};
  for (size_t i = 0; i < v.size(); ++i) {
    EXPECT_EQ(static_cast<TvoDMCAnalyser*>(v[i]->Data)->LineIndex, lines[i]);
    EXPECT_EQ(Corner(v[i]), 0);
  }
  // Past half a turn y is negative.
  const auto back = ReadMotionProgram(Program(dir, "PA 0,1000,64312.5\n"));
  ExpectNear(Vertices(*back)[0]->Position, {0, -1, 0}, 1e-3f);
}

TEST(ReadMotionProgram, MissingFileAndBadNumbers) {
  TTempDir dir;
  EXPECT_TRUE(ReadMotionProgram(dir.File("none.dmc"))->Slices.empty());
  EXPECT_THROW(ReadMotionProgram(Program(dir, "PA 1-2.3,0,0\n")), EConvertError);
  EXPECT_THROW(AnalyseMotionProgram(dir.File("none.dmc"), *ReadMotionProgram(dir.File("none.dmc"))), EInOutError);
  // Huge counts stay defined.
  const auto huge = ReadMotionProgram(Program(dir, "PA 0,1000,99999999999999999999999\n"));
  EXPECT_EQ(huge->Slices[0]->Count, 1);
}

TEST(AnalyseMotionProgram, RatesRightAnglesAndLeavesStraightRuns) {
  TTempDir dir;
  const std::string straight = Program(dir, "PA 0,0,0\nLI 0,1000\nLI 0,1000\nLI 0,1000\n");
  auto path = ReadMotionProgram(straight);
  AnalyseMotionProgram(straight, *path);
  for (const TvoSliceVertex* v : Vertices(*path)) EXPECT_EQ(Corner(v), 0);

  // 1 mm along the radius, then 3 mm along the linear axis.
  const std::string corner = Program(dir, "PA 0,0,0\nLI 0,1000\nLI 3000\n");
  path = ReadMotionProgram(corner);
  AnalyseMotionProgram(corner, *path);
  const auto v = Vertices(*path);
  EXPECT_EQ(Corner(v[0]), 0);
  EXPECT_NEAR(Corner(v[1]), M_PI / 2 * 625000000 / 4 / 2, 10);
  EXPECT_EQ(Corner(v[2]), 0);  // no successor
  // A closed path: the last vertex's successor is the first.
  path->Slices[0]->Closed = true;
  AnalyseMotionProgram(corner, *path);
  EXPECT_GT(Corner(v[2]), 0);
  // A file that has lost lines since the path was read is no fault.
  const std::string shorter = Program(dir, "PA 0,0,0\n");
  AnalyseMotionProgram(shorter, *path);
}
