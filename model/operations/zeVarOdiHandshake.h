#pragma once
// The record handshake between the program and the native mesh library: the
// program writes the test values into a fresh vertex and facet and calls the
// library's handshake with the sizes of its basic types; the library checks
// the sizes and the test values at its own field offsets and, when all
// agree, writes the answer values, which the program checks at its offsets.
// Both sides are built from the same record declarations and this header.

#include <cstdint>
#include <iterator>

#include "model/core/kuSysCoreUnit.h"

namespace zevarodi {

// The protocol of this header; the program passes it as the handshake's
// first number.
constexpr int32_t kHandshakeVersion = 1;

// Size results of the handshake: which basic type differs.
constexpr int32_t kIntegerSizeDiffers = -1;
constexpr int32_t kSingleSizeDiffers = -2;
constexpr int32_t kDoubleSizeDiffers = -3;
constexpr int32_t kPointerSizeDiffers = -4;
// The version is not kHandshakeVersion.
constexpr int32_t kVersionDiffers = 100;
// 1 to 12: the number of the first field (in the order below) that did not
// hold its test value.

struct THandshakeValues {
  float X, Y, Z;
  uint32_t VertexFlags;
  uint32_t VertexColor;
  float Value;
  int32_t Tag;
  uint32_t FacetFlags;
  uint32_t Spare1;
  float NX, NY, NZ;
  // The stored bits of the facet's second and third vertex references (the
  // first stays nil).
  uintptr_t Corner1, Corner2;
};

constexpr THandshakeValues kTest{1.5f,        -2.25f,      3.125f, 0x11223344u, 0x55667788u, 0.75f, -123456,
                                 0x0A0B0C0Du, 0x01020304u, 0.25f,  -0.5f,       0.125f,      2,     3};
constexpr THandshakeValues kAnswer{-7.5f,       6.25f,       -0.375f, 0xCAFEF00Du, 0x00FF00FFu, -2.5f, 654321,
                                   0x7E7E7E7Eu, 0x13572468u, -0.75f,  0.5f,        -0.0625f,    5,     7};

// Writes the values into the handshake's fields.
inline void WriteHandshakeValues(TSysVertex& V, TSysFacet& F, const THandshakeValues& Values) {
  V.X = Values.X;
  V.Y = Values.Y;
  V.Z = Values.Z;
  V.Flags = Values.VertexFlags;
  V.VertexColor = Values.VertexColor;
  V.Value = Values.Value;
  V.Tag = Values.Tag;
  F.Flags = Values.FacetFlags;
  F.SetSpare1(Values.Spare1);
  F.Normal = {Values.NX, Values.NY, Values.NZ};
  F.Vertex[0] = nullptr;
  F.Vertex[1].SetBits(Values.Corner1);
  F.Vertex[2].SetBits(Values.Corner2);
}

// The number (1 to 12) of the first field that does not hold its value; 0
// when all do.
inline int32_t FirstDifferentField(const TSysVertex& V, const TSysFacet& F, const THandshakeValues& Values) {
  const bool same[] = {V.X == Values.X,
                       V.Y == Values.Y,
                       V.Z == Values.Z,
                       V.Flags == Values.VertexFlags,
                       V.VertexColor == Values.VertexColor,
                       V.Value == Values.Value,
                       V.Tag == Values.Tag,
                       F.Flags == Values.FacetFlags,
                       F.GetSpare1() == Values.Spare1,
                       F.Normal.X == Values.NX && F.Normal.Y == Values.NY && F.Normal.Z == Values.NZ,
                       F.Vertex[0] == nullptr,
                       F.Vertex[1].Bits() == Values.Corner1 && F.Vertex[2].Bits() == Values.Corner2};
  for (int32_t i = 0; i < int32_t(std::size(same)); ++i)
    if (!same[i]) return i + 1;
  return 0;
}

}  // namespace zevarodi
