// The delete, offset-surface and decimate features as tools on small
// models, and their stream blocks.

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "editing/OMeshStepFeaturesUnit.h"
#include "geometry/niUtilUnit.h"
#include "meshops/MeshopsFixtures.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MessageSink.h"
#include "platform/Streams.h"
#include "support/AdmeshReport.h"
#include "tools/SolidChecks.h"

namespace {

// Drives the mesh features through one pattern: input and output models are set, Rebuild runs, and
// the result is read from the output model and GetRebuildSucceeded. Spheres are scaled to a known
// width before decimating or offsetting, so that the size checks have fixed figures to compare
// with. DeleteSelected is also called directly on a model, which it edits in place. The last test
// needs no models: it saves settings to a memory stream, rewinds it and loads them into a second
// instance.
int SplineCount(const TSysModel& m) {
  int n = 0;
  for (TSysSpline* s : *m.Splines) n += s != nullptr;
  return n;
}

// Admesh's "Min X = ..., Max X = ..." figures.
double AdmeshExtent(const std::string& r, const std::string& axis) {
  // The number starts right behind the equals sign, and strtod skips the blank before it. A
  // missing label gives NaN, which survives the subtraction and makes EXPECT_NEAR fail rather than
  // pass on a false 0.
  const auto figure = [&r](const std::string& label) {
    const size_t at = r.find(label + " =");
    return at == std::string::npos ? std::nan("") : std::strtod(r.c_str() + at + label.size() + 2, nullptr);
  };
  return figure("Max " + axis) - figure("Min " + axis);
}

// Extent along X alone. For a sphere this is the diameter, so 100 / (Width / 2) is the factor that
// brings the radius to 100 and the width to 200.
float Width(const TSysModel& m) {
  float minX, maxX, minY, maxY, minZ, maxZ;
  m.GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  return maxX - minX;
}

// Facets whose stored normal disagrees with their corners.
int StaleNormalCount(const TSysModel& m) {
  int stale = 0;
  for (TSysFacet* f : m.Facets) {
    const TVector3f a = f->Vertex[0]->Position(), b = f->Vertex[1]->Position(), c = f->Vertex[2]->Position();
    const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a)));
    // For unit normals the dot product is the cosine of the angle between them: 0.99 allows about
    // 8 degrees, while a flipped normal gives -1 and is counted.
    stale += VectorDot3f(n, f->Normal) < 0.99f;
  }
  return stale;
}

// Makes a spline along X with points at 0, 1, 2 and so on, the first `selected` of them flagged.
// The model's list receives the pointer, and nothing here frees it.
TSysSpline* AddSpline(TSysModel& m, int points, int selected) {
  auto* s = new TSysSpline();
  for (int i = 0; i < points; ++i) {
    TSysVertex* p = s->AddPoint(TVector3f{static_cast<float>(i), 0, 0});
    if (i < selected) p->Flags |= 1;
  }
  m.Splines->Add(s);
  return s;
}

}  // namespace

