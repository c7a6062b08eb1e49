#pragma once
// Space morphs: deformations of 3-D space given by a few controls (a point
// moved to another, a set of such pairs, pairs of line segments, a matrix,
// or one spline mapped onto another). Applied to every vertex and spline
// point of a model they bend it smoothly.

#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TSysModel;
class TSysSpline;
class TSysVertex;
class T2DPrimitivePolyLine;

class TniMorphBase : public TObject {
 public:
  TniMorphBase() = default;
  ~TniMorphBase() override = default;

  // Where the morph sends P at full amount.
  virtual TVector3f Morph(const TVector3f& P) = 0;
  // P moved by the amount's share of its morph (exactly P at 0, exactly the
  // morph at 1).
  void Apply(TVector3f& P);
  // Every vertex, then (after the normals) every spline control point.
  void MorphModel(TSysModel& Model);

  float Amount = 1.0f;

 protected:
  void ApplyToVertex(TSysVertex& V);
};

// Moves the source point onto the destination, the pull fading with a
// cosine to nothing at the radius.
class TniMorph_PointToPoint : public TniMorphBase {
 public:
  TniMorph_PointToPoint() = default;
  TVector3f Morph(const TVector3f& P) override;
  void SetRadius(float R);
  // Target's vertices (and splines, when they match point for point) take
  // Source's positions morphed; nothing for lists of unequal counts.
  void MorphModelInto(TSysModel& Source, TSysModel& Target);

  TVector3f SourcePoint{0, 0, 0};
  TVector3f DestinationPoint{0, 0, 0};
  float Radius = 20.0f;
  float SqrRadius = 400.0f;
};

class TniMorphPointPair : public TObject {
 public:
  TVector3f SourcePoint{};
  TVector3f DestinationPoint{};
  TVector3f Displacement{};
};

// The weighted mean of the pairs' displacements, weights (a + distance)^-b.
class TniMorph_PointToPointSet : public TniMorphBase {
 public:
  TniMorph_PointToPointSet() = default;
  TVector3f Morph(const TVector3f& P) override;
  // Planar: both points first projected onto the plane through the origin.
  void AddPair(const TVector3f& Source, const TVector3f& Destination);
  void Clear() { Pairs.clear(); }

  std::vector<std::unique_ptr<TniMorphPointPair>> Pairs;
  float A = 0.01f;
  float B = 2.0f;
  bool Planar = false;
  TVector3f PlaneNormal{0, 0, 0};
};

class TniMorphLinePair : public TObject {
 public:
  // The transform that maps the source segment onto the destination
  // segment: along the segment scaled by their length ratio, across it
  // turned rigidly.
  void UpdateTransform();

  TniMorphLinePair* Next = nullptr;
  TniMorphLinePair* Prev = nullptr;
  TMatrix4x4f Transform = IdentityMatrix4x4f;
  TVector3f SourceStart{};
  TVector3f SourceEnd{};
  TVector3f DestinationStart{};
  TVector3f DestinationEnd{};
};

// The weighted mean of the pairs' transforms' displacements, weighted by
// (length^p / (a + distance to the source segment))^b, optionally fading to
// nothing at the falloff radius from the nearest source segment.
class TniMorph_LinePairs : public TniMorphBase {
 public:
  TniMorph_LinePairs() = default;
  ~TniMorph_LinePairs() override;
  TniMorph_LinePairs(const TniMorph_LinePairs&) = delete;
  TniMorph_LinePairs& operator=(const TniMorph_LinePairs&) = delete;

  TVector3f Morph(const TVector3f& Q) override;
  TniMorphLinePair* AddPair(const TVector3f& SourceStart, const TVector3f& SourceEnd, const TVector3f& DestinationStart,
                            const TVector3f& DestinationEnd);
  // Takes ownership; planar, projects the four end points first.
  void Append(TniMorphLinePair* Pair);
  // Unlinks the pair (the caller owns it again).
  void Remove(TniMorphLinePair* Pair);
  // Every (x, y) of the polyline, read as a 3-D point, morphed.
  void MorphPolyLine(T2DPrimitivePolyLine& Line);

  TniMorphLinePair* FirstPair = nullptr;
  TniMorphLinePair* LastPair = nullptr;
  int32_t Count = 0;
  float A = 0.01f;
  float B = 2.0f;
  float P = 0.0f;
  float FalloffRadius = -1.0f;
  bool Planar = true;
  TVector3f PlaneNormal{0, 0, 1};
};

class TniMorph_Matrix : public TniMorphBase {
 public:
  TniMorph_Matrix() = default;
  TVector3f Morph(const TVector3f& P) override { return PointTransform4x4f(P, Matrix); }

  TMatrix4x4f Matrix = IdentityMatrix4x4f;
};

class TniMorph_VertexPair : public TObject {
 public:
  TSysVertex* SourceVertex = nullptr;
  TSysVertex* TargetVertex = nullptr;
};

// Space bent so that the source spline lies on the target spline: both are
// cut into matching stretches (between the optional vertex pairs) and
// sampled into line pairs of Step length along the source.
class TniMorph_SplineToSpline : public TniMorphBase {
 public:
  TniMorph_SplineToSpline() = default;
  ~TniMorph_SplineToSpline() override;

  // Builds the line pairs on first use; raises when the splines cannot be
  // mapped ("Cannot morph open spline into closed spline", "Cannot morph
  // into empty spline").
  TVector3f Morph(const TVector3f& P) override;
  void SetSourceSpline(TSysSpline* S);
  void SetTargetSpline(TSysSpline* S);
  void SetStep(float S);
  void AddVertexPair(TSysVertex* SourceVertex, TSysVertex* TargetVertex);
  void ClearVertexPairs();
  void FreeLinePairs() { LinePairs.reset(); }
  void BuildLinePairs();

  std::unique_ptr<TniMorph_LinePairs> LinePairs;
  TSysSpline* SourceSpline = nullptr;
  TSysSpline* TargetSpline = nullptr;
  float Step = 1.0f;
  std::vector<std::unique_ptr<TniMorph_VertexPair>> VertexPairs;
  float A = 0.01f;
  float B = 2.0f;
  float P = 0.0f;
  float FalloffRadius = -1.0f;
  bool Planar = false;
  TVector3f PlaneNormal{0, 0, 1};

 private:
  void AddStretch(TSysVertex* S0, TSysVertex* S1, TSysVertex* T0, TSysVertex* T1, bool OnceAround);
};
