#include "model/curves/VeDataPermUnit.h"

#include "meshops/puMorphBaseComponentA.h"
#include "model/core/kuSysCoreUnit.h"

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

namespace {

template <class T>
TVeDataPermBase* CopyAs(const TVeDataPermBase* source) {
  auto* typed = dynamic_cast<const T*>(source);
  return typed ? new T(*typed) : nullptr;
}

}  // namespace

TVeDataPermBase* CopyVertexData(const TVeDataPermBase* Source) {
  if (Source == nullptr) return nullptr;
  switch (Source->Kind() & 0x7F) {
    case vdkScanData:
      return CopyAs<TScanData>(Source);
    case vdkCalibData:
      return CopyAs<TCalibData>(Source);
    case vdkSplineVertexData:
      return CopyAs<TSplineVertexData>(Source);
    case vdkExtendedScanData:
      return CopyAs<TExtendedScanData>(Source);
    case vdkMorphData:
      return CopyAs<TvdtMorphData>(Source);
    case vdkNormalData:
      return CopyAs<TvdtNormalData>(Source);
    case vdkTextureData:
      return CopyAs<TDataPermTextureData>(Source);
    default:
      return nullptr;
  }
}
