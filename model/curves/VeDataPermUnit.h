#pragma once
// The data object a vertex may carry: where a point came from or what it is
// for. Each class answers a one-byte kind code by which vertex copies choose
// the copy constructor and by which callers test what a vertex carries.

#include <bit>
#include <cstddef>
#include <cstdint>

#include "foundation/math/wyMath3DUnit.h"
#include "model/search/ScanAxisPosition.h"
#include "platform/ObjectRoot.h"

class TSysVertex;
class TSysVertexPtrList;

enum : uint8_t {
  vdkScanData = 1,
  vdkCalibData = 2,
  vdkSplineVertexData = 3,
  vdkExtendedScanData = 4,
  vdkMorphData = 5,
  vdkNormalData = 6,
  vdkTextureData = 7,
  // The vent data of a vent-path control point (hearing/features).
  vdkVentSplineCPInfo = 8,
};

// Data objects are copied by construction only (CopyVertexData), never
// assigned: an assignment through the base could not copy the kind's fields.
class TVeDataPermBase : public TObject {
 public:
  TVeDataPermBase() = default;
  TVeDataPermBase(const TVeDataPermBase&) = default;
  TVeDataPermBase& operator=(const TVeDataPermBase&) = delete;
  // Objects of every data class come from the records' slabs, so that a
  // vertex names its data object by a 32-bit record reference.
  static void* operator new(size_t Size);
  static void operator delete(void* P, size_t Size) noexcept;
  virtual uint8_t Kind() const = 0;
};

// Quality and direction of a scanned point and the points it is linked with
// in its scan. Links are kept on both sides; the vertex removes itself from
// its neighbours' lists before its scan data goes.
class TScanData : public TVeDataPermBase {
 public:
  TScanData() = default;
  // Quality and direction only: a copy never takes the links along.
  TScanData(const TScanData& Source);
  ~TScanData() override;

  uint8_t Kind() const override { return vdkScanData; }
  // Appends the vertex unless it is listed already; true when appended.
  bool AddLink(TSysVertex* Vertex);
  // Removes the first node holding the vertex, when there is a list.
  void RemoveLink(TSysVertex* Vertex);

  float ScanQuality = 0.0f;
  TVector3f ScanDirection{};
  TSysVertexPtrList* LinkedVertices = nullptr;
};

class TExtendedScanData : public TScanData {
 public:
  TExtendedScanData() = default;
  TExtendedScanData(const TExtendedScanData& Source);

  uint8_t Kind() const override { return vdkExtendedScanData; }

  // What a scanned point keeps in the fields (the point file layout stays
  // as it is):
  //   axis position   AuxVector (Rotation, Linear, Swing), AuxByte (AxisSet)
  //   Subscan         AuxWord1: the server's scan step index; its 65535 (no
  //                   step) reads as -1, a point not yet in a sub-scan
  //   ScanLine        AuxWord2: the counter of the batch the point came in
  //   CameraMask      AuxByte2: the point's acquisition byte (bit k camera k)
  TScanAxisPosition GetAxisPosition() const { return {AuxVector.X, AuxVector.Y, AuxVector.Z, AuxByte}; }
  void SetAxisPosition(const TScanAxisPosition& pos) {
    AuxVector = {pos.Rotation, pos.Linear, pos.Swing};
    AuxByte = pos.AxisSet;
  }
  int32_t GetSubscan() const { return AuxWord1; }
  void SetSubscan(uint16_t stepIndex) { AuxWord1 = static_cast<int16_t>(stepIndex); }
  uint16_t GetScanLine() const { return static_cast<uint16_t>(AuxWord2); }
  void SetScanLine(uint16_t counter) { AuxWord2 = static_cast<int16_t>(counter); }
  uint8_t GetCameraMask() const { return AuxByte2; }
  void SetCameraMask(uint8_t mask) { AuxByte2 = mask; }

  TVector3f AuxVector{};
  uint8_t AuxByte = 0;
  int16_t AuxWord1 = 0;
  int16_t AuxWord2 = 0;
  uint8_t AuxByte2 = 0;
};

