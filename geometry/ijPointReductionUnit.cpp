#include "geometry/ijPointReductionUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "model/core/kuSysCoreUnit.h"
#include "model/search/puVertexSearchCubeUnit.h"
#include "platform/Gauge.h"
#include "platform/Rounding.h"

namespace {

constexpr uint32_t kAbsorbed = wfMark40;
constexpr uint32_t kKept = wfMark80;
const char* kGridTooLarge = "The point cloud spans too large a box for the reduction's search grid";

// A cube over the box at a fixed cell size, refused with a clear error when
// no grid can be made over the box.
std::unique_ptr<TVertexSearchCube> FixedCube(TSysVertexList& List, float CellSize, const TpuBoundBox3f& Box) {
  auto cube = std::make_unique<TVertexSearchCube>(List, CellSize, &Box);
  if (!cube->HasCells()) throw Exception(kGridTooLarge);
  return cube;
}

// A cluster of this many points is scan surface, not noise.
constexpr int32_t kMinClusterSize = 500;
// Colour of the points made where a neighbourhood was too thin to fit.
constexpr uint32_t kThinColour = 0x008000;

using TListMarks = TClearMarksOnExit<TSysVertexList>;

void SetProgress(TGauge* Gauge, int32_t Value) {
  if (Gauge) Gauge->SetProgress(Value);
}

void MarkAll(const TList& List, uint32_t Bits) {
  for (void* item : List) static_cast<TSysVertex*>(item)->Flags |= Bits;
}

void MarkAll(const TList& List, uint32_t Bits, float Value) {
  for (void* item : List) {
    TSysVertex* v = static_cast<TSysVertex*>(item);
    v->Flags |= Bits;
    v->Value = Value;
  }
}

// A new point of the reduced cloud at the centroid of Members; none (nil)
// for an empty neighbourhood (a point at the origin would be invented).
TSysVertex* AddCentroid(TSysVertexList& Dst, const TList& Members, uint32_t Colour, float Value) {
  if (Members.Count() == 0) return nullptr;
  TVector3f c;
  VertexListCentroid(Members, c);
  TSysVertex* v = Dst.Add(c);
  v->VertexColor = Colour;
  v->Value = Value;
  return v;
}

// The curvature measure of a neighbourhood of more than five points: the
// larger quadric bending, or the mean plane deviation for method 2. Answers
// the fit status.
int32_t Curvature(const TList& Near, int32_t LSEMethod, float DeviationWeight, float& Measure) {
  if (LSEMethod == lseMeanPlaneDeviation) {
    const float dev = MeanPlaneDeviation(Near);
    Measure = DeviationWeight * dev;
    return std::isfinite(dev) ? kFitUsable : kFitNotFinite;
  }
  TQuadricCoef c;
  float ey, ex;
  const int32_t status = FitLocalSurfaceToPoints(c, Near, ZeroVector3f, LSEMethod == lseNormalEquations, ey, ex);
  Measure = std::max(std::fabs(c[0]), std::fabs(c[1]));
  return status;
}

}  // namespace

void CentroidReduce(TSysVertexList& Src, TSysVertexList& Dst, TSearchCube3D& Cube, float Radius, TGauge* Gauge,
                    int32_t ProgressEnd) {
  TListMarks marks(Src, kAbsorbed);
  const int32_t count = Src.Count;
  TList near;
  int32_t step = 0;
  // Each point not yet absorbed starts a neighbourhood.
  for (TSysVertex* v : Src) {
    if (v->Flags & kAbsorbed) continue;
    near.Clear();
    FindVerticesInSphere(v->Position(), near, Cube, Radius);
    MarkAll(near, kAbsorbed);
    v->Flags |= kAbsorbed;
    AddCentroid(Dst, near, v->VertexColor, 0);
    if (++step % 1000 == 0 && count > 0)
      SetProgress(Gauge, static_cast<int32_t>(RoundHalfEven(double(ProgressEnd) * step / count)));
  }
}

