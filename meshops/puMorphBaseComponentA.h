#pragma once
// Per-vertex data of the curvature and morph components (the vertex normal
// with its curvature estimate, and the shape descriptor with the rest
// position, displacement and matches of a morph), the 7-D search cube over
// descriptors, the morph base and the curvature colouring.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "model/search/puUtilUnit.h"
#include "platform/PointerList.h"

class TSysVertex;

using TSysVertexPointerList = TPointerList<TSysVertex>;

class TvdtNormalData : public TVeDataPermBase {
 public:
  TvdtNormalData() = default;
  // Every value; the copy has no neighbourhood list.
  TvdtNormalData(const TvdtNormalData& Source);

  uint8_t Kind() const override { return vdkNormalData; }

  TVector3f Normal{};
  float Curvature = 0.0f;
  // The vertex itself first, then its neighbourhood; owned, nil until made.
  std::unique_ptr<TSysVertexPointerList> Neighbourhood;
};

class TvdtMorphData : public TvdtNormalData {
 public:
  TvdtMorphData();
  // Every value, own copies of the two candidate lists (same entries), no
  // neighbourhood list.
  TvdtMorphData(const TvdtMorphData& Source);

  uint8_t Kind() const override { return vdkMorphData; }
  // Starts a morph afresh at Vertex: its neighbourhood within Rings facet
  // rings (not expanding past vertices with flag bit 2), no candidates, rest
  // position at the vertex, no displacement.
  void Reset(TSysVertex* Vertex, int32_t Rings);

  float Descriptor[7] = {};
  TVector3f RestPosition{};
  TVector3f Displacement{};
  float DisplacementLength = 0.0f;
  // Up to five vertices of the other model with the nearest descriptors.
  std::unique_ptr<TSysVertexPointerList> Candidates;
  // Vertices of the other model that chose this vertex as a candidate.
  std::unique_ptr<TSysVertexPointerList> ReverseCandidates;
  float ScratchDistance = 0.0f;
};

class TSysModel;
class TSysFacet;
class TpuSelfIntersectComponentA;

// Vertices sorted into a fixed grid of 6 cells along each of the seven
// descriptor dimensions, so that a vertex's likely matches on another model
// are found among the vertices of at most 3^7 neighbouring cells.
class T7DsearchCube : public TObject {
 public:
  static constexpr int32_t CellsPerDimension = 6;
  static constexpr int32_t CellCount = 279936;  // 6^7

  // The box spans the model's facet-search-cube box in dimensions 1-3, -1 to
  // 1 in 4-6 and MinCurvature to MaxCurvature in 7; no cell exists yet.
  T7DsearchCube(TSysModel& Model, float MinCurvature, float MaxCurvature);

  // Empties every cell, then files every vertex carrying morph data, in
  // vertex-list order, into the cell of its descriptor.
  void Fill(TSysModel& Model);
  // Clears List and appends the vertices of the cells within one cell of
  // Data's cell along each dimension, dimension 1 outermost.
  void Collect(const TvdtMorphData& Data, TSysVertexPointerList& List) const;

  // The up to Count (at most 5) vertices of those Collect would list whose
  // descriptors lie nearest to Data's (squared 7-D distance), nearest first
  // with ties in Collect's order, and their squared distances; answers how
  // many. A tree over the filed descriptors finds them without walking every
  // vertex of the 3^7 cells, which on a large model hold thousands.
  int32_t FindNearest(const TvdtMorphData& Data, int32_t Count, TSysVertex** Found, float* Distances) const;

  // The cell along one dimension (0-based Dimension; 6 is the curvature),
  // clamped to 0..5 so that descriptors scaled past their range still land
  // in the grid.
  static int32_t CellAlong(int32_t Dimension, float D);
  static int32_t CellIndex(const float Descriptor[7]);

  TpuBoundBox7f Box;

 private:
  // One list per cell, made by the first Fill; a cell without vertices
  // holds nil.
  std::vector<std::unique_ptr<TSysVertexPointerList>> Cells;

  // A filed vertex with its descriptor as filed, its cell along each
  // dimension and its place in Collect's order (by cell, then by list).
  struct TEntry {
    float D[7];
    uint8_t Cell[7];
    int32_t Rank;
    TSysVertex* Vertex;
  };
  // A k-d tree node over Entries[Begin, End): the box of its descriptors
  // and of their cells; a leaf has no children (Left < 0).
  struct TNode {
    float Min[7], Max[7];
    uint8_t CellMin[7], CellMax[7];
    int32_t Begin, End;
    int32_t Left = -1, Right = -1;
    int32_t SplitDimension = 0;
    float SplitValue = 0;
  };
  int32_t BuildNode(int32_t Begin, int32_t End);
  // The tree is only used with finite descriptors; otherwise the distances
  // can be NaN, whose comparisons only the plain walk settles as before.
  bool TreeUsable = false;
  std::vector<TEntry> Entries;
  std::vector<TNode> Nodes;
};

