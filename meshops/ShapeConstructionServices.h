#pragma once
// What some mesh operations ask of the shape construction: the fillets, the
// rim loft, the collision detection and the TrueType glyph mesher are built
// with the interactive tools, which register a maker for each here at
// start. Asking for one that is not registered raises an exception that
// says so, which the asking component reports as its failure.

#include <cstdint>
#include <memory>

#include "foundation/math/wyMath3DTypes.h"

class TOperationComponent;
class TSysEdgeVertexPtrList;
class TSysModel;
class TStream;
class TpuCollisionBaseComponentA;

// The rounding of a tube's end at a plane (the canal-tip fillet), set up on
// Model in place; the caller shares its gauge and runs it.
struct TPlaneFilletRequest {
  TSysModel* Model = nullptr;
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 1};
  TVector3f LocalDirection{1, 0, 0};
  float WallDistance = 10.0f;
  float PlateauDistance = 10.0f;
  float Extend = 0;
};
using TPlaneFilletMaker = std::unique_ptr<TOperationComponent> (*)(const TPlaneFilletRequest& Request);
void RegisterPlaneFilletMaker(TPlaneFilletMaker Maker);
std::unique_ptr<TOperationComponent> MakePlaneFillet(const TPlaneFilletRequest& Request);

// The smoothing fillet along a chain of edge vertices, set up on Model in
// place. Its passes are fixed (one swap-and-smooth pass, refinement, two
// more), so it takes no count of relaxation rounds.
struct TSmoothEdgeFilletRequest {
  TSysModel* Model = nullptr;
  TSysEdgeVertexPtrList* Edge = nullptr;
  float Radius = 0;
};
using TSmoothEdgeFilletMaker = std::unique_ptr<TOperationComponent> (*)(const TSmoothEdgeFilletRequest& Request);
void RegisterSmoothEdgeFilletMaker(TSmoothEdgeFilletMaker Maker);
std::unique_ptr<TOperationComponent> MakeSmoothEdgeFillet(const TSmoothEdgeFilletRequest& Request);

// The Hermite loft that joins the two boundary loops of Model with a band
// of facets, set up on Model in place; ReferenceEar, when given, is the
// model the band is moved towards.
struct TRimLoftRequest {
  TSysModel* Model = nullptr;
  bool RefineDecimate = false;
  int32_t NumExtendSelection = 1;
  bool Smooth = false;
  int32_t SmoothIterations = 2;
  float SmoothLevel = 0.625f;
  bool OptimizeLoft = false;
  float WeightFactorTop = 1.0f;
  float WeightFactorBottom = 1.0f;
  TSysModel* ReferenceEar = nullptr;
};
using TRimLoftMaker = std::unique_ptr<TOperationComponent> (*)(const TRimLoftRequest& Request);
void RegisterRimLoftMaker(TRimLoftMaker Maker);
std::unique_ptr<TOperationComponent> MakeRimLoft(const TRimLoftRequest& Request);

// The exact facet intersections of Object's facets with Mesh, found by a
// collision detection that has run; its collision flag and intersection
// list hold the outcome.
using TFacetCollisionDetector = std::unique_ptr<TpuCollisionBaseComponentA> (*)(TSysModel& Mesh, TSysModel& Object);
void RegisterFacetCollisionDetector(TFacetCollisionDetector Detector);
std::unique_ptr<TpuCollisionBaseComponentA> DetectFacetCollisions(TSysModel& Mesh, TSysModel& Object);

// One character's glyph mesher on an open font file: ReadFontTables, then
// LoadGlyph of GlyphIndexOf, AddGlyphToModel (which advances the pen),
// ReleaseUnusedVertices and optionally CloseGlyphEnds.
class ITextGlyphMesher {
 public:
  virtual ~ITextGlyphMesher() = default;
  // Raises an Exception with the reason for a damaged or unusable font.
  virtual void ReadFontTables() = 0;
  virtual int32_t GlyphIndexOf(TStream& Stream, uint32_t Code) = 0;
  // 0 loaded, 1 no such glyph, 2 nothing to mesh (a space).
  virtual int32_t LoadGlyph(TSysModel& Model, int32_t GlyphIndex) = 0;
  virtual void AddGlyphToModel(TSysModel& Model, float& PenX) = 0;
  virtual void CloseGlyphEnds(TSysModel& Model) = 0;
  virtual void ReleaseUnusedVertices(TSysModel& Model) = 0;
  // Model units per font unit.
  virtual float GetScale() const = 0;
};
using TTextGlyphMesherMaker = std::unique_ptr<ITextGlyphMesher> (*)(TStream& Stream, float LetterSpacing,
                                                                    float TextHeight, int32_t Layers, float Depth,
                                                                    int32_t Subdivisions);
void RegisterTextGlyphMesherMaker(TTextGlyphMesherMaker Maker);
// The registered maker; raises when there is none.
TTextGlyphMesherMaker TextGlyphMesherMaker();
