/*
 * Execute picks a start facet; then Trace, SmoothAndCut, TrimStart (automatic start only) and
 * FitAxis run in that order on the shared arrays CentrePoints, Directions and Radii. CentreCount
 * says how many of their entries count, while the arrays themselves stay at full capacity. Trace
 * places each point one step ahead of the last, then lets AlignDirection and FitCentre correct it
 * in place, both by casting rays at the wall from inside. Exceptions travel up to Execute, which
 * turns them into MessageText and -1.
 */
#include "tools/puExtractCenterLineComponentB.h"

#include <algorithm>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/TubeAxisUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TpuExtractCenterLineComponentB);

namespace {

constexpr size_t kCapacity = 100;
constexpr float kFar = 1e6f;

// The nearest crossing ahead of P along D among the facets; false when none.
template <class Facets>
bool RayHit(const Facets& facets, const TVector3f& P, const TVector3f& D, TSysFacet*& hitFacet, TVector3f& hit) {
  hitFacet = nullptr;
  float best = kFar;
  for (TSysFacet* f : facets) {
    TVector3f q;
    if (!LineTriangleIntersect3f(P, D, f->Vertex[0]->Position(), f->Vertex[1]->Position(), f->Vertex[2]->Position(), q))
      continue;
    // The intersection is with the whole line, so hits behind P are dropped here. D needs no unit
    // length, as only the sign of the product counts.
    if (VectorDot3f(D, VectorSub3f(q, P)) <= 0) continue;
    const float d = VectorDistance3f(q, P);
    if (d < best) {
      best = d;
      hitFacet = f;
      hit = q;
    }
  }
  return hitFacet != nullptr;
}

TVector3f Centroid(const TSysFacet* f) {
  return VectorScale3f(
      VectorAdd3f(VectorAdd3f(f->Vertex[0]->Position(), f->Vertex[1]->Position()), f->Vertex[2]->Position()), 1.0f / 3);
}

// N must have unit length, or the shift onto the plane through C comes out too long or too short.
TVector3f OntoPlane(const TVector3f& P, const TVector3f& C, const TVector3f& N) {
  return VectorSub3f(P, VectorScale3f(N, VectorDot3f(VectorSub3f(P, C), N)));
}

// V turned by Angle (radians, right-handed) about the unit axis K.
TVector3f Turn(const TVector3f& V, const TVector3f& K, double Angle) {
  // Rodrigues' formula: the part of V along K stays and the rest turns around it.
  const double c = std::cos(Angle), s = std::sin(Angle), kv = VectorDot3f(K, V);
  const TVector3f kxv = VectorCross3f(K, V);
  return {float(V.X * c + kxv.X * s + K.X * kv * (1 - c)), float(V.Y * c + kxv.Y * s + K.Y * kv * (1 - c)),
          float(V.Z * c + kxv.Z * s + K.Z * kv * (1 - c))};
}

void ClearVertexBits(TSysModel& model, uint8_t mask) {
  // The mask is widened before it is inverted, so flag bits above the low eight survive: mask 1
  // clears bit 0 alone.
  for (TSysVertex* v : model.Vertices) v->Flags &= ~uint32_t(mask);
}

}  // namespace

int32_t TpuExtractCenterLineComponentB::Execute() {
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  MessageText.clear();
  try {
    TSysModel& model = PrepareOutputModel();
    if (model.Facets.Count == 0 && model.Vertices.Count > 0) {
      MessageText = "cannot operate on point clouds";
      return 1;
    }
    model.BuildVertexFacetLinks(/*UsePool=*/true);
    ClearVertexBits(model, VertexFlagMask);
    // The flags go back however the trace ends.
    struct TRestore {
      TSysModel& m;
      uint8_t mask;
      ~TRestore() { ClearVertexBits(m, mask); }
    } restore{model, VertexFlagMask};
    CentreCount = 0;
    // Full size from the start, because Trace writes entry k + 1 by index and the vectors never
    // grow.
    CentrePoints.assign(kCapacity, TVector3f{});
    Directions.assign(kCapacity, TVector3f{});
    Radii.assign(kCapacity, 0.0f);
    TSysFacet* start = nullptr;
    if (Auto) {
      TSysVertex* tip = FindExtremeVertex(model, StartPoint, StartDirection);
      start = tip ? FirstFacetOf(tip) : nullptr;
      if (!start) throw Exception("Failed to create center line");
      CentrePoints[0] = tip->Position();
    } else {
      float best = 0;
      for (TSysFacet* f : model.Facets) {
        TVector3f q;
        PointTriangleClosestPoint3f(StartPoint, f->Normal, f->Vertex[0]->Position(), kFar, f->Vertex[1]->Position(),
                                    f->Vertex[2]->Position(), q);
        const float d = VectorDistance3f(q, StartPoint);
        // The first facet is taken whatever its distance; on a tie the earlier one stays.
        if (!start || d < best) {
          start = f;
          best = d;
          CentrePoints[0] = q;
        }
      }
      if (!start) throw Exception("Failed to create center line");
    }
    Trace(model, start);
    SmoothAndCut();
    if (Auto) TrimStart(model);
    FitAxis();
    return 0;
  } catch (const std::exception& e) {
    // The reason goes to the caller; the trace's own exceptions carry it.
    MessageText = e.what();
    return -1;
  }
}

