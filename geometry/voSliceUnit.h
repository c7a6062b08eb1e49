#pragma once
// Slices and slice layers: a slice is one contour of a plane section of a
// model, or one tool path, as an ordered chain of points that is open or
// closed; a layer holds the slices of one cutting plane. The section
// routines fill layers, the features pick, measure and turn slices into
// splines, and tool paths are untangled, cleaned and crossed by rays.
//
// A slice's chain is never a ring: a closed slice has an implied segment
// from Last back to First. Slices own their vertices, layers their slices.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/SysLinkedList.h"
#include "platform/ObjectRoot.h"
#include "platform/PointerList.h"

class TSysEdgeVertexPtrList;
class TSysSpline;
class TSysSplineList;

class TvoSliceVertex : public TObject {
 public:
  TvoSliceVertex() = default;
  explicit TvoSliceVertex(const TVector3f& APosition) : Position(APosition) {}

  TVector3f Position{};
  // The normal of the facet that was cut; zero for slices made from a
  // boundary loop or a file.
  TVector3f Normal{};
  TvoSliceVertex* Next = nullptr;
  TvoSliceVertex* Prev = nullptr;
  uint8_t Flags = 0;
  uint32_t Colour = 0x8000;
  // Not owned: copies share it.
  TObject* Data = nullptr;
};

class TvoSlice : public TObject {
 public:
  TvoSlice() = default;
  // One vertex per loop node from the first, with the model vertex's
  // position, flags byte and colour; closed when the links come back to the
  // first node.
  static TvoSlice* CreateFromBoundary(const TSysEdgeVertexPtrList& Loop);
  // A copy of every vertex (the data references shared) and Closed; an empty
  // open slice for nil.
  static TvoSlice* CreateCopy(const TvoSlice* Source);
  ~TvoSlice() override { syslist::DeleteAll(*this); }
  TvoSlice(const TvoSlice&) = delete;
  TvoSlice& operator=(const TvoSlice&) = delete;

  void Append(TvoSliceVertex* V) { syslist::LinkLast(*this, V); }
  void Prepend(TvoSliceVertex* V) { syslist::LinkFirst(*this, V); }
  // Takes V out of the chain without freeing it; nothing for a vertex of
  // another slice.
  void Unlink(TvoSliceVertex* V);
  bool Contains(const TvoSliceVertex* V) const;
  void Reverse();
  // Mean of the positions, summed in double; the origin when empty.
  TVector3f Centroid() const;
  // Along the chain, without the closing segment even when Closed.
  float Length() const;
  // The principal axis (largest variance) of the positions.
  void MainAxis(TVector3f& Axis) const;
  // A new spline, one control point per vertex, closed like the slice.
  TSysSpline* ToSpline() const;
  // Moves every vertex of a closed slice (of three or more) by Distance
  // within the plane, inward for a positive one on a contour turning
  // counter-clockwise seen from the normal; then removes zigzags and sharp
  // corners and, with Untangle, cuts out the loops the offset made.
  void OffsetInPlane(const TVector3f& PlanePoint, const TVector3f& PlaneNormal, float Distance, bool Untangle);

  // for (TvoSliceVertex* V : Slice); the body may free the vertex it is on.
  syslist::TNodeIterator<TvoSliceVertex, &TvoSliceVertex::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  TvoSliceVertex* First = nullptr;
  TvoSliceVertex* Last = nullptr;
  int32_t Count = 0;
  bool Closed = false;
  TvoSlice* Next = nullptr;
  TvoSlice* Prev = nullptr;
};

class TvoSliceLayer : public TObject {
 public:
  TvoSliceLayer() = default;
  ~TvoSliceLayer() override { Clear(); }
  TvoSliceLayer(const TvoSliceLayer&) = delete;
  TvoSliceLayer& operator=(const TvoSliceLayer&) = delete;

  void Add(TvoSlice* Slice) { syslist::LinkLast(*this, Slice); }
  // Unlinks a slice of the layer, which the caller then owns; nothing for
  // another slice.
  void Remove(TvoSlice* Slice);
  void Clear() { syslist::DeleteAll(*this); }