TEST(DeleteFeature, DeletesSelectedFacetsOrPointsAndSplinePoints) {
  {
    SCOPED_TRACE("mesh with a selected vertex but no selected facet");
    TSysModel m;
    meshfix::MakeSphere(m, 1);
    const int facets = m.Facets.Count;
    (*m.Vertices.begin())->Flags |= 1;
    // One of three points is selected, so the spline must survive with two.
    AddSpline(m, 3, 1);
    TODeleteFeature::DeleteSelected(m);
    // While a model has facets, their flags decide what goes; the selected vertex alone must not
    // take its neighbouring facets with it.
    EXPECT_EQ(m.Facets.Count, facets);
    ASSERT_EQ(SplineCount(m), 1);
    EXPECT_EQ((*m.Splines->begin())->PointCount, 2);
  }
  {
    SCOPED_TRACE("mesh with two selected facets");
    TSysModel input, output;
    meshfix::MakeSphere(input, 1);
    int k = 0;
    for (TSysFacet* f : input.Facets)
      if (k++ < 2) f->Flags |= 1;
    TODeleteFeature f;
    f.SetInputModel(&input);
    f.SetOutputModel(&output);
    f.Rebuild();
    EXPECT_TRUE(f.GetRebuildSucceeded());
    // The input is counted after the rebuild, so this also fails if the deletion had reached the
    // input model.
    EXPECT_EQ(output.Facets.Count, input.Facets.Count - 2);
    // Deleting facets leaves the vertices in place, including those at the corners of the removed
    // ones.
    EXPECT_EQ(output.Vertices.Count, input.Vertices.Count);
  }
  {
    SCOPED_TRACE("point cloud");
    TSysModel m;
    // Without facets the vertex flags count: vertices 1 and 3 are selected, which leaves 3 of 5.
    for (int i = 0; i < 5; ++i) m.AddVertex(TVector3f{static_cast<float>(i), 0, 0})->Flags = i % 2;
    // With both points selected this spline disappears altogether; the next one has none selected
    // and is the one left.
    AddSpline(m, 2, 2);
    AddSpline(m, 2, 0);
    TODeleteFeature::DeleteSelected(m);
    EXPECT_EQ(m.Vertices.Count, 3);
    EXPECT_EQ(SplineCount(m), 1);
  }
}

TEST(DecimateFeature, DecimatesToTheCountAtTheModelsOwnSize) {
  TSysModel input, output;
  meshfix::MakeSphere(input, 5);
  ScaleModelBy(input, 100.0f / (Width(input) / 2));
  input.RecalcNormals(nullptr, true, true);
  ASSERT_NEAR(Width(input), 200.0f, 0.01f);
  // The target must lie below the starting count, or the decimation would have nothing to do.
  ASSERT_GT(input.Facets.Count, 5000);
  TODecimateFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.TrianglesAfterCount = 5000;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(output.Facets.Count, 5000);
  // The decimation works at another size internally, so a missing scale back would show here; 2 in
  // 200 leaves room for the corners lost.
  EXPECT_NEAR(Width(output), 200.0f, 2.0f);
  const std::string r = meshopsfix::AdmeshReport(output);
  // An empty report skips the outside check, and the test then rests on the model's own figures.
  if (!r.empty()) {
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Number of facets", false), 5000) << r;
    EXPECT_NEAR(AdmeshExtent(r, "X"), 200.0, 2.0) << r;
    EXPECT_EQ(testsupport::AdmeshFigure(r, "Degenerate facets", true), 0) << r;
  }

  f.DecimateType = dtPercentage;
  f.PercentageOfOriginal = 25;
  int32_t expected = 0;
  // Keeping 25 percent of 1000 facets leaves 250 and removes 750; the cost is the starting count
  // times the number removed, 750000.
  EXPECT_FLOAT_EQ(f.EstimateCost(1000, expected), 1000.0f * 750);
  EXPECT_EQ(expected, 250);

  TSysModel empty;
  // No input is not a failure: the rebuild succeeds and leaves the output without facets.
  f.SetInputModel(nullptr);
  f.SetOutputModel(&empty);
  f.Rebuild();
  EXPECT_TRUE(f.GetRebuildSucceeded());
  EXPECT_EQ(empty.Facets.Count, 0);
}

// The document's gauge, for a feature used as a tool.
class TGaugedDecimateFeature : public TODecimateFeature {
 public:
  TGauge* GetGauge() override { return Gauge; }
  // Borrowed from the test, which declares its gauge before the feature so that it lives longer.
  TGauge* Gauge = nullptr;
};

