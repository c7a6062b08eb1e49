#include "meshops/puCollisionBaseComponentA.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geometry/kuUtilUnit.h"
#include "geometry/puFacetIntersectUnit.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "view/voOpenGLUtilUnit.h"

TVector3f TpuFacetIntersect::GetEndPoint(int32_t Index) const {
  return Vector3dTo3f(Index == 0 ? StartPoint : EndPoint);
}

void TpuFacetIntersect::Reverse() {
  std::swap(StartPoint, EndPoint);
  std::swap(StartEdge, EndEdge);
  std::swap(StartVertex, EndVertex);
}

TpuFacetIntersect* TpuFacetIntersect::Clone() const { return new TpuFacetIntersect(*this); }

float TpuFacetIntersect::GetLength() const {
  return static_cast<float>(VectorLength3d(VectorSub3d(EndPoint, StartPoint)));
}

TSysFacet* TpuFacetIntersect::NeighbourFacet(int32_t Which) const {
  const int32_t code = Which == 0 ? StartEdge : EndEdge;
  if (code < 0 || code > 5) return nullptr;
  TSysFacet* f = code < 3 ? FacetA : FacetB;
  if (!f) return nullptr;
  const int32_t k = code % 3;
  auto* across = FindNeighbourFacet(f, f->Vertex[k], f->Vertex[(k + 1) % 3]);
  return across ? across->Facet : nullptr;
}

TpuFacetIntersectList* FacetIntersections(const TSysFacet* Facet) {
  return static_cast<TpuFacetIntersectList*>(Facet->GetTraceData());
}

void FreeFacetIntersectLists(TSysModel& Model) {
  std::unordered_set<TpuFacetIntersect*> records;
  for (TSysFacet* f : Model.Facets) {
    TpuFacetIntersectList* list = FacetIntersections(f);
    if (!list) continue;
    f->SetTraceData(nullptr);
    for (int32_t i = 0; i < list->Count(); ++i) records.insert(list->GetItem(i));
    list->OwnsObjects = false;
    delete list;
  }
  for (TpuFacetIntersect* r : records) delete r;
}

namespace {

TVector3f Corner(const TSysFacet* F, int32_t K) { return F->Vertex[K]->Position(); }

// Whether all three corners of F lie on one side (> 0 or not) of the plane
// through Origin with normal N.
bool CornersOnOneSide(const TSysFacet* F, const TVector3f& Origin, const TVector3f& N) {
  int32_t above = 0;
  for (int32_t k = 0; k < 3; ++k)
    if (VectorDot3f(N, VectorSub3f(Corner(F, k), Origin)) > 0) ++above;
  return above == 0 || above == 3;
}

// Start and end codes of the overlap of a coplanar edge (0..5).
constexpr int32_t kCoplanarCodes[6][2] = {{2, 1}, {0, 2}, {1, 0}, {5, 4}, {3, 5}, {4, 3}};

}  // namespace

bool TpuFacetIntersect::MayIntersect() const {
  if (!CornersOnOneSide(FacetA, Corner(FacetB, 0), FacetB->Normal)) return true;
  return !CornersOnOneSide(FacetB, Corner(FacetA, 0), FacetA->Normal);
}

bool TpuFacetIntersect::Compute() {
  if (!MayIntersect()) return false;
  TVector3d cross[6];
  bool crosses[6] = {};
  int32_t coplanar = 0;
  for (int32_t e = 0; e < 6; ++e) {
    const TSysFacet* own = e < 3 ? FacetA : FacetB;
    const TSysFacet* other = e < 3 ? FacetB : FacetA;
    const TVector3f p = Corner(own, e % 3), q = Corner(own, (e + 1) % 3);
    const int32_t r = SegmentFacetIntersection(p, q, other, 1e-7, cross[e]);
    if (r == 1) {
      crosses[e] = true;
    } else if (r == -1) {
      TVector3d p1, p2;
      if (ClipCoplanarSegmentToFacet(p, q, other, p1, p2)) {
        StartPoint = p1;
        EndPoint = p2;
        StartEdge = kCoplanarCodes[e][0];
        EndEdge = kCoplanarCodes[e][1];
        ++coplanar;
      }
    }
  }
  if (coplanar > 1) return false;
  if (coplanar == 0) {
    double best = 1e-12;
    bool found = false;
    for (int32_t k = 0; k < 6; ++k) {
      if (!crosses[k]) continue;
      for (int32_t m = k + 1; m < 6; ++m) {
        if (!crosses[m]) continue;
        const double d = VectorDistance3d(cross[k], cross[m]);
        if (d > best) {
          best = d;
          found = true;
          StartPoint = cross[k];
          EndPoint = cross[m];
          StartEdge = k;
          EndEdge = m;
        }
      }
    }
    if (!found) return false;
  }
  const TVector3d nBxA = VectorCross3d(Vector3fTo3d(FacetB->Normal), Vector3fTo3d(FacetA->Normal));
  if (VectorDot3d(nBxA, VectorSub3d(StartPoint, EndPoint)) < 0) Reverse();
  return true;
}

