/*
 * Defines a flat byte form for mesh coder records: one code byte, then a payload whose length
 * depends on the code. Write and Read are each other's inverse and share the little-endian
 * helpers, which the packed geometry streams use too. PayloadSize must agree with both, since Read
 * checks the length with it and advances by it.
 */
#pragma once
// The byte records between the ".z3" mesh coder and its bit packer.

#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <vector>

#include "formats/wyCompressionComponentA.h"
#include "platform/Exceptions.h"

namespace z3records {

struct TRecord {
  uint8_t Code = 0;
  uint8_t Width = 0;      // code 1: 3..12 or kZ3FloatWidth
  int32_t K[3] = {};      // code 1 with a bit width: the offsets
  float F[9] = {};        // code 0: three corners; code 1 float: the position
  int32_t Count = 0;      // codes 6 and 7
  float Accuracy = 0.0f;  // code 8
};

// Shifting out the low byte first gives the same bytes on any machine: 1000 becomes E8 03 00 00.
inline void PutU32(std::vector<uint8_t>& Out, uint32_t V) {
  for (int i = 0; i < 4; ++i) Out.push_back(static_cast<uint8_t>(V >> (8 * i)));
}
inline void PutF32(std::vector<uint8_t>& Out, float V) {
  uint32_t bits;
  // The bits are copied, not converted, so a float comes back exactly as it was.
  std::memcpy(&bits, &V, 4);
  PutU32(Out, bits);
}
inline uint32_t GetU32(const uint8_t* P) {
  // Each byte is widened to unsigned before the shift, as shifting a promoted int by 24 could run
  // into the sign bit.
  return uint32_t{P[0]} | uint32_t{P[1]} << 8 | uint32_t{P[2]} << 16 | uint32_t{P[3]} << 24;
}
inline float GetF32(const uint8_t* P) {
  const uint32_t bits = GetU32(P);
  float v;
  std::memcpy(&v, &bits, 4);
  return v;
}

inline void Write(std::vector<uint8_t>& Out, const TRecord& R) {
  Out.push_back(R.Code);
  switch (R.Code) {
    case z3StartFacet:
      for (float f : R.F) PutF32(Out, f);
      break;
    case z3NewVertex:
      Out.push_back(R.Width);
      for (int i = 0; i < 3; ++i) {
        // An offset takes four bytes here whatever its bit width, so both forms have the same
        // payload size.
        if (R.Width == kZ3FloatWidth)
          PutF32(Out, R.F[i]);
        else
          PutU32(Out, static_cast<uint32_t>(R.K[i]));
      }
      break;
    case z3NPrevious:
    case z3NNext:
      PutU32(Out, static_cast<uint32_t>(R.Count));
      break;
    case z3StartRecord:
      PutF32(Out, R.Accuracy);
      break;
    default:
      break;
  }
}

inline size_t PayloadSize(uint8_t Code) {
  switch (Code) {
    case z3StartFacet:
      return 36;
    case z3NewVertex:
      // One width byte and three values of four bytes.
      return 13;
    case z3NPrevious:
    case z3NNext:
    case z3StartRecord:
      return 4;
    default:
      return 0;
  }
}

// The record at Pos, which moves past it; raises EReadError for an unknown
// code, a width no packer writes, or a record cut short.
inline void Read(std::span<const uint8_t> In, size_t& Pos, TRecord& R) {
  // Clears what an earlier record left in fields that this code does not fill. Pos must be inside
  // the input on entry.
  R = TRecord{};
  R.Code = In[Pos];
  if (R.Code > z3StartRecord)
    throw EReadError("Compressed file: unknown code " + std::to_string(R.Code) + " at record byte " +
                     std::to_string(Pos));
  const size_t payload = PayloadSize(R.Code);
  // One byte is taken off for the code. With 5 bytes left, a payload of 4 just fits.
  if (In.size() - Pos - 1 < payload)
    throw EReadError("Compressed file: record at byte " + std::to_string(Pos) + " is cut short");
  const uint8_t* p = In.data() + Pos + 1;
  switch (R.Code) {
    case z3StartFacet:
      for (int i = 0; i < 9; ++i) R.F[i] = GetF32(p + 4 * i);
      break;
    case z3NewVertex:
      R.Width = p[0];
      // The accepted bit widths are 3, 4, 5, 6, 8, 10 and 12.
      if (R.Width != kZ3FloatWidth && (R.Width < 3 || R.Width > 12 || R.Width == 7 || R.Width == 9 || R.Width == 11))
        throw EReadError("Compressed file: new vertex of unknown width " + std::to_string(R.Width));
      for (int i = 0; i < 3; ++i) {
        if (R.Width == kZ3FloatWidth)
          R.F[i] = GetF32(p + 1 + 4 * i);
        else
          R.K[i] = static_cast<int32_t>(GetU32(p + 1 + 4 * i));
      }
      break;
    case z3NPrevious:
    case z3NNext:
      R.Count = static_cast<int32_t>(GetU32(p));
      break;
    case z3StartRecord:
      R.Accuracy = GetF32(p);
      break;
    default:
      break;
  }
  // Moves only after a full read, so on an exception Pos still points at the faulty record.
  Pos += 1 + payload;
}

}  // namespace z3records
