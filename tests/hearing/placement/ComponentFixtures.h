/*
 * Builds the inputs of the component tests: expected records as raw bytes, component objects made
 * from their registered class names, and box models on disk. TBytes grows a byte vector through
 * chained calls, the wider writers passing their bytes down to U8, so a test can spell a record in
 * reading order. The name list lets a test run over the component classes and create each one
 * through reflection.
 */
#pragma once
// What the component tests share: records written by hand, small model
// files and components of every class.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Reflection.h"

namespace component_test {

// A record written byte by byte.
class TBytes {
 public:
  TBytes& U8(uint8_t v) {
    bytes_.push_back(v);
    return *this;
  }
  // The low byte goes first, so the value 1 becomes 01 00.
  TBytes& U16(uint16_t v) { return U8(v & 0xFF).U8(v >> 8); }
  TBytes& F32(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    // Shifting the bits out lowest byte first gives the same record on any host byte order; 1.0f
    // becomes 00 00 80 3F.
    for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(bits >> (8 * i)));
    return *this;
  }
  TBytes& Vec(float x, float y, float z) { return F32(x).F32(y).F32(z); }
  // The bytes as they stand, then the terminator 163.
  TBytes& Text(const std::string& bytes) {
    Raw(bytes);
    return U8(0xA3);
  }
  TBytes& Raw(const std::string& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  TBytes& Raw(const std::vector<uint8_t>& bytes) {
    bytes_.insert(bytes_.end(), bytes.begin(), bytes.end());
    return *this;
  }
  // A reference to the builder's own buffer, so it must not outlive the builder.
  const std::vector<uint8_t>& Bytes() const { return bytes_; }

 private:
  std::vector<uint8_t> bytes_;
};

// Every component class, by its registered name.
inline const std::vector<std::string>& ComponentClassNames() {
  static const std::vector<std::string> names{
      "TdovFreeFloatingComponent",
      "TdovGenericSurfaceComponent",
      "TdovAttachedComponent",
      "TdovReferenceComponent",
      "THearingInstrumentMainElectronicsComponent",
      "THearingInstrumentTransducerComponent",
      "THearingInstrumentInitialVentComponent",
      "THearingInstrumentFreeFloatingComponent",
      "THearingInstrumentExtraElectronicsComponent",
      "THearingInstrumentGenericSurfaceComponent",
      "THearingInstrumentFaceplateComponent",
      "THearingInstrumentAttachedComponent",
      "THearingInstrumentFixedComponent",
  };
  return names;
}

inline std::unique_ptr<TdovComponent> NewComponent(const std::string& className) {
  // The cast itself checks nothing; it relies on the base class passed to CreateObjectByClassName.
  // Ownership moves from the first pointer to the second.
  std::unique_ptr<TObject> obj = CreateObjectByClassName(className, TdovComponent::StaticClassInfo());
  return std::unique_ptr<TdovComponent>(static_cast<TdovComponent*>(obj.release()));
}

// A box from Min to Max as a binary STL file.
inline void WriteBox(const std::string& file, const TVector3f& lo, const TVector3f& hi) {
  TSysModel m;
  TSysVertex* v[8];
  // The bits of the index choose the corner: 1 for X, 2 for Y, 4 for Z. Corner 5 is high X, low Y,
  // high Z.
  for (int i = 0; i < 8; ++i) v[i] = m.AddVertex({(i & 1) ? hi.X : lo.X, (i & 2) ? hi.Y : lo.Y, (i & 4) ? hi.Z : lo.Z});
  // Wound to face outward: 0, 2, 1 gives a normal along -Z, the low Z side.
  const int faces[12][3] = {{0, 2, 1}, {1, 2, 3}, {4, 5, 6}, {5, 7, 6}, {0, 1, 4}, {1, 5, 4},
                            {2, 6, 3}, {3, 6, 7}, {0, 4, 2}, {2, 4, 6}, {1, 3, 5}, {3, 7, 5}};
  for (const auto& f : faces) m.AddFacet(v[f[0]], v[f[1]], v[f[2]]);
  m.SaveToSTLFile(file, nullptr);
}

}  // namespace component_test
