#include "meshops/puMorphBaseComponentA.h"

#include <algorithm>

#include "geometry/pu3DUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

namespace {

std::unique_ptr<TSysVertexPointerList> CopyList(const TSysVertexPointerList* source) {
  auto copy = std::make_unique<TSysVertexPointerList>();
  if (source)
    for (TSysVertex* v : *source) copy->Add(v);
  return copy;
}

}  // namespace

TvdtNormalData::TvdtNormalData(const TvdtNormalData& Source)
    : TVeDataPermBase(), Normal(Source.Normal), Curvature(Source.Curvature) {}

TvdtMorphData::TvdtMorphData()
    : Candidates(std::make_unique<TSysVertexPointerList>()),
      ReverseCandidates(std::make_unique<TSysVertexPointerList>()) {}

TvdtMorphData::TvdtMorphData(const TvdtMorphData& Source)
    : TvdtNormalData(Source),
      RestPosition(Source.RestPosition),
      Displacement(Source.Displacement),
      DisplacementLength(Source.DisplacementLength),
      Candidates(CopyList(Source.Candidates.get())),
      ReverseCandidates(CopyList(Source.ReverseCandidates.get())),
      ScratchDistance(Source.ScratchDistance) {
  std::copy(std::begin(Source.Descriptor), std::end(Source.Descriptor), std::begin(Descriptor));
}

void TvdtMorphData::Reset(TSysVertex* Vertex, int32_t Rings) {
  Neighbourhood = GetVertexRings(Vertex, Rings, 4);
  Candidates->Clear();
  ReverseCandidates->Clear();
  RestPosition = Vertex->Position();
  Displacement = {0, 0, 0};
  DisplacementLength = 0.0f;
}
