#pragma once
// One fixed-size block of the accelerated renderer's model cache. A model's
// blocks form a chain; freeing a block frees the rest of its chain.

#include <array>
#include <cstdint>
#include <memory>

#include "platform/ObjectRoot.h"

class TVertexBufferList : public TObject {
 public:
  static constexpr int32_t Capacity = 10000;
  // A block takes vertices while VertexCount < MaxVertices and
  // IndexCount + 3 <= MaxIndices; otherwise the next block is started.
  static constexpr int32_t MaxVertices = 9997;
  static constexpr int32_t MaxIndices = 9999;

  // Everything zero; about 800 KB, so blocks live on the heap.
  TVertexBufferList() = default;
  ~TVertexBufferList() override;
  TVertexBufferList(const TVertexBufferList&) = delete;
  TVertexBufferList& operator=(const TVertexBufferList&) = delete;

  // Room for one more triangle's corners and indices.
  bool HasRoom() const { return VertexCount < MaxVertices && IndexCount + 3 <= MaxIndices; }

  // 0 points (glDrawArrays), 4 indexed triangles (glDrawElements).
  int32_t PrimitiveMode = 0;
  int32_t VertexCount = 0;
  int32_t IndexCount = 0;
  std::array<float, Capacity * 3> Positions{};
  std::array<float, Capacity * 4> Colors{};  // RGBA 0..1
  std::array<float, Capacity * 3> Normals{};
  std::array<float, Capacity * 3> TexCoords{};  // u, v in the first two
  // The two reflectance vectors of each corner; kept, not drawn.
  std::array<float, Capacity * 3> BRDFFrame1{};
  std::array<float, Capacity * 3> BRDFFrame2{};
  std::array<uint32_t, Capacity> Indices{};
  TVertexBufferList* Next = nullptr;  // owned
};