void TpuExtractCenterLineComponentB::Trace(TSysModel& model, TSysFacet* start) {
  // Facet normals point out of the body, so the negated one leads from the surface into the tube.
  Directions[0] = VectorNormalize3f(VectorScale3f(start->Normal, -1));
  Radii[0] = 0;
  CentrePoints[1] = VectorAdd3f(CentrePoints[0], VectorScale3f(Directions[0], StepLength));
  Directions[1] = Directions[0];
  double sum = 0;
  int32_t k = 0;
  for (;;) {
    ++k;
    if (!AlignDirection(model, CentrePoints[k], Directions[k])) break;
    if (!FitCentre(model, k)) break;
    sum += Radii[k];
    CentrePoints[k + 1] = VectorAdd3f(CentrePoints[k], VectorScale3f(Directions[k], StepLength));
    Directions[k + 1] = Directions[k];
    // The mean already includes Radii[k]: with factor 2.5 and radii 4, 4, 4, 24 it is 9, and 22.5
    // < 24 ends the trace. The size test keeps room for the next round's write: with 100 entries
    // it stops at k = 98, when entry 99 has just been filled.
    if (CentrePoints.size() < size_t(k) + 3 || sum / k * StopRadiusFactor < Radii[k] ||
        double(k) * StepLength > StopLength)
      break;
  }
  // Entries 0 to k - 1 count. The point at which the trace stopped is left out, whether a ray
  // missed, the radius jumped or a limit was reached.
  CentreCount = k;
}

bool TpuExtractCenterLineComponentB::AlignDirection(TSysModel& model, const TVector3f& P, TVector3f& D) const {
  for (int round = 0; round < 4; ++round) {
    const TVector3f foot = VectorScale3f(D, VectorDot3f(P, D));
    TVector3f e1 = VectorSub3f(foot, P);
    e1 = VectorLength3f(e1) > 1e-6f ? VectorNormalize3f(e1) : TVector3f{1, 0, 0};
    TVector3f r[8];
    // Each cross product with D turns a ray by a quarter circle, so r[j + 4] is opposite to r[j].
    // This needs D of unit length and r[0] perpendicular to it.
    r[0] = e1;
    r[2] = VectorCross3f(D, r[0]);
    r[4] = VectorCross3f(D, r[2]);
    r[6] = VectorCross3f(D, r[4]);
    r[1] = VectorNormalize3f(VectorScale3f(VectorAdd3f(r[0], r[2]), 0.5f));
    r[3] = VectorCross3f(D, r[1]);
    r[5] = VectorCross3f(D, r[3]);
    r[7] = VectorCross3f(D, r[5]);
    double a[8];
    bool failed = false;
    for (int j = 0; j < 8; ++j) {
      TSysFacet* f = nullptr;
      TVector3f hit;
      // From inside, a ray leaves through a facet whose normal points along with it. No hit, or a
      // normal facing the ray, fails the whole direction.
      if (!RayHit(model.Facets, P, r[j], f, hit) || !(VectorDot3f(r[j], f->Normal) > 0)) {
        failed = true;
        continue;
      }
      a[j] = std::asin(std::clamp(double(VectorDot3f(D, f->Normal)), -1.0, 1.0));
    }
    if (failed) return false;
    int m = 0;
    double b[4];
    for (int i = 0; i < 4; ++i) {
      b[i] = a[i] - a[i + 4];
      if (std::fabs(b[i]) > std::fabs(b[m])) m = i;
    }
    // The axis is the ray a quarter turn from the worst pair. In a round tube tilted by t from D,
    // the pair differs by 2t, so a quarter of it halves the tilt: 8 degrees become 4, 2, 1 and 0.5
    // over the four rounds.
    D = VectorNormalize3f(Turn(D, VectorNormalize3f(r[(m + 6) % 8]), b[m] / 4));
  }
  return true;
}

