#pragma once
// Combining two lasts: the heel and body of one last (the body last) and the
// toe of another (the toe last) joined across a band between two boundary
// polylines of the side view (XY plane). On the positive side of the first
// boundary the body last is kept, on the negative side of the second one
// the toe last; in the band every surface point of either last moves to its
// matching point on the other with the weight 0.5 - cos(pi s) / 2, s the
// point's share of the way from its own boundary to the other. The gap is
// closed by triangulation and the named curves are combined the same way
// (lasts/LastCurveCombineUnit.h).
//
// The routines of the last combine form, Qt-free: the form hands in its
// blend sketch's two polylines.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;
class TSysFacet;
class TSysVertex;
class T2DPrimitivePolyLine;
class TGauge;

// The blend frame and the boundaries' offset ranges (GetBlendFrame). A
// point's local coordinates are along = u . (P - o), offset = v . (P - o),
// with o the first boundary's first point, u the unit chord of the first
// boundary and v = (0, 0, 1) x u.
struct TLastBlendArea {
  const T2DPrimitivePolyLine* First = nullptr;
  const T2DPrimitivePolyLine* Second = nullptr;
  TMatrix4x4f Frame{};
  float Min1 = 1e6f, Max1 = -1e6f, Min2 = 1e6f, Max2 = -1e6f;
};

// The frame from the first boundary (the identity at the origin for an
// empty one) and the offset ranges of both, which start from 1e6 and -1e6
// (so an empty boundary keeps them).
TLastBlendArea GetBlendFrame(const T2DPrimitivePolyLine& First, const T2DPrimitivePolyLine& Second);

// Whether P (its X and Y) lies on the positive side of the boundary whose
// offset range is [Min, Max]: at or below Min negative, at or above Max
// positive, between them the enclosing segment nearest along decides; with
// none, positive.
bool IsOnKeepSide(const TVector3f& P, const T2DPrimitivePolyLine& Boundary, float Max, float Min,
                  const TMatrix4x4f& Frame);

// The distance of (P.x, P.y, 0) to the polyline; 1e6 with fewer than two
// points.
float DistanceToPolyLine(const TVector3f& P, const T2DPrimitivePolyLine& Boundary);

// 0.5 - cos(pi s) / 2 with s = DOwn / (DOwn + DOther); 0 when both are 0.
float LastBlendWeight(float DOwn, float DOther);

// The point of Other matching T with unit direction N: the centroid of the
// nearest facet within 1.0 whose corner normals agree with N, else Other's
// closest surface point; T itself and (0, 0) when Other has no facets.
// TexCoord is the inverse-distance mean of that facet's corner coordinates
// ((0, 0) when it has none). Builds Other's facet search cube.
void FindMatchingPoint(const TVector3f& T, const TVector3f& N, TVector3f& Match, TVector2f& TexCoord, TSysModel& Other);

// FindMatchingPoint for many points against one model that does not change
// meanwhile, with the same answers bit for bit. The facets' centroids go
// into a tree built once, with what the tests read of each facet kept
// beside them in the tree's order; a query descends to the nearest agreeing
// facet, bounded by the least distance found so far, and leaves to the
// single search only the answers that depend on its facet order (ties at
// the least distance) and the closest-point fallback.
class TLastMatchSearch {
 public:
  explicit TLastMatchSearch(TSysModel& Other);
  void Find(const TVector3f& T, const TVector3f& N, TVector3f& Match, TVector2f& TexCoord);

 private:
  // A node covers the facets [Begin, End) of the tree's order; an inner
  // node splits them at Split along Axis, the first half (not above Split)
  // in node First, the second (not below it) in First + 1.
  struct TNode {
    int32_t Begin = 0, End = 0, First = -1;
    int32_t Axis = 0;
    float Split = 0;
  };
  // What the matching tests read of a facet, in the tree's order.
  struct TFacetKeys {
    TVector3f Corner[3];
    TVector3f Normal[3];
    const TSysFacet* Facet;
  };
  struct TTreeItem {
    TVector3f Centroid;
    const TSysFacet* Facet;
  };
  // Fills node At with the facets [Begin, End) of Items, ordering them
  // below it.
  void Build(int32_t At, int32_t Begin, int32_t End, std::vector<TTreeItem>& Items);
  void Scan(const TNode& Leaf, const TVector3f& T, const TVector3f& N, float& Best, int32_t& Found, bool& Tie) const;

  TSysModel& Other_;
  // False when a corner is not finite: every query takes the single search.
  bool Usable_ = false;
  // No facet with a corner within 1.0 of a point has its centroid farther.
  float Cap_ = 1e6f;
  std::vector<TNode> Nodes_;
  std::vector<TVector3f> Centroids_;
  std::vector<TFacetKeys> Keys_;
};

// Cuts a copy of a last down to the facets touching its band vertices (those
// between the boundaries, flag bit $80) and adds a point to Cloud for each
// band vertex: scan data with the vertex's first corner normal as direction
// and 1 as value, LinkTarget the band vertex. Needs the links.
void ExtractBandVertices(TSysModel& Model, TSysModel& Cloud, const TLastBlendArea& Area);

// Flags the band vertices ($80) and selects (bit 0) every facet with one.
void SelectBandFacets(TSysModel& Model, const TLastBlendArea& Area);

// Splits the edges down to MaxEdgeLength in four passes with sliver repair
// and clean-up, a last split at MaxEdgeLength and normals recomputed;
// progress from ProgressStart to ProgressEnd.
void RefineLastMesh(TSysModel& Model, TGauge* Gauge, float MaxEdgeLength, int32_t ProgressEnd, int32_t ProgressStart);

// Closes the gaps between the facets and the loose points of the model by
// an advancing front (MaxVertexDist 3). A front that cannot start is
// reported by the triangulation and leaves the model as it is.
void TriangulateBlendGap(TSysModel& Model, TGauge* Gauge, int32_t PointCount, int32_t ProgressEnd,
                         int32_t ProgressStart);

// Writes the texture coordinate carried by a vertex's scan data (the first
// two components of its direction) into its facets' corners and frees the
// data; other vertices spread their first non-zero corner coordinate.
void ApplyBlendTexCoords(TSysModel& Model);

// Combines Body (changed in place) with Toe (read only; its links and
// facet search cube may be built) across the band of the two boundaries,
// curves included; nothing without a toe last. Raises Exception, with
// nothing changed, when a boundary has fewer than two points. Vertex and facet flag bits 0, 6 and 7 of Body are clear
// on every exit. Exceptions of the components pass to the caller.
void CombineLasts(TSysModel& Body, TSysModel* Toe, const T2DPrimitivePolyLine& First,
                  const T2DPrimitivePolyLine& Second, TGauge* Gauge, int32_t ProgressStart, int32_t ProgressEnd);
