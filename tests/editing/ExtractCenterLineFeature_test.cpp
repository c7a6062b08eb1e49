// The extract-centre-line feature as a tool: the centre line of a straight
// tube of radius 5 checked with numpy, the results kept for drawing, a
// rebuild without output, and the two guesses through XML and through the
// tree's stream block.

#include <gtest/gtest.h>

#include <cmath>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "editing/OExtractCenterLineFeatureUnit.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "tools/TubeFixtures.h"

TEST(ExtractCenterLineFeature, AStraightTubesLineLiesOnItsAxisWithItsRadius) {
  TSysModel tube, output;
  // Its axis is the y axis below 20, its top cap reaching y = 25: the
  // default guess (0, 15, 0) lies inside below the top.
  tubefix::TTube straight = tubefix::Straight(60, 5);
  straight.Centre = [](double s) { return TVector3f{0, float(20 - s), 0}; };
  tubefix::MakeTube(tube, straight);
  TOExtractCenterLineFeature f;
  EXPECT_TRUE(f.bAuto);
  EXPECT_FLOAT_EQ(f.fStopLength, 30);
  EXPECT_EQ(f.ptEndGuess.Y, 15);
  f.SetInputModel(&tube);
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, tube.Facets.Count);
  const int32_t n = f.CentreCount;
  // About 30 mm in 2 mm steps, less the trimmed start.
  ASSERT_GE(n, 10);
  ASSERT_EQ(f.CentrePoints.size(), static_cast<size_t>(n) + 1);
  ASSERT_EQ(f.Directions.size(), f.CentrePoints.size());
  ASSERT_EQ(f.Radii.size(), f.CentrePoints.size());
  // The first point is the hit on the top, with no radius.
  EXPECT_NEAR(f.CentrePoints[0].Y, 25, 0.05);
  std::vector<double> input;
  for (int32_t i = 1; i < n; ++i)
    input.insert(input.end(), {f.CentrePoints[i].X, f.CentrePoints[i].Y, f.CentrePoints[i].Z, f.Radii[i]});
  TTempDir dir;
  const std::vector<double> worst = testsupport::RunPythonNumbers(
      dir,
      std::string(testsupport::kPythonNumberReader) +
          "a = np.array(data).reshape(-1, 4)\n"
          "print(np.hypot(a[:, 0], a[:, 2]).max(), np.abs(a[:, 3] - 5).max(), a[:, 1].max())\n",
      input);
  ASSERT_EQ(worst.size(), 3u);
  EXPECT_LT(worst[0], 0.05) << "the farthest centre point from the axis";
  EXPECT_LT(worst[1], 0.1) << "the radius farthest from 5";
  EXPECT_LT(worst[2], 20) << "the points lie in the tube below its cap";
  // The axis runs along y, upwards from its lower end.
  EXPECT_LT(std::hypot(f.AxisStart.X, f.AxisStart.Z), 0.05);
  EXPECT_LT(std::hypot(f.AxisEnd.X, f.AxisEnd.Z), 0.05);
  EXPECT_LT(f.AxisStart.Y, f.AxisEnd.Y);

  // Without an output nothing is traced and the results stay.
  f.SetOutputModel(nullptr);
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_EQ(f.CentreCount, n);
}

// The default guess (0, 15, 0) lies above a tube whose top is at y = -15:
// the top is found from the model instead, and the guess stays. A model
// with nothing to trace fails with the reason and the guess, keeping the
// last good line.
TEST(ExtractCenterLineFeature, AModelBelowTheGuessIsTracedAndAFailureSaysWhy) {
  TSysModel tube, output;
  tubefix::TTube straight = tubefix::Straight(60, 5);
  straight.Centre = [](double s) { return TVector3f{0, float(-20 - s), 0}; };
  tubefix::MakeTube(tube, straight);
  TOExtractCenterLineFeature f;
  f.SetInputModel(&tube);
  f.SetOutputModel(&output);
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  ASSERT_GE(f.CentreCount, 10);
  EXPECT_NEAR(f.CentrePoints[0].Y, -15, 0.05) << "the tube's top";
  EXPECT_LT(std::hypot(f.CentrePoints[5].X, f.CentrePoints[5].Z), 0.05);
  EXPECT_EQ(f.ptEndGuess.Y, 15);
  const int32_t n = f.CentreCount;

  TSysModel empty;
  f.SetInputModel(&empty);
  try {
    f.Rebuild();
    ADD_FAILURE() << "an empty model was traced";
  } catch (const Exception& e) {
    EXPECT_EQ(e.Message(), "Extract Center Line error:Failed to create center line (end guess 0.00, 15.00, 0.00)");
  }
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_EQ(f.CentreCount, n);
}

TEST(ExtractCenterLineFeature, TheGuessesGoThroughXMLAndTheStreamBlock) {
  TOExtractCenterLineFeature f;
  f.ptEndGuess = {1.5f, -2.25f, 3};
  f.vnEndGuess = {0, 0, -1};
  f.fStepLength = 1.5f;
  pugi::xml_document doc;
  XMLWriteObject(doc, "", &f, /*utf8=*/false);
  pugi::xml_node node = doc.child("Object");
  pugi::xml_node first = XMLFindNamedChild(node, "ptEndGuess");
  ASSERT_TRUE(first);
  EXPECT_STREQ(first.name(), "Vector");
  EXPECT_STREQ(first.next_sibling().attribute("name").value(), "vnEndGuess");
  TOExtractCenterLineFeature g;
  XMLReadExistingObject(node, &g, TOExtractCenterLineFeature::StaticClassInfo(), /*utf8=*/false);
  EXPECT_EQ(g.ptEndGuess.X, 1.5f);
  EXPECT_EQ(g.ptEndGuess.Y, -2.25f);
  EXPECT_EQ(g.vnEndGuess.Z, -1);
  EXPECT_FLOAT_EQ(g.fStepLength, 1.5f);
  // Settings without the vectors leave them as they are.
  node.remove_child(XMLFindNamedChild(node, "ptEndGuess"));
  node.remove_child(XMLFindNamedChild(node, "vnEndGuess"));
  TOExtractCenterLineFeature h;
  h.ptEndGuess = {7, 8, 9};
  XMLReadExistingObject(node, &h, TOExtractCenterLineFeature::StaticClassInfo(), /*utf8=*/false);
  EXPECT_EQ(h.ptEndGuess.Z, 9);
  EXPECT_EQ(h.vnEndGuess.Y, 1);

  TMemoryStream stream;
  f.SaveToStream(stream);
  stream.SetPosition(0);
  TOExtractCenterLineFeature k;
  k.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(k.ptEndGuess.Y, -2.25f);
  EXPECT_EQ(k.vnEndGuess.Z, -1);
  EXPECT_FLOAT_EQ(k.fStepLength, 1.5f);
  // A record without a block, as older trees wrote it: the defaults.
  TMemoryStream empty;
  TOExtractCenterLineFeature m;
  m.LoadFromStream(empty);
  EXPECT_EQ(m.ptEndGuess.Y, 15);
  EXPECT_EQ(m.vnEndGuess.Y, 1);
  EXPECT_FLOAT_EQ(m.fStepLength, 2);
}
