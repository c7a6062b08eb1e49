/*
 * Draws models, arrows, labels, slices and simple shapes with fixed-function OpenGL. DrawSysModel
 * places a model by its transform, draws the splines, sketches and objects it carries, then offers
 * the mesh to the accelerated renderer; when that does not take it, the mesh is drawn from client
 * arrays gathered in two buffers reused from frame to frame. The shape functions below it need a
 * current context, and those built on GLU turn a +Z quadric into place inside a pushed modelview
 * matrix. Label and dimension functions go from model to window coordinates, shift by pixels
 * there, and convert back. Several functions leave blending, culling, lighting or line width
 * changed, so callers set the state they need.
 */
#include "view/voOpenGLUtilUnit.h"

#include <GL/gl.h>
#include <GL/glext.h>
#include <GL/glu.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/qeSysObjectAnnotationUnit.h"
#include "geometry/voSliceUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/CodePage.h"
#include "view/GLArrayDraw.h"
#include "view/drawing/KernelDrawing.h"
#include "view/ibRenderer.h"
#include "view/ibSysTextureGL.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The top byte of the colour becomes alpha, so a plain 0x00BBGGRR colour is sent with alpha 0.
// That does no harm while blending is off, but makes the shape invisible under SRC_ALPHA blending.
void ColorBytes(TColor c) {
  const GLubyte bytes[4] = {static_cast<GLubyte>(ColorRed(c)), static_cast<GLubyte>(ColorGreen(c)),
                            static_cast<GLubyte>(ColorBlue(c)), static_cast<GLubyte>((c >> 24) & 0xFF)};
  glColor4ubv(bytes);
}

// Three-component form: OpenGL sets alpha to 1 itself, so the top byte of the colour has no effect
// here.
void ColorBytes3(TColor c) {
  const GLubyte bytes[3] = {static_cast<GLubyte>(ColorRed(c)), static_cast<GLubyte>(ColorGreen(c)),
                            static_cast<GLubyte>(ColorBlue(c))};
  glColor3ubv(bytes);
}

// Turns +Z (the quadrics' axis) onto the unit direction D.
void OrientZTo(const TVector3f& d) {
  // Rounding can leave a unit vector's Z slightly beyond 1, for which acos would return NaN; the
  // clamp prevents that.
  const double dot = std::clamp(static_cast<double>(d.Z), -1.0, 1.0);
  // For D = (1, 0, 0) the axis is (0, 1, 0) and the angle acos(0) = 90 degrees, which carries +Z
  // onto +X.
  const TVector3f axis = MakeVector3f(-d.Y, d.X, 0);  // Z x D
  // When D is parallel to Z the cross product vanishes and gives no axis to turn about. D = +Z
  // then needs no turn, and D = -Z takes a half turn about X, an arbitrary choice among the axes
  // perpendicular to Z.
  if (VectorSqrLength3f(axis) > 1e-12f) {
    glRotated(std::acos(dot) * 180.0 / std::numbers::pi, axis.X, axis.Y, axis.Z);
  } else if (dot < 0) {
    glRotated(180.0, 1, 0, 0);
  }
}

// Pushes the modelview matrix, moved to At and turned from +Z to the unit
// direction D; the caller pops it.
void PushOriented(const TVector3f& At, const TVector3f& D) {
  // The matrix mode is left at GL_MODELVIEW, so the caller's glPopMatrix takes back this push. The
  // translation is issued before the turn, so the shape is turned about its own origin and then
  // moved to At.
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(At.X, At.Y, At.Z);
  OrientZTo(D);
}

// Owns one GLU quadric for the length of a drawing function, so that early returns release it too.
// Copying is deleted because two owners would delete the same quadric twice.
class TQuadric {
 public:
  // gluNewQuadric returns null when memory runs out; the users of this class test Get() and draw
  // nothing in that case.
  TQuadric() : FQuadric(gluNewQuadric()) {}
  ~TQuadric() {
    if (FQuadric != nullptr) gluDeleteQuadric(FQuadric);
  }
  TQuadric(const TQuadric&) = delete;
  TQuadric& operator=(const TQuadric&) = delete;
  GLUquadric* Get() const { return FQuadric; }

 private:
  GLUquadric* FQuadric;
};

void Vertex(const TVector3f& p) { glVertex3f(p.X, p.Y, p.Z); }

// ---------------------------------------------------------------------------
// Direct model drawing

bool SelectedFlag(uint32_t flags) { return (flags & 1u) != 0; }

// KeepOwnColor exempts a model from the global uniform colour, and in TransparentModel below it
// also lets the model stay transparent while transparency is switched off globally.
bool UniformApplies(const TSysModel& m) { return GlobalBaseProperty().UniformColourOn && !m.KeepOwnColor; }

// Decides which pass a model belongs to. DrawSysModel and DrawDirect both ask here, so that they
// agree on the pass.
bool TransparentModel(const TSysModel& m) {
  return m.GetTransparencyLevel() != 0 && (GlobalBaseProperty().AllowTransparency || m.KeepOwnColor);
}

// The vertex arrays of the direct drawing, rebuilt from the model every
// frame (the model may change between frames without telling anyone) into
// storage kept between frames, and drawn with one indexed call. A corner
// reuses its vertex's newest array vertex when normal, colour and texture
// coordinate are exactly equal, so that a smooth mesh is shaded about once
// per vertex and the pixels are those of drawing every corner.
class TDirectArrays {
 public:
  // Corner normals of one vertex that differ only by the rounding of their
  // sums (a few units in the last place) light alike.
  static constexpr float kSameNormal = 1e-6f;

  // Starts a model: empties the arrays and marks every vertex as not yet
  // emitted. The vertex scratch field is the mesh algorithms' too; its
  // values are put back by Finish.
  void Begin(const TSysModel& m, bool WithTexCoords) {
    // Begin, the Corner calls, Finish and DrawTriangles follow in that order. The model's vertex
    // list must not change before Finish, which puts the saved values back by position in the
    // list.
    FTex = WithTexCoords;
    Count = 0;
    // Room a much larger model left behind is given back.
    const auto facets = static_cast<size_t>(m.Facets.Count);
    // Both limits must be passed: more than 65536 indices of room, and more than eight times what
    // this model needs. With 4000 facets the second limit is 96000, so room for 100000 indices is
    // released, while room for 90000 is kept.
    if (Indices.capacity() > 65536 && Indices.capacity() > 8 * 3 * facets) Release();
    Indices.clear();
    FSaved.clear();
    FSaved.reserve(static_cast<size_t>(m.Vertices.Count));
    for (TSysVertex* v : m.Vertices) {
      FSaved.push_back(v->Spare1);
      // Zero means no array vertex yet. Corner stores the array index plus one, so that index 0
      // can be told from none.
      v->Spare1 = 0;
    }
    FModel = &m;
    // Textured triangles keep a colour per vertex: drawn with one colour
    // set for all of them this driver shows them dark.
    SameColour = !WithTexCoords;
  }

  // One corner. Key identifies Colour (four floats: equal keys, equal
  // floats); Tex (four floats) is read only with texture coordinates.
  void Corner(TSysVertex& v, const TVector3f& n, uint32_t Key, const float* Colour, const float* Tex) {
    // The position is compared too: a vertex outside the model's list (a
    // damaged model) may carry any scratch value.
    if (v.Spare1 != 0 && v.Spare1 <= Count) {
      // Spare1 leads to the newest array vertex made for this model vertex. It is shared when the
      // position, colour key and any texture coordinates are equal and each normal component is
      // within kSameNormal; otherwise a new entry is added. At a sharp edge, corners that
      // alternate between two normals therefore add a new entry at each change.
      const size_t i = v.Spare1 - 1;
      const float* sn = &Normals[i * 3];
      const float* sp = &Positions[i * 3];
      if (sp[0] == v.X && sp[1] == v.Y && sp[2] == v.Z && std::fabs(sn[0] - n.X) <= kSameNormal &&
          std::fabs(sn[1] - n.Y) <= kSameNormal && std::fabs(sn[2] - n.Z) <= kSameNormal && FKeys[i] == Key &&
          (!FTex || std::equal(Tex, Tex + 4, &TexCoords[i * 4]))) {
        Indices.push_back(static_cast<uint32_t>(i));
        return;
      }
    }
    // Growing has to come before the pointers into the arrays are taken, since a resize may move
    // the storage.
    if (Count == FCapacity) Grow();
    const size_t i = Count++;
    float* p = &Positions[i * 3];
    p[0] = v.X, p[1] = v.Y, p[2] = v.Z;
    float* q = &Normals[i * 3];
    q[0] = n.X, q[1] = n.Y, q[2] = n.Z;
    FKeys[i] = Key;
    // The first colour is remembered instead of being stored per vertex, so a model of one colour
    // does not fill the colour array.
    if (i == 0) {
      std::copy(Colour, Colour + 4, FFirstColour);
      FFirstKey = Key;
    } else if (SameColour && Key != FFirstKey) {
      // The first change of colour: the vertices so far all had the first.
      SameColour = false;
      // If vertices 0 to 5 were red and vertex 6 is blue, entries 0 to 5 are filled with red here
      // and the line after this block stores the blue one. From then on each new vertex stores its
      // own colour.
      for (size_t k = 0; k < i; ++k) std::copy(FFirstColour, FFirstColour + 4, &Colours[k * 4]);
    }
    if (!SameColour) std::copy(Colour, Colour + 4, &Colours[i * 4]);
    if (FTex) std::copy(Tex, Tex + 4, &TexCoords[i * 4]);
    // A later entry for the same model vertex overwrites this, so the comparison above looks at
    // the most recent one and not at the older ones.
    v.Spare1 = static_cast<uint32_t>(i + 1);
    Indices.push_back(static_cast<uint32_t>(i));
  }

