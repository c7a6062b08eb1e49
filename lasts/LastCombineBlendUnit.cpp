// Combining two lasts across the blend band of two side-view boundaries.

#include "lasts/LastCombineBlendUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <vector>

#include "geometry/niGeometryHelpersUnit.h"
#include "lasts/LastCurveCombineUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "meshops/ijEdgeSwapComponentA.h"
#include "meshops/wyReduceComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/SysScratch.h"
#include "model/core/ibSysTexture.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetSearchCubeUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "platform/PointerList.h"
#include "scanproc/wyTriangulateComponentB.h"

namespace {

// Bits 0 (delete or select), 6 and 7 (band) of the combine's marks.
constexpr uint32_t kLastBlendBand = wfMark80;
constexpr uint32_t kLastBlendScratch = vfSelected | wfMark40 | wfMark80;

void LastBlendProgress(TGauge* Gauge, int32_t Value) {
  if (Gauge) Gauge->SetProgress(Value);
}

float LastBlendOffset(const TVector3f& P, const TMatrix4x4f& Frame) { return PointTransform4x4f(P, Frame).Y; }

// Clears the combine's marks on the vertices and facets of a model however
// the combine returns.
class TLastBlendMarksGuard {
 public:
  explicit TLastBlendMarksGuard(TSysModel& Model) : model_(Model) { Clear(); }
  ~TLastBlendMarksGuard() { Clear(); }
  TLastBlendMarksGuard(const TLastBlendMarksGuard&) = delete;
  TLastBlendMarksGuard& operator=(const TLastBlendMarksGuard&) = delete;
  void Clear() {
    model_.Vertices.AndFlags(~kLastBlendScratch);
    model_.Facets.AndFlags(~kLastBlendScratch);
  }

 private:
  TSysModel& model_;
};

// The band vertices: negative side of the first boundary, positive side of
// the second.
bool IsLastBandPoint(const TVector3f& P, const TLastBlendArea& Area) {
  return !IsOnKeepSide(P, *Area.First, Area.Max1, Area.Min1, Area.Frame) &&
         IsOnKeepSide(P, *Area.Second, Area.Max2, Area.Min2, Area.Frame);
}

void MarkLastBandVertices(TSysModel& Model, const TLastBlendArea& Area) {
  Model.Vertices.AndFlags(~kLastBlendScratch);
  for (TSysVertex* v : Model.Vertices)
    if (IsLastBandPoint(v->Position(), Area)) v->Flags |= kLastBlendBand;
}

// The inverse-distance mean of the facet's corner coordinates seen from P;
// (0, 0) for a facet without coordinates.
TVector2f LastBlendCornerTexCoord(const TSysFacet& F, const TVector3f& P) {
  const TSysTexture* tex = F.GetTexCoords();
  if (tex == nullptr) return {0, 0};
  double u = 0, v = 0, w = 0;
  for (int k = 0; k < 3; ++k) {
    const double d = VectorDistance3f(P, F.Vertex[k]->Position());
    if (d < 1e-7) return tex->UV[k];
    u += tex->UV[k].X / d;
    v += tex->UV[k].Y / d;
    w += 1 / d;
  }
  return {float(u / w), float(v / w)};
}

// The first two components of the vertex's scan direction, or its first
// corner coordinate; (0, 0) without either.
TVector2f LastBlendOwnTexCoord(const TSysVertex* V) {
  TVector2f uv{0, 0};
  if (V && !GetVertexTexCoord(V, uv)) uv = {0, 0};
  return uv;
}

// Deletes the selected facets and the vertices they leave alone.
void DeleteLastBlendFacets(TSysModel& Model) {
  DeleteSelectedFacets(Model);
  Model.Facets.AndFlags(~kLastBlendScratch);
}

// Selects every facet of a vertex with bit 0 and deletes them.
void CutLastAtFlaggedVertices(TSysModel& Model) {
  Model.Facets.AndFlags(~kLastBlendScratch);
  for (TSysFacet* f : Model.Facets)
    for (const TSysVertex* c : f->Vertex)
      if (c->Flags & vfSelected) f->Flags |= vfSelected;
  DeleteLastBlendFacets(Model);
  Model.Vertices.AndFlags(~kLastBlendScratch);
}

// Adds the blended counterpart of every cloud point: towards its match on
// Other by the weight of its place between its own boundary and the other.
void BlendLastCloud(const TSysModel& Cloud, TSysModel& Other, const T2DPrimitivePolyLine& Own,
                    const T2DPrimitivePolyLine& Far, bool Textured, TSysModel& Blended, const TLastBlendArea& Area) {
  TLastMatchSearch search(Other);
  for (TSysVertex* c : Cloud.Vertices) {
    const TVector3f t = c->Position();
    const auto* scan = dynamic_cast<const TScanData*>(c->Data.Get());
    const TVector3f n = scan ? scan->ScanDirection : TVector3f{0, 0, 0};
    TVector3f p;
    TVector2f q;
    search.Find(t, n, p, q);
    const TVector3f m = VectorScale3f(VectorAdd3f(t, p), 0.5f);
    const float w = LastBlendWeight(DistanceToPolyLine(m, Own), DistanceToPolyLine(m, Far));
    const TVector3f x = VectorAdd3f(t, VectorScale3f(VectorSub3f(p, t), w));
    // A point beyond either boundary would lie over a kept part and fold
    // the gap's triangulation.
    if (!IsLastBandPoint(x, Area)) continue;
    TSysVertex* b = Blended.AddVertex(x);
    if (Textured) {
      const TVector2f own = LastBlendOwnTexCoord(static_cast<const TSysVertex*>(c->LinkTarget));
      b->SetScanData({own.X + w * (q.X - own.X), own.Y + w * (q.Y - own.Y), 0}, 1.0f);
    }
  }
}

}  // namespace

