/*
 * Finds spheres among a model's vertices by random sampling and fits each by least squares.
 * Extract repeatedly takes the best of many spheres through four free points, collects the
 * vertices near it and refines it, then settles vertices claimed by several spheres and refits
 * what is left. Spheres and PointLists run in parallel, index by index. Vertex tags and one flag
 * bit serve as marks, so earlier values are overwritten. AssignPointsToSpheres needs the spheres
 * of a finished Extract and sorts a point list onto them.
 */
#include "scanproc/quality/ewCylinderExtractionUnit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

constexpr int32_t kDraws = 500;
constexpr int32_t kMomentumSteps = 51;
constexpr double kMomentumRate = 0.1;
constexpr uint32_t kSphereFlag = 0x04;

int32_t SignOf(double x) { return (x > 0) - (x < 0); }

// E = sum (|p - c| - r)^2 / (n + 1) over (cx, cy, cz, r).
class TEvalClass : public TConjugatedGradientEvaluationClass {
 public:
  TEvalClass(TewSphereExtraction* owner, const TewSpherePointList& points) : Owner(owner), Points(points) {}

  double Value(const TParameterVector& p) override {
    double sum = 0;
    for (const TSysVertex* v : Points) {
      const double r = Radial(v, p) - p[3];
      sum += r * r;
    }
    return sum / (static_cast<double>(Points.size()) + 1);
  }

  // Each point adds its residual along the unit direction from the centre. A single point (3,0,0)
  // with centre 0 and radius 2 has residual 1 and gives (-1, 0, 0, -1): a step against that moves
  // the centre towards the point and grows the radius.
  void Gradient(const TParameterVector& p, TParameterVector& g) override {
    double gx = 0, gy = 0, gz = 0, gr = 0;
    for (const TSysVertex* v : Points) {
      const double dx = v->X - p[0], dy = v->Y - p[1], dz = v->Z - p[2];
      const double len = std::sqrt(dx * dx + dy * dy + dz * dz);
      const double r = len - p[3];
      // A point exactly on the centre has no direction, so it counts for the radius only.
      if (len > 0) {
        gx += r * dx / len;
        gy += r * dy / len;
        gz += r * dz / len;
      }
      gr += r;
    }
    const double f = -2.0 / (static_cast<double>(Points.size()) + 1);
    g[0] = f * gx;
    g[1] = f * gy;
    g[2] = f * gz;
    g[3] = f * gr;
  }

  TewSphereExtraction* Owner;
  const TewSpherePointList& Points;

 private:
  static double Radial(const TSysVertex* v, const TParameterVector& p) {
    const double dx = v->X - p[0], dy = v->Y - p[1], dz = v->Z - p[2];
    return std::sqrt(dx * dx + dy * dy + dz * dz);
  }
};

}  // namespace

float SphereDistance(const TVector3f& P, const TewSphere& Sphere) {
  return VectorLength3f(VectorSub3f(P, Sphere.Centre)) - Sphere.Radius;
}

// The centre is where the line from the middle of P1P2 along w meets the plane halving P2P3. For
// (0,0,0), (2,0,0) and (0,2,0) that is (1,1,0), with radius 1.414.
std::unique_ptr<TewCylinder> CircleThroughThreePoints(const TVector3f& P1, const TVector3f& P2, const TVector3f& P3) {
  auto circle = std::make_unique<TewCylinder>();
  const TVector3f u = VectorNormalize3f(VectorSub3f(P2, P1));
  const TVector3f w = PointLinePerpendicular3f(P1, P3, u);
  const TVector3f m1 = VectorScale3f(VectorAdd3f(P1, P2), 0.5f);
  const TVector3f m2 = VectorScale3f(VectorAdd3f(P2, P3), 0.5f);
  float t = 0;
  // Without an intersection NaN runs through centre and radius, so the caller gets an unusable
  // circle, not a null pointer.
  if (!LinePlaneIntersectParam3f(m1, w, m2, VectorSub3f(P3, P2), t)) t = std::numeric_limits<float>::quiet_NaN();
  circle->Centre = VectorAdd3f(m1, VectorScale3f(w, t));
  circle->Radius = VectorLength3f(VectorSub3f(circle->Centre, P1));
  circle->Axis = VectorNormalize3f(VectorCross3f(VectorSub3f(P2, P1), w));
  return circle;
}

