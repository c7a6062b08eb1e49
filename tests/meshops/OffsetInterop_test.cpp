// The offset surfaces of scan-like closed meshes (a bumpy torus and a cube
// with rounded edges, offset by +0.5 and -0.5) checked with outside tools:
// closed and consistently wound (admesh), of the input's genus,
// edge-manifold (Open3D), free of self-intersections (CGAL), and their
// vertices' distances to the input within each component's bounds (CGAL's
// AABB tree).

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>

#include "HoleFixtures.h"
#include "MeshopsFixtures.h"
#include "OffsetFixtures.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/dovPostProcessingComponentA.h"
#include "meshops/ijOffsetSurfaceComponentA.h"
#include "meshops/voTemplateOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"

namespace {

struct TDistances {
  double Min = -1, Mean = -1, Max = -1;
};

TDistances CgalDistances(TSysModel& input, TSysModel& result) {
  TTempDir dir;
  const std::string a = dir.File("input.off"), b = dir.File("result.off");
  holefix::WriteOff(input, a);
  holefix::WriteOff(result, b);
  std::istringstream answer(
      testsupport::RunCommand(std::string(testsupport::ToolPath("cgal_offset_distance")) + " '" + a + "' '" + b + "'"));
  TDistances d;
  answer >> d.Min >> d.Mean >> d.Max;
  return d;
}

using holefix::CgalSelfIntersects;

struct TShape {
  const char* Name;
  std::function<void(TSysModel&)> Make;
  int Genus;
};

const TShape kShapes[] = {
    {"bumpy torus", [](TSysModel& m) { offsetfix::MakeBumpyTorus(m, 96, 32); }, 1},
    {"rounded cube", [](TSysModel& m) { offsetfix::MakeRoundedCube(m, 20, 5.0f, 1.5f); }, 0},
};

// Runs Offset on each shape by +0.5 and -0.5 and checks the result; Bound
// gives the allowed |distance - 0.5| for the input. The re-triangulating
// pipelines grow their surface from one seed, which must close round the
// torus's handle too.
void CheckOffsets(const std::function<int32_t(TSysModel&, TSysModel&, float)>& offset,
                  const std::function<double(TSysModel&)>& bound) {
  TRecordingMessageSink sink;
  TScopedMessageSink scoped(sink);
  for (const TShape& shape : kShapes)
    for (float o : {0.5f, -0.5f}) {
      SCOPED_TRACE(std::string(shape.Name) + " by " + std::to_string(o));
      TSysModel input, out;
      shape.Make(input);
      ASSERT_EQ(offset(input, out, o), 0);
      ASSERT_GT(out.Facets.Count, 100);
      EXPECT_TRUE(IsModelClosed(&out));
      meshopsfix::ExpectAdmeshClosed(out);
      EXPECT_EQ(meshopsfix::ClosedGenus(out), shape.Genus);
      meshopsfix::ExpectOpen3dManifold(out);
      EXPECT_FALSE(CgalSelfIntersects(out));
      const TDistances d = CgalDistances(input, out);
      const double allowed = bound(input);
      EXPECT_GE(d.Min, 0.5 - allowed);
      EXPECT_LE(d.Max, 0.5 + allowed);
      // On the side the offset asks for.
      offsetfix::TSurfaceDistance signedDistance(input);
      int wrongSide = 0;
      for (TSysVertex* v : out.Vertices) wrongSide += signedDistance(v->Position()) * o < 0 ? 1 : 0;
      EXPECT_EQ(wrongSide, 0);
    }
  EXPECT_EQ(sink.Count(), 0u) << sink.LastText();
}

float MeanSide(TSysModel& m) {
  float mean = 0;
  m.Facets.GetMeanEdgeLength(mean);
  return mean;
}

}  // namespace

TEST(OffsetInterop, RelaxedOffsetSurfacesStayWithinTheTolerance) {
  constexpr float kTolerance = 0.01f;
  CheckOffsets(
      [](TSysModel& input, TSysModel& out, float o) {
        TijOffsetSurfaceComponentA c;
        c.IModel = &input;
        c.OModel = &out;
        c.Offset = o;
        c.OffsetTolerance = kTolerance;
        const int32_t r = c.Execute();
        EXPECT_EQ(c.MessageText, "");
        return r;
      },
      // The vertices are measured against the same facets as the relaxation
      // used; a little more for the float round trip.
      [](TSysModel&) { return kTolerance + 0.002; });
}

TEST(OffsetInterop, PostProcessedOffsetsStayWithinTheTriangulationSpacing) {
  CheckOffsets(
      [](TSysModel& input, TSysModel& out, float o) {
        TdovPostProcessingComponentA c;
        c.IModel = &input;
        c.OModel = &out;
        c.OffsetValue = o;
        const int32_t r = c.Execute();
        EXPECT_EQ(r, 0) << c.MessageText;
        return r;
      },
      [](TSysModel& input) {
        return MeanSide(input) * std::sqrt(static_cast<float>(input.Vertices.Count) / 10000.0f);
      });
}

TEST(OffsetInterop, TemplateOffsetsStayWithinTheTriangulationSpacing) {
  CheckOffsets(
      [](TSysModel& input, TSysModel& out, float o) {
        for (TSysVertex* v : input.Vertices) v->Value = o;
        TvoTemplateOffsetComponentA c;
        c.IModel = &input;
        c.OModel = &out;
        const int32_t r = c.Execute();
        EXPECT_EQ(r, 0) << c.MessageText;
        return r;
      },
      [](TSysModel& input) {
        return MeanSide(input) * std::sqrt(static_cast<float>(input.Vertices.Count) / 10000.0f);
      });
}