// The morph data of V; nil when V carries none.
TvdtMorphData* MorphDataOf(const TSysVertex* V);
// The normal (or morph) data of V; nil when V carries none.
TvdtNormalData* NormalDataOf(const TSysVertex* V);

// Mean of (N - V) . n / |N - V|^2 over the vertices N within Radius of V
// (not expanding past crease vertices, flag bit 2), divided by the number
// collected with V itself; 0 for a vertex alone.
void EstimateVertexCurvature(TvdtNormalData& Data, TSysVertex* Vertex, float Radius);
// Up to five vertices of Cube with the nearest descriptors, nearest first
// (T7DsearchCube::FindNearest).
void FindMorphCandidates(TvdtMorphData& Data, TSysVertex* Vertex, const T7DsearchCube& Cube);
// Tells each of Vertex's candidates that Vertex chose it.
void RegisterReverseCandidates(TvdtMorphData& Data, TSysVertex* Vertex);
// T: the mean of the candidates' and the reverse candidates' means (the rest
// position without either), moved onto TargetModel along the normal when
// that line meets it. The displacement follows.
void ComputeMorphTarget(TvdtMorphData& Data, TSysModel& TargetModel, TVector3f& T);
// The vertex (Data's owner, first in its neighbourhood) takes the mean
// displacement of the neighbourhood entries without any of Mask's bits;
// those bits are then cleared on it. Nothing when no entry counts.
void SmoothDisplacement(TvdtMorphData& Data, uint32_t Mask);
// The vertex moves to the mean of its neighbourhood: a crease vertex to the
// mean of the crease entries, any other to the mean with crease entries
// counted twice.
void AverageRingPosition(TvdtMorphData& Data);

// Crease marking of the morph: the sharp-edge chains of Model with their
// vertices carrying flag value 4 (and only those).
void MarkMorphCreases(TSysModel& Model, int32_t ChainLength, float Threshold);

// What the morph, warp and average-model components share: the curvature
// estimate and the application of a computed morph with a factor. The
// output model is the source and is morphed in place.
class TpuMorphBaseComponentA : public TOperationComponent {
  WB_CLASS(TpuMorphBaseComponentA, TOperationComponent)
  TpuMorphBaseComponentA();
  ~TpuMorphBaseComponentA() override;

  bool CanExecute() const override { return true; }

  // Every vertex of Model gets a new data object of that kind.
  static void CreateMorphData(TSysModel& Model);
  static void CreateNormalData(TSysModel& Model);
  // Normal and curvature of every vertex of Model (which carries normal or
  // morph data), with the range and the mean of the curvatures.
  void ComputeCurvature(TSysModel& Model, float& Min, float Radius, float& Max, float& Mean, int32_t ProgressFrom,
                        int32_t ProgressTo);
  // With a ready morph every output vertex (and the textured copy's) goes
  // to rest + Factor x displacement and the splines follow; the normals are
  // recomputed either way. Answers the number of fold entries; with
  // SelfIntersections, that count of self-intersections too. No search is
  // rebuilt, so a slider can call it freely.
  int32_t ApplyMorph(int32_t* SelfIntersections, float Factor);
  // P moved by Factor times the displacement interpolated on the nearest
  // rest facet; (0, 0, 0) without a ready morph, P without facets.
  void MorphPoint(const TVector3f& P, TVector3f& Result, float Factor);
  void MorphSplines(float Factor);
  // The output facet whose rest triangle lies nearest to P, and the nearest
  // point Q on it; nil (Q = P) without facets.
  TSysFacet* FindNearestRestFacet(const TVector3f& P, TVector3f& Q);

  bool MorphReady = false;
  std::unique_ptr<TpuSelfIntersectComponentA> SelfIntersectionFinder;
  float FoldAngle = 140.0f;
  TSysModel* TargetModel = nullptr;
  TSysModel* TextureSource = nullptr;
  TSysModel* TexturedCopy = nullptr;
};

// Colours a mesh by the curvature estimate: red-ish bands for convex, blue
// for concave, grey within the colour tolerance.
class TpuCurvatureComponentA : public TpuMorphBaseComponentA {
  WB_CLASS(TpuCurvatureComponentA, TpuMorphBaseComponentA)
  TpuCurvatureComponentA() = default;

  // 0; -1 without output model; 1 for a point cloud; -1 with the text of a
  // failure.
  int32_t Execute() override;

  float Radius = 0.0f;
  bool AutomaticRadius = true;
  float CreaseThreshold = 0.0f;
  int32_t CreaseChainLength = 0;
  float ColorTolerance = 0.0f;
};