bool TpuFacetIntersect::SharesVertex() const {
  for (int32_t k = 0; k < 3; ++k)
    if (IsLinkedFacet(FacetA->Vertex[k], FacetB)) return true;
  return false;
}

bool TpuFacetIntersect::SharesEdge() const {
  for (int32_t k = 0; k < 3; ++k)
    if (IsLinkedFacet(FacetA->Vertex[k], FacetB) && IsLinkedFacet(FacetA->Vertex[(k + 1) % 3], FacetB)) return true;
  return false;
}

TpuCollisionBaseComponentA::TpuCollisionBaseComponentA() : Intersections(std::make_unique<TpuFacetIntersectList>()) {}

TpuCollisionBaseComponentA::~TpuCollisionBaseComponentA() {
  ClearIntersections();
  ClearSmallCollisionItems();
}

void TpuCollisionBaseComponentA::ClearIntersections() { Intersections->Clear(); }

void TpuCollisionBaseComponentA::ClearSmallCollisionItems() { SmallCollisionItems.reset(); }

bool TpuCollisionBaseComponentA::FindFacetIntersections(TSysFacet* Facet, bool IgnoreNeighbours) {
  if (!IModel || IModel->Facets.Count == 0) return false;
  TList candidates;
  IModel->Facets.GetSearchCube()->CollectInTriangle(Corner(Facet, 0), Corner(Facet, 1), Corner(Facet, 2), candidates);
  bool found = false;
  auto record = std::make_unique<TpuFacetIntersect>();
  for (int32_t i = 0; i < candidates.Count(); ++i) {
    record->FacetA = static_cast<TSysFacet*>(candidates.Get(i));
    record->FacetB = Facet;
    record->StartEdge = record->EndEdge = -1;
    if (!record->Compute()) continue;
    if (IgnoreNeighbours && ((record->GetLength() < 1e-5f && record->SharesVertex()) || record->SharesEdge())) continue;
    Intersections->Add(record.release());
    record = std::make_unique<TpuFacetIntersect>();
    found = true;
    if (CollisionSpeed) break;
  }
  return found;
}

void TpuCollisionBaseComponentA::BuildSmallCollisionItems() {
  const int32_t n = Intersections->Count();
  TVector3d lo{10000, 10000, 10000};
  for (int32_t i = 0; i < n; ++i) {
    const TpuFacetIntersect* r = Intersections->GetItem(i);
    for (const TVector3d& p : {r->StartPoint, r->EndPoint}) {
      lo.X = std::min(lo.X, p.X);
      lo.Y = std::min(lo.Y, p.Y);
      lo.Z = std::min(lo.Z, p.Z);
    }
  }
  // Cells of size 1 from the box's low corner, kept only where a segment
  // ends: segments far apart must not make a dense grid over the space
  // between them.
  using TCellKey = std::array<int64_t, 3>;
  struct TKeyHash {
    size_t operator()(const TCellKey& K) const {
      return (uint64_t(K[0]) * 73856093u) ^ (uint64_t(K[1]) * 19349663u) ^ (uint64_t(K[2]) * 83492791u);
    }
  };
  auto cellOf = [&](const TVector3d& P) -> TCellKey {
    return {int64_t(std::floor(P.X - lo.X)), int64_t(std::floor(P.Y - lo.Y)), int64_t(std::floor(P.Z - lo.Z))};
  };
  std::unordered_map<TCellKey, std::vector<int32_t>, TKeyHash> cells;
  for (int32_t i = 0; i < n; ++i) {
    const TpuFacetIntersect* r = Intersections->GetItem(i);
    const TCellKey a = cellOf(r->StartPoint), b = cellOf(r->EndPoint);
    cells[a].push_back(i);
    if (b != a) cells[b].push_back(i);
  }

  ClearSmallCollisionItems();
  for (int32_t i = 0; i < n; ++i) Intersections->GetItem(i)->Cluster = 0;
  int32_t counter = 1;
  // A depth-first flood on an explicit stack; each frame is a segment, the
  // end point being looked at and the position in that end's cell (newest
  // entries first).
  struct TFrame {
    int32_t Segment;
    int32_t End;
    size_t Next;
    const std::vector<int32_t>* Cell;
  };
  std::vector<TFrame> stack;
  for (int32_t i = 0; i < n; ++i) {
    if (Intersections->GetItem(i)->Cluster != 0) continue;
    if (!SmallCollisionItems) SmallCollisionItems = std::make_unique<TpuSmallCollisionItemList>();
    TVector3d pointSum{}, dirSum{};
    int32_t count = 0;
    auto take = [&](int32_t s) {
      TpuFacetIntersect* r = Intersections->GetItem(s);
      r->Cluster = counter;
      pointSum = VectorAdd3d(pointSum, r->StartPoint);
      dirSum = VectorAdd3d(dirSum, VectorScale3d(Vector3fTo3d(r->FacetA->Normal), r->GetLength()));
      ++count;
      stack.push_back({s, 0, 0, &cells[cellOf(r->StartPoint)]});
    };
    take(i);
    while (!stack.empty()) {
      TFrame& f = stack.back();
      const TpuFacetIntersect* r = Intersections->GetItem(f.Segment);
      const TVector3d& end = f.End == 0 ? r->StartPoint : r->EndPoint;
      if (f.Next >= f.Cell->size()) {
        if (f.End == 1) {
          stack.pop_back();
        } else {
          f.End = 1;
          f.Next = 0;
          f.Cell = &cells[cellOf(r->EndPoint)];
        }
        continue;
      }
      const int32_t c = (*f.Cell)[f.Cell->size() - 1 - f.Next++];
      const TpuFacetIntersect* other = Intersections->GetItem(c);
      if (other->Cluster != 0) continue;
      if (VectorSqrDistance3d(other->StartPoint, end) < 1 || VectorSqrDistance3d(other->EndPoint, end) < 1) take(c);
    }
    auto* item = new TpuSmallCollisionItem;
    item->MeanPoint = Vector3dTo3f(VectorScale3d(pointSum, 1.0 / count));
    item->Direction = Vector3dTo3f(dirSum);
    SmallCollisionItems->Add(item);
    ++counter;
  }
}