  void Finish() {
    size_t k = 0;
    // Walks the list in the same order as Begin did, so the k-th saved value returns to the k-th
    // vertex. The arrays are not touched and can still be drawn afterwards.
    for (TSysVertex* v : FModel->Vertices) v->Spare1 = FSaved[k++];
    FModel = nullptr;
  }

  // Draws the triangles from the arrays in one call; a colour that never
  // changes is set once instead of per vertex.
  void DrawTriangles() const {
    TArraySet set;
    // The arrays are as long as the capacity, with leftovers of earlier models past Count, so the
    // number of vertices is passed explicitly.
    set.Count = Count;
    set.Positions = Positions.data();
    set.Normals = Normals.data();
    set.Colours = SameColour ? nullptr : Colours.data();
    set.TexCoords = FTex ? TexCoords.data() : nullptr;
    set.Indices = Indices.data();
    set.IndexCount = Indices.size();
    // With no colour array the current colour applies to the whole call, so it has to be set
    // before drawing.
    if (SameColour) glColor4fv(FFirstColour);
    DrawArraySet(GL_TRIANGLES, set);
  }

  // Vertices emitted; the arrays may be longer.
  size_t Count = 0;
  std::vector<float> Positions, Normals, Colours, TexCoords;
  std::vector<uint32_t> Indices;
  bool SameColour = true;

 private:
  void Release() {
    FCapacity = 0;
    // Swapping with an empty vector hands the memory back; clear() would keep the capacity.
    // FCapacity is zeroed with it, so that the next Corner grows the arrays anew.
    for (std::vector<float>* a : {&Positions, &Normals, &Colours, &TexCoords}) std::vector<float>().swap(*a);
    std::vector<uint32_t>().swap(FKeys);
    std::vector<uint32_t>().swap(Indices);
    std::vector<uint32_t>().swap(FSaved);
  }

  // The arrays grow by doubling and are kept for the next frame, which
  // needs the same room.
  void Grow() {
    // Capacity runs 4096, 8192, 16384 and so on, counted in vertices. All the per-vertex arrays
    // are resized together, because Corner checks this one number before writing to any of them.
    FCapacity = std::max<size_t>(2 * FCapacity, 4096);
    Positions.resize(FCapacity * 3);
    Normals.resize(FCapacity * 3);
    Colours.resize(FCapacity * 4);
    TexCoords.resize(FCapacity * 4);
    FKeys.resize(FCapacity);
  }

  size_t FCapacity = 0;
  std::vector<uint32_t> FKeys;
  std::vector<uint32_t> FSaved;
  float FFirstColour[4] = {};
  uint32_t FFirstKey = 0;
  const TSysModel* FModel = nullptr;
  bool FTex = false;
};

// Drawing happens on the main thread only; the storage lives on between
// frames so that turning a model allocates nothing.
TDirectArrays& DirectArrays() {
  static TDirectArrays arrays;
  return arrays;
}

// The bytes of a model colour as OpenGL turns them into floats.
void ColourFloats(uint32_t c, uint8_t Alpha, float Brightness, float* out) {
  // Red is the lowest byte: 0x0000FF gives (1, 0, 0). Brightness changes the three colour bytes
  // and leaves alpha as given.
  GLubyte b[4] = {static_cast<GLubyte>(c & 0xFF), static_cast<GLubyte>((c >> 8) & 0xFF),
                  static_cast<GLubyte>((c >> 16) & 0xFF), Alpha};
  if (Brightness != 1.0f)
    for (int i = 0; i < 3; ++i) b[i] = BrightenByte(b[i], Brightness);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<float>(b[i]) / 255.0f;
}

bool CompleteFacet(const TSysFacet& f) { return f.Vertex[0] && f.Vertex[1] && f.Vertex[2]; }

void DrawFacetsDirect(TSysModel& m, bool Lighting, float Brightness, bool Transparent) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  const uint8_t level = m.GetTransparencyLevel();
  if (Transparent)
    glEnable(GL_BLEND);
  else
    glDisable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (Lighting)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  // Texturing needs the model's flag, the global setting, at least one image and a handler that
  // can name the current context. If one is missing the mesh is drawn in plain colours.
  const bool textured = m.TextureFlags != 0 && !s.TexturesOff && !m.Textures.empty() && m.TextureHandler != nullptr &&
                        m.TextureHandler->RCHandler != nullptr;
  if (textured) {
    TRenderingContext* rc = m.TextureHandler->RCHandler->CurrentContext();
    TTextureImage* image = m.Textures.front();
    // A name of 0 means the image has no texture in this context yet, so it is uploaded on first
    // use. The list's first image serves the whole mesh.
    if (m.TextureHandler->GetName(rc, image) == 0) UploadTextureImage(*m.TextureHandler, rc, image);
    BindTextureImage(*m.TextureHandler, rc, image);
  }
  // With textures switched off, a textured model's pure white is replaced by 0x808080. The test
  // comes after the uniform colour is applied, so a white uniform colour turns grey on such a
  // model as well.
  const bool grey = m.TextureFlags != 0 && s.TexturesOff;
  const bool uniform = UniformApplies(m);
  // Display flag 0x80 suppresses the selection colour: selected facets then look like the others.
  const bool keepSelection = (m.GetDisplayFlags() & 0x80) == 0;
  // Transparency level 55 gives alpha 200, and level 0 is fully opaque.
  const uint8_t alpha = level != 0 ? static_cast<uint8_t>(255 - level) : 255;
  auto adjust = [&](uint32_t c) {
    if (uniform) c = static_cast<uint32_t>(s.UniformColour);
    if (grey && (c & 0xFFFFFFu) == 0xFFFFFFu) c = 0x808080u;
    return c;
  };
  // Corners without a coordinate of their own keep the one in effect, as
  // they would drawn one by one.
  float tex[4] = {0, 0, 0, 1};
  if (textured) glGetFloatv(GL_CURRENT_TEXTURE_COORDS, tex);
  TDirectArrays& a = DirectArrays();
  a.Begin(m, textured);
  // Colours repeat from facet to facet: the floats of the last one are kept.
  uint32_t lastColour = 0;
  float colour[4];
  bool haveColour = false;
  auto colourOf = [&](uint32_t c) {
    // haveColour is needed because 0, the starting value of lastColour, is itself a valid colour.
    // The pointer returned leads to one shared buffer that the next change of colour overwrites,
    // which is fine because Corner copies from it at once.
    if (!haveColour || c != lastColour) {
      ColourFloats(c, alpha, Brightness, colour);
      lastColour = c;
      haveColour = true;
    }
    return colour;
  };
  for (TSysFacet* f : m.Facets) {
    // A facet that lost a corner is not drawn: two corners would shift
    // every later triangle.
    if (!CompleteFacet(*f)) continue;
    // The selection colour comes first, then the uniform colour, then the facet's own with
    // ColorFlags bit 2, then the model's. Bit 4 switches to vertex colours, except on facets shown
    // as selected.
    const bool selected = keepSelection && SelectedFlag(f->Flags);
    const uint32_t facetColour =
        selected ? static_cast<uint32_t>(s.SelectionColour) : adjust((m.ColorFlags & 2) ? f->GetColor() : m.Color);
    const bool perVertex = (m.ColorFlags & 4) != 0 && !selected;
    const TSysTexture* uv = textured ? f->GetTexCoords() : nullptr;
    for (int j = 0; j < 3; ++j) {
      TSysVertex* v = f->Vertex[j];
      if (uv != nullptr) {
        tex[0] = uv->UV[j].X;
        tex[1] = uv->UV[j].Y;
        tex[2] = 0;
        tex[3] = 1;
      }
      const uint32_t c = perVertex ? adjust(v->VertexColor) : facetColour;
      a.Corner(*v, f->CornerNormals[j], c, colourOf(c), tex);
    }
  }
  // Gives the scratch fields back before anything else can use them; the finished arrays do not
  // depend on them.
  a.Finish();
  a.DrawTriangles();
  // Blending and texturing are switched off again because the overlays that follow, such as points
  // and edges, rely on plain colours.
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
}