TLastBlendArea GetBlendFrame(const T2DPrimitivePolyLine& First, const T2DPrimitivePolyLine& Second) {
  TLastBlendArea a;
  a.First = &First;
  a.Second = &Second;
  const std::vector<TVector3f>& p1 = First.Points();
  const TVector3f o = p1.empty() ? TVector3f{0, 0, 0} : p1.front();
  const TVector3f u = p1.empty() ? TVector3f{1, 0, 0} : VectorNormalize3f(VectorSub3f(p1.back(), p1.front()));
  const TVector3f z{0, 0, 1};
  InverseMatrixFromAxes(u, VectorCross3f(z, u), z, a.Frame, o);
  for (const TVector3f& p : p1) {
    const float b = LastBlendOffset(p, a.Frame);
    a.Min1 = std::min(a.Min1, b);
    a.Max1 = std::max(a.Max1, b);
  }
  for (const TVector3f& p : Second.Points()) {
    const float b = LastBlendOffset(p, a.Frame);
    a.Min2 = std::min(a.Min2, b);
    a.Max2 = std::max(a.Max2, b);
  }
  return a;
}

bool IsOnKeepSide(const TVector3f& P, const T2DPrimitivePolyLine& Boundary, float Max, float Min,
                  const TMatrix4x4f& Frame) {
  const TVector3f l = PointTransform4x4f(P, Frame);
  const float a = l.X, b = l.Y;
  if (b <= Min) return false;
  if (b >= Max) return true;
  const std::vector<TVector3f>& pts = Boundary.Points();
  bool positive = true;
  float best = 1e6f;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const TVector3f p = PointTransform4x4f(pts[i], Frame), q = PointTransform4x4f(pts[i + 1], Frame);
    const bool rising = p.Y <= b && b <= q.Y;
    const bool falling = !rising && p.Y >= b && b >= q.Y;
    if (!rising && !falling) continue;
    float s;
    if (rising) {
      const float diff = q.Y - p.Y;
      const float t = std::fabs(diff) <= 1e-4f ? 0.5f : (b - p.Y) / diff;
      s = p.X + (q.X - p.X) * t;
    } else {
      const float diff = p.Y - q.Y;
      const float t = std::fabs(diff) <= 1e-4f ? 0.5f : (b - q.Y) / diff;
      s = q.X + (p.X - q.X) * t;
    }
    const float d = s - a;
    if (std::fabs(d) < best) {
      best = std::fabs(d);
      positive = rising ? d >= 0 : d <= 0;
    }
  }
  return positive;
}