  // for (TvoSlice* S : Layer); the body may free the slice it is on.
  syslist::TNodeIterator<TvoSlice, &TvoSlice::Next> begin() const { return {First, Count}; }
  syslist::TEnd end() const { return {}; }

  TvoSlice* First = nullptr;
  TvoSlice* Last = nullptr;
  int32_t Count = 0;
};

// The slice holding the vertex nearest to P (the first of equal ones); the
// first slice when no slice has a vertex, nil for an empty layer.
TvoSlice* NearestSliceInLayer(const TvoSliceLayer& Layer, const TVector3f& P);
// The distance from P to the nearest vertex; 1e15 for an empty slice.
float SliceDistanceToPoint(const TvoSlice& Slice, const TVector3f& P);
// The slice's width along the line through P in Direction: of the vertices
// ahead of P and of those behind it, the one nearest to the line gives a
// foot on the line; the distance between the two feet. 0 when either side
// has no vertex.
float SliceWidthAlong(const TvoSlice& Slice, const TVector3f& P, const TVector3f& Direction);
// Frees every slice but the one with the most vertices (the first of equal
// ones).
void KeepLargestSlice(TvoSliceLayer& Layer);
// Mean of all vertices of all slices (double sums); the origin when none.
TVector3f SliceLayerCentroid(const TvoSliceLayer& Layer);
// A new list with ToSpline of each slice in order.
TSysSplineList* SliceLayerToSplineList(const TvoSliceLayer& Layer);
// A new spline, one control point per loop node from the first, closed
// like the loop.
TSysSpline* BoundaryToSpline(const TSysEdgeVertexPtrList& Loop);

// ---------------------------------------------------------------------------
// Contour clean-up for offsets and tool paths (voSliceUnitContours.cpp)

// The parameter along A-B (in [0, 1]) where A-B crosses C-D in xy; -1 when
// they do not cross or are parallel (|cross| <= 1e-6).
float SegmentCrossing2D(const TVector3f& A, const TVector3f& B, const TVector3f& C, const TVector3f& D);
// Removes the xy self-crossings of a closed slice by reversing the stretch
// between each pair of crossing segments; open slices are left alone.
void UntangleSlice(TvoSlice& Slice);
void UntangleLayer(TvoSliceLayer& Layer);
// The same in the plane's own coordinates; a crossing is repaired by
// reversing the stretch, or (ReverseStretch false) by cutting out the loop
// between the two crossing segments.
void UntangleSliceInPlane(const TVector3f& PlanePoint, const TVector3f& PlaneNormal, TvoSlice& Slice,
                          bool ReverseStretch);
// Collapses the segments at which the chain folds back twice, never below
// three vertices.
void RemoveZigzags(TvoSlice& Slice);
// Pulls corners that turn more sharply than MinCos (the cosine between the
// segments) toward their neighbours' midpoint, dropping vertices whose
// segments become short; never below six vertices.
void SoftenSharpCorners(TvoSlice& Slice, double MinCos);
// Turns each slice of more than five vertices counter-clockwise about the z
// axis and inserts vertices where it crosses the +x, +y, -x and -y
// half-axes in xy (exactly on them), the +x crossing becoming the first.
void AddAxisCrossings(TvoSliceLayer& Layer);
// The parameters m >= 0 at which RayPoint + m RayDirection crosses the
// slice's segments in xy, in segment order, as a new list of TvoSingleClass
// that the caller frees with its items.
TList* RayCrossingsOfSlice(const TVector3f& RayPoint, const TVector3f& RayDirection, const TvoSlice& Slice);
// The parameters t of every sign at which the whole line P + t Dir crosses
// the slice's segments in xy (the closing segment of a closed slice too),
// each crossing within its segment's ends [0, 1], in segment order; segments
// parallel to the line (|determinant| <= 1e-6) give none. A new list of
// TvoSingleClass that the caller frees with its items.
TList* IntersectLineWithSlice2D(const TVector3f& P, const TVector3f& Dir, const TvoSlice& Slice);
// The same parameters appended to Parameters, for loops that cast many lines.
void LineCrossingsOfSlice2D(const TVector3f& P, const TVector3f& Dir, const TvoSlice& Slice,
                            std::vector<float>& Parameters);
