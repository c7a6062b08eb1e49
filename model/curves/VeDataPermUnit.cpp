/*
 * Copies the data object a vertex carries and finds the scan data among such objects.
 * CopyVertexData picks the class by kind code: core kinds go through their copy constructors,
 * three further kinds through a table that RegisterVertexDataCopier must have filled before such a
 * copy. Scan data owns its list of linked vertices, which is created with the first link.
 */
#include "model/curves/VeDataPermUnit.h"

#include <string>

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

// LinkedVertices keeps its null default: the destructor frees the list, so a pointer shared with
// the copy would be freed twice.
TScanData::TScanData(const TScanData& Source)
    : TVeDataPermBase(), ScanQuality(Source.ScanQuality), ScanDirection(Source.ScanDirection) {}

TScanData::~TScanData() { SysFreeAndNil(LinkedVertices); }

bool TScanData::AddLink(TSysVertex* Vertex) {
  if (LinkedVertices == nullptr) LinkedVertices = new TSysVertexPtrList();
  return LinkedVertices->AddUnique(Vertex);
}

void TScanData::RemoveLink(TSysVertex* Vertex) {
  if (LinkedVertices) LinkedVertices->Remove(Vertex);
}

TExtendedScanData::TExtendedScanData(const TExtendedScanData& Source)
    : TScanData(Source),
      AuxVector(Source.AuxVector),
      AuxByte(Source.AuxByte),
      AuxWord1(Source.AuxWord1),
      AuxWord2(Source.AuxWord2),
      AuxByte2(Source.AuxByte2) {}

const TScanData* ScanDataOf(const TSysVertex* Vertex) {
  return Vertex != nullptr ? dynamic_cast<const TScanData*>(Vertex->Data.Get()) : nullptr;
}

TExtendedScanData* ExtendedScanDataOf(const TSysVertex* Vertex) {
  // The whole kind byte is compared, without the mask CopyVertexData applies, and the static_cast
  // below relies on this test alone.
  if (Vertex == nullptr || Vertex->Data == nullptr || Vertex->Data->Kind() != vdkExtendedScanData) return nullptr;
  return static_cast<TExtendedScanData*>(Vertex->Data.Get());
}

namespace {

// The copiers of the kinds above the core, by kind (the low seven bits).
TVertexDataCopier (&RegisteredCopiers())[128] {
  // A local static is ready from the first call on, so a copier can be registered even during
  // another unit's static initialisation.
  static TVertexDataCopier copiers[128] = {};
  return copiers;
}

TVeDataPermBase* CopyRegistered(const TVeDataPermBase* Source) {
  const uint8_t kind = Source->Kind() & 0x7F;
  TVertexDataCopier copier = RegisteredCopiers()[kind];
  if (copier == nullptr)
    throw EInvalidOperation("No copy of the per-vertex data of kind " + std::to_string(kind) + " is registered");
  return copier(Source);
}

}  // namespace

void RegisterVertexDataCopier(uint8_t Kind, TVertexDataCopier Copier) { RegisteredCopiers()[Kind & 0x7F] = Copier; }

TVeDataPermBase* CopyVertexData(const TVeDataPermBase* Source) {
  if (Source == nullptr) return nullptr;
  switch (Source->Kind() & 0x7F) {
    case vdkScanData:
      return CopyVertexDataAs<TScanData>(Source);
    case vdkCalibData:
      return CopyVertexDataAs<TCalibData>(Source);
    case vdkSplineVertexData:
      return CopyVertexDataAs<TSplineVertexData>(Source);
    case vdkExtendedScanData:
      // This kind needs its own case: copied as a TScanData, the object would lose its Aux fields.
      return CopyVertexDataAs<TExtendedScanData>(Source);
    case vdkMorphData:
    case vdkNormalData:
    case vdkVentSplineCPInfo:
      return CopyRegistered(Source);
    case vdkTextureData:
      return CopyVertexDataAs<TDataPermTextureData>(Source);
    default:
      return nullptr;
  }
}