void TpuCollisionBaseComponentA::SortIntersectionsIntoChains() {
  const int32_t n = Intersections->Count();
  for (int32_t i = 0; i + 1 < n; ++i) {
    const TVector3d& end = Intersections->GetItem(i)->EndPoint;
    int32_t best = i + 1;
    double bestDist = VectorSqrDistance3d(Intersections->GetItem(best)->StartPoint, end);
    for (int32_t j = i + 2; j < n && bestDist > 0; ++j) {
      const double d = VectorSqrDistance3d(Intersections->GetItem(j)->StartPoint, end);
      if (d < bestDist) {
        bestDist = d;
        best = j;
      }
    }
    if (best != i + 1) Intersections->Exchange(i + 1, best);
  }
}

void TpuCollisionBaseComponentA::DrawCollisions(int32_t Colour, bool AsLines, float Width) {
  const auto byte = [&](int Shift) { return static_cast<GLubyte>((uint32_t(Colour) >> Shift) & 0xFF); };
  glEnable(GL_LIGHTING);
  const int32_t n = Intersections->Count();
  if (AsLines) {
    glDisable(GL_LINE_SMOOTH);
    glDisable(GL_BLEND);
    glColor4ub(byte(0), byte(8), byte(16), byte(24));
    glLineWidth(Width);
    glBegin(GL_LINE_STRIP);
    for (int32_t i = 0; i < n; ++i) {
      const TpuFacetIntersect* r = Intersections->GetItem(i);
      const TVector3f s = r->GetEndPoint(0), e = r->GetEndPoint(1);
      glVertex3f(s.X, s.Y, s.Z);
      glVertex3f(e.X, e.Y, e.Z);
    }
    glEnd();
    return;
  }
  for (int32_t i = 0; i < n; ++i) {
    const TpuFacetIntersect* r = Intersections->GetItem(i);
    GLUquadric* q = gluNewQuadric();
    glPushMatrix();
    const TVector3d d = VectorSub3d(r->EndPoint, r->StartPoint);
    const double length = VectorLength3d(d);
    glTranslated(r->StartPoint.X, r->StartPoint.Y, r->StartPoint.Z);
    if (length > 0) {
      // Turn +Z onto the direction: about Z x d by the angle between them.
      const TVector3d u = VectorScale3d(d, 1 / length);
      const double angle = std::acos(std::clamp(u.Z, -1.0, 1.0)) * 180 / std::numbers::pi;
      if (std::hypot(u.X, u.Y) > 1e-12)
        glRotated(angle, -u.Y, u.X, 0);
      else if (u.Z < 0)
        glRotated(180, 1, 0, 0);
    }
    glColor3ub(byte(0), byte(8), byte(16));
    gluSphere(q, Width, 6, 6);
    gluCylinder(q, Width, Width, length, 6, 1);
    glPopMatrix();
    gluDeleteQuadric(q);
  }
}

void TpuCollisionBaseComponentA::DrawSmallCollisionArrow(int32_t Colour) {
  if (!SmallCollisionItems || SmallCollisionItems->Count() == 0) return;
  const TpuSmallCollisionItem* best = SmallCollisionItems->GetItem(0);
  for (int32_t i = 1; i < SmallCollisionItems->Count(); ++i) {
    const TpuSmallCollisionItem* item = SmallCollisionItems->GetItem(i);
    if (VectorLength3f(item->Direction) > VectorLength3f(best->Direction)) best = item;
  }
  const float length = VectorLength3f(best->Direction);
  if (!(length < SmallCollisionsLength / 2)) return;
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  const TVector3f unit = length > 0 ? VectorScale3f(best->Direction, 1 / length) : TVector3f{};
  DrawArrow3D(VectorSub3f(best->MeanPoint, VectorScale3f(unit, 4)), best->MeanPoint, Colour, Colour, 40, 0.8f, 0.2f);
}

WB_REGISTER_CLASS(TpuCollisionBaseComponentA);
