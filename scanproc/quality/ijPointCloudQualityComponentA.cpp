/*
 * Turns scanned points into signed distance entries and condenses those into statistics and a
 * density. Execute empties Distances, lets Mode pick the measuring method that refills it, then
 * runs ComputeStatistics, which can be repeated on the same table with another limit or filter. In
 * the plane, sphere and edge modes the vertex tag links the steps: assignment stores an index or
 * -1 in it, and measuring reads it back to find the shape. The tags and the shape lists must
 * therefore stay unchanged in between.
 */
#include "scanproc/quality/ijPointCloudQualityComponentA.h"

#include <algorithm>
#include <cmath>
#include <exception>

#include "foundation/math/ColorScaleUnit.h"
#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/wySearchUnit.h"
#include "platform/Exceptions.h"
#include "scanproc/quality/ewCylinderExtractionUnit.h"
#include "scanproc/quality/qeHistogramUtilUnit.h"

WB_REGISTER_CLASS(TijPointCloudQualityComponentA);

namespace {

// The same bit is used on vertices and on facets: corners are marked first, then the mark is
// carried over to the facets.
constexpr uint32_t kPointCloudQualityComponentABoundaryFlag = 0x40;
constexpr int32_t kHistogramBins = 100;
constexpr char kNoExtraction[] = "No planes assigned or estimated.";

// Positive on the side the normal points to. The result is a true distance only for a normal of
// unit length.
double PlaneDistance(const TVector3f& p, const TecPlane& plane) {
  return VectorDot3d(VectorSub3d(Vector3fTo3d(p), Vector3fTo3d(plane.Point)), Vector3fTo3d(plane.Normal));
}

// Left squared so that callers testing many points can compare with a squared limit and save the
// root.
double SquaredLineDistance(const TVector3f& p, const TVector3f& linePoint, const TVector3f& direction) {
  const TVector3f v = PointLinePerpendicular3f(linePoint, p, direction);
  return VectorDot3d(Vector3fTo3d(v), Vector3fTo3d(v));
}

}  // namespace

// Works in the cross-section at right angles to the edge. Between the two normals the surface is
// an arc of radius R, so the residual is the distance from the axis minus R; outside that sector
// it is the distance to the flank plane lying R from the axis.
double TEdge::Residual(const TVector3f& P, double R) const {
  const TVector3d b = Vector3fTo3d(Bisector), d = Vector3fTo3d(Direction);
  const TVector3d apex = VectorSub3d(Vector3fTo3d(LinePoint), VectorScale3d(b, R / std::sin(Angle / 2.0)));
  TVector3d v = VectorSub3d(Vector3fTo3d(P), apex);
  // Dropping the part along the edge makes the result independent of where along the line the
  // point lies.
  v = VectorSub3d(v, VectorScale3d(d, VectorDot3d(v, d)));
  const double len = std::sqrt(VectorDot3d(v, v));
  // A point on the axis has no direction to classify, and the division by len below would fail.
  if (len <= 1e-4) return 0;
  const TVector3d n1 = Vector3fTo3d(Normal1), n2 = Vector3fTo3d(Normal2);
  // Compares cosines against the bisector: a larger one than the normal's own means that v lies
  // between the two normals, on the rounding.
  if (VectorDot3d(v, b) / len > VectorDot3d(n1, b)) return len - R;
  // With Direction along Normal1 x Normal2, b x d points to the side of Normal1. Reversing
  // Direction would swap the flanks.
  const TVector3d n = VectorDot3d(v, VectorCross3d(b, d)) > 0 ? n1 : n2;
  return VectorDot3d(n, v) - R;
}

TEvalClassEdge::TEvalClassEdge(TEdge* AEdge, std::vector<TSysVertex*> APoints)
    : Edge(AEdge), Points(std::move(APoints)) {
  // The count comes from the member, because APoints has already been moved from.
  DataCount = static_cast<int32_t>(Points.size());
  // Equal sigmas give every point the same weight in the fit.
  Sigma.assign(Points.size(), 1.0);
}

