#pragma once
// The pictures of a written report document, and pixel-exact comparison.

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "foundation/persistence/ZipComponent.h"
#include "platform/Picture.h"

namespace reportpictures {

// The document's pictures in the order of their parts.
inline std::vector<TPicture> Pictures(const std::string& docx) {
  std::vector<TPicture> out;
  TZipReader zip(docx);
  for (int32_t i = 0; i < zip.Count(); ++i) {
    const std::string name = zip.Entries()[static_cast<size_t>(i)].FileName;
    if (!name.starts_with("word/media/")) continue;
    std::vector<uint8_t> bytes;
    zip.Read(i, "", [&](const uint8_t* d, size_t n) { bytes.insert(bytes.end(), d, d + n); });
    out.push_back(TPicture::LoadFromMemory(bytes, name));
  }
  return out;
}

inline bool SamePixels(const TPicture& a, const TPicture& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height()) return false;
  for (int32_t y = 0; y < a.Height(); ++y)
    if (!std::equal(a.ScanLine(y), a.ScanLine(y) + a.RowBytes(), b.ScanLine(y))) return false;
  return true;
}

}  // namespace reportpictures
