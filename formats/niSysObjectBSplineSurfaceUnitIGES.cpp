// The IGES entity of the B-spline surface (128).

#include <cstdint>
#include <string>
#include <vector>

#include "formats/niSysObjectBSplineSurfaceUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "platform/MessageSink.h"

// Reads and writes a polynomial B-spline surface as IGES entity 128. The parameters form one flat
// sequence, so reading and writing must keep the same order: indices, degrees, flags, knots,
// weights, control points, range. Reading collects everything in locals, checks it, and only then
// drops the old tessellation and replaces the surface's data. An exception on the way therefore
// leaves the surface as it was.
void TSysObjectBSplineSurface::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                                        const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 128);
  r.CheckEntityType();
  // The file gives the highest index, not the count. The limit of INT32_MAX - 1 leaves room for
  // the + 1 below, so the counts still fit the 32-bit CountU and CountV.
  const int32_t k1 = r.Count("upper index in U", INT32_MAX - 1);
  const int32_t k2 = r.Count("upper index in V", INT32_MAX - 1);
  const int32_t m1 = r.Count("degree in U", kMaxBSplineOrder - 1);
  const int32_t m2 = r.Count("degree in V", kMaxBSplineOrder - 1);
  if (m1 > k1 || m2 > k2) throw EIGESError("IGES import error: entity 128 has a degree above its upper index");
  const int64_t countU = int64_t(k1) + 1, countV = int64_t(k2) + 1;
  // The product is taken in 64 bits, where two 32-bit counts cannot overflow it, and is checked
  // before any list is read.
  if (countU * countV > kMaxBSplineSurfacePoints)
    throw EIGESError("IGES import error: entity 128 has more control points than a surface may hold");
  const bool closedU = r.Int("closed flag in U") == 1;
  const bool closedV = r.Int("closed flag in V") == 1;
  if (r.Int("polynomial flag") == 0)
    ShowMessageWide("IGES import error: B-Spline surface: Only polynomial surfaces are supported!");
  // The value is not used, but it must be read to bring the reader to the next parameter.
  r.Int("periodic flag in U");
  r.Int("periodic flag in V");
  // A direction has count + degree + 1 knots: upper index 5 and degree 3 mean 6 control points and
  // 10 knots.
  std::vector<float> knotsU = r.Reals(countU + m1 + 1, "knots in U");
  std::vector<float> knotsV = r.Reals(countV + m2 + 1, "knots in V");
  r.Skip(countU * countV, "weights");
  std::vector<TVector3f> points = r.Points(countU * countV, "control points");
  for (int i = 0; i < 4; ++i) r.Real("parameter range");
  CheckBSplineKnots(knotsU, m1, static_cast<int32_t>(countU), "IGES import error: B-spline surface entity 128 in U");
  CheckBSplineKnots(knotsV, m2, static_cast<int32_t>(countV), "IGES import error: B-spline surface entity 128 in V");
  FreeTessellation();
  DegreeU = m1;
  DegreeV = m2;
  CountU = static_cast<int32_t>(countU);
  CountV = static_cast<int32_t>(countV);
  ClosedU = closedU;
  ClosedV = closedV;
  KnotsU = std::move(knotsU);
  KnotsV = std::move(knotsV);
  ControlPoints = std::move(points);
  // The file's own range is not taken: the domain is the knots'.
  FirstU = KnotsU.front();
  LastU = KnotsU.back();
  FirstV = KnotsV.front();
  LastV = KnotsV.back();
}

void TSysObjectBSplineSurface::WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext,
                                         bool Dependent) {
  if (!HasValidData()) return;
  IGESWriteEntity(Lines, DInsert, DNext, PNext, Dependent, 128, 0, [&](const auto& Add) {
    // The last three values are the polynomial flag 1 and the two periodic flags 0.
    for (int64_t v : {int64_t(CountU) - 1, int64_t(CountV) - 1, int64_t(DegreeU), int64_t(DegreeV),
                      int64_t(ClosedU ? 1 : 0), int64_t(ClosedV ? 1 : 0), int64_t(1), int64_t(0), int64_t(0)})
      Add(IGESIntText(v));
    for (float t : KnotsU) Add(IGESRealText(t, 12));
    for (float t : KnotsV) Add(IGESRealText(t, 12));
    // The surface stores no weights, so each control point gets 1.0 to fill the place the entity
    // has for them.
    for (size_t i = 0; i < ControlPoints.size(); ++i) Add(IGESRealText(1.0, 2));
    for (const TVector3f& p : ControlPoints)
      for (float c : {p.X, p.Y, p.Z}) Add(IGESRealText(c, 12));
    for (float d : {FirstU, LastU, FirstV, LastV}) Add(IGESRealText(d, 12));
  });
}