// The single parameter is the radius. The entries are written by index, so residuals must already
// hold one per point.
void TEvalClassEdge::ComputeResiduals(const TParameterVector& params, TResiduals& residuals) {
  for (size_t i = 0; i < Points.size(); ++i) residuals[i] = Edge->Residual(Points[i]->Position(), params[0]);
}

TijPointCloudQualityComponentA::TijPointCloudQualityComponentA() = default;
TijPointCloudQualityComponentA::~TijPointCloudQualityComponentA() = default;

int32_t TijPointCloudQualityComponentA::Execute() {
  try {
    Distances.clear();
    switch (Mode) {
      case 0:
        MeasureReferenceSurface();
        break;
      case 1:
        MeasurePlanes();
        break;
      case 4:
        MeasureSpheres();
        break;
      case 5:
        MeasureEdges();
        break;
      // An unlisted mode measures nothing; the statistics then become zeros and the run still
      // returns 0.
      default:
        break;
    }
    ComputeStatistics();
    return 0;
  } catch (const std::exception& e) {
    MessageText = e.what();
    return 1;
  }
}

void TijPointCloudQualityComponentA::MarkBoundaryFacets() {
  if (!OModel) throw Exception("OModel = nil");
  TSysModel& m = *OModel;
  m.BuildVertexFacetLinks(/*UsePool=*/true);
  // The boundary marking takes the flag off every vertex itself, once the
  // links are there.
  if (!m.LinksBuilt) m.Vertices.AndFlags(~kPointCloudQualityComponentABoundaryFlag);
  m.MarkBoundaryVertices(static_cast<uint8_t>(kPointCloudQualityComponentABoundaryFlag));
  // Has to follow the boundary marking, which would otherwise wipe the flags set here.
  if (Selection) MarkVerticesOfUnselectedFacets(&m, kPointCloudQualityComponentABoundaryFlag);
  // Each facet's flag set or cleared in one pass, written only where it
  // changes.
  for (TSysFacet* f : m.Facets) {
    // One marked corner is enough to mark the facet.
    const bool marked = ((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) &
                         kPointCloudQualityComponentABoundaryFlag) != 0;
    if (marked != ((f->Flags & kPointCloudQualityComponentABoundaryFlag) != 0))
      f->Flags ^= kPointCloudQualityComponentABoundaryFlag;
  }
}

void TijPointCloudQualityComponentA::MeasureReferenceSurface() {
  if (!OModel) throw Exception("OModel = nil");
  if (!PointCloudReference) throw Exception("No point cloud to measure.");
  // The facet flags must be up to date before the loop below reads them for validity.
  MarkBoundaryFacets();
  TSearch3D search;
  search.BuildForFacets(*OModel, Selection, nullptr, 0, 100);
  // A whole number above MaxDistance: 0.5 rounds to 0 and gives 1, 2.5 rounds to 2 and gives 3.
  const int32_t reach = static_cast<int32_t>(std::nearbyint(MaxDistance)) + 1;
  for (TSysVertex* v : PointCloudReference->Vertices) {
    TSysFacet* facet = nullptr;
    const float d = search.FindClosestFacet(v->Position(), reach, facet);
    TDistanceEntry e;
    e.Distance = d;
    // This mode assigns no tags itself, so IndexFilter selects by whatever tag the point already
    // carries.
    e.Tag = static_cast<int16_t>(v->Tag);
    e.Vertex = v;
    // A closest facet at the boundary may just be the nearest rim of a surface that ends there, so
    // its distance does not count. The entry is stored all the same, marked invalid.
    e.Valid = facet && (facet->Flags & kPointCloudQualityComponentABoundaryFlag) == 0 && !(std::fabs(d) > MaxDistance);
    Distances.push_back(e);
  }
}

