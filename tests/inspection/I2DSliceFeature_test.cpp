// The 2-D cross-section feature: the block it stores, the plane through its
// three points, the sections of the shown models as polylines of the
// window's sketch (checked against shapely's area), the plane moved to the
// section's middle, and the points kept in XML.

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <memory>
#include <pugixml.hpp>
#include <string>
#include <vector>

#include "InspectionFeatureFixtures.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/I2DSliceFeatureUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Timer.h"
#include "support/PythonCheck.h"
#include "support/TempDir.h"
#include "view/ni2DWindowUnit.h"

using namespace ifeaturefix;

namespace {

std::vector<const T2DPrimitivePolyLine*> Lines(TI2DSliceFeature& f) {
  std::vector<const T2DPrimitivePolyLine*> lines;
  for (T2DPrimitive* p : *f.Sketch().SketchPrimitives) lines.push_back(dynamic_cast<T2DPrimitivePolyLine*>(p));
  return lines;
}

class SliceFeature : public ::testing::Test {
 protected:
  void SetUp() override {
    MakeBox(*doc.Node.GetModel(), {0, 0, 0}, {1, 1, 1});
    feature.SetAssemblyForm(&doc);
  }
  void TearDown() override { feature.SetAssemblyForm(nullptr); }
  // Points on three sides of the box, in the plane z = 0.5.
  void PutPoints(const TVector3f& a = {0, 0.3f, 0.5f}, const TVector3f& b = {1, 0.6f, 0.5f},
                 const TVector3f& c = {0.4f, 1, 0.5f}) {
    const TVector3f at[3] = {a, b, c};
    for (int i = 0; i < 3; ++i) {
      feature.GetPoint(i)->HasBeenSet = true;
      feature.GetPoint(i)->Position = at[i];
    }
  }

  TDownDocument doc;
  TI2DSliceFeature feature;
};

TEST_F(SliceFeature, BlockHoldsTheFivePropertiesAfterItsHeader) {
  feature.PlaneOffset = 4;
  feature.SetShowArea(true);
  const std::vector<uint8_t> bytes = Block(feature);
  ASSERT_GE(bytes.size(), 6u);
  EXPECT_EQ(U16(bytes, 0), bytes.size()) << "the length counts from the length field to the end";
  EXPECT_EQ(U16(bytes, 2), 1);
  EXPECT_EQ(U16(bytes, 4), bytes.size() - 4) << "the property stream fills the rest";
  // Name, zero byte, size, value: floats in 10 bytes, the switches in 4.
  const std::vector<std::pair<std::string, uint16_t>> expected = {
      {"PlaneOffset", 10}, {"ShowArea", 4}, {"PlaneOffsetMax", 10}, {"ZoomToWindow", 4}, {"ShowMeasurePointsIn3D", 4}};
  size_t at = 6;
  for (const auto& [name, size] : expected) {
    ASSERT_LT(at + name.size() + 3, bytes.size());
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&bytes[at]), name.size()), name);
    at += name.size();
    EXPECT_EQ(bytes[at], 0);
    EXPECT_EQ(U16(bytes, at + 1), size) << name;
    at += 3 + size;
  }
  EXPECT_EQ(at, bytes.size());

  TI2DSliceFeature read;
  EXPECT_EQ(Load(read, bytes), static_cast<int64_t>(bytes.size()));
  EXPECT_FLOAT_EQ(read.PlaneOffset, 4);
  EXPECT_TRUE(read.GetShowArea());
  EXPECT_TRUE(read.Window().AreaEnabled) << "the setter switches the window's area mode";

  // A newer writer's block with bytes after the properties: read, and the
  // reader ends at the block's end.
  std::vector<uint8_t> longer = bytes;
  longer.insert(longer.end(), {1, 2, 3, 4, 5});
  longer[0] = static_cast<uint8_t>(longer.size());
  TI2DSliceFeature newer;
  EXPECT_EQ(Load(newer, longer), static_cast<int64_t>(longer.size()));
  EXPECT_FLOAT_EQ(newer.PlaneOffset, 4);
}