// Streams of points and lines, one entry per vertex drawn, kept between
// frames like the triangle arrays.
struct TStreams {
  std::vector<float> Positions, Normals, Colours, Attrib6, Attrib7;
  std::vector<int32_t> Firsts;
  std::vector<int32_t> Counts;

  // Clearing keeps the capacity. One instance serves all the stream drawings, so each of them
  // clears it, fills it and draws before the next one starts.
  void Clear() {
    Positions.clear();
    Normals.clear();
    Colours.clear();
    Attrib6.clear();
    Attrib7.clear();
    Firsts.clear();
    Counts.clear();
  }
  void Position(float x, float y, float z) {
    Positions.push_back(x);
    Positions.push_back(y);
    Positions.push_back(z);
  }
  void Position(const TSysVertex& v) { Position(v.X, v.Y, v.Z); }
  void Normal(const TVector3f& n) {
    Normals.push_back(n.X);
    Normals.push_back(n.Y);
    Normals.push_back(n.Z);
  }
  // An opaque colour as glColor3ub gives it.
  void Colour(uint32_t c) {
    Colours.push_back(static_cast<float>(c & 0xFF) / 255.0f);
    Colours.push_back(static_cast<float>((c >> 8) & 0xFF) / 255.0f);
    Colours.push_back(static_cast<float>((c >> 16) & 0xFF) / 255.0f);
    Colours.push_back(1.0f);
  }
  void Draw(GLenum Mode) const {
    TArraySet set;
    // The vertex count comes from the positions alone. Any other stream that is not empty must
    // therefore hold an entry for each position, while an empty one is passed as null and the
    // current OpenGL state applies instead.
    set.Count = Positions.size() / 3;
    set.Positions = Positions.data();
    set.Normals = Normals.empty() ? nullptr : Normals.data();
    set.Colours = Colours.empty() ? nullptr : Colours.data();
    set.Attrib6 = Attrib6.empty() ? nullptr : Attrib6.data();
    set.Attrib7 = Attrib7.empty() ? nullptr : Attrib7.data();
    // Firsts and Counts split the positions into separate primitives. Left empty, the whole stream
    // is one run.
    set.Firsts = Firsts.empty() ? nullptr : Firsts.data();
    set.Counts = Counts.empty() ? nullptr : Counts.data();
    set.Draws = Firsts.size();
    DrawArraySet(Mode, set);
  }
};

TStreams& Streams() {
  static TStreams streams;
  return streams;
}

void DrawScanDirections(const TSysModel& m) {
  glDisable(GL_LIGHTING);
  glLineWidth(1);
  glColor3ub(0, 0, 0);
  TStreams& s = Streams();
  s.Clear();
  for (TSysVertex* v : m.Vertices) {
    const auto* scan = dynamic_cast<const TScanData*>(v->Data.Get());
    // Vertices whose data is absent or of another kind are skipped. The others add two positions,
    // so the stream stays in pairs as GL_LINES needs.
    if (scan == nullptr) continue;
    s.Position(*v);
    const TVector3f end = VectorAdd3f(v->Position(), scan->ScanDirection);
    s.Position(end.X, end.Y, end.Z);
  }
  s.Draw(GL_LINES);
}

uint32_t OwnVertexColour(const TSysModel& m, const TSysVertex& v) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  // Selection wins over the uniform colour, which wins over the vertex and model colours.
  if (SelectedFlag(v.Flags)) return static_cast<uint32_t>(s.SelectionColour);
  if (UniformApplies(m)) return static_cast<uint32_t>(s.UniformColour);
  return (m.ColorFlags & 4) ? v.VertexColor : m.Color;
}

void DrawVertexPoints(const TSysModel& m) {
  glDisable(GL_LIGHTING);
  // The size is kept at 1 or more, since OpenGL rejects a point size of zero or less.
  glPointSize(std::max<float>(1, m.PointSize));
  TStreams& s = Streams();
  s.Clear();
  for (TSysVertex* v : m.Vertices) {
    s.Position(*v);
    s.Colour(OwnVertexColour(m, *v));
  }
  s.Draw(GL_POINTS);
}

void DrawWireframeDirect(const TSysModel& m, bool Lighting) {
  const TGlobalBaseProperty& g = GlobalBaseProperty();
  if (Lighting)
    glEnable(GL_LIGHTING);
  else
    glDisable(GL_LIGHTING);
  glLineWidth(1);
  TStreams& s = Streams();
  s.Clear();
  const bool perVertex = (m.ColorFlags & 4) != 0;
  for (TSysFacet* f : m.Facets) {
    if (!CompleteFacet(*f)) continue;
    const uint32_t c = (m.ColorFlags & 2)       ? f->GetColor()
                       : SelectedFlag(f->Flags) ? static_cast<uint32_t>(g.SelectionColour)
                                                : m.Color;
    // Each facet gives its three sides as six line ends: corners 0-1, 1-2 and 2-0. A side shared
    // by two facets is drawn twice, each time with that facet's corner normals.
    for (int j = 0; j < 3; ++j)
      for (int k : {j, (j + 1) % 3}) {
        const TSysVertex* v = f->Vertex[k];
        s.Colour(perVertex ? v->VertexColor : c);
        s.Normal(f->CornerNormals[k]);
        s.Position(*v);
      }
  }
  s.Draw(GL_LINES);
}

void DrawEdgesDirect(const TSysModel& m) {
  glDisable(GL_LIGHTING);
  glLineWidth(std::max<float>(1, m.EdgeLineWidth));
  ColorBytes3(GlobalBaseProperty().TriangleEdgesColour);
  // Faces are drawn with depths in 0.0001 to 1, edges in 0 to 0.9999. An edge so lands 0.0001
  // nearer than the face it lies on and is not swallowed by it; the face range is restored after
  // drawing.
  glDepthRange(0, 0.9999);
  // Each facet its own closed loop, all in one call.
  TStreams& s = Streams();
  s.Clear();
  for (TSysFacet* f : m.Facets) {
    // Facets with a missing corner are kept here, so the count is measured from the positions
    // added and may be less than 3.
    const auto first = static_cast<int32_t>(s.Positions.size() / 3);
    for (const TSysVertex* v : f->Vertex)
      if (v != nullptr) s.Position(*v);
    s.Firsts.push_back(first);
    s.Counts.push_back(static_cast<int32_t>(s.Positions.size() / 3) - first);
  }
  s.Draw(GL_LINE_LOOP);
  glDepthRange(0.0001, 1);
  glLineWidth(1);
}

// The facets lit with their corner normals in the model colour, without
// textures: the plain reflectance drawing, and the one used when the
// reflectance program cannot be.
void DrawReflectanceLit(const TSysModel& m) {
  // No colours are put into the stream, so the model colour set below holds for all the triangles;
  // facet, vertex and selection colours do not show in this look.
  glEnable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  glDisable(GL_TEXTURE_CUBE_MAP);
  ColorBytes3(static_cast<TColor>(m.Color));
  TStreams& s = Streams();
  s.Clear();
  for (TSysFacet* f : m.Facets) {
    if (!CompleteFacet(*f)) continue;
    for (int j = 0; j < 3; ++j) {
      s.Normal(f->CornerNormals[j]);
      s.Position(*f->Vertex[j]);
    }
  }
  s.Draw(GL_TRIANGLES);
  glDisable(GL_LIGHTING);
}

