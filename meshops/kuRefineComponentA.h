#pragma once
// Refinement by one step of Loop subdivision: every refined facet is split
// into four, the new vertices on the sides are placed by the Loop edge rule
// and the old vertices moved by the Loop vertex rule, computed from an
// unchanged copy of the mesh. Sides whose facets bend by more than
// MaxEdgeAngle degrees stay creases (their new vertex is the midpoint and
// their ends keep their places). With Selection only the selected facets are
// split into four; their unselected neighbours are split into fans so that
// no crack opens, and the vertices on the selection border stay (so the
// sides from them get their midpoint, as creases do).
//
// The run works on OModel (a copy of IModel when one is given), which needs
// no further copy: the old facets go only once every piece is made. A
// failure, a cancel through the gauge included, puts OModel back as it was
// before the run. Vertex marks 0x40 and 0x80 and facet mark 0x40 are borrowed.

#include <cstdint>

#include "meshops/VertexTypeDataUnit.h"
#include "model/operations/OperationComponentUnit.h"

class TSysFacet;
class TSysVertex;

class TRefineVertexData : public TVertexTypeDataVertex {
 public:
  // The position before the run.
  TVector3f Original{};
};

constexpr uint8_t kOnSelectionBorder = 2;

class TRefineAndTextureVertexData : public TRefineVertexData {
 public:
  TVector2f TexCoord{};
  uint8_t TexCoordKnown = 0;
  // 1 a corner of a selected facet, kOnSelectionBorder one of an unselected
  // facet too (set on a run on the selection only).
  uint8_t OnSelection = 0;
  // The vertex's position in the ring before the run.
  uint32_t Ring = 0;
};

class TRefineFacetData : public TObject {
 public:
  // The new vertex of side i (corner i to corner i + 1), once bit i of
  // SideFlags says it has one.
  TSysVertex* Midpoint[3] = {nullptr, nullptr, nullptr};
  // Their positions in the vertex ring (the midpoints follow the old
  // vertices in the order they are made).
  uint32_t MidpointRing[3] = {0, 0, 0};
  uint8_t SideFlags = 0;
  // 1 for a facet the model held before the run, 0 for the pieces of a fan
  // split.
  uint8_t Old = 0;
  // The facet's own Index, which names its work data during the run.
  int32_t Index = 0;
};

class TkuRefineComponentA : public TOperationComponent {
  WB_CLASS(TkuRefineComponentA, TOperationComponent)
  TkuRefineComponentA() { Selection = true; }

  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  // Degrees; 180 or more means every side is smooth.
  void SetMaxEdgeAngle(float Degrees);
  float GetMaxEdgeAngle() const;
  // Kept for the offset-surface code that sets it; the run does not read it.
  void SetCurvatureAngle(float Degrees);
  float GetCurvatureCosine() const { return CurvatureCosine; }
  float GetMaxEdgeCosine() const { return MaxEdgeCosine; }

  static void DeclareProperties(TPropertyTable<TkuRefineComponentA>& p) { WB_PROPERTY(MaxEdgeAngle); }

 private:
  // -10 for no limit.
  float MaxEdgeCosine = -1.0f;
  float CurvatureCosine = 0.93f;
};