// Mind the order: P4 comes before P3. Points on the axis of the circle through P1, P2 and P3 are
// equally far from all three, so the one in the plane halving P2P4 is the sphere's centre.
std::unique_ptr<TewSphere> SphereThroughFourPoints(const TVector3f& P1, const TVector3f& P2, const TVector3f& P4,
                                                   const TVector3f& P3) {
  auto sphere = std::make_unique<TewSphere>();
  const auto circle = CircleThroughThreePoints(P1, P2, P3);
  const TVector3f mid = VectorScale3f(VectorAdd3f(P2, P4), 0.5f);
  float t = 0;
  if (!LinePlaneIntersectParam3f(circle->Centre, circle->Axis, mid, VectorSub3f(P4, P2), t))
    t = std::numeric_limits<float>::quiet_NaN();
  sphere->Centre = VectorAdd3f(circle->Centre, VectorScale3f(circle->Axis, t));
  sphere->Radius = VectorLength3f(VectorSub3f(sphere->Centre, P4));
  return sphere;
}

TewSphereExtraction::TewSphereExtraction(TSysModel* model) : Model(model) {}

// Centre and Radius are both start and result. A fixed number of gradient steps runs first, then
// at most five conjugate gradient iterations. The answer is the squared error as Value defines it,
// not a distance.
double TewSphereExtraction::RefineSphere(const TewSpherePointList& Points, TVector3f& Centre, float& Radius) {
  TEvalClass eval(this, Points);
  TParameterVector p{Centre.X, Centre.Y, Centre.Z, Radius};
  TParameterVector g(4, 0.0), velocity(4, 0.0);
  for (int32_t step = 0; step < kMomentumSteps; ++step) {
    eval.Gradient(p, g);
    for (size_t i = 0; i < 4; ++i) {
      if (SignOf(velocity[i]) != SignOf(g[i])) velocity[i] = 0;
      velocity[i] -= kMomentumRate * g[i];
      p[i] += kMomentumRate * velocity[i];
    }
  }
  TvoConjugatedGradientMethod cg(&eval, p);
  cg.MaxIterations = 5;
  cg.Tolerance = 1e-10;
  cg.Minimize();
  p = cg.Parameters;
  Centre = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2])};
  Radius = static_cast<float>(p[3]);
  return eval.Value(p);
}

