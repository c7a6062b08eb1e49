/*
 * Finds the line shared by two planes and stores it in the component's result fields. With given
 * planes this is pure geometry and the mesh is not searched. With marked points, the selected
 * vertices are thinned to start vertices, the flattest start and the flattest one facing another
 * way each grow a plane, and the planes' line is then walked both ways through the mesh to find
 * its ends and points. The steps share the vertices' flags and Value and one search cube, so their
 * order matters: growing a plane overwrites the selection from which the starts were read.
 */
#include "inspection/ecLineExtractionComponentA.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TecLineExtractionComponentA);

namespace {

constexpr float kMinDirection = 1e-4f;
// Both the step length and the search radius of the walk, so successive search balls overlap and
// no stretch of the path is passed over.
constexpr float kWalkStep = 0.6f;
constexpr float kWalkStartReach = 3.0f;
// Cosine limit: normals within about 26 degrees of each other count as the same face.
constexpr float kSameNormal = 0.9f;
constexpr uint32_t kOnLine = wfMark40;
constexpr uint32_t kCovered = wfMark80;

// The direction must have unit length, since it enters twice: a length of 2 would move the foot
// four times too far from the point.
TVector3f FootOnLine(const TVector3f& p, const TVector3f& point, const TVector3f& unitDir) {
  return VectorAdd3f(point, VectorScale3f(unitDir, VectorDot3f(VectorSub3f(p, point), unitDir)));
}

TVector3f ProjectOnPlane(const TVector3f& p, const TVector3f& point, const TVector3f& unitNormal) {
  return VectorSub3f(p, VectorScale3f(unitNormal, VectorDot3f(VectorSub3f(p, point), unitNormal)));
}

struct TPca {
  TVector3f Centre{}, A1{}, A2{}, A3{};
  explicit TPca(const TList& list) {
    float l1 = 0, l2 = 0, l3 = 0;
    CalcPCAOfPointList(list, Centre, l1, l2, l3, A1, A2, A3);
  }
};

// The borrowed flags and values go back to clear however the run ends.
class TScratchScope {
 public:
  // Clears on entry too, because a leftover kCovered would hide a marked vertex and a leftover
  // kOnLine would keep a vertex out of LinePoints.
  explicit TScratchScope(TSysModel& m) : model_(m) { Clear(); }
  ~TScratchScope() { Clear(); }
  TScratchScope(const TScratchScope&) = delete;
  TScratchScope& operator=(const TScratchScope&) = delete;

 private:
  void Clear() {
    for (TSysVertex* v : model_.Vertices) {
      v->Flags &= ~(kOnLine | kCovered);
      v->Value = 0;
    }
  }
  TSysModel& model_;
};

}  // namespace

// Does one run for the component and writes straight into its fields, as a friend, so results set
// before an exception stay there.
class TecLineExtractor {
 public:
  TecLineExtractor(TecLineExtractionComponentA& c, TSysModel& m) : c_(c), m_(m) {}

  void TwoPlanesProvided() {
    TVector3f point, dir;
    PlanePlaneIntersect3f(c_.Plane1Point, c_.Plane1Normal, c_.Plane2Point, c_.Plane2Normal, point, dir);
    // The negated comparison also refuses a NaN length.
    if (!(VectorLength3f(dir) >= kMinDirection))
      throw ELineExtraction("Planes are parallel or near parallel - line extraction not possible.");
    c_.LineStart = FootOnLine(c_.Plane1Point, point, dir);
    // Here the end is just one direction vector away from the start and says nothing about how far
    // the mesh reaches.
    c_.LineEnd = VectorAdd3f(c_.LineStart, dir);
  }

  void TwoPlanesFromMarkedPoints();

 private:
  void Gauge(float percent) const { c_.SetProgressPercent(percent); }
  void Near(const TVector3f& p, float radius, TList& list) {
    list.Clear();
    cube_->FindInRadius(p, list, radius);
  }
  // The sign of the result is arbitrary, as it follows the directions of the principal axes;
  // compare such normals by absolute dot product.
  TVector3f LocalNormal(TSysVertex* v) {
    TList near;
    Near(v->Position(), c_.NeighbourRadius, near);
    const TPca pca(near);
    return VectorNormalize3f(VectorCross3f(pca.A1, pca.A2));
  }
  void GrowPlane(TSysVertex* start, TVector3f& point, TVector3f& normal);
  // The end of the walk from Start along Dir, on the line (Point, Dir).
  TVector3f Walk(const TVector3f& start, const TVector3f& dir, const TVector3f& point, int32_t maxSteps);

