/*
 * Gathers, filters, measures and marks vertices held as untyped pointers in a TList. Entries are
 * cast to TSysVertex and dereferenced unchecked, so a list must hold no null and no other type.
 * Filtering compacts a list in place and keeps the order of the survivors; the vertices themselves
 * stay alive.
 */
#include <algorithm>

#include "geometry/ijPointReductionUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/puSearchCubeUnit.h"

namespace {

TSysVertex* PointReductionUnitListsAt(const TList& L, int32_t i) { return static_cast<TSysVertex*>(L.Get(i)); }

// In AND mode Mask names the bits to keep, so clearing 0x01 takes ~0x01: flags 0x05 become 0x04.
void ApplyFlags(TSysVertex* V, uint32_t Mask, bool AndMode) {
  if (AndMode)
    V->Flags &= Mask;
  else
    V->Flags |= Mask;
}

}  // namespace

void FindVerticesInSphere(const TVector3f& P, TList& List, TSearchCube3D& Cube, float Radius) {
  const int32_t before = List.Count();
  const TVector3f r{Radius, Radius, Radius};
  // The box only preselects: with Radius 2 its corner lies at squared distance 12, beyond the
  // limit of 4. Entries already in List stay unfiltered.
  Cube.CollectInBox(VectorSub3f(P, r), VectorAdd3f(P, r), List);
  // Only what the cube appended is filtered, in place and in order.
  const float r2 = Radius * Radius;
  // Fetched after the query, since appending can move the list's storage.
  void** items = List.List();
  int32_t kept = before;
  for (int32_t i = before; i < List.Count(); ++i)
    if (VectorSqrDistance3f(static_cast<TSysVertex*>(items[i])->Position(), P) <= r2) items[kept++] = items[i];
  std::fill(items + kept, items + List.Count(), nullptr);
  List.SetCount(kept);
}

void VertexListCentroid(const TList& List, TVector3f& C) {
  // Summed in double so that long lists lose less precision; an empty list yields the zero vector.
  TVector3d s{};
  for (void* item : List) s = VectorAdd3d(s, Vector3fTo3d(static_cast<TSysVertex*>(item)->Position()));
  C = List.Count() > 0 ? Vector3dTo3f(VectorScale3d(s, 1.0 / List.Count())) : ZeroVector3f;
}

// The outputs run Max before Min for Z and Y, unlike X, and the compiler cannot catch a swap. An
// empty list returns each minimum as 100000 and each maximum as -100000.
void PointListBounds(const TList& List, float& MinX, float& MaxX, float& MaxZ, float& MinZ, float& MaxY, float& MinY) {
  float lo[3] = {100000, 100000, 100000}, hi[3] = {-100000, -100000, -100000};
  for (void* item : List) {
    const TVector3f p = static_cast<TSysVertex*>(item)->Position();
    for (int a = 0; a < 3; ++a) lo[a] = std::min(lo[a], p[a]), hi[a] = std::max(hi[a], p[a]);
  }
  MinX = lo[0], MinY = lo[1], MinZ = lo[2];
  MaxX = hi[0], MaxY = hi[1], MaxZ = hi[2];
}

void ApplyFlagsToList(const TList& List, uint32_t Mask, bool AndMode) {
  for (void* item : List) ApplyFlags(static_cast<TSysVertex*>(item), Mask, AndMode);
}

// One bit shared with Mask is enough to drop an entry.
void DeleteFlaggedFromList(TList& List, uint32_t Mask) {
  void** items = List.List();
  int32_t kept = 0;
  for (int32_t i = 0; i < List.Count(); ++i)
    if ((static_cast<TSysVertex*>(items[i])->Flags & Mask) == 0) items[kept++] = items[i];
  std::fill(items + kept, items + List.Count(), nullptr);
  List.SetCount(kept);
}

void ApplyFlagsInSphere(const TVector3f& P, uint32_t Mask, TSearchCube3D& Cube, bool AndMode, float Radius) {
  TList near;
  FindVerticesInSphere(P, near, Cube, Radius);
  ApplyFlagsToList(near, Mask, AndMode);
}

// Covers the open cylinder between A and B plus a ball around B, but none around A. With A at
// (0,0,10), B at the origin and Radius 1, (0,0,-0.5) is hit and (0,0,10.5) is not.
void ApplyFlagsInCylinder(const TList& List, uint32_t Mask, bool AndMode, float Radius, const TVector3f& A,
                          const TVector3f& B) {
  const TVector3f d = VectorNormalize3f(VectorSub3f(A, B));
  const float r2 = Radius * Radius;
  for (void* item : List) {
    TSysVertex* v = static_cast<TSysVertex*>(item);
    const TVector3f p = v->Position();
    const bool inside = PointLineSqrDistance3f(p, B, d) < r2 && VectorDot3f(VectorSub3f(p, B), d) > 0 &&
                        VectorDot3f(VectorSub3f(p, A), d) < 0;
    if (inside || VectorSqrDistance3f(p, B) < r2) ApplyFlags(v, Mask, AndMode);
  }
}

void ProjectPointOntoLine(const TVector3f& P, const TVector3f& L, const TVector3f& D, TVector3f& X) {
  // Dividing by the squared length lets D have any length; a zero D gives L.
  const float dd = VectorDot3f(D, D);
  X = dd > 0 ? VectorAdd3f(L, VectorScale3f(D, VectorDot3f(VectorSub3f(P, L), D) / dd)) : L;
}

void ResetVertexValues(const TList& List, int32_t Colour) {
  for (void* item : List) {
    TSysVertex* v = static_cast<TSysVertex*>(item);
    v->Tag = 0;
    v->Value = 0;
    if (Colour != -1) v->VertexColor = static_cast<uint32_t>(Colour);
  }
}

// The highest positive Value farther than MinDist from P wins, else the highest positive one at
// any distance, else null. Ties go to the earlier entry.
TSysVertex* PickStrongestVertex(const TList& List, const TVector3f& P, float MinDist) {
  TSysVertex* farBest = nullptr;
  TSysVertex* anyBest = nullptr;
  for (int32_t i = 0; i < List.Count(); ++i) {
    TSysVertex* v = PointReductionUnitListsAt(List, i);
    if (!(v->Value > 0)) continue;
    if (!anyBest || v->Value > anyBest->Value) anyBest = v;
    if (VectorDistance3f(v->Position(), P) > MinDist && (!farBest || v->Value > farBest->Value)) farBest = v;
  }
  return farBest ? farBest : anyBest;
}