// The facets through the renderer's reflectance program: the parameters of
// the first facet's material, then per corner its two vectors, normal and
// position. Facets without a material send the default one's vectors.
void DrawReflectanceProgram(const TSysModel& m, TRenderer& r) {
  // Stands in for facets without a material. It is declared before the loop because brdf may point
  // to it while the corners are gathered.
  const TSysBRDF defaults;
  const TSysBRDF* first = m.Facets.First != nullptr ? m.GetFacetBRDF(m.Facets.First) : nullptr;
  r.BeginReflectance(first != nullptr ? *first : defaults);
  TStreams& s = Streams();
  s.Clear();
  // The program reads each vector as (third, second, first component, 0).
  std::vector<float>& v6 = s.Attrib6;
  std::vector<float>& v7 = s.Attrib7;
  // A vector (1, 2, 3) is sent as (3, 2, 1, 0).
  auto push = [](std::vector<float>& to, const TVector3f& a) { to.insert(to.end(), {a.Z, a.Y, a.X, 0.0f}); };
  for (TSysFacet* f : m.Facets) {
    if (!CompleteFacet(*f)) continue;
    const TSysBRDF* brdf = m.GetFacetBRDF(f);
    if (brdf == nullptr) brdf = &defaults;
    for (int j = 0; j < 3; ++j) {
      // Vector1 goes to attribute 7 and Vector2 to attribute 6. One of each is added per corner,
      // which keeps both streams level with the positions.
      push(v7, brdf->Vector1(j));
      push(v6, brdf->Vector2(j));
      s.Normal(f->CornerNormals[j]);
      s.Position(*f->Vertex[j]);
    }
  }
  s.Draw(GL_TRIANGLES);
  r.EndReflectance();
}

void DrawDirect(TSysModel* Model, uint8_t Pass, bool Wireframe, bool Lighting, float Brightness, TRenderer* Renderer) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  const uint8_t flags = Model->GetDisplayFlags();
  // A model is drawn, with its overlays, in the pass of its kind only.
  const bool transparent = TransparentModel(*Model);
  // Pass 0 draws opaque models and any other pass the transparent ones: an opaque model in pass 0
  // gives true != false, a transparent one in pass 1 gives false != true, and the two mixed cases
  // give false.
  const bool myPass = (Pass == 0) != transparent;
  glEnable(GL_DEPTH_TEST);
  // Leaves the first 0.0001 of the depth range free, which DrawEdgesDirect uses to lift the edges
  // off the faces.
  glDepthRange(0.0001, 1);
  // A model with vertices but no facets is drawn as a point cloud in the else branch. One that has
  // neither comes in here and yields no triangles.
  if (Model->Facets.Count > 0 || Model->Vertices.Count == 0) {
    // Display flag 8 shows both sides of the facets; without it those turned away from the viewer
    // are culled.
    if (flags & 8) {
      glDisable(GL_CULL_FACE);
    } else {
      glFrontFace(GL_CCW);
      glEnable(GL_CULL_FACE);
    }
    if (!myPass) return;
    if (Wireframe) {
      DrawWireframeDirect(*Model, Lighting);
    } else if (Model->VertexProgramFlags & 1) {
      // Bit 1 asks for the plain look; a model without materials, or without
      // a renderer whose program works, is drawn the same way.
      if ((Model->VertexProgramFlags & 2) == 0 && Model->HasFacetBRDFs() && Renderer != nullptr &&
          Renderer->PrepareReflectance(Model))
        DrawReflectanceProgram(*Model, *Renderer);
      else
        DrawReflectanceLit(*Model);
    } else {
      DrawFacetsDirect(*Model, Lighting, Brightness, transparent);
    }
    // Overlays follow the mesh, each switched by its own display flag: 4 for vertices, 0x40 for
    // scan directions, 2 for edges and 0x10 for boundaries. They share the stream buffer, so each
    // has finished drawing before the next begins.
    if (flags & 4) DrawVertexPoints(*Model);
    if (flags & 0x40) DrawScanDirections(*Model);
    if (flags & 2) DrawEdgesDirect(*Model);
    if ((flags & 0x10) && Model->Boundaries.Count > 0) TRenderer::DrawBoundaries(Model);
  } else {
    if (!myPass) return;
    glDisable(GL_LIGHTING);
    glPointSize(std::max<float>(1, Model->PointSize));
    TStreams& points = Streams();
    points.Clear();
    for (TSysVertex* v : Model->Vertices) {
      // The later assignments win: the uniform colour replaces the point's own, and the selection
      // colour replaces both, provided ColorFlags bit 1 is set.
      uint32_t c = (Model->ColorFlags & 4) ? v->VertexColor : Model->Color;
      if (UniformApplies(*Model)) c = static_cast<uint32_t>(s.UniformColour);
      if ((Model->ColorFlags & 1) && SelectedFlag(v->Flags)) c = static_cast<uint32_t>(s.SelectionColour);
      points.Position(*v);
      points.Colour(c);
    }
    points.Draw(GL_POINTS);
    glDisable(GL_BLEND);
    if (flags & 0x40) DrawScanDirections(*Model);
  }
}

}  // namespace

void MultGLMatrix(const TObjectTransform& T) {
  // OpenGL applies the last matrix first, so a point is rotated, then scaled, then translated: p
  // becomes Translation + Scale * (Rotation * p). With an uneven scale, another order would give
  // another shape. The product goes onto the current matrix, so the caller pushes and pops around
  // the call.
  glTranslatef(T.Translation.X, T.Translation.Y, T.Translation.Z);
  glScalef(T.Scale.X, T.Scale.Y, T.Scale.Z);
  TMatrix4x4f r;
  QuaternionToMatrix4x4f(T.Rotation, /*transpose=*/true, r);
  // OpenGL reads columns: the transposed row-major array is the rotation.
  MatrixTranspose4x4f(r);
  float values[16];
  for (int i = 0; i < 4; ++i) {
    values[4 * i] = r[i].X;
    values[4 * i + 1] = r[i].Y;
    values[4 * i + 2] = r[i].Z;
    values[4 * i + 3] = r[i].W;
  }
  glMultMatrixf(values);
}

uint8_t BrightenByte(uint8_t Byte, float Brightness) {
  // Clamping comes before the conversion because a double outside the byte's range has no defined
  // conversion: 200 at brightness 1.5 gives 300 and is stored as 255. Halves go to the even number
  // in the default rounding mode, so 2.5 becomes 2.
  const double v = std::clamp(static_cast<double>(Byte) * Brightness, 0.0, 255.0);
  return static_cast<uint8_t>(std::nearbyint(v));
}

bool DrawsThroughRenderer(const TCoreRenderer* Renderer) {
  // A null pointer or a renderer of another class casts to null, and the answer is then false.
  const auto* renderer = dynamic_cast<const TRenderer*>(Renderer);
  return renderer != nullptr && renderer->Usable && GlobalBaseProperty().UseAcceleration && renderer->Accelerated;
}

// Called once per pass for each model: 0 for the opaque pass, 1 for the transparent one. A null
// model is ignored. Without a usable renderer, or when the renderer returns false, the mesh falls
// through to DrawDirect.
void DrawSysModel(TSysModel* Model, const TVector3f& ViewDir, uint8_t Pass, bool Wireframe, int32_t LineWidth,
                  TCoreRenderer* Renderer, bool Lighting, float Brightness) {
  if (Model == nullptr) return;
  InstallKernelDrawing();
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  if (Model->Transform) MultGLMatrix(*Model->Transform);
  // What the model carries is drawn in its placement, before its mesh.
  if (s.ShowSplines) Model->Splines->Draw(ViewDir, Pass, Wireframe, LineWidth, Model->TransparencyLevel, Renderer);
  Model->Sketches->Draw(ViewDir, Pass == 1, /*UsePlaneMatrix=*/false, Model->TransparencyLevel);
  Model->SysObjects->Draw(ViewDir, Pass, Model, Wireframe, Renderer);
  auto* renderer = dynamic_cast<TRenderer*>(Renderer);
  // True once nothing is left to draw in this pass, either because the renderer drew the mesh or
  // because the mesh belongs to the other pass.
  bool done = false;
  if (DrawsThroughRenderer(Renderer)) {
    const bool transparent = TransparentModel(*Model);
    // Wireframe has no transparency: a transparent model's wireframe is drawn
    // with the opaque ones, else it would show in neither pass.
    if (Pass == 1) {
      // A wireframe or an opaque model has had its turn in pass 0, so done is set without calling
      // the renderer; the short-circuit leaves DrawModelTransparent to the transparent shaded
      // models.
      done = Wireframe || !transparent || renderer->DrawModelTransparent(Model, ViewDir);
    } else {
      // A transparent shaded model waits for pass 1. Anything else is offered to the renderer,
      // whose false return sends it to DrawDirect below.
      done = (transparent && !Wireframe) || renderer->DrawModel(Model, ViewDir, Wireframe);
    }
    // Drawn while the model's matrix is still in place. Limiting it to pass 0 shows the lines once
    // per frame; DrawDirect takes care of them itself when it draws the mesh.
    if (done && Pass == 0 && (Model->GetDisplayFlags() & 0x40)) DrawScanDirections(*Model);
  }
  glPopMatrix();
  if (done) return;
  // The placement is pushed afresh, because the first push has been popped on the way to the early
  // return.
  glPushMatrix();
  if (Model->Transform) MultGLMatrix(*Model->Transform);
  DrawDirect(Model, Pass, Wireframe, Lighting, Brightness, renderer);
  glPopMatrix();
}

