#pragma once
// Selection regions over a last's curves: each region is a four-sided
// prism given by four corner points and the directions of its four side
// edges. Applied to a model's splines, the regions mark the control points
// that lie inside (flag bit $01) and insert the points where a curve enters
// and leaves a region. The spline select form builds the regions from the
// mouse or a default placement and applies them when it rebuilds.
//
// Points within kSplineSelectTolerance of a side plane count as outside,
// and a segment that meets a region only at one of its end points does not
// pass through it: so the entry and exit points a region inserted are not
// inserted again when the same region is applied once more.

#include <cstdint>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/ObjectRoot.h"

class TSysSpline;
class TSysSplineList;

constexpr float kSplineSelectTolerance = 1e-4f;

class TniSplineSelectEntry : public TObject {
 public:
  TniSplineSelectEntry() = default;
  TniSplineSelectEntry(const TniSplineSelectEntry&) = delete;
  TniSplineSelectEntry& operator=(const TniSplineSelectEntry&) = delete;

  // The side planes' outward normals from the corners and directions: side
  // i passes through Pi and holds Di and the point Pj + Dj (j = i + 1 mod
  // 4); all four are turned round when the middle of P0 + D0 and P2 + D2
  // lies on the positive side of side 0.
  void ComputeNormals();
  // Negative signed distance (beyond the tolerance) to all four sides.
  bool IsInside(const TVector3f& X) const;
  // Marks and inserts on one spline (ComputeNormals first).
  void ApplyToSpline(TSysSpline& Spline) const;

  TniSplineSelectEntry* Next = nullptr;
  TniSplineSelectEntry* Prev = nullptr;
  TVector3f N0{}, N1{}, N2{}, N3{};
  TVector3f P0{}, P1{}, P2{}, P3{};
  TVector3f D0{}, D1{}, D2{}, D3{};

 private:
  const TVector3f& P(int32_t I) const;
  const TVector3f& D(int32_t I) const;
  const TVector3f& N(int32_t I) const;
  TVector3f& N(int32_t I);
  float SideDistance(int32_t I, const TVector3f& X) const;
};

class TniSplineSelect : public TObject {
 public:
  TniSplineSelect() = default;
  ~TniSplineSelect() override { Clear(); }
  TniSplineSelect(const TniSplineSelect&) = delete;
  TniSplineSelect& operator=(const TniSplineSelect&) = delete;

  // A new entry with these corners and directions, appended; answers it.
  TniSplineSelectEntry* AddRegion(const TVector3f& AP0, const TVector3f& AD0, const TVector3f& AP1,
                                  const TVector3f& AD1, const TVector3f& AP2, const TVector3f& AD2,
                                  const TVector3f& AP3, const TVector3f& AD3);
  // Links Entry at the end; the list owns it from then on.
  void Append(TniSplineSelectEntry* Entry);
  // Unlinks an entry of the list (the caller owns it again); nothing for
  // another one.
  void Remove(TniSplineSelectEntry* Entry);
  // Removes and frees every entry.
  void Clear();
  // Every region, in list order, applied to every spline of the list. On
  // each spline the pairs of consecutive control points are walked from the
  // first (no wrap on a closed spline; a pair whose first point is selected
  // is skipped): a first point inside is selected, and an ordinary point is
  // inserted where the segment leaves; a segment that enters gets a
  // selected point where it enters; one that passes through gets both.
  // Inserted points are not walked again.
  void ApplyToModel(TSysSplineList& Splines);

  TniSplineSelectEntry* First = nullptr;
  TniSplineSelectEntry* Last = nullptr;
  int32_t Count = 0;
};