void TijPointCloudQualityComponentA::MeasurePlanes() {
  if (!PlaneExtraction) throw Exception(kNoExtraction);
  TecPlaneExtractionComponentA& pe = *PlaneExtraction;
  int32_t count = 0;
  std::vector<int32_t> counts;
  AssignPointsToPlanes(pe, PointCloudReference ? &PointCloudReference->Vertices : nullptr, count,
                       static_cast<float>(MaxDistance), counts);
  const size_t planes = pe.Planes.size();
  // For each plane, the index of another one that is parallel or opposed within about 26 degrees
  // (cosine 0.9), or its own index if there is none. The last match wins: if only planes 0 and 2
  // of three are parallel, the result is 2, 1, 0.
  std::vector<size_t> partner(planes);
  for (size_t i = 0; i < planes; ++i) {
    partner[i] = i;
    for (size_t j = 0; j < planes; ++j)
      if (j != i && std::fabs(VectorDot3f(pe.Planes[i].Normal, pe.Planes[j].Normal)) > 0.9f) partner[i] = j;
  }
  for (TSysVertex* v : PointCloudReference->Vertices) {
    if (v->Tag < 0) continue;
    const size_t k = static_cast<size_t>(v->Tag);
    const TecPlane& plane = pe.Planes[k];
    TDistanceEntry e;
    e.Tag = static_cast<int16_t>(v->Tag);
    e.Vertex = v;
    if (UsePartnerPlanes) {
      const double own = PlaneDistance(v->Position(), plane);
      // The foot of the point on its own plane. Measuring from there gives the spacing of the two
      // planes at this spot, without the point's own deviation.
      const TVector3f q = VectorSub3f(v->Position(), VectorScale3f(plane.Normal, static_cast<float>(own)));
      const double d = PlaneDistance(q, pe.Planes[partner[k]]);
      e.Distance = static_cast<float>(d);
      // A spacing may well exceed MaxDistance, so it stays valid when there is a real partner. For
      // planes z = 0 and z = 10 with normals along +z, a point at z = 0.2 on the first gives -10.
      // Without a partner the foot lies on the measured plane itself and the distance is about
      // zero.
      e.Valid = !(std::fabs(d) > MaxDistance && partner[k] == k);
    } else {
      const double d = PlaneDistance(v->Position(), plane);
      e.Distance = static_cast<float>(d);
      e.Valid = !(std::fabs(d) > MaxDistance);
    }
    Distances.push_back(e);
  }
}

void TijPointCloudQualityComponentA::MeasureSpheres() {
  if (!SphereExtraction) throw Exception(kNoExtraction);
  int32_t count = 0;
  std::vector<int32_t> counts;
  AssignPointsToSpheres(*SphereExtraction, PointCloudReference ? &PointCloudReference->Vertices : nullptr, count,
                        counts, static_cast<float>(MaxDistance));
  // Reached only with a cloud present, since the assignment raises for a missing list.
  for (TSysVertex* v : PointCloudReference->Vertices) {
    if (v->Tag < 0) continue;
    const float d = SphereDistance(v->Position(), *SphereExtraction->Spheres[static_cast<size_t>(v->Tag)]);
    // The values follow the field order of TDistanceEntry; reordering the struct would silently
    // mix them up.
    Distances.push_back({d, static_cast<uint8_t>(!(std::fabs(d) > MaxDistance)), static_cast<int16_t>(v->Tag), v});
  }
}