TEST(DecimateFeature, AFailedDecimationComesBackAtTheModelsOwnSize) {
  TSysModel input, output;
  meshfix::MakeSphere(input, 5);
  ScaleModelBy(input, 100.0f / (Width(input) / 2));
  input.RecalcNormals(nullptr, true, true);
  // The cancel comes from inside the decimation's loop, while the model is
  // at its working size.
  meshopsfix::TCancellingGauge gauge(50);
  TGaugedDecimateFeature f;
  f.Gauge = &gauge;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.TrianglesAfterCount = 1000;
  TRecordingMessageSink sink;
  // Routes messages to the sink while in scope, so that the failure text can be read back below.
  const TScopedMessageSink scoped{sink};
  f.Rebuild();
  EXPECT_FALSE(f.GetRebuildSucceeded());
  EXPECT_EQ(sink.LastText(), "Unable to decimate model: Operation aborted");
  // Above the target and below the input's count: together the two checks show that the cancel
  // struck after some facets had gone but before the end.
  ASSERT_GT(output.Facets.Count, 1000) << "the decimation stopped part way";
  EXPECT_LT(output.Facets.Count, input.Facets.Count);
  // The way out after a cancel must also undo the working size, and the stored normals must fit
  // the partly decimated facets.
  EXPECT_NEAR(Width(output), 200.0f, 2.0f);
  EXPECT_EQ(StaleNormalCount(output), 0);
}

TEST(OffsetSurfaceFeature, OffsetsOutward) {
  TSysModel input, output;
  meshfix::MakeSphere(input, 3);
  ScaleModelBy(input, 10.0f / (Width(input) / 2));
  input.RecalcNormals(nullptr, true, true);
  TOOffsetSurfaceFeature f;
  f.SetInputModel(&input);
  f.SetOutputModel(&output);
  f.Offset = 1.0f;
  f.Rebuild();
  ASSERT_TRUE(f.GetRebuildSucceeded());
  // The offset applies on both sides of the sphere: a radius of 10 becomes 11, so the width grows
  // from 20 to 22.
  EXPECT_NEAR(Width(output), Width(input) + 2.0f, 0.2f);
  EXPECT_GT(solidfix::Volume(output), solidfix::Volume(input));
}

TEST(MeshStepFeatures, StreamBlocksRoundTrip) {
  TODecimateFeature out;
  out.DecimateType = dtPercentage;
  out.TrianglesAfterCount = 1234;
  out.PercentageOfOriginal = 17;
  out.OnlySelected = true;
  TMemoryStream stream;
  out.SaveToStream(stream);
  TODecimateFeature in;
  // Saving leaves the position behind the block, so it must go back to the start before loading.
  stream.SetPosition(0);
  in.LoadFromStream(stream);
  // The loader must consume exactly what was written, or whatever follows in a longer stream would
  // be read out of step.
  EXPECT_EQ(stream.GetPosition(), stream.GetSize());
  EXPECT_EQ(in.DecimateType, dtPercentage);
  EXPECT_EQ(in.TrianglesAfterCount, 1234);
  EXPECT_EQ(in.PercentageOfOriginal, 17);
  EXPECT_TRUE(in.OnlySelected);

  TOOffsetSurfaceFeature offset;
  // A negative value checks that the sign survives the stream.
  offset.Offset = -0.25f;
  offset.CleanMesh = true;
  TMemoryStream s2;
  offset.SaveToStream(s2);
  TOOffsetSurfaceFeature back;
  s2.SetPosition(0);
  back.LoadFromStream(s2);
  EXPECT_FLOAT_EQ(back.Offset, -0.25f);
  EXPECT_TRUE(back.CleanMesh);

  TODeleteFeature del;
  TMemoryStream s3;
  del.SaveToStream(s3);
  // This feature sets no properties here, yet it still writes a block, which its loader has to
  // read to the end.
  EXPECT_GE(s3.GetSize(), 4);
  s3.SetPosition(0);
  TODeleteFeature del2;
  del2.LoadFromStream(s3);
  EXPECT_EQ(s3.GetPosition(), s3.GetSize());
}
