#pragma once
// One draw from vertex arrays, for drawing code that builds its arrays anew
// each frame: the arrays go into buffer objects made for that draw (drawn
// from client memory the driver would copy them into fresh memory of its
// own, which costs more), or are drawn from client memory where the context
// has no buffer objects.

#include <cstddef>
#include <cstdint>

// Positions (three floats per vertex), and where given normals (three),
// RGBA colours, texture coordinates (four each) and indices.
struct TArraySet {
  size_t Count = 0;
  const float* Positions = nullptr;
  const float* Normals = nullptr;
  const float* Colours = nullptr;
  const float* TexCoords = nullptr;
  // Generic vertex attributes 6 and 7 (four floats each) of a vertex
  // program.
  const float* Attrib6 = nullptr;
  const float* Attrib7 = nullptr;
  const uint32_t* Indices = nullptr;
  size_t IndexCount = 0;
  // Instead of one draw: a draw of Counts[i] vertices from Firsts[i] each,
  // all in one call.
  const int32_t* Firsts = nullptr;
  const int32_t* Counts = nullptr;
  size_t Draws = 0;
};

// Draws Set as primitives of Mode (GL_TRIANGLES, GL_LINES, ...) in the
// current context; the buffer bindings and array switches are as before
// afterwards (all arrays off). Nothing without vertices.
void DrawArraySet(uint32_t Mode, const TArraySet& Set);
