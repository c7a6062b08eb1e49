// The IGES entities of points (116), lines (110), circular arcs (100) and
// composite curves (102), curves on a surface (142) and trimmed surfaces
// (144).

#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/voIGESFileUtilUnit.h"
#include "platform/MessageSink.h"

// Translates between IGES parameter data and model objects. Reading takes the parameters strictly
// in file order through a TIGESParameterReader set to the expected entity number, and turns
// references to other entities into objects with CreateEntity. Writing runs from the bottom up:
// the children go out first as dependents, their entry numbers are worked out from how far DNext
// moved, and the parent then lists those numbers. DNext is shared by all writers, so a child's
// number has to be taken before anything else is written. A curve on a surface can only be written
// by way of its trimmed surface, which knows the surface's entry number.
void TSysObjectPoint::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                               const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 116);
  r.CheckEntityType();
  Position = r.Point("coordinates");
  // A symbol reference other than 0 only raises the message; the position read before it is kept.
  if (r.OptionalInt(0) != 0) ShowMessageWide("IGES import error: Point display symbol not supported");
}

void TSysObjectLine::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                              const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 110);
  r.CheckEntityType();
  StartPoint = r.Point("start point");
  EndPoint = r.Point("end point");
}

void TSysObjectLine::WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) {
  // The six numbers go out as start X, Y, Z, then end X, Y, Z, the order in which ReadIGES takes
  // them back.
  IGESWriteEntity(Lines, DInsert, DNext, PNext, Dependent, 110, 0, [&](const auto& Add) {
    for (const TVector3f& p : {StartPoint, EndPoint})
      for (float c : {p.X, p.Y, p.Z}) Add(IGESRealText(c, 12));
  });
}

namespace {

// The angle of (dx, dy) about the centre, pi/2 steps where dx vanishes.
float ArcAngle(double Dx, double Dy) {
  // This branch also keeps the division below away from a zero Dx. (0, -2) gives -pi/2, and a
  // point on the centre gives 0.
  if (std::fabs(Dx) < 1e-7) return static_cast<float>((Dy < 0 ? -1.0 : (Dy > 0 ? 1.0 : 0.0)) * std::numbers::pi / 2);
  double a = std::atan(Dy / Dx);
  // atan only covers the right half plane, so points on the left are turned by half a circle: (-1,
  // -1) gives pi/4 + pi = 5pi/4, while (1, -1) stays at -pi/4. Results therefore run from -pi/2 up
  // to 3pi/2.
  if (Dx < 0) a += std::numbers::pi;
  return static_cast<float>(a);
}

}  // namespace

void TSysObjectCircularArc::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                                     const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 100);
  r.CheckEntityType();
  const double zt = r.Real("plane");
  double v[6];
  for (double& x : v) x = r.Real("points");
  // The six values are the X, Y pairs of centre, start and end. Start and end are made relative to
  // the centre here, because the angles are measured about it.
  const double sx = v[2] - v[0], sy = v[3] - v[1];
  const double ex = v[4] - v[0], ey = v[5] - v[1];
  // The radius comes from the start point alone; the end point only supplies an angle.
  Radius = static_cast<float>(std::hypot(sx, sy));
  StartAngle = ArcAngle(sx, sy);
  // The end angle may come out below the start angle and is not adjusted for that. Only coinciding
  // ends are treated specially below, with a tolerance that grows with the radius: 1e-6 up to
  // radius 1, 1e-4 at radius 100.
  EndAngle = ArcAngle(ex, ey);
  // The file's way of saying a full circle; the sweep rule alone would make
  // it vanish.
  if (std::hypot(ex - sx, ey - sy) <= 1e-6 * std::max(1.0, double(Radius)) && Radius > 0)
    EndAngle = StartAngle + static_cast<float>(2 * std::numbers::pi);
  // Radius and angles describe an arc about the local origin; the translation in the last matrix
  // column carries the centre and the height of its plane.
  Placement = IdentityMatrix4x4f;
  Placement[0][3] = static_cast<float>(v[0]);
  Placement[1][3] = static_cast<float>(v[1]);
  Placement[2][3] = static_cast<float>(zt);
}

void TSysObjectCompositeCurve::ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                                        const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 102);
  r.CheckEntityType();
  const int32_t n = r.Count("member count", INT32_MAX);
  for (int32_t i = 0; i < n; ++i) {
    const int32_t de = r.Int("member references");
    // The pointer owns the member until the list takes it over. References that yield no object
    // are skipped, so Curves can end up with fewer than n members.
    std::unique_ptr<TSysObject> member(CreateEntity(de));
    if (member) Curves->Add(member.release());
  }
}

void TSysObjectCompositeCurve::WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext,
                                         bool Dependent) {
  std::vector<int32_t> members;
  for (TSysObject* o : *Curves) {
    // A member that writes no entity leaves DNext where it was, which is how it is recognised and
    // left out of the list.
    const int32_t before = DNext;
    o->WriteIGES(Lines, DInsert, DNext, PNext, /*Dependent=*/true);
    // A member may write children of its own first, so its own entry is the last one written. An
    // entry takes two directory lines: if a line moves DNext from 5 to 7, its number is 5.
    if (DNext != before) members.push_back(DNext - 2);
  }
  // This must follow the members, whose numbers and final count are known only now.
  IGESWriteEntity(Lines, DInsert, DNext, PNext, Dependent, 102, 0, [&](const auto& Add) {
    Add(IGESIntText(static_cast<int64_t>(members.size())));
    for (int32_t de : members) Add(IGESIntText(de));
  });
}

