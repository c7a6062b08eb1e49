#pragma once
// Binary STL bytes built by hand, so that tests control every byte.

#include <cstdint>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Exceptions.h"

namespace stlbytes {

struct TTri {
  TVector3f Normal;
  TVector3f P[3];
};

inline void PutF32(std::vector<uint8_t>& out, float v) {
  uint8_t b[4];
  std::memcpy(b, &v, 4);
  out.insert(out.end(), b, b + 4);
}

inline void PutI32(std::vector<uint8_t>& out, int32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> (8 * i)));
}

// An 80-byte header of the given text (zero padded), the count and records.
inline std::vector<uint8_t> Binary(const std::vector<TTri>& tris, const std::string& header = "test",
                                   int32_t count = -1) {
  std::vector<uint8_t> out(80, 0);
  std::memcpy(out.data(), header.data(), std::min<size_t>(header.size(), 80));
  PutI32(out, count < 0 ? static_cast<int32_t>(tris.size()) : count);
  for (const TTri& t : tris) {
    for (float c : {t.Normal.X, t.Normal.Y, t.Normal.Z}) PutF32(out, c);
    for (const TVector3f& p : t.P)
      for (float c : {p.X, p.Y, p.Z}) PutF32(out, c);
    out.push_back(0);
    out.push_back(0);
  }
  return out;
}

// A unit square in z = 0 from two triangles sharing the side (1,0)-(0,1),
// both counter-clockwise seen from +z.
inline std::vector<TTri> Square() {
  return {{{0, 0, 1}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {{0, 0, 1}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}}};
}

// The message of the system's exception that Work raises, or a note that it
// raised none.
inline std::string ThrownMessage(const std::function<void()>& Work) {
  try {
    Work();
  } catch (const Exception& e) {
    return e.Message();
  }
  return "<no exception>";
}

// Writes the bytes as the whole file.
inline void WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  std::ofstream(name, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace stlbytes