bool TpuExtractCenterLineComponentB::FitCentre(TSysModel& model, int32_t K) {
  const TVector3f c = CentrePoints[K];
  const TVector3f n = Directions[K];
  std::vector<TSysFacet*> slice;
  for (TSysFacet* f : model.Facets) {
    int above = 0, below = 0;
    for (const TSysVertex* v : f->Vertex) {
      const float h = VectorDot3f(VectorSub3f(v->Position(), c), n);
      above += h > 0;
      below += h < 0;
    }
    // Keeps facets that cross or touch the plane; a vertex exactly on it counts for neither side.
    if (above < 3 && below < 3) slice.push_back(f);
  }
  if (slice.empty()) {
    // Nothing around the point: the radius ends the trace.
    Radii[K] = kFar;
    return true;
  }
  TVector3f x = c;
  float b = 0;
  for (int iteration = 0; iteration < 101; ++iteration) {
    const TVector3f p = x;
    const TSysFacet* nearest = nullptr;
    float f = 0;
    for (const TSysFacet* s : slice) {
      const float d = VectorDistance3f(Centroid(s), p);
      if (!nearest || d < b) {
        nearest = s;
        b = d;
      }
      f = std::max(f, d);
    }
    // Equal smallest and largest distances mean the point is already centred, or the slice is a
    // single facet.
    if (!(b < f)) break;
    const TVector3f q = OntoPlane(Centroid(nearest), c, n);
    const TVector3f away = VectorSub3f(p, q);
    TSysFacet* hitFacet = nullptr;
    TVector3f o;
    // Without a wall opposite, o mirrors q, the mean of the three is p again, and the loop ends.
    if (!RayHit(slice, p, away, hitFacet, o)) o = VectorAdd3f(p, away);
    o = OntoPlane(o, c, n);
    // With walls at 0 and 10 and p at 4, x becomes 14 / 3 = 4.67, then 4.89: the offset from the
    // middle shrinks to a third each pass.
    x = VectorScale3f(VectorAdd3f(VectorAdd3f(p, q), o), 1.0f / 3);
    if (VectorDistance3f(p, x) < Tolerance) break;
  }
  CentrePoints[K] = x;
  Radii[K] = b;
  return true;
}

void TpuExtractCenterLineComponentB::SmoothAndCut() {
  if (CentreCount <= 2) return;
  for (int32_t i = 1; i <= CentreCount - 2; ++i) {
    // Smoothing works in place, so point i - 1 is already smoothed while point i + 1 is not. The
    // first and last points keep their places.
    if (VectorDistance3f(CentrePoints[i + 1], CentrePoints[i]) < 2 * StepLength) {
      CentrePoints[i] =
          VectorScale3f(VectorAdd3f(VectorAdd3f(CentrePoints[i - 1], CentrePoints[i]), CentrePoints[i + 1]), 1.0f / 3);
      continue;
    }
    // A gap of two steps or more means the centring jumped elsewhere. The next point is replaced
    // by a plain step with radius 0, and the chain ends there.
    CentrePoints[i + 1] = VectorAdd3f(CentrePoints[i], VectorScale3f(Directions[i], StepLength));
    Directions[i + 1] = Directions[i];
    Radii[i + 1] = 0;
    CentreCount = i + 1;
    return;
  }
}

void TpuExtractCenterLineComponentB::TrimStart(TSysModel& model) {
  const int32_t t = StartTrim;
  if (t < 1 || t >= CentreCount) return;
  TSysFacet* f = nullptr;
  TVector3f hit;
  // Looking back from point t finds the surface at the tip, which becomes the new point 0. On a
  // miss the chain stays untrimmed.
  if (!RayHit(model.Facets, CentrePoints[t], VectorScale3f(Directions[t], -1), f, hit)) return;
  CentrePoints[0] = hit;
  Directions[0] = Directions[t];
  // Copying upwards in index is right because the target never lies behind the source. With t = 3
  // and 10 points, 3 to 9 move to 1 to 7 and 8 remain.
  for (int32_t i = t; i < CentreCount; ++i) {
    CentrePoints[i - t + 1] = CentrePoints[i];
    Directions[i - t + 1] = Directions[i];
    Radii[i - t + 1] = Radii[i];
  }
  CentreCount = CentreCount + 1 - t;
}

void TpuExtractCenterLineComponentB::FitAxis() {
  FitAxisSegment(std::vector<TVector3f>(CentrePoints.begin(), CentrePoints.begin() + CentreCount), AxisEnd1, AxisEnd2);
}