  TecLineExtractionComponentA& c_;
  TSysModel& m_;
  // Built by TwoPlanesFromMarkedPoints; Near, and with it LocalNormal, GrowPlane and Walk, needs
  // it to exist.
  std::unique_ptr<TVertexSearchCube> cube_;
};

// Replaces the model's selection with the neighbourhood of the start vertex and lets the plane
// component expand it in place. The caller must have gathered its marked vertices beforehand, and
// a second call discards the first one's seed.
void TecLineExtractor::GrowPlane(TSysVertex* start, TVector3f& point, TVector3f& normal) {
  for (TSysVertex* v : m_.Vertices) v->Flags &= ~(vfSelected | kCovered);
  TList near;
  Near(start->Position(), c_.NeighbourRadius, near);
  for (void* item : near) static_cast<TSysVertex*>(item)->Flags |= vfSelected;
  // A mesh grows its plane from selected facets: those whose corners are
  // all selected.
  for (TSysFacet* f : m_.Facets) {
    // The bit survives the AND only when all three corners carry it; two selected corners out of
    // three give 0.
    const bool all = (f->Vertex[0]->Flags & f->Vertex[1]->Flags & f->Vertex[2]->Flags & vfSelected) != 0;
    f->Flags = all ? (f->Flags | vfSelected) : (f->Flags & ~vfSelected);
  }
  const TPca pca(near);
  const TVector3f n = VectorNormalize3f(VectorCross3f(pca.A1, pca.A2));
  double sum = 0;
  for (void* item : near) {
    const double d = VectorDot3f(VectorSub3f(static_cast<TSysVertex*>(item)->Position(), pca.Centre), n);
    sum += d * d;
  }
  const double count = near.Count();
  TecPlaneExtractionComponentA& plane = *c_.PlaneComponent;
  plane.IModel = nullptr;
  plane.OModel = &m_;
  plane.ExtractionMethod = emExpandFromSelected;
  // The limit follows the seed's own roughness: 170000 times the mean squared offset from its
  // plane, divided once more by the point count. With 20 points and a sum of 0.00002 it is 170000
  // x 0.00002 / 400 = 0.0085.
  plane.MaxAlowedPointPlaneDist = static_cast<float>(170000.0 * sum / (count * count));
  plane.MaxAlowedPointPointDist = 0.7f;
  plane.MaxNormalChange = 0.1f;
  plane.ProjectPlanePoints = c_.ProjectPoints;
  if (plane.Execute() != 0) throw ELineExtraction(plane.MessageText);
  point = plane.ResultPoint;
  normal = VectorNormalize3f(plane.ResultNormal);
}

// Steps a search ball from the start until it finds no vertex or maxSteps is reached. The path
// runs parallel to the line, offset by as much as the start is, and just the returned end is
// dropped onto the line. If the last vertex lies 1.7 along, the ball at 1.8 still holds it and the
// one at 2.4 is empty, so the end is at 1.8.
TVector3f TecLineExtractor::Walk(const TVector3f& start, const TVector3f& dir, const TVector3f& point,
                                 int32_t maxSteps) {
  TVector3f at = start;
  TVector3f last = start;
  TList near;
  for (int32_t step = 0; step < maxSteps; ++step) {
    Near(at, kWalkStep, near);
    if (near.Count() == 0) break;
    for (void* item : near) {
      auto* v = static_cast<TSysVertex*>(item);
      // Overlapping balls and the second walk meet the same vertices again; the flag lists each
      // once, while the count above still lets them carry the walk on.
      if (v->Flags & kOnLine) continue;
      v->Flags |= kOnLine;
      v->VertexColor = kLinePointColour;
      if (c_.ProjectPoints) {
        v->SetPosition(ProjectOnPlane(v->Position(), c_.Plane1Point, c_.Plane1Normal));
        v->SetPosition(ProjectOnPlane(v->Position(), c_.Plane2Point, c_.Plane2Normal));
      }
      c_.LinePoints.push_back(v);
    }
    last = at;
    at = VectorAdd3f(at, VectorScale3f(dir, kWalkStep));
  }
  return FootOnLine(last, point, dir);
}