void TSysObjectCurveOnParametricSurface::ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                                                  const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 142);
  r.CheckEntityType();
  // The value is not used, but it must be read to bring the reader to the next parameter.
  r.Int("creation flag");
  // The surface is the trimmed surface's that refers to this curve.
  r.Int("surface");
  const int32_t parameterCurve = r.Int("parameter curve");
  const int32_t modelCurve = r.Int("model curve");
  r.OptionalInt(0);
  ParameterCurve.reset(CreateEntity(parameterCurve));
  ModelCurve.reset(CreateEntity(modelCurve));
}

void TSysObjectCurveOnParametricSurface::WriteIGES(TStringList& /*Lines*/, int32_t& /*DInsert*/, int32_t& /*DNext*/,
                                                   int32_t& /*PNext*/, bool /*Dependent*/) {
  // The general signature has no room for the surface's entry number, so this override always
  // raises. A composite curve with such a member passes the exception on to its caller.
  throw EIGESError("IGES export error: Unable to save CurveOnParametericSurface without surface reference");
}

// Writes both curves as dependents, then the entity that ties them to SurfaceEntry, and returns
// the result of IGESWriteEntity, which the trimmed surface uses as this curve's entry number.
int32_t TSysObjectCurveOnParametricSurface::WriteIGESOnSurface(TStringList& Lines, int32_t& DInsert, int32_t& DNext,
                                                               int32_t& PNext, int32_t SurfaceEntry) {
  auto writeCurve = [&](TSysObject* Curve) {
    if (Curve == nullptr) return 0;
    const int32_t before = DNext;
    Curve->WriteIGES(Lines, DInsert, DNext, PNext, /*Dependent=*/true);
    // 0 stands for no curve, both for a missing one and for one that wrote nothing.
    return DNext != before ? DNext - 2 : 0;
  };
  const int32_t parameterCurve = writeCurve(ParameterCurve.get());
  const int32_t modelCurve = writeCurve(ModelCurve.get());
  return IGESWriteEntity(Lines, DInsert, DNext, PNext, /*Dependent=*/true, 142, 0, [&](const auto& Add) {
    for (int32_t v : {0, SurfaceEntry, parameterCurve, modelCurve, 0}) Add(IGESIntText(v));
  });
}

namespace {

TSysObjectCurveOnParametricSurface* TrimmingCurve(TSysObject* Created) {
  // Ownership is taken before the type check, so an object of the wrong class is destroyed when
  // the exception leaves. A null Created fails the cast and raises as well.
  std::unique_ptr<TSysObject> owned(Created);
  auto* curve = dynamic_cast<TSysObjectCurveOnParametricSurface*>(owned.get());
  if (curve == nullptr) throw EIGESError("IGES import error: Trimming curve must be CurveOnParametricSurface");
  static_cast<void>(owned.release());  // the caller owns the curve now
  return curve;
}

}  // namespace

void TSysObjectTrimmedSurface::ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                                        const std::function<void(std::string&)>& NextParameter) {
  TIGESParameterReader r(NextParameter, 144);
  r.CheckEntityType();
  BaseSurface.reset(CreateEntity(r.Int("surface")));
  const int32_t outerFlag = r.Int("outer boundary flag");
  const int32_t inner = r.Count("inner boundary count", INT32_MAX);
  const int32_t outer = r.Int("outer boundary");
  // An outer boundary is created only when the flag and the reference are both non-zero; otherwise
  // OuterBoundary is left as it is.
  if (outerFlag != 0 && outer != 0) OuterBoundary.reset(TrimmingCurve(CreateEntity(outer)));
  for (int32_t i = 0; i < inner; ++i) InnerBoundaries->Add(TrimmingCurve(CreateEntity(r.Int("inner boundaries"))));
}

void TSysObjectTrimmedSurface::WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext,
                                         bool Dependent) {
  if (BaseSurface == nullptr) return;
  const int32_t before = DNext;
  BaseSurface->WriteIGES(Lines, DInsert, DNext, PNext, /*Dependent=*/true);
  // A base surface without an entity of its own would leave the trimmed
  // surface without its surface in the file.
  if (DNext == before) return;
  // Taken before the boundaries are written, since they move DNext on and each of them needs this
  // number.
  const int32_t surface = DNext - 2;
  auto onSurface = [&](TSysObject* Boundary) {
    auto* c = dynamic_cast<TSysObjectCurveOnParametricSurface*>(Boundary);
    // A missing boundary or one of another class yields 0 and is left out of the entity.
    return c ? c->WriteIGESOnSurface(Lines, DInsert, DNext, PNext, surface) : 0;
  };
  const int32_t outer = onSurface(OuterBoundary.get());
  std::vector<int32_t> inner;
  for (TSysObject* b : *InnerBoundaries)
    if (const int32_t de = onSurface(b)) inner.push_back(de);
  // The flag and the inner count are derived from what was really written. With the surface at 3,
  // an outer curve at 9 and one inner curve at 15, the parameters are 3, 1, 1, 9, 15.
  IGESWriteEntity(Lines, DInsert, DNext, PNext, Dependent, 144, 0, [&](const auto& Add) {
    Add(IGESIntText(surface));
    Add(IGESIntText(outer != 0 ? 1 : 0));
    Add(IGESIntText(static_cast<int64_t>(inner.size())));
    Add(IGESIntText(outer));
    for (int32_t de : inner) Add(IGESIntText(de));
  });
}
