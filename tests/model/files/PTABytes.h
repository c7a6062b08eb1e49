#pragma once
// PTA point-file bytes built by hand: little-endian records and the
// calibration and extended scan payloads in the layout of each version.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ptabytes {

// Little-endian record bytes.
class TBytes {
 public:
  TBytes& I32(int32_t v) { return Raw(&v, 4); }
  TBytes& I16(int16_t v) { return Raw(&v, 2); }
  TBytes& U8(uint8_t v) { return Raw(&v, 1); }
  TBytes& F32(float v) { return Raw(&v, 4); }
  TBytes& V3(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  std::vector<uint8_t> bytes;

 private:
  TBytes& Raw(const void* p, size_t n) {
    const auto* b = static_cast<const uint8_t*>(p);
    bytes.insert(bytes.end(), b, b + n);
    return *this;
  }
};

// One calibration payload in the layout of a version: the fields present
// get distinct values, C1 = (11, 12), C2 = 13, C3 = 14, C4 = 15, C5 = 16,
// C6 = (1.5, 2.5, 3.5, 17), C7 = 18, C8 = 19.5, C9 = (7, 8, 9).
inline void CalibPayload(TBytes& b, int version) {
  b.I32(11).I32(12).U8(14).F32(1.5f).F32(2.5f);
  if (version == 8) b.F32(3.5f).U8(17);
  b.I32(18).F32(19.5f);
  if (version >= 3 && version <= 7) b.F32(3.5f);
  if (version >= 5) b.V3(7, 8, 9);
  if (version >= 6) b.I16(13).U8(15).U8(16);
}

// An extended scan payload: value 0.25, direction (0, 0, 2), E1 = (4.5,
// 5.5, 6.5, 21), E2 = 22, E3 = 23, E4 = 24.
inline void ExtendedPayload(TBytes& b, int version) {
  b.F32(0.25f).V3(0, 0, 2).F32(4.5f).F32(5.5f).F32(6.5f);
  if (version == 8) b.U8(21);
  if (version >= 7) b.I16(22).I16(23).U8(24);
}

// Four records of versions 2 to 8 without scan data: calibration data at
// (4, 5, 6), extended scan data at (7, 8, 9) (no payload before version 4),
// kind 3 at (1, 1, 1) and kind 0 at (2, 2, 2).
inline void RecordsWithoutScanData(TBytes& b, int version) {
  b.V3(4, 5, 6).U8(2);
  CalibPayload(b, version);
  b.V3(7, 8, 9).U8(4);
  if (version >= 4) ExtendedPayload(b, version);
  b.V3(1, 1, 1).U8(3);
  b.V3(2, 2, 2).U8(0);
}

}  // namespace ptabytes