// What a vertex carries, by kind: its scan data (plain or extended), or its
// extended scan data alone; nullptr for no vertex, no data or another kind.
const TScanData* ScanDataOf(const TSysVertex* Vertex);
TExtendedScanData* ExtendedScanDataOf(const TSysVertex* Vertex);

// A scanner calibration point keeps its measurement in the record's fields
// (the point file layout stays as it is):
//   image point, pixels            CalibInt1, CalibInt2 (the bits of two singles)
//   camera index                   CalibByte1
//   laser index                    CalibByte2
//   axis position                  AuxVector (Rotation, Linear, Swing), AuxByte (AxisSet)
//   lag reference value            CalibValue (-1 when not set)
//   point in scanner coordinates   CalibPosition
class TCalibData : public TVeDataPermBase {
 public:
  uint8_t Kind() const override { return vdkCalibData; }

  TVector2f GetImagePoint() const { return {std::bit_cast<float>(CalibInt1), std::bit_cast<float>(CalibInt2)}; }
  void SetImagePoint(const TVector2f& p) {
    CalibInt1 = std::bit_cast<int32_t>(p.X);
    CalibInt2 = std::bit_cast<int32_t>(p.Y);
  }
  uint8_t GetCameraIndex() const { return CalibByte1; }
  void SetCameraIndex(uint8_t i) { CalibByte1 = i; }
  uint8_t GetLaserIndex() const { return CalibByte2; }
  void SetLaserIndex(uint8_t i) { CalibByte2 = i; }
  TScanAxisPosition GetAxisPosition() const { return {AuxVector.X, AuxVector.Y, AuxVector.Z, AuxByte}; }
  void SetAxisPosition(const TScanAxisPosition& pos) {
    AuxVector = {pos.Rotation, pos.Linear, pos.Swing};
    AuxByte = pos.AxisSet;
  }
  float GetLagReference() const { return CalibValue; }
  void SetLagReference(float v) { CalibValue = v; }
  TVector3f GetScannerPoint() const { return CalibPosition; }
  void SetScannerPoint(const TVector3f& p) { CalibPosition = p; }

  int32_t CalibInt1 = 0;
  int32_t CalibInt2 = 0;
  int16_t CalibWord = 0;
  uint8_t CalibByte1 = 0;
  uint8_t CalibByte2 = 0;
  uint8_t CalibByte3 = 0;
  TVector3f AuxVector{};
  uint8_t AuxByte = 0;
  int32_t CalibIndex = -1;
  float CalibValue = -1.0f;
  TVector3f CalibPosition{};
};

// The mouse ray along which a spline control point was placed.
class TSplineVertexData : public TVeDataPermBase {
 public:
  uint8_t Kind() const override { return vdkSplineVertexData; }

  TVector3f RayOrigin{};
  TVector3f RayDirection{};
};

class TDataPermTextureData : public TVeDataPermBase {
 public:
  uint8_t Kind() const override { return vdkTextureData; }

  uint32_t TextureValue1 = 0;
  uint32_t TextureValue2 = 0;
};

// A deep copy of Source chosen by the low seven bits of its kind; nil for
// nil or an unknown kind (or a class that does not match its kind). The
// kinds whose classes live above the core (the morph components' normal and
// morph data, the vent data of a path control point) are copied by the copier their unit registers; with none
// registered for such a kind the copy raises.
TVeDataPermBase* CopyVertexData(const TVeDataPermBase* Source);

// A new copy of Source as class T; nil when Source is no T.
template <class T>
TVeDataPermBase* CopyVertexDataAs(const TVeDataPermBase* Source) {
  auto* typed = dynamic_cast<const T*>(Source);
  return typed ? new T(*typed) : nullptr;
}

// The copy of a data kind whose class the core does not know. A unit that
// defines such a class registers its copier beside the class's
// constructors, so that a program that can make the data can copy it.
using TVertexDataCopier = TVeDataPermBase* (*)(const TVeDataPermBase* Source);
void RegisterVertexDataCopier(uint8_t Kind, TVertexDataCopier Copier);
