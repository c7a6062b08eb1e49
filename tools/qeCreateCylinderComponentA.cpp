// The cylinder, cone frustum and rounded-top generator.
#include "tools/qeCreateCylinderComponentA.h"

#include <cmath>
#include <numbers>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TqeCreateCylinderComponentA);

namespace {

constexpr double kCreateCylinderComponentAPi = std::numbers::pi;

// The angle step that keeps a polygon of circle radius R within P of it.
double AngleStep(double R, double P) { return std::atan(2 * std::sqrt(P * (2 * R - P)) / R); }

}  // namespace

// The model is emptied before Build checks the parameters, so a rejected value also costs the old
// contents. The gauge is optional and tested before each use.
int32_t TqeCreateCylinderComponentA::Execute() {
  MessageString.clear();
  if (Gauge != nullptr) Gauge->SetProgress(0);
  try {
    if (Model == nullptr) throw Exception("OModel = nil");
    Model->Clear();
    Build();
    return 0;
  } catch (const std::exception& e) {
    MessageString = ExceptionMessage(e);
    if (Model != nullptr) Model->Clear();
    ShowMessageWide(MessageString);
    return -1;
  }
}

// Works in a local frame with the bottom disc at z = 0: find where side and rounding meet, lay
// rings of vertices from bottom to top, join them with facets, close the open ends, and only then
// move the result into place.
void TqeCreateCylinderComponentA::Build() {
  if (VectorDot3f(Normal, Normal) == 0) throw Exception("Normal in plane is zero");
  // Written as a negated comparison so that a NaN is rejected too; the checks below do the same.
  if (!(CylinderDiameterTop > 0)) throw Exception("Top cylinder diameter is zero or negative");
  if (!(CylinderDiameterBottom > 0)) throw Exception("Bottom cylinder diameter is zero or negative");
  if (!(CylinderHeight > 0)) throw Exception("Cylinder height is zero or negative");
  if (FilletCylinder && !(FilletRadius > 0)) throw Exception("Fillet radius is zero or negative");
  // Equality is allowed: a radius of exactly half the top diameter rounds the top into a single
  // apex.
  if (FilletCylinder && FilletRadius > CylinderDiameterTop / 2)
    throw Exception("Fillet radius is larger than cylinder diameter");
  // This overwrites the public field, so a caller who turns the fillet on later has to set the
  // radius again.
  if (!FilletCylinder) FilletRadius = 0;
  // Slices divide the straight side, and the precision sets the polygon's
  // steps: neither may make a step vanish or turn into a NaN.
  if (CylinderSlices < 1) throw Exception("Cylinder slices is zero or negative");
  if (!(Precision > 0)) throw Exception("Precision is zero or negative");

  const double H = CylinderHeight, Dt = CylinderDiameterTop, Db = CylinderDiameterBottom, R = FilletRadius,
               P = Precision;
  const double rMax = std::max(Dt, Db) / 2;
  // AngleStep takes the root of P * (2R - P), which must be positive for both the cylinder's
  // radius and the rounding's.
  if (!(2 * rMax > P) || (FilletCylinder && !(2 * R > P)))
    throw Exception("Precision is larger than cylinder diameter");

  // Where the straight side meets the rounding: the angle at which the
  // rounding's tangent runs along the side.
  double rt = Dt / 2, topZ = H, start = 0;
  if (FilletCylinder) {
    bool found = false;
    // Compares the side's unit direction with the rounding's tangent (-sin b, cos b) in whole
    // degrees. The limit 0.01 is just above the chord of half a degree (0.0087), and the first
    // match wins. For equal diameters b = 0 matches: with height 8, top diameter 6 and R = 1, the
    // side ends at radius 3 and z = 7. A top wider than the bottom gives a negative b.
    for (int32_t a = -90; a <= 90 && !found; ++a) {
      const double b = a * kCreateCylinderComponentAPi / 180;
      const double r = Dt / 2 - (1 - std::fabs(std::cos(b))) * R, w = (1 - std::sin(b)) * R;
      const double sx = (Dt - Db) / 2, sz = H - w, len = std::hypot(sx, sz);
      if (len > 0 && std::hypot(sx / len + std::sin(b), sz / len - std::cos(b)) <= 0.01) {
        found = true;
        rt = r;
        topZ = H - w;
        start = b;
      }
    }
    if (!found) {
      // No tangent fits: the side runs straight to the inner edge of the rounding at full height.
      start = kCreateCylinderComponentAPi / 2;
      rt = Dt / 2 - R;
      topZ = H;
    }
  }
  StartAngle = start;

  // Diameter 6 and precision 0.01 give a step of about 0.1617, so 38.85 + 1 is cut to 39 segments.
  const int32_t N = static_cast<int32_t>(std::trunc(2 * kCreateCylinderComponentAPi / AngleStep(rMax, P) + 1));
  const int32_t F =
      FilletCylinder
          ? static_cast<int32_t>(std::trunc(std::fabs(kCreateCylinderComponentAPi / 2 - start) / AngleStep(R, P) + 1))
          : 0;
  const int32_t S = CylinderSlices;
  // S + 1 rings for the side plus F for the rounding, whose first ring is the side's top one. One
  // slice and a rounding of 6 steps make 8 levels.
  const int32_t L = S + F + 1;
  Segments = N;
  Levels = L;

  std::vector<TSysVertex*> V(static_cast<size_t>(N) * L);
  // The index j wraps around, so j + 1 at the last segment leads back to the first vertex and
  // closes the seam.
  auto at = [&](int32_t j, int32_t i) -> TSysVertex*& { return V[static_cast<size_t>(i) * N + (j % N)]; };
  for (int32_t i = 0; i <= S; ++i) {
    const double t = double(i) / S, r = (Db + (2 * rt - Db) * t) / 2;
    for (int32_t j = 0; j < N; ++j) {
      const double a = 2 * kCreateCylinderComponentAPi * j / N;
      at(j, i) = Model->AddVertex(
          {static_cast<float>(r * std::cos(a)), static_cast<float>(r * std::sin(a)), static_cast<float>(topZ * t)});
    }
  }
  for (int32_t i = 1; i <= F; ++i) {
    const double a = start + (kCreateCylinderComponentAPi / 2 - start) * i / F;
    const double r = (Dt / 2 - R) + R * std::cos(a), z = H - R + R * std::sin(a);
    // At the pole the cosine leaves a tiny rest instead of 0, so the position is set exactly. The
    // ring still gets N vertices, all in one place.
    const bool pole = R * std::sin(a) == R && R == Dt / 2;
    for (int32_t j = 0; j < N; ++j) {
      const double c = 2 * kCreateCylinderComponentAPi * j / N;
      at(j, S + i) = Model->AddVertex(pole ? TVector3f{0, 0, static_cast<float>(H)}
                                           : TVector3f{static_cast<float>(r * std::cos(c)),
                                                       static_cast<float>(r * std::sin(c)), static_cast<float>(z)});
    }
  }
  if (Gauge != nullptr) Gauge->SetProgress(30);

  EndsInApex = FilletCylinder && R == Dt / 2;
  for (int32_t i = 0; i + 1 < L; ++i)
    for (int32_t j = 0; j < N; ++j) {
      // Below the apex each segment is one triangle, as its upper side has no length. All of them
      // share vertex 0 of the last ring.
      if (EndsInApex && i == L - 2) {
        Model->AddFacet(at(j, i), at(j + 1, i), at(0, L - 1));
        continue;
      }
      // This corner order runs counterclockwise seen from outside, so the facet normals point
      // outwards.
      Model->AddFacet(at(j, i), at(j + 1, i), at(j, i + 1));
      Model->AddFacet(at(j + 1, i), at(j + 1, i + 1), at(j, i + 1));
    }
  // The apex uses vertex 0 only; the other copies belong to no facet and are removed.
  if (EndsInApex)
    for (int32_t j = 1; j < N; ++j) Model->DeleteVertex(at(j, L - 1), false);
  if (Gauge != nullptr) Gauge->SetProgress(50);

  auto ring = [&](int32_t i) {
    std::vector<TSysVertex*> r;
    for (int32_t j = 0; j < N; ++j) r.push_back(at(j, i));
    return r;
  };
  // The bottom is closed facing down and the top facing up. An apex leaves no opening at the top.
  CloseRing(ring(0), -1, static_cast<float>(Db));
  if (!EndsInApex) CloseRing(ring(L - 1), 1, static_cast<float>(Dt));
  if (Gauge != nullptr) Gauge->SetProgress(90);

  const TVector3f n = VectorNormalize3f(Normal);
  // u, v and n form a right-handed frame, so the facets keep their orientation. They are the
  // matrix's columns: with Normal (1, 0, 0), the local point (0, 0, 8) lands 8 along X from
  // Origin.
  const TVector3f u = VectorNormalize3f(VectorPerpendicular3f(n));
  const TVector3f v = VectorNormalize3f(VectorCross3f(n, u));
  TMatrix4x4f M{{{u.X, v.X, n.X, Origin.X}, {u.Y, v.Y, n.Y, Origin.Y}, {u.Z, v.Z, n.Z, Origin.Z}, {0, 0, 0, 1}}};
  // Moving comes after closing, because CloseRing gives its plane normals along the local Z axis.
  Model->TransformBy(M, /*TransformCornerNormals=*/true);
  Model->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  if (Gauge != nullptr) Gauge->SetProgress(100);
}

void TqeCreateCylinderComponentA::CloseRing(const std::vector<TSysVertex*>& Ring, float NormalZ, float Diameter) {
  // The closer traces the rims itself and keeps the one in its plane.
  TVector3d sum{};
  for (const TSysVertex* v : Ring) sum = VectorAdd3d(sum, Vector3fTo3d(v->Position()));
  TkuClosePlanarHoleComponentA closer;
  closer.OModel = Model;
  closer.PlanePoint = Vector3dTo3f(VectorScale3d(sum, 1.0 / double(Ring.size())));
  closer.PlaneNormal = {0, 0, NormalZ};
  closer.CreateBoundaryList = true;
  closer.SplitLongEdges = true;
  closer.EdgeLengthStatistics = elsConstantValues;
  // For diameter 6 and precision 0.01 this is about 0.59, a little above the rim's own sides of
  // about 0.48.
  closer.MaxEgdeLength = static_cast<float>(2.4 * std::sqrt(double(Precision) * (Diameter - Precision)));
  // A failed closing becomes an exception, which makes Execute clear the model.
  if (closer.Execute() != 0) throw Exception(closer.MessageText);
}
