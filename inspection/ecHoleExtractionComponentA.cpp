#include "inspection/ecHoleExtractionComponentA.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "model/core/SysScratch.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puUtilUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/PointerList.h"

WB_REGISTER_CLASS(TecHoleExtractionComponentA);

namespace {

// Neighbours nearer than this (in the plane) leave a gap on a rim point's
// side of the hole.
constexpr float kRimNeighbourRadius = 0.9f;
constexpr float kCellSize = 1.0f;
constexpr int32_t kMovesPerStep = 101;

// The plane of a point set: origin and the axes of its principal frame, the
// normal being the cross product of the two largest axes.
struct TFrame {
  TVector3f Origin{}, X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  TVector3f ToPlane(const TVector3f& p) const {
    const TVector3f d = VectorSub3f(p, Origin);
    return {VectorDot3f(d, X), VectorDot3f(d, Y), 0};
  }
  TVector3f ToModel(const TVector3f& q) const {
    return VectorAdd3f(Origin, VectorAdd3f(VectorScale3f(X, q.X), VectorScale3f(Y, q.Y)));
  }
};

TFrame PrincipalFrame(const std::vector<TSysVertex*>& points) {
  TList list;
  for (TSysVertex* v : points) list.Add(v);
  TFrame f;
  float l1 = 0, l2 = 0, l3 = 0;
  TVector3f a3;
  CalcPCAOfPointList(list, f.Origin, l1, l2, l3, f.X, f.Y, a3);
  f.Z = VectorNormalize3f(VectorCross3f(f.X, f.Y));
  // The in-plane axes are made exactly perpendicular to the normal.
  f.Y = VectorNormalize3f(VectorCross3f(f.Z, f.X));
  return f;
}

// The sector of the plane around a point that an offset (dx, dy) falls in:
// split by the signs and by which of |dx| and |dy| is larger; -1 on the
// split lines.
int32_t Sector(float dx, float dy) {
  if (dx == 0 || dy == 0 || std::fabs(dx) == std::fabs(dy)) return -1;
  return (dx > 0 ? 0 : 4) + (dy > 0 ? 0 : 2) + (std::fabs(dx) > std::fabs(dy) ? 0 : 1);
}

// Counts the sectors the listed vertices occupy around P, up to 8.
int32_t AddSectors(const TVector3f& p, const TList& list, std::array<bool, 8>& occupied, int32_t count) {
  for (void* item : list) {
    if (count >= 8) break;
    const auto* q = static_cast<const TSysVertex*>(item);
    const int32_t s = Sector(q->X - p.X, q->Y - p.Y);
    if (s >= 0 && !occupied[static_cast<size_t>(s)]) {
      occupied[static_cast<size_t>(s)] = true;
      ++count;
    }
  }
  return count;
}

// The temporary projected vertices of a run and the scratch references of
// the model vertices to them; both go however the run ends.
class TProjection {
 public:
  explicit TProjection(TSysModel& m) : model_(m) {}
  ~TProjection() {
    for (TSysVertex* v : model_.Vertices) v->LinkTarget = nullptr;
  }
  TProjection(const TProjection&) = delete;
  TProjection& operator=(const TProjection&) = delete;

  // Replaces the projection by that of Points into their principal plane.
  void Project(const std::vector<TSysVertex*>& points) {
    for (TSysVertex* v : sources) v->LinkTarget = nullptr;
    Temp.Clear();
    sources = points;
    frame = PrincipalFrame(points);
    for (size_t i = 0; i < points.size(); ++i) {
      TSysVertex* t = Temp.Add(frame.ToPlane(points[i]->Position()));
      t->VertexColor = points[i]->VertexColor;
      t->Tag = static_cast<int32_t>(i);
      points[i]->LinkTarget = t;
    }
  }

  TSysVertexList Temp;
  std::vector<TSysVertex*> sources;
  TFrame frame;

