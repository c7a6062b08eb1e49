#pragma once
// What the tests of the inspection feature objects share: a document whose
// view looks straight down (window pixel (x, y) is the ray down through
// (x / 10 - 10, 10 - y / 10)) and whose one shown feature is a model node,
// with a count of how often the shown features were asked for; the bytes a
// feature's block holds; a ball of radius 3 about the origin and a box.

#include <cmath>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "features/FeatureTestSupport.h"
#include "features/PModelFeatureUnit.h"
#include "model/core/MeshFixtures.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"

namespace ifeaturefix {

class TDownDocument : public feature_test::TTestDocument {
 public:
  void ModelPointAt(TVector3f& origin, TVector3f& direction, TSysModel* /*model*/, int32_t x, int32_t y) override {
    origin = {static_cast<float>(x) / 10.0f - 10, 10 - static_cast<float>(y) / 10.0f, 100};
    direction = {0, 0, -1};
  }
  std::unique_ptr<TFeatureLinkList> GetFeatureList(bool /*onlyVisible*/, TObject* /*feature*/) override {
    ++listed;
    if (!failWith.empty()) throw std::runtime_error(failWith);
    auto list = std::make_unique<TFeatureLinkList>();
    if (showNode) list->Add(&Node);
    return list;
  }
  TPModelFeature Node;
  bool showNode = true;
  int listed = 0;
  // Asking for the shown features raises this, when set.
  std::string failWith;
};

inline int32_t PixelX(float x) { return static_cast<int32_t>(std::lround((x + 10) * 10)); }
inline int32_t PixelY(float y) { return static_cast<int32_t>(std::lround((10 - y) * 10)); }

inline void MakeBall(TSysModel& m, float radius) {
  meshfix::MakeSphere(m, 3);
  for (TSysVertex* v : m.Vertices) v->X *= radius, v->Y *= radius, v->Z *= radius;
  m.RecalcNormals(nullptr, true, true);
}

// The closed box from Min to Max, twelve facets facing outwards.
inline void MakeBox(TSysModel& m, const TVector3f& min, const TVector3f& max) {
  TSysVertex* c[8];
  for (int i = 0; i < 8; ++i)
    c[i] = m.AddVertex({(i & 1) ? max.X : min.X, (i & 2) ? max.Y : min.Y, (i & 4) ? max.Z : min.Z});
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& f : faces) {
    m.AddFacet(c[f[0]], c[f[1]], c[f[2]]);
    m.AddFacet(c[f[0]], c[f[2]], c[f[3]]);
  }
  m.RecalcNormals(nullptr, true, true);
}

inline std::vector<uint8_t> Block(TFeature& f) {
  TMemoryStream stream;
  f.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  if (!bytes.empty()) stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Reads Bytes and one byte more into F; answers where the reader stopped.
inline int64_t Load(TFeature& f, std::vector<uint8_t> bytes) {
  bytes.push_back(0x7f);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  f.LoadFromStream(stream);
  return stream.GetPosition();
}

inline uint16_t U16(const std::vector<uint8_t>& b, size_t at) {
  return static_cast<uint16_t>(b.at(at) | (b.at(at + 1) << 8));
}

}  // namespace ifeaturefix