float DistanceToPolyLine(const TVector3f& P, const T2DPrimitivePolyLine& Boundary) {
  const std::vector<TVector3f>& pts = Boundary.Points();
  if (pts.size() < 2) return 1e6f;
  const TVector3d x{P.X, P.Y, 0};
  double best = 1e300;
  for (size_t i = 0; i + 1 < pts.size(); ++i) {
    const TVector3d a{pts[i].X, pts[i].Y, 0}, b{pts[i + 1].X, pts[i + 1].Y, 0};
    const TVector3d ab = VectorSub3d(b, a);
    const double len2 = VectorDot3d(ab, ab);
    double d;
    const double da = VectorLength3d(VectorSub3d(x, a)), db = VectorLength3d(VectorSub3d(x, b));
    if (len2 < 1e-8) {
      d = std::min(da, db);
    } else {
      const double t = VectorDot3d(VectorSub3d(x, a), ab) / len2;
      d = t >= 0 && t <= 1 ? VectorLength3d(VectorSub3d(x, VectorAdd3d(a, VectorScale3d(ab, t)))) : std::min(da, db);
    }
    best = std::min(best, d);
  }
  return float(best);
}

float LastBlendWeight(float DOwn, float DOther) {
  const float sum = DOwn + DOther;
  // A point on both boundaries (they touch) stays where it is.
  if (!(sum > 0)) return 0;
  const double s = double(DOwn) / sum;
  return float(0.5 - std::cos(std::numbers::pi * s) / 2);
}

namespace {

// The centroid that the match takes and measures by.
TVector3f LastMatchCentroid(const TSysFacet& F) {
  const TVector3f g =
      VectorAdd3f(VectorAdd3f(F.Vertex[0]->Position(), F.Vertex[1]->Position()), F.Vertex[2]->Position());
  return VectorScale3f(g, 0.33333334f);
}

// Whether a facet's corner normals all face N's way, and either lie close
// to it or enclose it.
bool LastMatchNormalsAgree(const TVector3f (&CornerNormals)[3], const TVector3f& N) {
  bool agree = true, close = true;
  for (const TVector3f& cn : CornerNormals) {
    const float dot = VectorDot3f(N, cn);
    agree = agree && dot > 0.1f;
    close = close && dot > 0.98f;
  }
  if (!agree) return false;
  TVector3f x;
  return close ||
         IntersectSegmentTriangle({0, 0, 0}, N, CornerNormals[0], CornerNormals[1], CornerNormals[2], x, 0) == 1;
}

// The facets the matching weighs have a corner strictly within this of the
// point.
constexpr float kLastMatchRadius = 1.0f;

// The first facet of Near, in its order, at the least centroid distance
// among those whose normals agree; Tie tells whether another agreeing facet
// lies at that same distance.
const TSysFacet* NearestAgreeingFacet(const TList& Near, const TVector3f& T, const TVector3f& N, TVector3f& Centroid,
                                      float& Distance, bool& Tie) {
  float best = 1e6f;
  const TSysFacet* found = nullptr;
  Tie = false;
  for (void* item : Near) {
    const auto* f = static_cast<const TSysFacet*>(item);
    const TVector3f g = LastMatchCentroid(*f);
    const float d = VectorDistance3f(T, g);
    if (d < best) {
      if (!LastMatchNormalsAgree(f->CornerNormals, N)) continue;
      best = d;
      Centroid = g;
      found = f;
      Tie = false;
    } else if (found && d == best && !Tie && LastMatchNormalsAgree(f->CornerNormals, N)) {
      Tie = true;
    }
  }
  Distance = best;
  return found;
}

// Other's closest surface point, the match where no facet near enough
// agrees; Match and TexCoord stay as they are without one.
void LastMatchClosest(const TVector3f& T, TSysModel& Other, TVector3f& Match, TVector2f& TexCoord) {
  TSysFacet* hit = nullptr;
  TVector3f q = T;
  Other.Facets.GetSearchCube()->FindClosest(T, hit, q, 1e20f);
  if (hit == nullptr) return;
  Match = q;
  TexCoord = LastBlendCornerTexCoord(*hit, q);
}

}  // namespace