void ReduceByLocalFit(TSysVertexList& Src, TSysVertexList& Dst, TSearchCube3D& Cube, int32_t ProgressEnd,
                      int32_t LSEMethod, float FitRadius, float MinDist, float MaxDist, TGauge* Gauge,
                      std::vector<TThinPoint>* Thin) {
  TListMarks marks(Src, kAbsorbed);
  const int32_t start = Gauge ? Gauge->GetProgress() : 0;
  const int32_t count = Src.Count;
  const float midDist = (MinDist + MaxDist) / 2;
  TList near, members;
  int32_t i = -1;
  for (TSysVertex* v : Src) {
    if (++i % 2000 == 0 && i > 0)
      SetProgress(Gauge, start + static_cast<int32_t>(int64_t(ProgressEnd - start) * i / count));
    v->LinkTarget = nullptr;
    if (v->Flags & kAbsorbed) continue;
    near.Clear();
    members.Clear();
    FindVerticesInSphere(v->Position(), near, Cube, FitRadius);
    if (near.Count() > 5) {
      float h = 0;
      if (Curvature(near, LSEMethod, 20.0f, h) != kFitUsable) {
        FindVerticesInSphere(v->Position(), members, Cube, midDist);
        MarkAll(members, kAbsorbed, -1);
        AddCentroid(Dst, members, v->VertexColor, midDist);
      } else {
        if (LSEMethod != lseMeanPlaneDeviation) h *= 1.25f;
        v->Value = MinDist + MaxDist - std::max(std::min(h, MaxDist), MinDist);
        FindVerticesInSphere(v->Position(), members, Cube, v->Value);
        AddCentroid(Dst, members, v->VertexColor, v->Value);
        MarkAll(members, kAbsorbed);
      }
    } else {
      FindVerticesInSphere(v->Position(), members, Cube, MaxDist);
      MarkAll(members, kAbsorbed, -1);
      TSysVertex* made = AddCentroid(Dst, members, kThinColour, MaxDist);
      if (Thin && made) Thin->push_back({made, members.Count()});
    }
    // A point whose sphere found nothing (it lies outside the cube) is not
    // visited again either.
    v->Flags |= kAbsorbed;
  }
}

void RemoveSmallClusters(TSysVertexList& List, TGauge* Gauge, TSearchCube3D& Cube, int32_t ProgressEnd, float Radius,
                         const std::vector<TThinPoint>* Isolated) {
  TListMarks marks(List, kAbsorbed | kKept);
  const int32_t count = List.Count;
  for (TSysVertex* v : List) v->Tag = 0;
  const int32_t start = Gauge ? Gauge->GetProgress() : 0;
  const int32_t span = ProgressEnd - start;
  const int32_t every = span > 0 ? std::max(1, count / span) : 0;

  // Isolated points and the others are two clouds that do not link: a
  // stray point beside the scan must not survive by touching it.
  std::vector<const TSysVertex*> isolated;
  if (Isolated)
    for (const TThinPoint& t : *Isolated) isolated.push_back(t.Point);
  std::sort(isolated.begin(), isolated.end());
  auto isIsolated = [&](const TSysVertex* v) {
    return !isolated.empty() && std::binary_search(isolated.begin(), isolated.end(), v);
  };
  auto findNear = [&](const TSysVertex* w, TList& near) {
    near.Clear();
    FindVerticesInSphere(w->Position(), near, Cube, Radius);
    if (isolated.empty()) return;
    const bool kind = isIsolated(w);
    int32_t k = 0;
    for (int32_t j = 0; j < near.Count(); ++j) {
      TSysVertex* n = static_cast<TSysVertex*>(near.Get(j));
      if (isIsolated(n) == kind) near.Put(k++, n);
    }
    near.SetCount(k);
  };

  std::vector<TSysVertex*> cluster;
  TList near;
  int32_t i = -1;
  for (TSysVertex* v : List) {
    ++i;
    if (every > 0 && i > 0 && i % every == 0) SetProgress(Gauge, std::min(ProgressEnd, start + i / every));
    if ((v->Flags & kKept) || v->Tag != 0) continue;
    cluster.clear();
    bool touched = false;
    // Members before Scan have been searched for unmarked neighbours and had
    // none; marks only grow while a cluster grows, so they never will.
    size_t scan = 0;
    TSysVertex* w = v;
    while (w) {
      if (!(w->Flags & kAbsorbed)) {
        w->Flags |= kAbsorbed;
        cluster.push_back(w);
      }
      if (w->Flags & kKept) touched = true;
      findNear(w, near);
      DeleteFlaggedFromList(near, kAbsorbed);
      for (void* item : near) {
        TSysVertex* n = static_cast<TSysVertex*>(item);
        n->Flags |= kAbsorbed;
        cluster.push_back(n);
        if (n->Flags & kKept) touched = true;
      }
      if (touched) break;
      if (near.Count() >= 3) {
        w = static_cast<TSysVertex*>(near.Get(near.Get(0) == v ? 1 : 0));
        continue;
      }
      if (int32_t(cluster.size()) >= kMinClusterSize) break;
      w = nullptr;
      for (; scan < cluster.size() && !w; ++scan) {
        findNear(cluster[scan], near);
        for (void* item : near) {
          TSysVertex* n = static_cast<TSysVertex*>(item);
          if (!(n->Flags & kAbsorbed) || (n->Flags & kKept)) {
            w = n;
            break;
          }
        }
      }
      // The member that led on may have more unmarked neighbours.
      if (w) --scan;
    }
    const bool keep = touched || int32_t(cluster.size()) >= kMinClusterSize;
    for (TSysVertex* m : cluster) {
      m->Flags &= ~kAbsorbed;
      if (keep)
        m->Flags |= kKept;
      else
        m->Tag = 1;
    }
  }
  // An isolated point of a small cluster still stands for the surface when
  // it is a centroid of several points and a kept point lies within half the
  // largest neighbourhood radius (Radius / 4): a stray averaged with scan
  // points within that radius lies at most half of it off the scan. A lone
  // point there is a stray. The kept marks read here are the others' only.
  std::vector<TSysVertex*> besideKept;
  if (Isolated)
    for (const TThinPoint& t : *Isolated) {
      TSysVertex* v = t.Point;
      if ((v->Flags & kKept) || t.Members < 2) continue;
      near.Clear();
      FindVerticesInSphere(v->Position(), near, Cube, Radius / 4);
      for (void* item : near) {
        const TSysVertex* n = static_cast<const TSysVertex*>(item);
        if ((n->Flags & kKept) && !isIsolated(n)) {
          besideKept.push_back(v);
          break;
        }
      }
    }
  for (TSysVertex* v : besideKept) v->Flags |= kKept;
  for (TSysVertex* v : List)
    if (!(v->Flags & kKept)) List.Delete(v);
  for (TSysVertex* v : List) v->Tag = 0;
  SetProgress(Gauge, ProgressEnd);
}