void TewSphereExtraction::Extract() {
  Spheres.clear();
  PointLists.clear();
  // The old results are gone by now, so a null or too small model leaves both lists empty.
  if (!Model || Model->Vertices.Count < MinPoints) return;
  for (TSysVertex* v : Model->Vertices) v->Tag = 0;

  std::vector<TVector3f> pool;
  for (;;) {
    // The pool holds the free points, so every pass takes at least the best
    // candidate's inliers out of it and the passes end.
    pool.clear();
    for (const TSysVertex* v : Model->Vertices)
      if (v->Tag == 0) pool.push_back(v->Position());
    const int32_t a = static_cast<int32_t>(pool.size());
    // Four different indices need at least four values in 0 .. a - 2.
    if (a < MinPoints || a < 5) break;

    std::uniform_int_distribution<int32_t> pick(0, a - 2);
    std::unique_ptr<TewSphere> best;
    int32_t n = 0;
    for (int32_t draw = 0; draw < kDraws; ++draw) {
      int32_t i[4];
      do {
        for (int32_t& k : i) k = pick(Random);
      } while (i[0] == i[1] || i[0] == i[2] || i[0] == i[3] || i[1] == i[2] || i[1] == i[3] || i[2] == i[3]);
      auto candidate = SphereThroughFourPoints(pool[i[0]], pool[i[1]], pool[i[2]], pool[i[3]]);
      int32_t inliers = 0;
      for (const TVector3f& p : pool) {
        const float d = SphereDistance(p, *candidate);
        // A NaN distance fails both tests, so a degenerate candidate gets no inliers.
        inliers += d > -Tolerance && d < Tolerance;
      }
      if (!best || inliers > n) {
        best = std::move(candidate);
        n = inliers;
      }
    }
    // Going on would tag no vertex, and the same pool would come back without end.
    if (n == 0) break;

    TewSpherePointList collected;
    // Taken vertices are looked at too, so one vertex can be in several lists until the clean-up
    // below.
    for (TSysVertex* v : Model->Vertices)
      if (std::fabs(SphereDistance(v->Position(), *best)) < Tolerance) {
        collected.push_back(v);
        v->Tag = 1;
      }
    // A group that is too small yields no sphere, but its vertices stay tagged and are not drawn
    // again.
    if (static_cast<int32_t>(collected.size()) >= MinPoints) {
      auto sphere = std::make_unique<TewSphere>();
      sphere->Centre = best->Centre;
      sphere->Radius = best->Radius;
      sphere->Error = static_cast<float>(RefineSphere(collected, sphere->Centre, sphere->Radius));
      Spheres.push_back(std::move(sphere));
      PointLists.push_back(std::move(collected));
    }
  }

  // Nearness is measured to the refined spheres, so a vertex that has drifted off the earlier one
  // can still sit in two lists; the flag pass then keeps it in the first.
  RemovePointsNearEarlierSpheres();
  Model->Vertices.AndFlags(~kSphereFlag);
  for (TewSpherePointList& list : PointLists)
    std::erase_if(list, [](TSysVertex* v) {
      if (v->Flags & kSphereFlag) return true;
      v->Flags |= kSphereFlag;
      return false;
    });
  DeleteSmallSpheres();
  RemovePointsNearEarlierSpheres();
  DeleteSmallSpheres();
  // The lists may have lost points since the first fit, so centre, radius and error are fitted
  // anew.
  for (size_t k = 0; k < Spheres.size(); ++k)
    Spheres[k]->Error = static_cast<float>(RefineSphere(PointLists[k], Spheres[k]->Centre, Spheres[k]->Radius));
  // Points of deleted spheres still carry the flag; after this reset only members of the remaining
  // lists get it.
  Model->Vertices.AndFlags(~kSphereFlag);
  for (const TewSpherePointList& list : PointLists)
    for (TSysVertex* v : list) v->Flags |= kSphereFlag;
}

// The lower index wins: a vertex within Tolerance of sphere 0 leaves the list of sphere 1.
void TewSphereExtraction::RemovePointsNearEarlierSpheres() {
  for (size_t i = 0; i < Spheres.size(); ++i)
    for (size_t j = i + 1; j < Spheres.size(); ++j)
      std::erase_if(PointLists[j], [&](const TSysVertex* v) {
        return std::fabs(SphereDistance(v->Position(), *Spheres[i])) < Tolerance;
      });
}

void TewSphereExtraction::DeleteSmallSpheres() {
  // Runs backwards so that an erase does not shift indices still to come; both vectors are erased
  // together to stay paired.
  for (size_t k = Spheres.size(); k-- > 0;)
    if (static_cast<int32_t>(PointLists[k].size()) < MinPoints) {
      Spheres.erase(Spheres.begin() + static_cast<std::ptrdiff_t>(k));
      PointLists.erase(PointLists.begin() + static_cast<std::ptrdiff_t>(k));
    }
}

// Tag becomes the index of the one sphere a point is near, or -1 when it is near none or several:
// a point near spheres 0 and 2 has two hits and is not counted. Counts has one entry per sphere
// and Count is their sum. A null or empty list throws before either is changed.
void AssignPointsToSpheres(const TewSphereExtraction& Extraction, TSysVertexList* Points, int32_t& Count,
                           std::vector<int32_t>& Counts, float Tolerance) {
  if (!Points || Points->Count == 0) throw Exception("No points in the spheres.");
  Count = 0;
  Counts.assign(Extraction.Spheres.size(), 0);
  for (TSysVertex* v : *Points) {
    v->VertexColor = 0;
    int32_t found = -1, hits = 0;
    for (size_t k = 0; k < Extraction.Spheres.size(); ++k)
      if (std::fabs(SphereDistance(v->Position(), *Extraction.Spheres[k])) < Tolerance) {
        found = static_cast<int32_t>(k);
        ++hits;
      }
    v->Tag = hits == 1 ? found : -1;
    if (hits == 1) {
      ++Counts[static_cast<size_t>(found)];
      ++Count;
    }
  }
}