void TecLineExtractor::TwoPlanesFromMarkedPoints() {
  if (c_.ProgressGauge) c_.ProgressGauge->SetVisible(true);
  TScratchScope scratch(m_);
  cube_ = std::make_unique<TVertexSearchCube>(m_.Vertices, 1.0f, nullptr);
  Gauge(5);

  std::vector<TSysVertex*> starts;
  TList near;
  for (TSysVertex* v : m_.Vertices) {
    // A marked vertex inside an earlier patch is skipped, so starts lie more than NeighbourRadius
    // apart. No later patch can therefore reach an earlier start and overwrite its Value.
    if (!(v->Flags & vfSelected) || (v->Flags & kCovered)) continue;
    starts.push_back(v);
    Near(v->Position(), c_.NeighbourRadius, near);
    TQuadricCoef coef{};
    float extentY = 0, extentX = 0;
    FitLocalSurfaceToPoints(coef, near, v->Position(), /*UseGauss=*/false, extentY, extentX);
    // Magnitudes are compared, so a hollow counts as being as curved as a ridge.
    const float curvature = std::max(std::fabs(coef[0]), std::fabs(coef[1]));
    for (void* item : near) {
      auto* q = static_cast<TSysVertex*>(item);
      q->Value = curvature;
      q->Flags |= kCovered;
    }
    // The start vertex itself, should its neighbourhood miss it.
    v->Value = curvature;
    v->Flags |= kCovered;
  }
  // This is not treated as a failure: Execute still returns 0, and the line and plane fields keep
  // what they held before.
  if (starts.empty()) {
    ShowMessageWide("No marked points");
    Gauge(0);
    return;
  }
  Gauge(10);
  // Gives null for an empty list, and the earlier vertex when two are equally flat.
  auto flattest = [](const std::vector<TSysVertex*>& list) {
    TSysVertex* best = nullptr;
    for (TSysVertex* v : list)
      if (!best || v->Value < best->Value) best = v;
    return best;
  };
  TSysVertex* first = flattest(starts);
  const TVector3f n1 = LocalNormal(first);
  std::vector<TSysVertex*> others;
  // The absolute value makes opposite normals count as one face, because their sign is arbitrary.
  for (TSysVertex* v : starts)
    if (v != first && !(std::fabs(VectorDot3f(LocalNormal(v), n1)) > kSameNormal)) others.push_back(v);
  TSysVertex* second = flattest(others);
  if (!second) throw ELineExtraction("No second plane found in the marked points");
  Gauge(20);

  TVector3f centroid{0, 0, 0};
  for (TSysVertex* v : starts) centroid = VectorAdd3f(centroid, v->Position());
  centroid = VectorScale3f(centroid, 1.0f / static_cast<float>(starts.size()));
  // Position and centroid are taken before GrowPlane hands the model to the plane component, so
  // both rest on the points as they were marked.
  const TVector3f firstPosition = first->Position();

  GrowPlane(first, c_.Plane1Point, c_.Plane1Normal);
  Gauge(40);
  GrowPlane(second, c_.Plane2Point, c_.Plane2Normal);
  Gauge(70);

  const TVector3f& N1 = c_.Plane1Normal;
  const TVector3f& N2 = c_.Plane2Normal;
  const TVector3f d = VectorNormalize3f(VectorCross3f(N1, N2));
  if (!(VectorLength3f(d) >= kMinDirection))
    throw ELineExtraction("Planes are parallel or near parallel - line extraction not possible.");
  // The auxiliary axis must not be (anti)parallel to the normal.
  const TVector3f aux = std::fabs(N1.Z) < 0.98f ? TVector3f{0, 0, 1} : TVector3f{0, 1, 0};
  const TVector3f u = VectorNormalize3f(VectorCross3f(aux, N1));
  const float across = VectorDot3f(u, N2);
  if (!(std::fabs(across) >= kMinDirection)) throw ELineExtraction("The line between the planes cannot be placed");
  // Starts at plane 1's point and moves within plane 1 along u until it meets plane 2. For N1 =
  // (0,0,1), N2 = (1,0,0), Plane1Point at the origin and Plane2Point = (5,0,0), u is (1,0,0),
  // across is 1 and t is 5, which puts the line through (5,0,0).
  const float t = VectorDot3f(VectorSub3f(c_.Plane2Point, c_.Plane1Point), N2) / across;
  const TVector3f linePoint = VectorAdd3f(c_.Plane1Point, VectorScale3f(u, t));
  const TVector3f anchor = FootOnLine(firstPosition, linePoint, d);

  // Starting beside the middle of the marked points lets the two walks spread out from the marked
  // part of the edge.
  const TVector3f foot = FootOnLine(centroid, anchor, d);
  TSysVertex* walkStart = nullptr;
  const float dist = cube_->FindClosest(foot, walkStart, kWalkStartReach);
  if (!walkStart || dist > kWalkStartReach) throw ELineExtraction("No vertex near the line");
  const TpuBoundBox3f* box = cube_->GetBoundBox();
  const float diagonal = box ? std::hypot(box->MaxX - box->MinX, box->MaxY - box->MinY, box->MaxZ - box->MinZ) : 0;
  // Bounds the walk by the size of the mesh: a diagonal of 10 gives 16 + 3 = 19 steps, and a
  // missing box leaves 3.
  const auto maxSteps = static_cast<int32_t>(diagonal / kWalkStep) + 3;
  // Copied before walking, as the first walk may move this vertex when ProjectPoints is set and
  // both walks must begin at the same place.
  const TVector3f from = walkStart->Position();
  // LineStart is the end reached along +d, so the direction from LineStart to LineEnd is -d.
  c_.LineStart = Walk(from, d, anchor, maxSteps);
  c_.LineEnd = Walk(from, VectorNegate3f(d), anchor, maxSteps);
  Gauge(90);

  TList points;
  for (TSysVertex* v : c_.LinePoints) points.Add(v);
  const TPca pca(points);
  double sum = 0;
  for (TSysVertex* v : c_.LinePoints) {
    const TVector3f r = VectorSub3f(v->Position(), pca.Centre);
    const double along = VectorDot3f(r, pca.A1);
    // Pythagoras gives the squared distance from the best-fit axis: r = (3,4,0) with the axis
    // along X leaves 25 - 9 = 16. Rounding can push this slightly below zero, hence the max.
    sum += std::max(0.0, double(VectorDot3f(r, r)) - along * along);
  }
  // A mean of squared distances, with no root taken, so it is in squared model units and smaller
  // means straighter.
  c_.LineStraightness_ = static_cast<float>(c_.LinePoints.size() >= 2 ? sum / double(c_.LinePoints.size()) : sum);

  // Coloured after the walks, so a start vertex that also lies on the line keeps its start colour.
  first->VertexColor = kFirstStartColour;
  second->VertexColor = kSecondStartColour;
  Gauge(100);
  Gauge(0);
}

TecLineExtractionComponentA::TecLineExtractionComponentA()
    : PlaneComponent(std::make_unique<TecPlaneExtractionComponentA>()) {}

// Defined here because the header only forward-declares the plane component, and unique_ptr needs
// the complete type to delete it.
TecLineExtractionComponentA::~TecLineExtractionComponentA() = default;

int32_t TecLineExtractionComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  // Drops the previous run's pointers, which the model may no longer own; LineStraightness_ is not
  // reset and changes only in a completed marked-points run.
  LinePoints.clear();
  TecLineExtractor run(*this, *OModel);
  switch (ExtractionMethod) {
    case leTwoPlanesFromMarkedPoints:
      run.TwoPlanesFromMarkedPoints();
      break;
    case leTwoPlanesProvided:
      run.TwoPlanesProvided();
      break;
    case leAutomatic:
      break;
  }
  return 0;
}
