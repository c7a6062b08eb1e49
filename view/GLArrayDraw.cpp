/*
 * Draws a set of vertex arrays through the fixed-function pointers plus two generic attributes,
 * packing the arrays one after another into a single temporary vertex buffer. The sequence is
 * fixed: look up entry points, note the current bindings, lay out and upload the parts, point the
 * arrays at them, draw, then switch the arrays off and put the bindings back. Without the buffer
 * entry points the same code runs with client addresses in place of buffer offsets.
 */
#include "view/GLArrayDraw.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/GLProcAddress.h"

namespace {

// The buffer-object entry points (OpenGL 1.5), looked up per draw: the
// current context may be another one each time.
struct TGLBuffers {
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
  // True only when all five were found, so a partly supported context counts as having no buffer
  // objects and the caller needs no null tests of its own.
  bool Resolve() {
    GenBuffers = GLProc<PFNGLGENBUFFERSPROC>("glGenBuffers");
    DeleteBuffers = GLProc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
    BindBuffer = GLProc<PFNGLBINDBUFFERPROC>("glBindBuffer");
    BufferData = GLProc<PFNGLBUFFERDATAPROC>("glBufferData");
    BufferSubData = GLProc<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");
    return GenBuffers && DeleteBuffers && BindBuffer && BufferData && BufferSubData;
  }
};

}  // namespace

void DrawArraySet(uint32_t Mode, const TArraySet& Set) {
  if (Set.Count == 0 || (Set.Indices != nullptr && Set.IndexCount == 0)) return;
  TGLBuffers gl;
  const bool buffers = gl.Resolve();
  GLint arrayBuffer = 0, elementBuffer = 0;
  if (buffers) {
    glGetIntegerv(GL_ARRAY_BUFFER_BINDING, &arrayBuffer);
    glGetIntegerv(GL_ELEMENT_ARRAY_BUFFER_BINDING, &elementBuffer);
  }
  const GLsizeiptr n3 = static_cast<GLsizeiptr>(Set.Count * 3 * sizeof(float));
  const GLsizeiptr n4 = static_cast<GLsizeiptr>(Set.Count * 4 * sizeof(float));
  struct TPart {
    const float* Data;
    GLsizeiptr Bytes;
    GLintptr At = 0;
  };
  // The order matters: attribute k is found at index k - 2 further down, and a null Data marks an
  // array that is absent.
  TPart parts[6] = {{Set.Positions, n3}, {Set.Normals, n3}, {Set.Colours, n4},
                    {Set.TexCoords, n4}, {Set.Attrib6, n4}, {Set.Attrib7, n4}};
  auto attribPointer = GLProc<PFNGLVERTEXATTRIBPOINTERARBPROC>("glVertexAttribPointerARB");
  auto enableAttrib = GLProc<PFNGLENABLEVERTEXATTRIBARRAYARBPROC>("glEnableVertexAttribArrayARB");
  auto disableAttrib = GLProc<PFNGLDISABLEVERTEXATTRIBARRAYARBPROC>("glDisableVertexAttribArrayARB");
  const bool attribs = (Set.Attrib6 != nullptr || Set.Attrib7 != nullptr);
  // Given attributes that cannot be passed on mean no draw at all; leaving here, before any buffer
  // is made, needs no clean-up.
  if (attribs && (attribPointer == nullptr || enableAttrib == nullptr || disableAttrib == nullptr)) return;
  // Absent arrays take no room: 100 vertices with positions and colours only put the colours at
  // byte 1200 and make 2800 in total.
  GLintptr total = 0;
  for (TPart& part : parts)
    if (part.Data != nullptr) {
      part.At = total;
      total += part.Bytes;
    }
  GLuint names[2] = {0, 0};
  if (buffers) {
    gl.GenBuffers(2, names);
    gl.BindBuffer(GL_ARRAY_BUFFER, names[0]);
    gl.BufferData(GL_ARRAY_BUFFER, total, nullptr, GL_STREAM_DRAW);
    for (const TPart& part : parts)
      if (part.Data != nullptr) gl.BufferSubData(GL_ARRAY_BUFFER, part.At, part.Bytes, part.Data);
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, Set.Indices != nullptr ? names[1] : 0);
    if (Set.Indices != nullptr)
      gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Set.IndexCount * 4), Set.Indices, GL_STREAM_DRAW);
  }
  // With a buffer bound, GL reads the pointer argument as a byte offset into it, so the vertex
  // buffer must stay bound until the last pointer call.
  auto at = [&](const TPart& part) {
    return buffers ? reinterpret_cast<const void*>(part.At) : static_cast<const void*>(part.Data);
  };
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, at(parts[0]));
  if (Set.Normals != nullptr) {
    glEnableClientState(GL_NORMAL_ARRAY);
    glNormalPointer(GL_FLOAT, 0, at(parts[1]));
  }
  if (Set.Colours != nullptr) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, at(parts[2]));
  }
  if (Set.TexCoords != nullptr) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(4, GL_FLOAT, 0, at(parts[3]));
  }
  for (GLuint k : {6u, 7u})
    if (const TPart& part = parts[k - 2]; part.Data != nullptr) {
      enableAttrib(k);
      attribPointer(k, 4, GL_FLOAT, GL_FALSE, 0, at(part));
    }
  // Indices take precedence: Firsts and Counts are not looked at when they are given.
  if (Set.Indices != nullptr) {
    glDrawElements(Mode, static_cast<GLsizei>(Set.IndexCount), GL_UNSIGNED_INT,
                   buffers ? nullptr : static_cast<const void*>(Set.Indices));
  } else if (Set.Draws > 0) {
    auto multi = GLProc<PFNGLMULTIDRAWARRAYSPROC>("glMultiDrawArrays");
    if (multi != nullptr)
      multi(Mode, Set.Firsts, Set.Counts, static_cast<GLsizei>(Set.Draws));
    else
      for (size_t i = 0; i < Set.Draws; ++i) glDrawArrays(Mode, Set.Firsts[i], Set.Counts[i]);
  } else {
    glDrawArrays(Mode, 0, static_cast<GLsizei>(Set.Count));
  }
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  for (GLuint k : {6u, 7u})
    if (parts[k - 2].Data != nullptr) disableAttrib(k);
  if (buffers) {
    // Bound back before the delete, because deleting a bound buffer would reset that binding to
    // zero.
    gl.BindBuffer(GL_ARRAY_BUFFER, static_cast<GLuint>(arrayBuffer));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLuint>(elementBuffer));
    gl.DeleteBuffers(2, names);
  }
}