void FindMatchingPoint(const TVector3f& T, const TVector3f& N, TVector3f& Match, TVector2f& TexCoord,
                       TSysModel& Other) {
  Match = T;
  TexCoord = {0, 0};
  if (Other.Facets.Count == 0) return;
  TList near;
  Other.Facets.GetSearchCube()->FindInRadius(T, near, kLastMatchRadius, /*AllCorners=*/false);
  float best = 0;
  bool tie = false;
  TVector3f g;
  if (const TSysFacet* found = NearestAgreeingFacet(near, T, N, g, best, tie)) {
    Match = g;
    TexCoord = LastBlendCornerTexCoord(*found, Match);
    return;
  }
  LastMatchClosest(T, Other, Match, TexCoord);
}

namespace {
// Facets per leaf of the match search's tree.
constexpr int32_t kLastMatchLeaf = 8;
}  // namespace

TLastMatchSearch::TLastMatchSearch(TSysModel& Other) : Other_(Other) {
  std::vector<TTreeItem> items;
  items.reserve(size_t(Other.Facets.Count));
  double reach = 0;
  bool finite = true;
  for (const TSysFacet* f : Other.Facets) {
    const TVector3f g = LastMatchCentroid(*f);
    for (const TSysVertex* v : f->Vertex) {
      const double r = VectorDistance3d(Vector3fTo3d(v->Position()), Vector3fTo3d(g));
      finite = finite && std::isfinite(r);
      reach = std::max(reach, r);
    }
    items.push_back({g, f});
  }
  Usable_ = finite;
  if (!Usable_ || items.empty()) return;
  // A corner within the radius puts the centroid within the radius plus
  // the farthest any corner lies from its centroid; widened for rounding.
  // The single search counts no facet from 1e6 on.
  Cap_ = float(std::min(1e6, (kLastMatchRadius + reach) * (1 + 1e-5) + 1e-5));
  // Median splits leave at least half a leaf's facets in each leaf.
  Nodes_.reserve(4 * items.size() / kLastMatchLeaf + 1);
  Nodes_.emplace_back();
  Build(0, 0, int32_t(items.size()), items);
  // The facets in the tree's order, so that a leaf's lie together.
  Centroids_.reserve(items.size());
  Keys_.reserve(items.size());
  for (const TTreeItem& item : items) {
    Centroids_.push_back(item.Centroid);
    TFacetKeys& k = Keys_.emplace_back();
    for (int c = 0; c < 3; ++c) {
      k.Corner[c] = item.Facet->Vertex[c]->Position();
      k.Normal[c] = item.Facet->CornerNormals[c];
    }
    k.Facet = item.Facet;
  }
}

void TLastMatchSearch::Build(int32_t At, int32_t Begin, int32_t End, std::vector<TTreeItem>& Items) {
  Nodes_[size_t(At)].Begin = Begin;
  Nodes_[size_t(At)].End = End;
  if (End - Begin <= kLastMatchLeaf) return;
  float lo[3] = {1e30f, 1e30f, 1e30f}, hi[3] = {-1e30f, -1e30f, -1e30f};
  for (int32_t i = Begin; i < End; ++i) {
    const TVector3f& g = Items[size_t(i)].Centroid;
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], g[a]);
      hi[a] = std::max(hi[a], g[a]);
    }
  }
  int axis = 0;
  for (int a = 1; a < 3; ++a)
    if (hi[a] - lo[a] > hi[axis] - lo[axis]) axis = a;
  const int32_t mid = Begin + (End - Begin) / 2;
  std::nth_element(Items.begin() + Begin, Items.begin() + mid, Items.begin() + End,
                   [axis](const TTreeItem& x, const TTreeItem& y) { return x.Centroid[axis] < y.Centroid[axis]; });
  const auto first = int32_t(Nodes_.size());
  Nodes_[size_t(At)].First = first;
  Nodes_[size_t(At)].Axis = axis;
  Nodes_[size_t(At)].Split = Items[size_t(mid)].Centroid[axis];
  Nodes_.emplace_back();
  Nodes_.emplace_back();
  Build(first, Begin, mid, Items);
  Build(first + 1, mid, End, Items);
}