// ---------------------------------------------------------------------------
// Glyphs

double ArrowHeadRadius(float HeadAngle, float HeadLength) {
  // Arctangent of the angle, not its tangent: the arrows of every view keep
  // this look.
  return HeadLength * std::atan(HeadAngle * std::numbers::pi / 180.0);
}

namespace {

void DrawArrowWith(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                   float HeadLength, float ShaftRadius, GLenum DiscOrientation) {
  const TVector3f v = VectorSub3f(To, From);
  const float length = VectorLength3f(v);
  // Written as a negation so that a NaN length is rejected along with zero; neither gives a
  // direction to divide by.
  if (!(length > 0)) return;
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  PushOriented(From, VectorScale3f(v, 1.0f / length));
  // The head lies within the arrow's length: length 10 with a head of 3 leaves a shaft of 7. A
  // head longer than the arrow leaves no shaft, starts at From and reaches past To.
  const double shaft = std::max(0.0, static_cast<double>(length) - HeadLength);
  ColorBytes(ShaftColor);
  if (ShaftRadius > 0) {
    if (shaft > 0) gluCylinder(quadric.Get(), ShaftRadius, ShaftRadius, shaft, 10, 1);
    // The orientation holds for the quadric until it is changed, so it is set back to outside
    // before the head's cone is drawn. GLU_INSIDE makes a disc face back along -Z, away from the
    // tip.
    gluQuadricOrientation(quadric.Get(), DiscOrientation);
    gluDisk(quadric.Get(), 0, ShaftRadius, 10, 1);
    gluQuadricOrientation(quadric.Get(), GLU_OUTSIDE);
  }
  const double radius = ArrowHeadRadius(HeadAngle, HeadLength);
  if (HeadLength > 0 && radius > 0) {
    // Moves on to the end of the shaft inside the matrix pushed above, so the single pop at the
    // end undoes both. Colours and discs of the head follow this step.
    glTranslated(0, 0, shaft);
    ColorBytes(HeadColor);
    gluCylinder(quadric.Get(), radius, 0, HeadLength, 10, 1);
    gluQuadricOrientation(quadric.Get(), DiscOrientation);
    gluDisk(quadric.Get(), 0, radius, 10, 1);
  }
  glPopMatrix();
}

}  // namespace

void DrawArrow3D(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                 float HeadLength, float ShaftRadius) {
  // The discs closing the tail and the head's base face backwards, towards a viewer behind the
  // arrow.
  DrawArrowWith(From, To, ShaftColor, HeadColor, HeadAngle, HeadLength, ShaftRadius, GLU_INSIDE);
}

void GLWindowDrawArrow(const TVector3f& From, const TVector3f& To, TColor ShaftColor, TColor HeadColor, float HeadAngle,
                       float HeadLength, float ShaftRadius) {
  // Same arrow as DrawArrow3D, except that the closing discs face towards the tip.
  DrawArrowWith(From, To, ShaftColor, HeadColor, HeadAngle, HeadLength, ShaftRadius, GLU_OUTSIDE);
}

namespace {

TVector3f Project(TwyOpenGLWindowComponentA& View, const TVector3f& P) {
  TVector3f r;
  // Mode 0 turns a model point into window coordinates and mode 2, in Unproject, does the reverse.
  // Z carries the window depth, which has to be kept for the way back to reach the same point.
  View.ConvertPointF(0, P, /*SkipSetup=*/true, r);
  return r;
}

TVector3f Unproject(TwyOpenGLWindowComponentA& View, const TVector3f& W) {
  TVector3f r;
  View.ConvertPointF(2, W, /*SkipSetup=*/true, r);
  return r;
}

// The model length of Pixels window pixels at P.
float WorldLengthOfPixels(TwyOpenGLWindowComponentA& View, const TVector3f& P, float Pixels) {
  const TVector3f w = Project(View, P);
  // Both points are taken back at the depth of P, so the length fits that distance from the
  // viewer; under perspective the same number of pixels is longer further away.
  return VectorDistance3f(Unproject(View, w), Unproject(View, MakeVector3f(w.X + Pixels, w.Y, w.Z)));
}

// P brought to window depth 0.01, in front of the models.
TVector3f InFront(TwyOpenGLWindowComponentA& View, const TVector3f& P) {
  TVector3f w = Project(View, P);
  w.Z = 0.01f;
  return Unproject(View, w);
}

}  // namespace

void DrawScreenArrow3D(TwyOpenGLWindowComponentA& View, const TVector3f& From, const TVector3f& To, const TVector3f& D,
                       TColor ShaftColor, TColor HeadColor, float HeadAngle, float HeadPixels, float RadiusPixels) {
  auto onPlane = [&](const TVector3f& p) {
    // Slides a point along D until its dot product with D is -199, given that D has unit length. A
    // point with p.D = 1 moves by -200 along D. From and To thus end up in one plane across D, and
    // their offsets within that plane are kept.
    return VectorSub3f(p, VectorScale3f(D, 199.0f - VectorDot3f(VectorNegate3f(D), p)));
  };
  const TVector3f a = onPlane(From), b = onPlane(To);
  // Measured once at the start of the arrow; the pixel sizes of head and shaft are both turned
  // into model lengths with it.
  const float unit = WorldLengthOfPixels(View, a, 1.0f);
  DrawArrow3D(a, b, ShaftColor, HeadColor, HeadAngle, HeadPixels * unit, RadiusPixels * unit);
}

void DrawArcArrow3D(const TVector3f& P, const TVector3f& Centre, const TVector3f& Axis, TColor HeadColor,
                    TColor TubeColor, int32_t Segments, float HeadAngle, float HeadLength, float TubeRadius,
                    float ArcLength) {
  if (Segments <= 0) return;
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  // ArcLength includes the head: an arc of 10 with a head of 2 in 4 segments advances by 2 per
  // segment.
  const float step = (ArcLength - HeadLength) / static_cast<float>(Segments);
  // The direction of travel is Axis x (p - Centre), counter-clockwise seen from the tip of Axis. P
  // must lie off the axis, where this product is zero and gives no direction.
  auto tangentAt = [&](const TVector3f& p) { return VectorNormalize3f(VectorCross3f(Axis, VectorSub3f(p, Centre))); };
  auto oriented = [&](const TVector3f& at, const TVector3f& dir, auto&& draw) {
    PushOriented(at, dir);
    draw();
    glPopMatrix();
  };
  TVector3f p = P;
  ColorBytes(TubeColor);
  // Closes the start of the tube with a disc facing backwards, then restores the outside
  // orientation for the cylinders.
  oriented(p, tangentAt(p), [&] {
    gluQuadricOrientation(quadric.Get(), GLU_INSIDE);
    gluDisk(quadric.Get(), 0, TubeRadius, 20, 1);
    gluQuadricOrientation(quadric.Get(), GLU_OUTSIDE);
  });
  for (int32_t i = 0; i < Segments; ++i) {
    const TVector3f t = tangentAt(p);
    // Each piece reaches a little past its end so the bend shows no gap.
    const float length = step + std::fabs(VectorDot3f(t, VectorNormalize3f(VectorSub3f(Centre, p)))) * TubeRadius;
    oriented(p, t, [&] { gluCylinder(quadric.Get(), TubeRadius, TubeRadius, length, 20, 1); });
    // Steps straight along the tangent, so the points move slightly outwards: at radius 10 a step
    // of 2 ends at sqrt(104) = 10.2. More segments keep the tube closer to the circle.
    p = VectorAdd3f(p, VectorScale3f(t, step));
  }
  const TVector3f t = tangentAt(p);
  const double radius = ArrowHeadRadius(HeadAngle, HeadLength);
  oriented(p, t, [&] {
    if (HeadLength > 0) {
      ColorBytes(HeadColor);
      gluCylinder(quadric.Get(), radius, 0, HeadLength, 20, 1);
    }
    gluQuadricOrientation(quadric.Get(), GLU_INSIDE);
    // This disc closes the base of the head or, when there is no head, the open end of the tube;
    // its radius is chosen to match.
    gluDisk(quadric.Get(), 0, HeadLength > 0 ? radius : TubeRadius, 20, 1);
  });
}