TEST_F(SliceFeature, TheBoxCutThroughItsMiddleIsASquareOfAreaOne) {
  PutPoints();
  feature.UpdatePlane();
  EXPECT_NEAR(feature.PlaneNormal.Z, 1, 1e-6);
  EXPECT_NEAR(feature.PlanePoint.X, (0 + 1 + 0.4) / 3, 1e-5);
  feature.SetShowArea(true);
  feature.ComputeSection();

  const auto lines = Lines(feature);
  ASSERT_EQ(lines.size(), 1u);
  const T2DPrimitivePolyLine& square = *lines[0];
  EXPECT_TRUE(square.GetClosed());
  EXPECT_EQ(square.Colour, doc.Node.GetModel()->Color);
  // The plane point went to the section's middle, the disc to half its
  // diagonal.
  EXPECT_NEAR(VectorDistance3f(feature.PlanePoint, {0.5f, 0.5f, 0.5f}), 0, 1e-5);
  EXPECT_NEAR(feature.DiscHalfSize, std::sqrt(2.0f) / 2, 1e-5);
  EXPECT_TRUE(feature.HasExtent);
  EXPECT_NEAR(feature.ExtentMax.X - feature.ExtentMin.X, 1, 1e-5);

  std::vector<double> xy;
  TVector3f mean{0, 0, 0};
  for (const TVector3f& p : square.Points()) {
    xy.push_back(p.X);
    xy.push_back(p.Y);
    mean = VectorAdd3f(mean, VectorScale3f(p, 1.0f / static_cast<float>(square.PointCount())));
  }
  TTempDir dir;
  const std::vector<double> shapely =
      testsupport::RunPythonNumbers(dir,
                                    std::string(testsupport::kPythonNumberReader) +
                                        "from shapely.geometry import Polygon\n"
                                        "pts = [(data[i], data[i + 1]) for i in range(0, len(data), 2)]\n"
                                        "print(abs(Polygon(pts).area))\n",
                                    xy);
  ASSERT_EQ(shapely.size(), 1u);
  EXPECT_NEAR(shapely[0], 1.0, 1e-4);
  EXPECT_NEAR(std::fabs(square.Area()), shapely[0], 1e-4);

  // In area mode a click inside the square shows its area.
  feature.Window().UpdateArea(mean);
  EXPECT_NEAR(feature.Window().AreaValue(), shapely[0], 1e-4);
  EXPECT_EQ(feature.Window().GetInfoText(), "  1.0 mm\xC2\xB2");
}

TEST_F(SliceFeature, PlaneEdgeCases) {
  // Points on one line: the normal is (1, 0, 0).
  PutPoints({0, 0, 0.5f}, {0.5f, 0, 0.5f}, {1, 0, 0.5f});
  feature.UpdatePlane();
  EXPECT_EQ(feature.PlaneNormal.X, 1);
  EXPECT_EQ(feature.PlaneNormal.Y, 0);
  EXPECT_EQ(feature.PlaneNormal.Z, 0);
  EXPECT_NEAR(feature.PlanePoint.X, 0.5f, 1e-6);

  // The offset moves the plane along the normal from the centroid.
  PutPoints();
  feature.PlaneOffset = 0.25f;
  feature.UpdatePlane();
  EXPECT_NEAR(feature.PlanePoint.Z, 0.75f, 1e-6);
  feature.ComputeSection();
  EXPECT_EQ(Lines(feature).size(), 1u);
  EXPECT_NEAR(feature.PlanePoint.Z, 0.75f, 1e-6);

  // A plane that misses the box: no polyline, a disc of half-size 10.
  feature.PlaneOffset = 50;
  feature.UpdatePlane();
  feature.ComputeSection();
  EXPECT_TRUE(Lines(feature).empty());
  EXPECT_EQ(feature.DiscHalfSize, 10);

  // Without all three points there is no plane and no section.
  feature.GetPoint(2)->HasBeenSet = false;
  const TVector3f before = feature.PlanePoint;
  feature.UpdatePlane();
  EXPECT_EQ(feature.PlanePoint.Z, before.Z);
}

TEST_F(SliceFeature, SectionPointsFartherThan5000FromThePlanePointAreNotDrawn) {
  doc.Node.GetModel()->Clear();
  MakeBox(*doc.Node.GetModel(), {0, 0, 0}, {6000, 1, 1});
  PutPoints();
  feature.UpdatePlane();
  feature.ComputeSection();
  const auto lines = Lines(feature);
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_GE(lines[0]->PointCount(), 2);
  for (const TVector3f& p : lines[0]->Points()) EXPECT_LE(std::fabs(p.X), 5000) << p.X;
  // The extent still saw the far end.
  EXPECT_GT(feature.ExtentMax.X, 5000);
}

TEST_F(SliceFeature, ClearUnsetsThePointsAndClearMeasureKeepsTheSection) {
  PutPoints();
  feature.UpdatePlane();
  feature.ComputeSection();
  feature.Window().MeasureLine->AddPoint({0.5f, 0, 0});
  feature.ClearMeasure();
  EXPECT_EQ(feature.Window().MeasureLine->PointCount, 0);
  EXPECT_EQ(Lines(feature).size(), 1u);

  feature.Window().MeasureLine->AddPoint({0.5f, 0, 0});
  feature.ClearPoints();
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(feature.GetPoint(i)->HasBeenSet);
  EXPECT_EQ(feature.Window().MeasureLine->PointCount, 0);
  EXPECT_TRUE(Lines(feature).empty());
}