void TijPointCloudQualityComponentA::MeasureEdges() {
  if (!PlaneExtraction) throw Exception(kNoExtraction);
  if (!PointCloudReference || PointCloudReference->Vertices.Count == 0) throw Exception("No points in the planes.");
  const std::vector<TecPlane>& planes = PlaneExtraction->Planes;
  Edges.clear();
  // Each unordered pair of planes is tried once, so Normal1 belongs to the plane with the lower
  // index.
  for (size_t i = 0; i < planes.size(); ++i)
    for (size_t j = i + 1; j < planes.size(); ++j) {
      TVector3d point, dir;
      PlanePlaneIntersect3d(Vector3fTo3d(planes[i].Point), Vector3fTo3d(planes[i].Normal),
                            Vector3fTo3d(planes[j].Point), Vector3fTo3d(planes[j].Normal), point, dir);
      // Parallel planes have no common line.
      if (VectorDot3d(dir, dir) == 0) continue;
      const TVector3f lp = Vector3dTo3f(point), ld = Vector3dTo3f(dir);
      const double d1 = std::sqrt(SquaredLineDistance(planes[i].Point, lp, ld));
      const double d2 = std::sqrt(SquaredLineDistance(planes[j].Point, lp, ld));
      // Drops pairs whose line runs far from the planes' points, as with nearly parallel planes.
      // With the points 20 apart, the line must pass within 200 of both.
      const double reach = 10.0 * VectorLength3f(VectorSub3f(planes[i].Point, planes[j].Point));
      if (!(reach > d1 && reach > d2)) continue;
      auto edge = std::make_unique<TEdge>();
      edge->LinePoint = lp;
      edge->Direction = ld;
      edge->Normal1 = planes[i].Normal;
      edge->Normal2 = planes[j].Normal;
      // Rounding can push the product of two unit normals just past 1, where acos would return
      // NaN.
      edge->Angle = static_cast<float>(std::acos(
          std::clamp(VectorDot3d(Vector3fTo3d(planes[i].Normal), Vector3fTo3d(planes[j].Normal)), -1.0, 1.0)));
      edge->Bisector = VectorNormalize3f(VectorAdd3f(planes[i].Normal, planes[j].Normal));
      // Matches the initial radius of zero; the fit below replaces both for edges that have
      // points.
      edge->Apex = lp;
      Edges.push_back(std::move(edge));
    }

  const double limit = MaxDistance * MaxDistance;
  std::vector<std::vector<TSysVertex*>> points(Edges.size());
  for (TSysVertex* v : PointCloudReference->Vertices) {
    int32_t found = -1, hits = 0;
    for (size_t k = 0; k < Edges.size(); ++k)
      if (SquaredLineDistance(v->Position(), Edges[k]->LinePoint, Edges[k]->Direction) < limit) {
        found = static_cast<int32_t>(k);
        ++hits;
      }
    // A point near several edges, as at a corner, cannot be attributed and is left out like one
    // near none. Near edges 1 and 3, found ends as 3 but hits is 2, so the tag becomes -1.
    v->Tag = hits == 1 ? found : -1;
    if (hits == 1) points[static_cast<size_t>(found)].push_back(v);
  }

  for (size_t k = 0; k < Edges.size(); ++k) {
    // Nothing to fit. The edge keeps radius zero, and since no vertex carries its index, no
    // residual is taken from it.
    if (points[k].empty()) continue;
    TEvalClassEdge eval(Edges[k].get(), points[k]);
    TijOptimization opt(&eval, {0.5});
    opt.DerivativeStep = 1e-4;
    opt.InitialLambda = 0.1;
    opt.MaxIterations = 50;
    opt.DerivativeMode = 1;
    // The evaluation class supplies residuals only, so the derivative has to come from
    // differences.
    opt.AnalyticDerivatives = false;
    const TParameterVector r = opt.Optimize();
    TEdge& edge = *Edges[k];
    edge.Radius = static_cast<float>(r[0]);
    edge.Apex = VectorSub3f(edge.LinePoint, VectorScale3f(edge.Bisector, edge.Radius / std::sin(edge.Angle / 2)));
  }

  // A separate pass, because the residuals need the final radius of each edge.
  for (TSysVertex* v : PointCloudReference->Vertices) {
    if (v->Tag < 0) continue;
    const TEdge& edge = *Edges[static_cast<size_t>(v->Tag)];
    const double d = edge.Residual(v->Position(), edge.Radius);
    Distances.push_back(
        {static_cast<float>(d), static_cast<uint8_t>(!(d > MaxDistance)), static_cast<int16_t>(v->Tag), v});
  }
}

