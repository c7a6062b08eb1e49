#pragma once
// One fixed-size block of the accelerated renderer's model cache. A model's
// blocks form a chain; freeing a block frees the rest of its chain. The
// arrays grow with the block's vertices (up to Capacity), so that a large
// model costs what it holds and not a full block per 3,333 facets.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/ObjectRoot.h"

class TVertexBufferList : public TObject {
 public:
  static constexpr int32_t Capacity = 10000;
  // A block takes vertices while VertexCount < MaxVertices and
  // IndexCount + 3 <= MaxIndices; otherwise the next block is started.
  static constexpr int32_t MaxVertices = 9997;
  static constexpr int32_t MaxIndices = 9999;

  TVertexBufferList() = default;
  ~TVertexBufferList() override;
  TVertexBufferList(const TVertexBufferList&) = delete;
  TVertexBufferList& operator=(const TVertexBufferList&) = delete;

  // Room for one more triangle's corners and indices.
  bool HasRoom() const { return VertexCount < MaxVertices && IndexCount + 3 <= MaxIndices; }
  // Appends one vertex with zero attributes and answers its index.
  int32_t AppendVertex();
  // Appends one vertex with its position, colour (RGBA) and normal (zero
  // texture coordinates) and answers its index.
  int32_t AppendVertex(const float* Position, const float* Colour, const float* Normal) {
    for (int i = 0; i < 3; ++i) Positions.push_back(Position[i]);
    for (int i = 0; i < 4; ++i) Colors.push_back(Colour[i]);
    for (int i = 0; i < 3; ++i) Normals.push_back(Normal[i]);
    if (FWithTexCoords) TexCoords.insert(TexCoords.end(), 3, 0.0f);
    return VertexCount++;
  }
  // Room for Vertices vertices and a full block of indices, so that filling
  // the block does not move its arrays.
  void Reserve(int32_t Vertices) {
    const auto n = static_cast<size_t>(std::min(Vertices, MaxVertices));
    Positions.reserve(n * 3);
    Colors.reserve(n * 4);
    Normals.reserve(n * 3);
    Indices.reserve(MaxIndices);
  }
  // Gives every vertex texture coordinates (zero until set), from now on
  // also the vertices appended later.
  void KeepTexCoords() {
    if (!FWithTexCoords) TexCoords.assign(static_cast<size_t>(VertexCount) * 3, 0.0f);
    FWithTexCoords = true;
  }
  bool HasTexCoords() const { return FWithTexCoords; }
  // Stores the vectors of vertex Index (of this block).
  void SetBRDFFrames(int32_t Index, const float* Frame1, const float* Frame2);
  // The vectors stored for vertex Index (zero when it got none) are these.
  bool SameBRDFFrames(int32_t Index, const float* Frame1, const float* Frame2) const;

  // The buffer objects this block was uploaded into in one rendering context.
  // The renderer that made them deletes them (blocks know no context).
  struct TContextBuffers {
    const void* RC = nullptr;
    uint32_t VertexBuffer = 0;  // positions, colours, normals, texture coordinates one after another
    uint32_t IndexBuffer = 0;
    bool ColorsStale = false;  // the alphas changed since the upload
    bool OneColour = false;    // every vertex has the colour of the first (as uploaded)
  };
  TContextBuffers* FindBuffers(const void* RC);

  // 0 points (glDrawArrays), 4 indexed triangles (glDrawElements).
  int32_t PrimitiveMode = 0;
  int32_t VertexCount = 0;
  int32_t IndexCount = 0;
  std::vector<float> Positions;  // 3 per vertex
  std::vector<float> Colors;     // RGBA 0..1
  std::vector<float> Normals;    // 3 per vertex
  // 3 per vertex, u and v in the first two; empty while no facet of the
  // block has any (most models carry none and draw without them).
  std::vector<float> TexCoords;
  // The two reflectance vectors of each vertex (3 each), kept only in the
  // blocks of models whose facets carry reflectance materials: up to the
  // last vertex that has them, zero for vertices before it without.
  std::vector<float> BRDFFrame1;
  std::vector<float> BRDFFrame2;
  std::vector<uint32_t> Indices;
  std::vector<TContextBuffers> Buffers;
  TVertexBufferList* Next = nullptr;  // owned

 private:
  bool FWithTexCoords = false;
};