void MarkCurvature(TSysVertexList& List, TGauge* Gauge, TSearchCube3D& Cube, int32_t LSEMethod, float MarkRadius,
                   float FitRadius) {
  TListMarks marks(List, kAbsorbed);
  const int32_t count = List.Count;
  const float mark2 = MarkRadius * MarkRadius;
  TList near;
  int32_t i = -1;
  for (TSysVertex* v : List) {
    if (++i % 2000 == 0 && i > 0) SetProgress(Gauge, static_cast<int32_t>(int64_t(95) * i / count));
    if (v->Flags & kAbsorbed) continue;
    near.Clear();
    FindVerticesInSphere(v->Position(), near, Cube, FitRadius);
    float measure = 0;
    if (near.Count() > 5 && Curvature(near, LSEMethod, 20.0f, measure) == kFitUsable) {
      v->Value = measure;
      for (void* item : near) {
        TSysVertex* n = static_cast<TSysVertex*>(item);
        if (VectorSqrDistance3f(n->Position(), v->Position()) <= mark2) {
          n->Flags |= kAbsorbed;
          n->Value = measure;
        }
      }
    } else {
      MarkAll(near, kAbsorbed, -1);
    }
    v->Flags |= kAbsorbed;
  }
}

void ReducePointCloud(TSysVertexList& Src, TSysVertexList& Dst, TGauge* Gauge, bool RemoveNoise,
                      bool CentroidReduceFirst, int32_t LSEMethod, float NeighbourhoodRadius, float MinPointDistance,
                      float MaxPointDistance) {
  SetProgress(Gauge, 0);
  Dst.Clear();
  if (Src.Count == 0) {
    SetProgress(Gauge, 100);
    return;
  }
  TpuBoundBox3f box;
  Src.GetBounds(box.MinX, box.MaxX, box.MinY, box.MaxY, box.MinZ, box.MaxZ);
  TSysVertexList temp;
  temp.SetCircular(/*Value=*/true);
  TSysVertexList* fitted = &Src;
  if (CentroidReduceFirst) {
    CentroidReduce(Src, temp, *FixedCube(Src, 0.4f, box), MinPointDistance, Gauge, 50);
    fitted = &temp;
  }
  std::vector<TThinPoint> thin;
  ReduceByLocalFit(*fitted, Dst, *FixedCube(*fitted, 1.0f, box), 80, LSEMethod, NeighbourhoodRadius, MinPointDistance,
                   MaxPointDistance, Gauge, RemoveNoise ? &thin : nullptr);
  temp.Clear();
  if (RemoveNoise && Dst.Count > 0) {
    TpuBoundBox3f dstBox;
    Dst.GetBounds(dstBox.MinX, dstBox.MaxX, dstBox.MinY, dstBox.MaxY, dstBox.MinZ, dstBox.MaxZ);
    RemoveSmallClusters(Dst, Gauge, *FixedCube(Dst, 0.5f, dstBox), 100, 2 * MaxPointDistance, &thin);
  }
  SetProgress(Gauge, 100);
}