void TijPointCloudQualityComponentA::ClearStatistics() {
  Median_ = Mean_ = Std = MeanAbs_ = Frac2_5_ = Frac97_5_ = 0;
  MinValue_ = MaxValue_ = MaxDistanceFound_ = 0;
  PointsInHist_ = 0;
}

void TijPointCloudQualityComponentA::ComputeStatistics() {
  // -1 stands for not set. The first run fixes the limit at MaxDistance, and later changes of
  // MaxDistance leave it alone.
  if (HistLimit_ == -1) HistLimit_ = MaxDistance;
  PDF_.reset();
  // No counted entry: zeros rather than a division by zero.
  ClearStatistics();
  TqeHistogram hist;
  double sum = 0, sumSq = 0, sumAbs = 0;
  for (const TDistanceEntry& e : Distances) {
    // The upper bound is strict here while validity includes it: with MaxDistance 0.5, an entry of
    // exactly 0.5 is valid and gets coloured but is not counted.
    const bool counts = (e.Valid && e.Distance < MaxDistance) || UsePartnerPlanes;
    if (!counts || (IndexFilter != -1 && IndexFilter != e.Tag)) continue;
    const double d = e.Distance;
    sum += d;
    sumSq += d * d;
    sumAbs += std::fabs(d);
    hist.Add(e.Distance);
  }
  const double n = static_cast<double>(hist.Values.size());
  if (hist.Values.empty()) return;
  Mean_ = sum / n;
  // Rounding can make the variance of equal values slightly negative.
  Std = std::sqrt(std::max(0.0, sumSq / n - sum * sum / (n * n)));
  MeanAbs_ = sumAbs / n;
  // The upper bound comes before the lower one. Median, fractions and extremes are taken over all
  // values, whatever this range is.
  hist.Compute(kHistogramBins, HistLimit_, -HistLimit_);
  Median_ = hist.Median;
  Frac2_5_ = hist.Frac2_5;
  Frac97_5_ = hist.Frac97_5;
  PointsInHist_ = static_cast<int32_t>(hist.Values.size());
  MaxDistanceFound_ = std::max(std::fabs(hist.Smallest), std::fabs(hist.Largest));
  // Values beyond the limit would be missing from the bins, so the range becomes the extremes
  // themselves: with limit 0.5 and values from -0.2 to 0.8, the bins cover -0.2 to 0.8.
  if (hist.Smallest < -HistLimit_ || hist.Largest > HistLimit_)
    hist.Compute(kHistogramBins, hist.Largest, hist.Smallest);
  MinValue_ = hist.Smallest;
  MaxValue_ = hist.Largest;
  PDF_ = hist.GetPDF();
}

// Works on the stored distances without measuring again. Passing -1 brings the limit back to
// MaxDistance.
void TijPointCloudQualityComponentA::SetHistLimit(double Value) {
  if (Value == HistLimit_) return;
  HistLimit_ = Value;
  ComputeStatistics();
}

void TijPointCloudQualityComponentA::ColourByDistance(float RangeA, float RangeB) {
  if (!PointCloudReference) return;
  // White goes on first because unassigned points have no entry and would otherwise keep an
  // earlier colour.
  for (TSysVertex* v : PointCloudReference->Vertices) v->VertexColor = 0xFFFFFF;
  for (const TDistanceEntry& e : Distances)
    if (e.Valid && e.Vertex)
      e.Vertex->VertexColor = ColorScaleContinuous(0, 0x00004F, 0x5F003F, e.Distance, RangeB, RangeA, 0.3f);
}
