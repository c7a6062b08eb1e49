#pragma once
// What the tests of the feature objects' stream blocks share: the bytes a
// feature's SaveToStream writes, and reading bytes back into a feature,
// checked to stop at the block's end.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "features/FeatureUnit.h"
#include "platform/Streams.h"

namespace blockfix {

inline std::vector<uint8_t> Block(TFeature& f) {
  TMemoryStream stream;
  f.SaveToStream(stream);
  std::vector<uint8_t> bytes(static_cast<size_t>(stream.GetSize()));
  stream.SetPosition(0);
  stream.ReadBuffer(bytes.data(), bytes.size());
  return bytes;
}

// Reads Bytes (followed by a byte that is not the block's, when there is a
// block) into F.
inline void Load(TFeature& f, std::vector<uint8_t> bytes) {
  if (!bytes.empty()) bytes.push_back(0x7f);
  TMemoryStream stream;
  stream.WriteBuffer(bytes.data(), bytes.size());
  stream.SetPosition(0);
  f.LoadFromStream(stream);
  EXPECT_EQ(stream.GetPosition(), static_cast<int64_t>(bytes.empty() ? 0 : bytes.size() - 1))
      << "the reader stops at the block end";
}

}  // namespace blockfix