TEST_F(SliceFeature, PointsGoToXmlAsAListAndAlwaysComeBackAsThree) {
  PutPoints();
  pugi::xml_document xml;
  pugi::xml_node node = xml.append_child("Feature");
  feature.WriteToXML(node);
  const pugi::xml_node list = node.child("List");
  EXPECT_STREQ(list.attribute("name").value(), "PointList");
  EXPECT_EQ(std::distance(list.begin(), list.end()), 3);

  TI2DSliceFeature read;
  read.ReadFromXML(node);
  for (int i = 0; i < 3; ++i) {
    ASSERT_NE(read.GetPoint(i), nullptr);
    EXPECT_TRUE(read.GetPoint(i)->HasBeenSet);
    EXPECT_NEAR(VectorDistance3f(read.GetPoint(i)->Position, feature.GetPoint(i)->Position), 0, 1e-5);
  }
  EXPECT_EQ(read.GetPoint(3), nullptr);

  // A file with one point too few or too many still gives three points.
  pugi::xml_node items = node.child("List");
  items.remove_child(items.last_child());
  read.ReadFromXML(node);
  EXPECT_TRUE(read.GetPoint(1)->HasBeenSet);
  ASSERT_NE(read.GetPoint(2), nullptr);
  EXPECT_FALSE(read.GetPoint(2)->HasBeenSet);
  for (int i = 0; i < 2; ++i) items.append_copy(items.first_child());
  read.ReadFromXML(node);
  EXPECT_NE(read.GetPoint(2), nullptr);
  EXPECT_EQ(read.GetPoint(3), nullptr);
}

TEST_F(SliceFeature, MarkersPlacedByClicksRecomputeTheSectionAndRebuildRefreshes) {
  feature.GatherModels();
  // The view looks straight down on the box's top face: three clicks there.
  for (const auto& [x, y] : {std::pair{0.2f, 0.2f}, {0.8f, 0.3f}, {0.5f, 0.9f}}) {
    EXPECT_TRUE(feature.MarkerMouseDown(mbLeft, TShiftState{ssLeft}, PixelX(x), PixelY(y)));
    feature.MarkerMouseUp(mbLeft, {}, PixelX(x), PixelY(y));
  }
  ASSERT_TRUE(feature.AllPointsSet());
  // Three points on the top face: the plane is that face.
  EXPECT_NEAR(std::fabs(feature.PlaneNormal.Z), 1, 1e-5);
  feature.Rebuild();
  EXPECT_TRUE(feature.GetRebuildSucceeded());
  std::string name;
  feature.GetTypeName(name);
  EXPECT_EQ(name, "2D cross section");
  EXPECT_EQ(feature.FormClass(), "TI2DSliceFeatureBaseForm");
  EXPECT_EQ(feature.Window().GetCaption(), "2D Cross section");
}

TEST_F(SliceFeature, ATreeChangeWhileTheEditorShowsRecomputesTheSection) {
  std::unique_ptr<IFeatureEditor> form = std::make_unique<feature_test::TTestEditor>(&doc);
  auto* editor = static_cast<feature_test::TTestEditor*>(form.get());
  feature.SetForm(form);
  PutPoints();
  // The rays that placed them, from outside the box.
  const TVector3f rays[3][2] = {
      {{-100, 0.3f, 0.5f}, {1, 0, 0}}, {{100, 0.6f, 0.5f}, {-1, 0, 0}}, {{0.4f, 100, 0.5f}, {0, -1, 0}}};
  for (int i = 0; i < 3; ++i) {
    feature.GetPoint(i)->RayOrigin = rays[i][0];
    feature.GetPoint(i)->RayDirection = rays[i][1];
  }
  feature.UpdatePlane();
  feature.ComputeSection();
  auto& timer = dynamic_cast<TManualTimer&>(feature.Poll().Timer());

  // The box doubles in x and y; hidden, the section stays the old square.
  doc.Node.GetModel()->Clear();
  MakeBox(*doc.Node.GetModel(), {0, 0, 0}, {2, 2, 1});
  doc.IncTreeStateCounter();
  timer.Elapse(500);
  EXPECT_NEAR(feature.DiscHalfSize, std::sqrt(2.0f) / 2, 1e-5);

  editor->visible = true;
  const int redraws = doc.redraws;
  timer.Elapse(500);
  EXPECT_NEAR(feature.DiscHalfSize, std::sqrt(2.0f), 1e-5);
  EXPECT_NEAR(feature.GetPoint(1)->Position.X, 2, 1e-5) << "placed again along its ray";
  EXPECT_EQ(doc.redraws, redraws + 1);
  EXPECT_EQ(feature.WorkModel()->Facets.Count, 12) << "the models were gathered again";
}

}  // namespace