void DrawSphere3D(const TVector3f& Centre, TColor Colour, int32_t Slices, float Radius) {
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glTranslatef(Centre.X, Centre.Y, Centre.Z);
  ColorBytes(Colour);
  // Slices sets the divisions both around and along the axis. The colour's alpha byte is passed
  // on, which is why GLWindowDrawSphere forces it to 255.
  gluSphere(quadric.Get(), Radius, Slices, Slices);
  glPopMatrix();
}

void GLWindowDrawSphere(const TVector3f& Centre, TColor Colour, float Radius) {
  // Opaque: the colour's alpha byte is not used.
  DrawSphere3D(Centre, static_cast<TColor>((static_cast<uint32_t>(Colour) & 0xFFFFFFu) | 0xFF000000u), 20, Radius);
}

void GLWindowDrawDisc(const TVector3f& Centre, const TVector3f& Normal, TColor Colour, float Radius) {
  DrawDisc3D(Centre, Normal, Colour, Radius);
}

void DrawDisc3D(const TVector3f& Centre, const TVector3f& Normal, TColor Colour, float Radius) {
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  // Normal may have any non-zero length; PushOriented needs a unit vector, so it is normalised
  // here. The disc faces the way Normal points.
  PushOriented(Centre, VectorNormalize3f(Normal));
  ColorBytes(Colour);
  gluDisk(quadric.Get(), 0, Radius, 20, 1);
  glPopMatrix();
}

void DrawCylinder3D(const TVector3f& From, const TVector3f& To, TColor Colour, float Radius) {
  const TVector3f v = VectorSub3f(To, From);
  const float length = VectorLength3f(v);
  // As with the arrows, coinciding or NaN end points draw nothing.
  if (!(length > 0)) return;
  const TQuadric quadric;
  if (quadric.Get() == nullptr) return;
  PushOriented(From, VectorScale3f(v, 1.0f / length));
  ColorBytes(Colour);
  gluCylinder(quadric.Get(), Radius, Radius, length, 20, 1);
  glPopMatrix();
}

void DrawParallelogram3D(const TVector3f& A, const TVector3f& B, const TVector3f& C, TColor Colour) {
  // A-B is the diagonal and C one of the two other corners. With A = (0, 0), B = (1, 1) and C =
  // (1, 0) the fourth corner is A - C + B = (0, 1). Both triangles wind the same way, so culling
  // treats them alike.
  const TVector3f d = VectorAdd3f(VectorSub3f(A, C), B);
  ColorBytes(Colour);
  glBegin(GL_TRIANGLES);
  Vertex(A);
  Vertex(B);
  Vertex(C);
  Vertex(A);
  Vertex(d);
  Vertex(B);
  glEnd();
}

namespace {

// The parallelogram's rim in order (its triangles share the side A-B).
std::array<TVector3f, 4> Rim(const TVector3f& A, const TVector3f& B, const TVector3f& C) {
  // Goes round as A, C, B and the fourth corner. Listing A, B, C instead would cross over the
  // diagonal, and the outline and side faces built from this order would be wrong.
  return {A, C, B, VectorAdd3f(VectorSub3f(A, C), B)};
}

}  // namespace

void DrawBoxVolume3D(const TVector3f& A, const TVector3f& B, const TVector3f& C, TColor Colour,
                     const TVector3f& Direction, float Thickness) {
  // Direction gives just the way the box extends and Thickness how far; a negative thickness
  // extends it to the other side.
  const TVector3f o = VectorScale3f(VectorNormalize3f(Direction), Thickness);
  const auto low = Rim(A, B, C);
  std::array<TVector3f, 4> high;
  for (size_t i = 0; i < 4; ++i) high[i] = VectorAdd3f(low[i], o);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // The faces do not all wind outwards, so culling has to be off for the whole box to show.
  // Culling and lighting are still off on return.
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  ColorBytes(Colour);
  glBegin(GL_TRIANGLES);
  const std::array<TVector3f, 4>* faces[] = {&low, &high};
  for (const std::array<TVector3f, 4>* face : faces) {
    const std::array<TVector3f, 4>& f = *face;
    Vertex(f[0]);
    Vertex(f[1]);
    Vertex(f[2]);
    Vertex(f[0]);
    Vertex(f[2]);
    Vertex(f[3]);
  }
  for (size_t i = 0; i < 4; ++i) {
    // The modulo joins the last corner to the first: for i = 3, j is 0. Each side is a quad
    // between the low and high rims, split into two triangles.
    const size_t j = (i + 1) % 4;
    Vertex(low[i]);
    Vertex(low[j]);
    Vertex(high[j]);
    Vertex(low[i]);
    Vertex(high[j]);
    Vertex(high[i]);
  }
  glEnd();
  // Blending left on would hide whatever is drawn next in a colour whose
  // alpha byte is 0, as most colours are.
  glDisable(GL_BLEND);
}

void DrawBoxOutline3D(const TVector3f& A, const TVector3f& B, const TVector3f& C, TColor Colour,
                      const TVector3f& Direction, float Thickness) {
  const TVector3f o = VectorScale3f(VectorNormalize3f(Direction), Thickness);
  const auto low = Rim(A, B, C);
  ColorBytes3(Colour);
  // Draws the two rims as separate loops, without the edges that join them. Lighting, blending and
  // line width are taken as the caller left them.
  for (const TVector3f& shift : {MakeVector3f(0, 0, 0), o}) {
    glBegin(GL_LINE_LOOP);
    for (const TVector3f& p : low) Vertex(VectorAdd3f(p, shift));
    glEnd();
  }
}

std::vector<TVector3f> CirclePoints3D(const TVector3f& Centre, const TVector3f& Normal, float Radius,
                                      int32_t Segments) {
  std::vector<TVector3f> points;
  // A negative radius or a segment count of zero or less gives an empty list. Radius 0 passes and
  // gives Segments points that all lie on Centre.
  if (Radius < 0 || Segments <= 0) return points;
  const TVector3f n = VectorNormalize3f(Normal);
  const TVector3f r = VectorScale3f(VectorNormalize3f(VectorPerpendicular3f(n)), Radius);
  // n is a unit vector perpendicular to r, so q has the same length as r and the two span the
  // circle's plane.
  const TVector3f q = VectorCross3f(n, r);
  points.reserve(static_cast<size_t>(Segments));
  // Four segments give the angles 0, 90, 180 and 270 degrees, that is Centre + r, + q, - r and -
  // q. The first point is not repeated at the end, so the caller has to close the ring, as
  // DrawCircle3D does with a line loop.
  for (int32_t k = 0; k < Segments; ++k) {
    // r turned about n by 2 pi k / N (r is perpendicular to n).
    const double a = 2.0 * std::numbers::pi * k / Segments;
    const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(std::sin(a));
    points.push_back(VectorAdd3f(Centre, VectorAdd3f(VectorScale3f(r, c), VectorScale3f(q, s))));
  }
  return points;
}

void DrawCircle3D(const TVector3f& Centre, const TVector3f& Normal, TColor Colour, float Radius, float LineWidth,
                  int32_t Segments) {
  // Checked before any state is touched, so a rejected call changes nothing. After a drawn one
  // blending, culling and lighting are off and the line width stays set.
  if (Radius < 0 || Segments <= 0 || LineWidth < 0) return;
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glLineWidth(LineWidth);
  ColorBytes(Colour);
  glBegin(GL_LINE_LOOP);
  for (const TVector3f& p : CirclePoints3D(Centre, Normal, Radius, Segments)) Vertex(p);
  glEnd();
}