void TLastMatchSearch::Scan(const TNode& Leaf, const TVector3f& T, const TVector3f& N, float& Best, int32_t& Found,
                            bool& Tie) const {
  // As the single search weighs its facets: the least centroid distance
  // among the agreeing facets with a corner within the radius.
  const double r2 = double(kLastMatchRadius) * kLastMatchRadius;
  auto counts = [&](int32_t i) {
    const TFacetKeys& k = Keys_[size_t(i)];
    const bool near =
        DistanceSqrD(T, k.Corner[0]) < r2 || DistanceSqrD(T, k.Corner[1]) < r2 || DistanceSqrD(T, k.Corner[2]) < r2;
    return near && LastMatchNormalsAgree(k.Normal, N);
  };
  for (int32_t i = Leaf.Begin; i < Leaf.End; ++i) {
    const float d = VectorDistance3f(T, Centroids_[size_t(i)]);
    if (d < Best) {
      if (!counts(i)) continue;
      Best = d;
      Found = i;
      Tie = false;
    } else if (Found >= 0 && d == Best && !Tie && counts(i)) {
      Tie = true;
    }
  }
}

void TLastMatchSearch::Find(const TVector3f& T, const TVector3f& N, TVector3f& Match, TVector2f& TexCoord) {
  if (!Usable_ || Other_.Facets.Count == 0 || !std::isfinite(T.X) || !std::isfinite(T.Y) || !std::isfinite(T.Z)) {
    FindMatchingPoint(T, N, Match, TexCoord, Other_);
    return;
  }
  float best = Cap_;
  int32_t found = -1;
  bool tie = false;
  // Nodes still to visit, each with a lower bound of its centroids'
  // distances. The bound along one axis, rounded as the distance itself is,
  // never exceeds a centroid's distance, so a node is passed over only when
  // all its facets lie strictly farther than the best: ties are all seen.
  struct TPending {
    int32_t Node;
    float Bound;
  };
  // At most one per level of the tree, which median splits keep below 32.
  TPending pending[64];
  int top = 0;
  pending[top++] = {0, 0};
  while (top > 0) {
    const TPending p = pending[--top];
    if (p.Bound > best) continue;
    int32_t n = p.Node;
    for (;;) {
      const TNode& node = Nodes_[size_t(n)];
      if (node.First < 0) {
        Scan(node, T, N, best, found, tie);
        break;
      }
      const double diff = double(T[node.Axis]) - double(node.Split);
      const auto gap = float(std::sqrt(diff * diff));
      const int32_t nearer = diff <= 0 ? node.First : node.First + 1;
      if (gap <= best) pending[top++] = {nearer == node.First ? node.First + 1 : node.First, gap};
      n = nearer;
    }
  }
  if (tie) {
    // Which of the facets at the least distance wins is the single
    // search's facet order.
    FindMatchingPoint(T, N, Match, TexCoord, Other_);
    return;
  }
  Match = T;
  TexCoord = {0, 0};
  if (found < 0) {
    LastMatchClosest(T, Other_, Match, TexCoord);
    return;
  }
  Match = Centroids_[size_t(found)];
  TexCoord = LastBlendCornerTexCoord(*Keys_[size_t(found)].Facet, Match);
}

void ExtractBandVertices(TSysModel& Model, TSysModel& Cloud, const TLastBlendArea& Area) {
  MarkLastBandVertices(Model, Area);
  Model.Facets.AndFlags(~kLastBlendScratch);
  for (TSysFacet* f : Model.Facets)
    if (((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) & kLastBlendBand) == 0)
      f->Flags |= vfSelected;
  for (TSysVertex* v : Model.Vertices) {
    if ((v->Flags & kLastBlendBand) == 0) continue;
    TVector3f n{0, 0, 0};
    for (TSysFacet* f : FacetsOf(v)) {
      n = f->CornerNormals[std::min(f->IndexOfVertex(v), 2)];
      break;
    }
    TSysVertex* c = Cloud.AddVertex(v->Position());
    c->SetScanData(n, 1.0f);
    c->LinkTarget = v;
  }
  DeleteLastBlendFacets(Model);
}

void SelectBandFacets(TSysModel& Model, const TLastBlendArea& Area) {
  MarkLastBandVertices(Model, Area);
  Model.Facets.AndFlags(~kLastBlendScratch);
  for (TSysFacet* f : Model.Facets)
    if ((f->Vertex[0]->Flags | f->Vertex[1]->Flags | f->Vertex[2]->Flags) & kLastBlendBand) f->Flags |= vfSelected;
}