 private:
  TSysModel& model_;
};

// For every point, whether all 8 sectors around it hold another point. A
// sector is where two signed combinations of dx and dy are both positive
// (the third condition follows), so it holds a point exactly when some
// point exceeds P in both: one sweep per sector over the points sorted by
// the first combination answers it for every point at once, instead of a
// walk over the whole grid for each point whose sector stays empty.
std::vector<bool> SurroundedOnAllSides(const std::vector<TVector3f>& points) {
  struct TSectorTest {
    float Ax, Ay, Bx, By;
  };
  // The sectors in the order of Sector(): (A, B) with A > 0 and B > 0.
  static constexpr TSectorTest kSectors[8] = {
      {0, 1, 1, -1},   // dy > 0, dx - dy > 0
      {1, 0, -1, 1},   // dx > 0, dy - dx > 0
      {0, -1, 1, 1},   // dy < 0, dx + dy > 0
      {1, 0, -1, -1},  // dx > 0, -dx - dy > 0
      {0, 1, -1, -1},  // dy > 0, -dx - dy > 0
      {-1, 0, 1, 1},   // dx < 0, dx + dy > 0
      {0, -1, -1, 1},  // dy < 0, dy - dx > 0
      {-1, 0, 1, -1},  // dx < 0, dx - dy > 0
  };
  const size_t n = points.size();
  std::vector<uint8_t> sectors(n, 0);
  std::vector<float> a(n), b(n);
  std::vector<size_t> order(n);
  for (size_t k = 0; k < 8; ++k) {
    const TSectorTest& t = kSectors[k];
    for (size_t i = 0; i < n; ++i) {
      a[i] = t.Ax * points[i].X + t.Ay * points[i].Y;
      b[i] = t.Bx * points[i].X + t.By * points[i].Y;
      order[i] = i;
    }
    std::sort(order.begin(), order.end(), [&](size_t x, size_t y) { return a[x] > a[y]; });
    float most = -std::numeric_limits<float>::infinity();
    for (size_t g = 0; g < n;) {
      // The points of equal A see only those of strictly greater A.
      size_t e = g;
      while (e < n && a[order[e]] == a[order[g]]) ++e;
      for (size_t i = g; i < e; ++i)
        if (most > b[order[i]]) sectors[order[i]] |= static_cast<uint8_t>(1u << k);
      for (size_t i = g; i < e; ++i) most = std::fmax(most, b[order[i]]);
      g = e;
    }
  }
  std::vector<bool> surrounded(n);
  for (size_t i = 0; i < n; ++i) surrounded[i] = sectors[i] == 0xFF;
  return surrounded;
}

bool HasGapAmongNeighbours(TVertexSearchCube& cube, const TVector3f& p) {
  TList near;
  cube.FindInRadius(p, near, kRimNeighbourRadius);
  std::array<bool, 8> occupied{};
  return AddSectors(p, near, occupied, 0) <= 7;
}

void FromSelected(TecHoleExtractionComponentA& c, TSysModel& m) {
  std::vector<TSysVertex*> selected;
  for (TSysVertex* v : m.Vertices)
    if (v->Flags & vfSelected) selected.push_back(v);
  if (selected.empty()) throw EHoleExtraction("No marked points");
  c.SetProgressPercent(10);

  TProjection projection(m);
  projection.Project(selected);
  std::vector<TSysVertex*> rim;
  {
    TVertexSearchCube cube(projection.Temp, kCellSize, nullptr);
    std::vector<TVector3f> plane;
    plane.reserve(static_cast<size_t>(projection.Temp.Count));
    for (TSysVertex* t : projection.Temp) plane.push_back(t->Position());
    const std::vector<bool> surrounded = SurroundedOnAllSides(plane);
    size_t i = 0;
    for (TSysVertex* t : projection.Temp) {
      if (surrounded[i++] && HasGapAmongNeighbours(cube, t->Position())) {
        t->VertexColor = kHoleRimColour;
        rim.push_back(projection.sources[static_cast<size_t>(t->Tag)]);
      }
    }
  }
  if (rim.size() < 3) throw EHoleExtraction("Too few rim points found");
  c.SetProgressPercent(50);

  projection.Project(rim);
  std::vector<TVector3f> points;
  TVector3f centre{0, 0, 0};
  for (TSysVertex* t : projection.Temp) {
    points.push_back(t->Position());
    centre = VectorAdd3f(centre, t->Position());
  }
  centre = VectorScale3f(centre, 1.0f / static_cast<float>(points.size()));
  centre.Z = 0;
  auto nearest = [&](float& dist) {
    size_t best = 0;
    dist = std::numeric_limits<float>::infinity();
    for (size_t i = 0; i < points.size(); ++i) {
      const float d = std::hypot(points[i].X - centre.X, points[i].Y - centre.Y);
      if (d < dist) {
        dist = d;
        best = i;
      }
    }
    return best;
  };
  for (float step = 0.1f; step > 0.01f; step /= 2) {
    for (int32_t move = 0; move < kMovesPerStep; ++move) {
      float d = 0;
      const TVector3f& q = points[nearest(d)];
      if (d <= 0) continue;
      centre.X += step * (centre.X - q.X) / d;
      centre.Y += step * (centre.Y - q.Y) / d;
    }
  }
  float radius = 0;
  nearest(radius);
  c.HoleRadius = radius;
  c.HoleCenter = projection.frame.ToModel(centre);

  TList rimList;
  for (TSysVertex* v : rim) rimList.Add(v);
  TVector3f mean, a1, a2;
  float l1 = 0, l2 = 0, l3 = 0;
  CalcPCAOfPointList(rimList, mean, l1, l2, l3, a1, a2, c.HoleAxis);
  for (TSysVertex* v : rim) v->VertexColor = kHoleRimColour;
  c.SetProgressPercent(100);
}

}  // namespace

int32_t TecHoleExtractionComponentA::Execute() {
  if (IModel && OModel) OModel->Assign(*IModel);
  if (!OModel) {
    MessageText = "OModel = nil";
    return -1;
  }
  FromSelected(*this, *OModel);
  return 0;
}