void DrawLine3D(const TVector3f& A, const TVector3f& B, TColor Colour, float LineWidth) {
  if (LineWidth < 0) return;
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glLineWidth(LineWidth);
  ColorBytes(Colour);
  glBegin(GL_LINE_STRIP);
  Vertex(A);
  Vertex(B);
  glEnd();
}

void DrawPolygon3D(const TSysVertexPtrList& Vertices) {
  // Colour, normal and other state are the caller's. OpenGL fills a GL_POLYGON correctly when its
  // points are planar and convex, so the vertices have to come in order round such an outline.
  glBegin(GL_POLYGON);
  for (TSysVertex* v : Vertices) glVertex3f(v->X, v->Y, v->Z);
  glEnd();
}

namespace {

void SliceLines(const TvoSlice& slice) {
  // A closed slice gets its last segment from GL_LINE_LOOP, so its list need not repeat the first
  // vertex.
  glBegin(slice.Closed ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (const TvoSliceVertex* v : slice) Vertex(v->Position);
  glEnd();
}

void SliceLineState(TColor colour, float width) {
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glLineWidth(width);
  ColorBytes(colour);
}

}  // namespace

void DrawSlice3D(const TvoSlice& Slice, TColor Colour, float LineWidth) {
  if (LineWidth < 0) return;
  SliceLineState(Colour, LineWidth);
  SliceLines(Slice);
}

void DrawSliceLayer3D(const TvoSliceLayer& Layer, TColor Colour, float LineWidth) {
  if (LineWidth < 0) return;
  // The state is set once, since it holds for all the slices of the layer.
  SliceLineState(Colour, LineWidth);
  for (const TvoSlice* s : Layer) SliceLines(*s);
}

// ---------------------------------------------------------------------------
// Text

namespace {

TTextMeasurer& Measurer() {
  // Holds the one measurer shared by all views. It starts empty, and until SetTextMeasurer fills
  // it GetTextExtent reports zero sizes.
  static TTextMeasurer measurer;
  return measurer;
}

}  // namespace

std::string TextForFontLists(const std::string& Text) {
  // When the conversion yields no value the result is an empty string, and DrawText3D then draws
  // no characters.
  std::string bytes = Utf8ToCp1252(NarrowToCodePage(Text)).value_or(std::string());
  // Only the characters 32 .. 254 have lists.
  for (char& c : bytes) {
    const auto u = static_cast<unsigned char>(c);
    // Replaced instead of dropped, so that the number of characters stays the same. A tab, for
    // example, comes out as a question mark.
    if (u < 32 || u == 255) c = '?';
  }
  return bytes;
}

void DrawText3D(const TVector3f& P, const std::string& Text) {
  const uint32_t base = GlobalBaseProperty().FontListBase;
  // A base of 0 means that no font lists have been built, so there is nothing to call.
  if (base == 0 || Text.empty()) return;
  const std::string bytes = TextForFontLists(Text);
  // Text keeps its colour: the raster position is not lit.
  const bool lit = glIsEnabled(GL_LIGHTING);
  glDisable(GL_LIGHTING);
  // The raster position captures the current colour here, so callers set the text colour before
  // this function; a later glColor does not change the text. If the point is clipped, OpenGL draws
  // none of it.
  glRasterPos3f(P.X, P.Y, P.Z);
  if (lit) glEnable(GL_LIGHTING);
  // Character codes are used as offsets from the list base, and the first list stands for code 32.
  // The letter A, code 65, so calls list base + 33.
  glListBase(base - 32);
  glCallLists(static_cast<GLsizei>(bytes.size()), GL_UNSIGNED_BYTE, bytes.data());
}

void SetTextMeasurer(TTextMeasurer AMeasurer) { Measurer() = std::move(AMeasurer); }

void GetTextExtent(const std::string& Text, TwyOpenGLWindowComponentA& /*View*/, float& Width, float& Height) {
  Width = Height = 0;
  // A measurer that fails may have written part of its result, so both sizes are set back to zero.
  if (!Measurer() || !Measurer()(Text, Width, Height)) Width = Height = 0;
}

void GetTextExtentInt(const std::string& Text, TwyOpenGLWindowComponentA& View, int32_t& Width, int32_t& Height) {
  float w = 0, h = 0;
  GetTextExtent(Text, View, w, h);
  Width = static_cast<int32_t>(std::nearbyint(w));
  Height = static_cast<int32_t>(std::nearbyint(h));
}

void ComputeLabelBoxSized(TwyOpenGLWindowComponentA& View, float Width, float Height, TVector3f& Anchor,
                          TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                          TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY) {
  GLdouble m[16];
  glGetDoublev(GL_MODELVIEW_MATRIX, m);
  // Rows 0 and 1: the screen's axes in model coordinates.
  Right = VectorNormalize3f(MakeVector3f(static_cast<float>(m[0]), static_cast<float>(m[4]), static_cast<float>(m[8])));
  Up = VectorNormalize3f(MakeVector3f(static_cast<float>(m[1]), static_cast<float>(m[5]), static_cast<float>(m[9])));
  // Anchor is both input and output: it comes in as the labelled point and leaves as the position
  // where the text starts. The offsets are in pixels, with Y upwards.
  TVector3f w = Project(View, Anchor);
  w.X += static_cast<float>(OffsetX);
  w.Y += static_cast<float>(OffsetY);
  const TVector3f l = Unproject(View, w);
  // The box is the text's width plus 5 pixels. The text starts 2.5 pixels in from the left and 5
  // up from the bottom, all at the depth of the anchor.
  const TVector3f u = Unproject(View, MakeVector3f(w.X + Width + 5, w.Y + Height, w.Z));
  const TVector3f t = Unproject(View, MakeVector3f(w.X + 2.5f, w.Y + 5, w.Z));
  const TVector3f diagonal = VectorSub3f(u, l);
  // The diagonal is split along the two screen axes, so Right and Up leave as the full sides of
  // the box and no longer as unit vectors.
  Right = VectorScale3f(Right, VectorDot3f(Right, diagonal));
  Up = VectorScale3f(Up, VectorDot3f(Up, diagonal));
  LowerLeft = l;
  LowerRight = VectorAdd3f(l, Right);
  UpperRight = VectorAdd3f(LowerRight, Up);
  UpperLeft = VectorAdd3f(l, Up);
  Anchor = t;
}

namespace {

// The widest line and the lines' heights with 5 pixels each between them.
void MeasureLines(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, float& Width, float& Height) {
  Width = Height = 0;
  for (const std::string& line : Lines) {
    float w = 0, h = 0;
    GetTextExtent(line, View, w, h);
    Width = std::max(Width, w);
    Height += h + 5;
  }
}

// The lines as the 8-bit text that is drawn of them.
std::vector<std::string> NarrowLines(const std::vector<std::string>& Lines) {
  std::vector<std::string> narrow;
  narrow.reserve(Lines.size());
  for (const std::string& line : Lines) narrow.push_back(NarrowToCodePage(line));
  return narrow;
}

}  // namespace

void ComputeLabelBox(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                     TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                     TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY) {
  float width = 0, height = 0;
  // The lines are measured as they come; ComputeLabelBoxW narrows them first and then calls this.
  MeasureLines(View, Lines, width, height);
  ComputeLabelBoxSized(View, width, height, Anchor, LowerLeft, LowerRight, UpperRight, UpperLeft, Right, Up, OffsetX,
                       OffsetY);
}

void ComputeLabelBoxW(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                      TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                      TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY) {
  ComputeLabelBox(View, NarrowLines(Lines), Anchor, LowerLeft, LowerRight, UpperRight, UpperLeft, Right, Up, OffsetX,
                  OffsetY);
}

namespace {

// A box of Width x Height (without its 5-pixel margin) and its window
// rectangle, Y counted from the top of the view.
void LabelBoxWithRect(TwyOpenGLWindowComponentA& View, float Width, float Height, TVector3f& Anchor,
                      TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                      TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY, int32_t& RectLeft,
                      int32_t& RectTop, int32_t& RectRight, int32_t& RectBottom) {
  // Has to be read before ComputeLabelBoxSized, which overwrites Anchor with the text position.
  const TVector3f w = Project(View, Anchor);
  const float left = w.X + static_cast<float>(OffsetX), bottom = w.Y + static_cast<float>(OffsetY);
  const float viewHeight = static_cast<float>(View.GetViewHeight());
  RectLeft = static_cast<int32_t>(std::nearbyint(left));
  RectRight = static_cast<int32_t>(std::nearbyint(left + Width + 5));
  // With the anchor at window (100, 200), offsets 10 and -20, a 50 x 30 box and a view 600 high,
  // the rectangle is left 110, right 165, top 390 and bottom 420. Window Y grows upwards and the
  // rectangle's Y downwards, hence the subtraction from the view height.
  RectTop = static_cast<int32_t>(std::nearbyint(viewHeight - (bottom + Height)));
  RectBottom = static_cast<int32_t>(std::nearbyint(viewHeight - bottom));
  ComputeLabelBoxSized(View, Width, Height, Anchor, LowerLeft, LowerRight, UpperRight, UpperLeft, Right, Up, OffsetX,
                       OffsetY);
}

}  // namespace

void ComputeLabelBoxEx(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                       TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft,
                       TVector3f& Right, TVector3f& Up, int32_t OffsetX, int32_t OffsetY, int32_t& RectLeft,
                       int32_t& RectTop, int32_t& RectRight, int32_t& RectBottom) {
  float width = 0, height = 0;
  // The narrowed lines are what is measured, as in ComputeLabelBoxW; this version gives the window
  // rectangle in addition to the box.
  MeasureLines(View, NarrowLines(Lines), width, height);
  LabelBoxWithRect(View, width, height, Anchor, LowerLeft, LowerRight, UpperRight, UpperLeft, Right, Up, OffsetX,
                   OffsetY, RectLeft, RectTop, RectRight, RectBottom);
}

// Takes OffsetY before OffsetX and ScreenMax before ScreenMin, so arguments cannot be passed on in
// the order the other label functions use.
void PlaceAnnotationLabel(TwyOpenGLWindowComponentA& View, const std::vector<std::string>& Lines, TVector3f& Anchor,
                          int32_t OffsetY, int32_t OffsetX, TVector3f& ScreenMax, TVector3f& ScreenMin,
                          TVector3f& LowerLeft, TVector3f& LowerRight, TVector3f& UpperRight, TVector3f& UpperLeft) {
  float width = 0, height = 0;
  for (const std::string& line : Lines) {
    int32_t w = 0, h = 0;
    // These labels are sized by TextImageExtent at the annotation text size, not by the measurer
    // behind GetTextExtent. The 5 pixels per line match MeasureLines.
    TextImageExtent(line, kAnnotationTextSize, 0, w, h);
    width = std::max(width, static_cast<float>(w));
    height += static_cast<float>(h) + 5;
  }
  // The depth of the labelled point itself is taken now, because the call below moves Anchor.
  const float depth = Project(View, Anchor).Z;
  TVector3f right, up;
  int32_t left = 0, top = 0, rectRight = 0, bottom = 0;
  LabelBoxWithRect(View, width, height, Anchor, LowerLeft, LowerRight, UpperRight, UpperLeft, right, up, OffsetX,
                   OffsetY, left, top, rectRight, bottom);
  ScreenMin = MakeVector3f(static_cast<float>(left), static_cast<float>(top), depth);
  ScreenMax = MakeVector3f(static_cast<float>(rectRight), static_cast<float>(bottom), depth);
}

void DrawLeaderLabel3D(TwyOpenGLWindowComponentA& View, const TVector3f& Point, const std::string& Text, TColor Colour,
                       float HeadAngle, float HeadFactor, float RadiusFactor, float OffsetPixels, TColor TextColour) {
  // Point and label are both brought to depth 0.01, so the pixel offset is applied in one plane
  // and the models do not hide the arrow.
  const TVector3f p = InFront(View, Point);
  TVector3f w = Project(View, p);
  w.Y += OffsetPixels;
  const TVector3f label = Unproject(View, w);
  // Set before DrawText3D, because the text takes the colour current when its raster position is
  // set.
  ColorBytes(TextColour);
  DrawText3D(label, Text);
  const float length = VectorDistance3f(label, p);
  // The arrow starts a tenth of the way from the label towards the point, leaving a gap beside the
  // text. Head and radius are still scaled by the full distance: at length 10 a HeadFactor of 0.2
  // gives a head of 2 on an arrow 9 long.
  const TVector3f from = VectorAdd3f(label, VectorScale3f(VectorSub3f(p, label), 0.1f));
  DrawArrow3D(from, p, Colour, Colour, HeadAngle, length * HeadFactor, length * RadiusFactor);
}

void DrawDimension3D(TwyOpenGLWindowComponentA& View, const TVector3f& A, const TVector3f& B, const std::string& Text,
                     float HeadAngle, float HeadFactor, float RadiusFactor, float SizePixels, TColor Colour) {
  TVector3f pa = InFront(View, A), pb = InFront(View, B);
  TVector3f a = Project(View, pa), b = Project(View, pb);
  // The length in pixels at which the shaft radius comes to SizePixels: 2 pixels with a factor of
  // 0.05 give 40, and 40 * 0.05 is 2 again. A factor of 0 would divide by zero, so SizePixels is
  // then used as it is.
  const float sizeLength = RadiusFactor != 0 ? SizePixels / RadiusFactor : SizePixels;
  auto arrows = [&](const TVector3f& fromA, const TVector3f& fromB) {
    // Arrows shorter than that length shrink their heads and shafts in proportion. The size is
    // measured at the first end and used for both, so the two arrows look alike.
    const float l = std::min(VectorDistance3f(pa, fromA), WorldLengthOfPixels(View, pa, sizeLength));
    DrawArrow3D(fromA, pa, Colour, Colour, HeadAngle, l * HeadFactor, l * RadiusFactor);
    DrawArrow3D(fromB, pb, Colour, Colour, HeadAngle, l * HeadFactor, l * RadiusFactor);
  };
  if (Text.empty()) {
    const TVector3f mid = VectorMidpoint3f(pa, pb);
    // Without text no gap is needed, and the two arrows meet in the middle.
    arrows(mid, mid);
    return;
  }
  // Orders the ends from left to right, window and model points together, so that dx below is not
  // negative and gapA stays on the side of pa.
  if (a.X > b.X) {
    std::swap(a, b);
    std::swap(pa, pb);
  }
  // Half the estimated text width, at 3.33 pixels per byte on each side of the middle. Ten
  // characters give w = 33.3, so the text starts 33.3 pixels left of m.
  const float w = 3.33f * static_cast<float>(Text.size());
  const TVector3f m = VectorMidpoint3f(a, b);
  const float dx = b.X - a.X, dy = b.Y - a.Y;
  bool gap = false;
  TVector3f gapA = m, gapB = m;
  if (dx <= 0.0001f) {
    // A line that is vertical on screen has no usable slope, so the gap is 7 pixels up and down
    // from the middle. It needs 14 pixels in all, or the arrows would turn round.
    if (std::fabs(dy) >= 14) {
      const float toB = dy >= 0 ? 7.0f : -7.0f;
      gapB.Y += toB;
      gapA.Y -= toB;
      gap = true;
    }
  } else {
    const float s = dy / dx, d = w + 4;
    // A flat line is cut at the text's sides if each half is long enough. With w = 33.3, d is
    // 37.3, so the slope must be below 7 / 37.3 = 0.19 and each half at least 37.3 pixels wide.
    if (7 / d > std::fabs(s) && b.X - m.X >= d) {
      gapB = MakeVector3f(m.X + d, m.Y + d * s, m.Z);
      gapA = MakeVector3f(m.X - d, m.Y - d * s, m.Z);
      gap = true;
    } else if (std::fabs(dy) >= 14) {
      // Otherwise the line leaves the text through its top and bottom, and the cut is made 7
      // pixels above and below the middle. dy is at least 14 in size here, so s is not zero, and
      // sy / s is positive because both have the sign of dy.
      const float sy = dy > 0 ? 7.0f : -7.0f;
      gapB = MakeVector3f(m.X + sy / s, m.Y + sy, m.Z);
      gapA = MakeVector3f(m.X - sy / s, m.Y - sy, m.Z);
      gap = true;
    }
  }
  ColorBytes(Colour);
  // Moved left by half the width and down by 5 pixels so that the text is about centred on the
  // middle of the line.
  DrawText3D(Unproject(View, MakeVector3f(m.X - w, m.Y - 5, m.Z)), Text);
  // When the line is too short for a gap, the text stands alone without arrows.
  if (gap) arrows(Unproject(View, gapA), Unproject(View, gapB));
}