void RefineLastMesh(TSysModel& Model, TGauge* Gauge, float MaxEdgeLength, int32_t ProgressEnd, int32_t ProgressStart) {
  const float l = MaxEdgeLength;
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  TSliverParams slivers;
  slivers.Filter = vfSelected;
  slivers.LineParam = 0.99f;
  slivers.CreaseParam = std::cos(std::numbers::pi_v<float> / 180);
  slivers.Ratio = 0.5f;
  auto clearSelection = [&] {
    Model.Facets.AndFlags(~vfSelected);
    Model.Vertices.AndFlags(~vfSelected);
  };
  for (int i = 0; i < 4; ++i) {
    LastBlendProgress(Gauge, ProgressStart + int32_t(std::nearbyint(double(i) * (ProgressEnd - ProgressStart) / 4)));
    float mean = 0, max = 0;
    Model.Facets.GetMeanMaxEdgeLength(mean, max);
    const float target = max - l > 0 && i < 3 ? l + std::sqrt(max - l) : 0.9f * l;
    clearSelection();
    SplitLongEdges(&Model, target);
    CleanSliverFacets(&Model, /*Remove=*/true, /*Colour=*/false, slivers);
    CleanMesh(&Model);
  }
  SplitLongEdges(&Model, l);
  clearSelection();
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  LastBlendProgress(Gauge, ProgressEnd);
}

void TriangulateBlendGap(TSysModel& Model, TGauge* Gauge, int32_t PointCount, int32_t ProgressEnd,
                         int32_t ProgressStart) {
  Model.FreeVertexFacetLinks();
  Model.Boundaries.Clear();
  {
    auto tri = std::make_unique<TwyTriangulateComponentB>();
    tri->MaxVertexDist = 3;
    // The blended points carry their texture coordinates in the scan
    // direction; taken as normals, those of unit length refused good
    // triangles and left holes.
    tri->UseScanNormals = false;
    const int32_t b = (ProgressEnd - ProgressStart) / 10;
    tri->Prepare(Model, Gauge, ProgressStart, ProgressStart + 8 * b);
    if (tri->Start(Model)) {
      const int64_t n = std::max<int32_t>(PointCount, 1);
      for (int64_t i = 1; tri->Step(Model); ++i)
        if (Gauge && i <= n)
          Gauge->SetProgress(ProgressStart + 8 * b +
                             int32_t(std::nearbyint(2.0 * b * double(std::min(i, n)) / double(n))));
    }
  }
  Model.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  LastBlendProgress(Gauge, ProgressEnd);
}

void ApplyBlendTexCoords(TSysModel& Model) {
  Model.BuildVertexFacetLinks(/*UsePool=*/true);
  auto write = [](TSysVertex* v, const TVector2f& uv) {
    for (TSysFacet* f : FacetsOf(v)) {
      const int32_t k = f->IndexOfVertex(v);
      if (k > 2) continue;
      TSysTexture* tex = f->GetTexCoords();
      if (tex == nullptr) {
        tex = new TSysTexture();
        f->SetTexCoords(tex);
      }
      tex->UV[k] = uv;
    }
  };
  for (TSysVertex* v : Model.Vertices) {
    if (const auto* scan = dynamic_cast<const TScanData*>(v->Data.Get())) {
      write(v, {scan->ScanDirection.X, scan->ScanDirection.Y});
      v->FreeData();
      continue;
    }
    for (TSysFacet* f : FacetsOf(v)) {
      const TSysTexture* tex = f->GetTexCoords();
      const int32_t k = f->IndexOfVertex(v);
      if (tex == nullptr || k > 2 || (tex->UV[k].X == 0 && tex->UV[k].Y == 0)) continue;
      write(v, tex->UV[k]);
      break;
    }
  }
}

