#pragma once
// Per-vertex data of the curvature and morph components: the vertex normal
// with its curvature estimate, and the shape descriptor with the rest
// position, displacement and matches of a morph.

#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "model/curves/VeDataPermUnit.h"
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
