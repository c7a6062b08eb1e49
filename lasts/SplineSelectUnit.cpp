// Selection regions applied to a last's curves.

#include "lasts/SplineSelectUnit.h"

#include "foundation/math/wyLineUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysLinkedList.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"

namespace {

// A flagged point marks the piece of curve from itself to its successor as selected.
constexpr uint32_t kSelectedFlag = 0x01;

}  // namespace

const TVector3f& TniSplineSelectEntry::P(int32_t I) const {
  const TVector3f* p[4] = {&P0, &P1, &P2, &P3};
  return *p[I];
}

const TVector3f& TniSplineSelectEntry::D(int32_t I) const {
  const TVector3f* d[4] = {&D0, &D1, &D2, &D3};
  return *d[I];
}

const TVector3f& TniSplineSelectEntry::N(int32_t I) const {
  const TVector3f* n[4] = {&N0, &N1, &N2, &N3};
  return *n[I];
}

TVector3f& TniSplineSelectEntry::N(int32_t I) {
  TVector3f* n[4] = {&N0, &N1, &N2, &N3};
  return *n[I];
}

// Positive on the side N points to; once ComputeNormals has run, the interior is negative.
float TniSplineSelectEntry::SideDistance(int32_t I, const TVector3f& X) const {
  return VectorDot3f(VectorSub3f(X, P(I)), N(I));
}

void TniSplineSelectEntry::ComputeNormals() {
  for (int32_t i = 0; i < 4; ++i) {
    const int32_t j = (i + 1) % 4;
    // Side i is the plane through P(i), P(i) + D(i) and P(j) + D(j), with j wrapping from 3 to 0.
    N(i) = VectorNormalize3f(VectorCross3f(D(i), VectorAdd3f(D(j), VectorSub3f(P(j), P(i)))));
  }
  // The midpoint between the tips of edges 0 and 2 serves as an interior point. One test on side 0
  // flips all four normals, which relies on their sharing one winding.
  const TVector3f q = VectorScale3f(VectorAdd3f(VectorAdd3f(P0, D0), VectorAdd3f(P2, D2)), 0.5f);
  if (SideDistance(0, q) > 0)
    for (int32_t i = 0; i < 4; ++i) N(i) = VectorScale3f(N(i), -1.0f);
}

bool TniSplineSelectEntry::IsInside(const TVector3f& X) const {
  for (int32_t i = 0; i < 4; ++i)
    if (!(SideDistance(i, X) < -kSplineSelectTolerance)) return false;
  return true;
}

void TniSplineSelectEntry::ApplyToSpline(TSysSpline& Spline) const {
  for (TSysVertex* v = Spline.FirstPoint; v && v->Next;) {
    // The successor is taken before any insertion, so points added to this segment are not visited
    // again.
    TSysVertex* w = v->Next;
    // A piece already selected, for instance by an earlier region, is neither split nor flagged
    // again.
    if (v->Flags & kSelectedFlag) {
      v = w;
      continue;
    }
    const TVector3f a = v->Position(), b = w->Position();
    const bool vIn = IsInside(a), wIn = IsInside(b);
    // These start at the opposite ends so that a hit can only bring them closer: entry towards a,
    // exit towards b.
    TVector3f entry = b, exit = a;
    bool crossed = false;
    for (int32_t i = 0; i < 4; ++i) {
      TVector3f x;
      if (!SegmentPlaneIntersect3f(a, b, P(i), N(i), x)) continue;
      // The side planes are unbounded, so a hit counts only if it also lies within the other
      // three; the tolerance admits hits on a shared edge.
      bool inOthers = true;
      for (int32_t k = 0; k < 4 && inOthers; ++k)
        if (k != i && !(SideDistance(k, x) < kSplineSelectTolerance)) inOthers = false;
      if (!inOthers) continue;
      const bool atA = VectorDistance3f(x, a) <= kSplineSelectTolerance;
      const bool atB = VectorDistance3f(x, b) <= kSplineSelectTolerance;
      if (vIn) {
        exit = x;
      } else if (wIn) {
        entry = x;
      } else {
        // Touching the region at an end point is no passage through it.
        if (atA || atB) continue;
        // For a segment from 0 to 10 through a region spanning 3 to 7, entry ends at 3 and exit at
        // 7 whatever the order of the sides.
        if (VectorSqrDistance3f(x, a) < VectorSqrDistance3f(entry, a)) entry = x;
        if (VectorSqrDistance3f(x, b) < VectorSqrDistance3f(exit, b)) exit = x;
      }
      crossed = true;
    }
    if (vIn) {
      v->Flags |= kSelectedFlag;
      // The exit point is left unflagged because the curve beyond it is outside.
      if (!wIn && crossed) Spline.InsertPointAfter(v, exit);
    } else if (wIn) {
      Spline.InsertPointAfter(v, entry)->Flags |= kSelectedFlag;
    } else if (crossed) {
      // Only the entry is flagged, which selects the piece up to the exit.
      TSysVertex* e = Spline.InsertPointAfter(v, entry);
      e->Flags |= kSelectedFlag;
      Spline.InsertPointAfter(e, exit);
    }
    v = w;
  }
}

TniSplineSelectEntry* TniSplineSelect::AddRegion(const TVector3f& AP0, const TVector3f& AD0, const TVector3f& AP1,
                                                 const TVector3f& AD1, const TVector3f& AP2, const TVector3f& AD2,
                                                 const TVector3f& AP3, const TVector3f& AD3) {
  auto* e = new TniSplineSelectEntry();
  e->P0 = AP0;
  e->D0 = AD0;
  e->P1 = AP1;
  e->D1 = AD1;
  e->P2 = AP2;
  e->D2 = AD2;
  e->P3 = AP3;
  e->D3 = AD3;
  Append(e);
  return e;
}

void TniSplineSelect::Append(TniSplineSelectEntry* Entry) { syslist::LinkLast(*this, Entry); }

void TniSplineSelect::Remove(TniSplineSelectEntry* Entry) {
  bool member = false;
  // Membership is checked first, so null or an entry of another list changes nothing here.
  for (TniSplineSelectEntry* e = First; e && !member; e = e->Next) member = e == Entry;
  if (member) syslist::Unlink(*this, Entry);
}

void TniSplineSelect::Clear() { syslist::DeleteAll(*this); }

void TniSplineSelect::ApplyToModel(TSysSplineList& Splines) {
  for (TniSplineSelectEntry* e = First; e; e = e->Next) {
    // Normals are derived anew on every run, so edits to a region's points or directions take
    // effect.
    e->ComputeNormals();
    for (TSysSpline* s : Splines) e->ApplyToSpline(*s);
  }
}