void CombineLasts(TSysModel& Body, TSysModel* ToeLast, const T2DPrimitivePolyLine& First,
                  const T2DPrimitivePolyLine& Second, TGauge* Gauge, int32_t ProgressStart, int32_t ProgressEnd) {
  if (ToeLast == nullptr) return;
  // A boundary without a segment has no side: every vertex would count as
  // beyond it and the whole body last would go.
  if (First.PointCount() < 2 || Second.PointCount() < 2)
    throw Exception("Each boundary of the blend area needs at least two points");
  TSysModel& Toe = *ToeLast;
  const int32_t step = (ProgressEnd - ProgressStart) / 10;
  const bool textured =
      Body.Facets.First && Body.Facets.First->GetTexCoords() && Toe.Facets.First && Toe.Facets.First->GetTexCoords();
  const TLastBlendArea area = GetBlendFrame(First, Second);
  TLastBlendMarksGuard marks(Body);

  RefineLastMesh(Body, Gauge, 1.0f, ProgressStart + 2 * step, ProgressStart);

  auto bandBody = std::make_unique<TSysModel>();
  bandBody->Assign(Body);
  bandBody->BuildVertexFacetLinks(/*UsePool=*/true);
  auto bandToe = std::make_unique<TSysModel>();
  bandToe->Assign(Toe);
  RefineLastMesh(*bandToe, Gauge, 1.0f, ProgressStart + 4 * step, ProgressStart + 2 * step);
  bandToe->BuildVertexFacetLinks(/*UsePool=*/true);
  auto keptToe = std::make_unique<TSysModel>();
  keptToe->Assign(*bandToe);

  auto bodyCloud = std::make_unique<TSysModel>(), toeCloud = std::make_unique<TSysModel>();
  ExtractBandVertices(*bandBody, *bodyCloud, area);
  ExtractBandVertices(*bandToe, *toeCloud, area);

  // The body last beyond the first boundary and the toe last beyond the
  // second one.
  Body.BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : Body.Vertices)
    if (!IsOnKeepSide(v->Position(), First, area.Max1, area.Min1, area.Frame)) v->Flags |= vfSelected;
  CutLastAtFlaggedVertices(Body);
  keptToe->Vertices.AndFlags(~kLastBlendScratch);
  keptToe->BuildVertexFacetLinks(/*UsePool=*/true);
  for (TSysVertex* v : keptToe->Vertices)
    if (IsOnKeepSide(v->Position(), Second, area.Max2, area.Min2, area.Frame)) v->Flags |= vfSelected;
  CutLastAtFlaggedVertices(*keptToe);

  for (TSysModel* m : {bandBody.get(), bandToe.get(), &Body, keptToe.get()}) {
    m->Vertices.AndFlags(~kLastBlendScratch);
    m->Facets.AndFlags(~kLastBlendScratch);
    m->BuildVertexFacetLinks(/*UsePool=*/true);
    m->FindBoundaries();
  }

  auto blended = std::make_unique<TSysModel>();
  BlendLastCloud(*bodyCloud, *bandToe, First, Second, textured, *blended, area);
  BlendLastCloud(*toeCloud, *bandBody, Second, First, textured, *blended, area);
  const int32_t cloudPoints = bodyCloud->Vertices.Count + toeCloud->Vertices.Count;
  bodyCloud.reset();
  toeCloud.reset();

  TwyReduceComponentA reduce;
  reduce.PointDistance = 0.3f;
  reduce.MinClusterSize = 0;
  reduce.OVertexList = &blended->Vertices;
  if (reduce.Execute() != 0) throw Exception(reduce.GetMessageString());
  // The reduction gives every point scan data; only texture coordinates
  // travel in it, and an untextured combine must not leave it on the last.
  if (!textured) blended->Vertices.FreeVertexData();

  keptToe->Splines->Clear();
  Body.AppendModel(*keptToe, /*SelectedOnly=*/false);
  Body.AppendModel(*blended, /*SelectedOnly=*/false);
  keptToe.reset();
  blended.reset();

  TriangulateBlendGap(Body, Gauge, cloudPoints, ProgressEnd, ProgressStart + 4 * step);
  if (textured) ApplyBlendTexCoords(Body);

  CombineLastCurves(Body, Toe, area);

  SelectBandFacets(Body, area);
  CleanMesh(&Body);
  TijEdgeSwapComponentA swap;
  swap.Iterations = 2;
  swap.Level = 0.1f;
  swap.OnlyEdgeSwapping = false;
  swap.Selection = true;
  swap.KeepBoundary = true;
  swap.OModel = &Body;
  if (swap.Execute() != 0) throw Exception(swap.MessageText);
  LastBlendProgress(Gauge, ProgressEnd);
}
