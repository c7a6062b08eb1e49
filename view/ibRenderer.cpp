/*
 * Draws models from vertex buffers built out of their facets: one opaque chain of blocks per model
 * and six more, sorted along the axes, for blended transparency. DrawModel and
 * DrawModelTransparent ready the caches, set the OpenGL state, draw chains and overlays and
 * restore a fixed state; a false result tells the caller that nothing was drawn. Buffer names
 * belong to a rendering context, so blocks keep one set per context and discarded names wait in a
 * queue until their context is current. The reflectance program is separate: PrepareReflectance
 * comes first, and BeginReflectance and EndReflectance enclose the drawing.
 */
#include "view/ibRenderer.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/voBRDFUtilUnit.h"
#include "platform/GLProcAddress.h"
#include "platform/MessageSink.h"
#include "view/GLArrayDraw.h"
#include "view/drawing/KernelDrawing.h"
#include "view/ibSysTextureGL.h"
#include "view/ibVertexBuffers.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

// Entry points beyond the OpenGL 1.1 library have to be looked up at run time. They stay null
// until LoadExtensions runs with a context, and the availability flags it sets say which groups
// may be called.
struct TRenderer::TGL {
  PFNGLGENBUFFERSPROC GenBuffers = nullptr;
  PFNGLDELETEBUFFERSPROC DeleteBuffers = nullptr;
  PFNGLBINDBUFFERPROC BindBuffer = nullptr;
  PFNGLBUFFERDATAPROC BufferData = nullptr;
  PFNGLBUFFERSUBDATAPROC BufferSubData = nullptr;
  PFNGLBLENDEQUATIONPROC BlendEquation = nullptr;
  void(APIENTRYP ClientActiveTexture)(GLenum) = nullptr;
  PFNGLCREATESHADERPROC CreateShader = nullptr;
  PFNGLSHADERSOURCEPROC ShaderSource = nullptr;
  PFNGLCOMPILESHADERPROC CompileShader = nullptr;
  PFNGLGETSHADERIVPROC GetShaderiv = nullptr;
  PFNGLDELETESHADERPROC DeleteShader = nullptr;
  PFNGLCREATEPROGRAMPROC CreateProgram = nullptr;
  PFNGLATTACHSHADERPROC AttachShader = nullptr;
  PFNGLLINKPROGRAMPROC LinkProgram = nullptr;
  PFNGLGETPROGRAMIVPROC GetProgramiv = nullptr;
  PFNGLUSEPROGRAMPROC UseProgram = nullptr;
  PFNGLDELETEPROGRAMPROC DeleteProgram = nullptr;
  PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation = nullptr;
  PFNGLUNIFORM1IPROC Uniform1i = nullptr;
  PFNGLGENPROGRAMSARBPROC GenPrograms = nullptr;
  PFNGLDELETEPROGRAMSARBPROC DeletePrograms = nullptr;
  PFNGLBINDPROGRAMARBPROC BindProgram = nullptr;
  PFNGLPROGRAMSTRINGARBPROC ProgramString = nullptr;
  PFNGLPROGRAMENVPARAMETER4FARBPROC ProgramEnvParameter4f = nullptr;
  PFNGLVERTEXATTRIB4FARBPROC VertexAttrib4f = nullptr;
};

// What the renderer made in one rendering context besides the blocks'
// buffers: the stream buffer of flipped normals and the X-ray program.
struct TRenderer::TContextState {
  const void* RC = nullptr;
  GLuint StreamBuffer = 0;
  GLuint XRayProgram = 0;
  // Set before the first compile, so a program that fails to build is not tried again in this
  // context at later draws.
  bool XRayTried = false;
  GLuint ReflectanceProgram = 0;
  bool ReflectanceFailed = false;
};

namespace {

const GLubyte* GLText(GLenum name) { return glGetString(name); }

// The extension string lists Name as a whole word.
bool ExtensionListed(const char* Name) {
  const auto* text = reinterpret_cast<const char*>(GLText(GL_EXTENSIONS));
  if (text == nullptr) return false;
  // With a space at both ends of list and name, GL_ARB_vertex_program cannot match inside a longer
  // name that merely starts the same.
  const std::string list = std::string(" ") + text + " ";
  return list.find(std::string(" ") + Name + " ") != std::string::npos;
}

bool SelectedFacet(const TSysFacet& f) { return (f.Flags & 1u) != 0; }

bool UniformApplies(const TSysModel& m) { return GlobalBaseProperty().UniformColourOn && !m.KeepOwnColor; }

bool Textured(const TSysModel& m) { return m.TextureFlags != 0; }

// A white textured model shows grey while textures are switched off.
uint32_t TextureGrey(const TSysModel& m, uint32_t c) {
  // The mask leaves out the top byte, so 0xFFFFFF is recognised whatever that byte holds.
  if (Textured(m) && GlobalBaseProperty().TexturesOff && (c & 0xFFFFFFu) == 0xFFFFFFu) return 0x808080u;
  return c;
}

void ColorFloats(uint32_t c, float alpha, float* out) {
  // Red sits in the lowest byte: 0x0000FF gives (1, 0, 0) and 0x808080 about 0.5 in all three.
  out[0] = static_cast<float>(c & 0xFFu) / 255.0f;
  out[1] = static_cast<float>((c >> 8) & 0xFFu) / 255.0f;
  out[2] = static_cast<float>((c >> 16) & 0xFFu) / 255.0f;
  out[3] = alpha;
}

void GLColorOf(uint32_t c, float alpha) {
  float f[4];
  ColorFloats(c, alpha, f);
  glColor4fv(f);
}

// Transparency 0 gives alpha 1, 51 gives 0.8 and 255 gives 0.
float AlphaOf(const TSysModel& m) { return 1.0f - static_cast<float>(TRenderer::EffectiveTransparency(m)) / 255.0f; }

// The first rule that applies decides: selection, then the uniform colour, facet colours (flag 2),
// vertex colours (flag 4) and last the model's colour. The texture grey is applied to the outcome,
// but not to the selection colour.
uint32_t OpaqueCornerColor(const TSysModel& m, const TSysFacet& f, const TSysVertex& v) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  if (SelectedFacet(f)) return static_cast<uint32_t>(s.SelectionColour);
  uint32_t c;
  if (UniformApplies(m))
    c = static_cast<uint32_t>(s.UniformColour);
  else if (m.ColorFlags & 2)
    c = f.GetColor();
  else if (m.ColorFlags & 4)
    c = v.VertexColor;
  else
    c = m.Color;
  return TextureGrey(m, c);
}

// Here later assignments win, so with both colour flags set (ColorFlags 6) the vertex colour is
// taken, where OpaqueCornerColor takes the facet's. The texture grey also applies to a selected
// facet here.
uint32_t SortedCornerColor(const TSysModel& m, const TSysFacet& f, const TSysVertex& v) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  uint32_t c = (m.ColorFlags & 2) ? f.GetColor() : m.Color;
  if (m.ColorFlags & 4) c = v.VertexColor;
  if (UniformApplies(m)) c = static_cast<uint32_t>(s.UniformColour);
  if (SelectedFacet(f)) c = static_cast<uint32_t>(s.SelectionColour);
  return TextureGrey(m, c);
}

using TCornerColorRule = uint32_t (*)(const TSysModel&, const TSysFacet&, const TSysVertex&);

// Fills a triangle chain facet by facet. A corner reuses its vertex's last
// emitted cache vertex when that lies in the current block and agrees in
// colour, texture coordinates and (within about 8 degrees) normal.
class TTriangleChainBuilder {
 public:
  // Spare1 and Spare2 of the model's vertices are scratch space during the build: the block number
  // and the index of the vertex last emitted there. Block numbers start at 1, so zeroing Spare1
  // marks a vertex as not emitted yet. Two builders must not work on one model at the same time.
  TTriangleChainBuilder(TSysModel& model, TVertexBufferList* head, TCornerColorRule rule)
      : FModel(model), FBlock(head), FRule(rule), FAlpha(AlphaOf(model)) {
    for (TSysVertex* v : model.Vertices) v->Spare1 = 0;
  }

  // Room is checked once per facet, ahead of its corners, because indices count from the start of
  // a block and a triangle cannot span two.
  void Add(TSysFacet* f) {
    if (!FBlock->HasRoom()) {
      // The next block holds about as many vertices as this one.
      const int32_t previous = FBlock->VertexCount;
      FBlock->Next = new TVertexBufferList();
      FBlock = FBlock->Next;
      FBlock->PrimitiveMode = 4;
      // A block that ended with 8000 vertices makes the next reserve 9000.
      FBlock->Reserve(previous + previous / 8);
      // The new number outdates the tags of all vertices at once: indices into the previous block
      // no longer match.
      ++FNumber;
    }
    // Without per-vertex colours a facet's corners share its colour.
    const bool perVertex = (FModel.ColorFlags & 4) != 0;
    const float* facetColour = nullptr;
    for (int j = 0; j < 3; ++j) {
      TSysVertex* v = f->Vertex[j];
      if (v == nullptr) continue;
      if (facetColour == nullptr || perVertex) facetColour = ColourOf(FRule(FModel, *f, *v));
      const float* colour = facetColour;
      const TVector3f& n = f->CornerNormals[j];
      const TVector2f* uv = f->GetTexCoords() != nullptr ? &f->GetTexCoords()->UV[j] : nullptr;
      float frames[6];
      const TSysBRDF* brdf = FModel.GetFacetBRDF(f);
      if (brdf != nullptr) {
        const TVector3f& a = brdf->Vector1(j);
        const TVector3f& b = brdf->Vector2(j);
        frames[0] = a.X, frames[1] = a.Y, frames[2] = a.Z;
        frames[3] = b.X, frames[4] = b.Y, frames[5] = b.Z;
      }
      FBlock->Indices.push_back(
          static_cast<uint32_t>(VertexFor(*v, colour, n, uv, brdf != nullptr ? frames : nullptr)));
      ++FBlock->IndexCount;
    }
  }

 private:
  // Neighbouring corners mostly share a colour: its floats are kept.
  const float* ColourOf(uint32_t c) {
    // The result points at FColour, which the next different colour overwrites, so it must be used
    // before the next call.
    if (!FHaveColour || c != FLastColour) {
      ColorFloats(c, FAlpha, FColour);
      FLastColour = c;
      FHaveColour = true;
    }
    return FColour;
  }

  // Frames: the corner's two reflectance vectors (six floats), null when its
  // facet carries no material.
  int32_t VertexFor(TSysVertex& v, const float* colour, const TVector3f& n, const TVector2f* uv, const float* frames) {
    // A vertex outside the model's list (a damaged model) may carry any
    // scratch value: its index must lie in the block.
    if (v.Spare1 == FNumber && v.Spare2 < static_cast<uint32_t>(FBlock->VertexCount)) {
      const size_t i = v.Spare2;
      const float* c = &FBlock->Colors[i * 4];
      const float* sn = &FBlock->Normals[i * 3];
      const bool sameColour = std::equal(colour, colour + 4, c);
      const bool hasUV = FBlock->HasTexCoords();
      // A block without texture coordinates stands for (0, 0) throughout, so a corner at (0, 0)
      // may share its vertex and one elsewhere may not.
      const bool sameUV =
          uv == nullptr || (hasUV ? FBlock->TexCoords[i * 3] == uv->X && FBlock->TexCoords[i * 3 + 1] == uv->Y
                                  : uv->X == 0 && uv->Y == 0);
      const bool sameFrames = frames == nullptr || FBlock->SameBRDFFrames(static_cast<int32_t>(i), frames, frames + 3);
      // The dot product measures the angle only for unit normals. At a cube's corner the three
      // facet normals are perpendicular, the product is 0, and the vertex is emitted at least
      // three times.
      if (sameColour && sameUV && sameFrames && n.X * sn[0] + n.Y * sn[1] + n.Z * sn[2] >= 0.99f)
        return static_cast<int32_t>(i);
    }
    const float position[3] = {v.X, v.Y, v.Z};
    const float normal[3] = {n.X, n.Y, n.Z};
    if (uv != nullptr) FBlock->KeepTexCoords();
    const int32_t i = FBlock->AppendVertex(position, colour, normal);
    const size_t k = static_cast<size_t>(i);
    // One candidate is remembered per vertex, the latest. If corners alternate between two
    // normals, the vertex is emitted again at each change, which costs space but not correctness.
    v.Spare1 = FNumber;
    v.Spare2 = static_cast<uint32_t>(i);
    if (uv != nullptr) {
      FBlock->TexCoords[k * 3] = uv->X;
      FBlock->TexCoords[k * 3 + 1] = uv->Y;
    }
    if (frames != nullptr) FBlock->SetBRDFFrames(i, frames, frames + 3);
    return i;
  }

  TSysModel& FModel;
  TVertexBufferList* FBlock;
  TCornerColorRule FRule;
  float FAlpha;
  uint32_t FNumber = 1;
  float FColour[4] = {};
  uint32_t FLastColour = 0;
  bool FHaveColour = false;
};

// Every vertex of the block has the colour of the first.
bool OneColour(const TVertexBufferList& b) {
  // An empty block counts as one colour, so a caller has to check the vertex count before using
  // the first.
  const float* c = b.Colors.data();
  for (size_t i = 4; i + 3 < b.Colors.size(); i += 4)
    if (!std::equal(c, c + 4, c + i)) return false;
  return true;
}

TVertexBufferList* ChainOf(const TSysModel& m, int32_t index) {
  // The cast gives null for an empty slot and for a render object of another kind, and a loop over
  // the chain then does nothing.
  return dynamic_cast<TVertexBufferList*>(m.RenderObjects[index]);
}

// Gives one minus the lit colour, so dark places subtract most under the blending of mode 2: a lit
// value of 0.25 comes out as 0.75. Alpha passes through for the blend factor.
const char* const kXRayFragment =
    "#version 120\n"
    "uniform sampler2D Image;\n"
    "uniform int Textured;\n"
    "void main() {\n"
    "  vec3 lit = gl_Color.rgb;\n"
    "  if (Textured != 0) lit *= texture2D(Image, gl_TexCoord[0].st).rgb;\n"
    "  gl_FragColor = vec4(1.0 - clamp(lit + gl_SecondaryColor.rgb, 0.0, 1.0), gl_Color.a);\n"
    "}\n";

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

TRenderer::TRenderer() : TextureHandler(new TTextureHandler()), FGL(std::make_unique<TGL>()) {
  InstallKernelDrawing();
  // A failure to load leaves a renderer that exists but is not usable; SetView tries again once a
  // view can make its context current.
  try {
    LoadExtensions();
  } catch (...) {
    Usable = Accelerated = false;
  }
}

TRenderer::~TRenderer() {
  // The definitions' callbacks hold this pointer and are detached first; ReleaseAll still needs
  // the texture handler, which therefore goes last.
  ForgetReflectanceDefinitions();
  ReleaseAll();
  delete TextureHandler;
}

void TRenderer::LoadExtensions() {
  *FGL = TGL();
  // The flags fall first, so an early return or an exception leaves the renderer unusable.
  // glGetString gives null when no context is current.
  Usable = Accelerated = false;
  XRayProgramAvailable = false;
  VertexProgramsAvailable = false;
  // Without a resolver there is no context whose entry points could be used.
  if (!HasGLProcResolver() || GLText(GL_VERSION) == nullptr) return;
  TGL& gl = *FGL;
  gl.GenBuffers = GLProc<PFNGLGENBUFFERSPROC>("glGenBuffers");
  gl.DeleteBuffers = GLProc<PFNGLDELETEBUFFERSPROC>("glDeleteBuffers");
  gl.BindBuffer = GLProc<PFNGLBINDBUFFERPROC>("glBindBuffer");
  gl.BufferData = GLProc<PFNGLBUFFERDATAPROC>("glBufferData");
  gl.BufferSubData = GLProc<PFNGLBUFFERSUBDATAPROC>("glBufferSubData");
  gl.BlendEquation = GLProc<PFNGLBLENDEQUATIONPROC>("glBlendEquation");
  gl.ClientActiveTexture = GLProc<void(APIENTRYP)(GLenum)>("glClientActiveTexture");
  gl.CreateShader = GLProc<PFNGLCREATESHADERPROC>("glCreateShader");
  gl.ShaderSource = GLProc<PFNGLSHADERSOURCEPROC>("glShaderSource");
  gl.CompileShader = GLProc<PFNGLCOMPILESHADERPROC>("glCompileShader");
  gl.GetShaderiv = GLProc<PFNGLGETSHADERIVPROC>("glGetShaderiv");
  gl.DeleteShader = GLProc<PFNGLDELETESHADERPROC>("glDeleteShader");
  gl.CreateProgram = GLProc<PFNGLCREATEPROGRAMPROC>("glCreateProgram");
  gl.AttachShader = GLProc<PFNGLATTACHSHADERPROC>("glAttachShader");
  gl.LinkProgram = GLProc<PFNGLLINKPROGRAMPROC>("glLinkProgram");
  gl.GetProgramiv = GLProc<PFNGLGETPROGRAMIVPROC>("glGetProgramiv");
  gl.UseProgram = GLProc<PFNGLUSEPROGRAMPROC>("glUseProgram");
  gl.DeleteProgram = GLProc<PFNGLDELETEPROGRAMPROC>("glDeleteProgram");
  gl.GetUniformLocation = GLProc<PFNGLGETUNIFORMLOCATIONPROC>("glGetUniformLocation");
  gl.Uniform1i = GLProc<PFNGLUNIFORM1IPROC>("glUniform1i");
  gl.GenPrograms = GLProc<PFNGLGENPROGRAMSARBPROC>("glGenProgramsARB");
  gl.DeletePrograms = GLProc<PFNGLDELETEPROGRAMSARBPROC>("glDeleteProgramsARB");
  gl.BindProgram = GLProc<PFNGLBINDPROGRAMARBPROC>("glBindProgramARB");
  gl.ProgramString = GLProc<PFNGLPROGRAMSTRINGARBPROC>("glProgramStringARB");
  gl.ProgramEnvParameter4f = GLProc<PFNGLPROGRAMENVPARAMETER4FARBPROC>("glProgramEnvParameter4fARB");
  gl.VertexAttrib4f = GLProc<PFNGLVERTEXATTRIB4FARBPROC>("glVertexAttrib4fARB");
  // These seven are the minimum for drawing from buffers at all; without one of them Usable stays
  // false and DrawModel reports that it drew nothing.
  const bool buffers = gl.GenBuffers && gl.DeleteBuffers && gl.BindBuffer && gl.BufferData && gl.BufferSubData &&
                       gl.BlendEquation && gl.ClientActiveTexture;
  Usable = Accelerated = buffers;
  XRayProgramAvailable = buffers && gl.CreateShader && gl.ShaderSource && gl.CompileShader && gl.GetShaderiv &&
                         gl.DeleteShader && gl.CreateProgram && gl.AttachShader && gl.LinkProgram && gl.GetProgramiv &&
                         gl.UseProgram && gl.DeleteProgram && gl.GetUniformLocation && gl.Uniform1i;
  // The extension list is asked as well, because a resolver may return an address for a function
  // the driver does not support.
  VertexProgramsAvailable = ExtensionListed("GL_ARB_vertex_program") && gl.GenPrograms && gl.DeletePrograms &&
                            gl.BindProgram && gl.ProgramString && gl.ProgramEnvParameter4f && gl.VertexAttrib4f;
}

void TRenderer::SetView(TwyOpenGLWindowComponentA* AView) {
  if (View != nullptr && View != AView) {
    // The lighting to give back was the old view's.
    ForgetReflectanceDefinitions();
    // View still names the old view here, since ReleaseAll reaches the contexts through it.
    ReleaseAll();
  }
  View = AView;
  TextureHandler->RCHandler = View != nullptr ? View->GetRCHandler() : nullptr;
  // A context that goes takes this renderer's buffers and textures in it
  // along; their names must not be used in a later context.
  if (TextureHandler->RCHandler != nullptr) {
    // The callbacks capture this, so ReleaseAll clears them before the renderer goes.
    TextureHandler->RCHandler->OnDeleting = [this](TRenderingContext* RC) { ReleaseContext(RC); };
    // A context the view adds later (an off-screen picture) can bind every
    // image at once.
    TextureHandler->RCHandler->OnAdded = [this](TRenderingContext* RC) { UploadAllTexturesToRC(*TextureHandler, RC); };
  }
  // Covers a renderer constructed before a context existed: its entry points are looked up with
  // the first view whose context can be made current.
  if (!Usable && View != nullptr && View->MakeCurrent()) {
    try {
      LoadExtensions();
    } catch (...) {
      Usable = Accelerated = false;
    }
  }
}

void TRenderer::RegisterModel(TSysModel* Model) {
  if (!Usable) return;
  if (std::find(Models.begin(), Models.end(), Model) == Models.end()) Models.push_back(Model);
  Model->Renderer = this;
}

void TRenderer::UnregisterModel(TSysModel* Model) {
  if (!Usable) return;
  // The buffer names are queued rather than deleted, since the context current at this moment may
  // not be theirs.
  CollectBuffers(Model);
  auto it = std::find(Models.begin(), Models.end(), Model);
  if (it != Models.end()) Models.erase(it);
}

void TRenderer::CollectBuffers(TSysModel* Model) {
  // Seven slots: the opaque chain and six sorted ones. Clearing Buffers keeps a name from being
  // queued twice.
  for (int32_t i = 0; i < 7; ++i)
    for (TVertexBufferList* b = ChainOf(*Model, i); b != nullptr; b = b->Next) {
      for (const auto& e : b->Buffers) {
        FDeadBuffers.push_back({e.RC, e.VertexBuffer});
        FDeadBuffers.push_back({e.RC, e.IndexBuffer});
      }
      b->Buffers.clear();
    }
}

const void* TRenderer::CurrentKey() const {
  return View != nullptr ? static_cast<const void*>(View->CurrentRC()) : nullptr;
}

TRenderer::TContextState& TRenderer::StateOfCurrent() {
  const void* key = CurrentKey();
  for (auto& c : FContexts)
    if (c->RC == key) return *c;
  // The states are held by pointer, so a returned reference stays valid when the vector grows.
  FContexts.push_back(std::make_unique<TContextState>());
  FContexts.back()->RC = key;
  return *FContexts.back();
}

void TRenderer::DeleteDeadBuffersOfCurrent() {
  const void* key = CurrentKey();
  // Names of other contexts move to the front and stay queued: from A, B, A with A current, B is
  // kept and both A entries are deleted. Deleting a name in the wrong context could hit an
  // unrelated buffer of the same number.
  auto keep =
      std::partition(FDeadBuffers.begin(), FDeadBuffers.end(), [key](const TDeadBuffer& d) { return d.RC != key; });
  for (auto it = keep; it != FDeadBuffers.end(); ++it)
    if (it->Name != 0) FGL->DeleteBuffers(1, &it->Name);
  FDeadBuffers.erase(keep, FDeadBuffers.end());
}

void TRenderer::ReleaseContext(TRenderingContext* RC) {
  const void* key = RC;
  for (TSysModel* m : Models)
    for (int32_t i = 0; i < 7; ++i)
      for (TVertexBufferList* b = ChainOf(*m, i); b != nullptr; b = b->Next)
        for (auto it = b->Buffers.begin(); it != b->Buffers.end();)
          if (it->RC == key) {
            FDeadBuffers.push_back({key, it->VertexBuffer});
            FDeadBuffers.push_back({key, it->IndexBuffer});
            it = b->Buffers.erase(it);
          } else {
            ++it;
          }
  for (auto it = FContexts.begin(); it != FContexts.end();)
    if ((*it)->RC == key) {
      // The stream buffer joins the queue emptied below, while programs are deleted on the spot
      // because the queue holds buffers only.
      FDeadBuffers.push_back({key, (*it)->StreamBuffer});
      if ((*it)->XRayProgram != 0 && RC != nullptr && RC->Activate()) FGL->DeleteProgram((*it)->XRayProgram);
      if ((*it)->ReflectanceProgram != 0 && RC != nullptr && RC->Activate()) {
        FGL->DeletePrograms(1, &(*it)->ReflectanceProgram);
        // VertexProgram is a copy of the name and must not outlive the program.
        if (VertexProgram == (*it)->ReflectanceProgram) VertexProgram = 0;
      }
      it = FContexts.erase(it);
    } else {
      ++it;
    }
  if (RC != nullptr && Usable && RC->Activate()) {
    auto keep =
        std::partition(FDeadBuffers.begin(), FDeadBuffers.end(), [key](const TDeadBuffer& d) { return d.RC != key; });
    for (auto it = keep; it != FDeadBuffers.end(); ++it)
      if (it->Name != 0) FGL->DeleteBuffers(1, &it->Name);
    FDeadBuffers.erase(keep, FDeadBuffers.end());
  }
  TextureHandler->DeleteNamesOfRC(RC);
}

void TRenderer::ReleaseAll() {
  // The loop runs over a copy, so it is unaffected if freeing a model's data changes Models.
  const std::vector<TSysModel*> models = Models;
  for (TSysModel* m : models) {
    // A model that another renderer has since taken keeps its caches; they hold that renderer's
    // buffers.
    if (m->Renderer != this) continue;
    CollectBuffers(m);
    m->Renderer = nullptr;
    // The caches hold names of this renderer's buffers: the next renderer
    // builds its own.
    m->FreeRenderData();
  }
  Models.clear();
  if (View != nullptr && View->GetRCHandler() != nullptr) {
    for (const auto& rc : View->GetRCHandler()->Contexts) ReleaseContext(rc.get());
    View->GetRCHandler()->OnDeleting = nullptr;
    View->GetRCHandler()->OnAdded = nullptr;
  }
  // Whatever is left could not be deleted above, for instance because its context would not become
  // current.
  FDeadBuffers.clear();
  FContexts.clear();
}

// ---------------------------------------------------------------------------
// Caches

uint8_t TRenderer::EffectiveTransparency(const TSysModel& Model) { return Model.GetTransparencyLevel(); }

void TRenderer::BuildPointCache(TSysModel* Model) {
  // Existing caches are kept, so a caller that wants new colours or points has to free them first.
  if (Model->RenderObjects[OpaqueChain] != nullptr || Model->Vertices.Count == 0) return;
  auto* block = new TVertexBufferList();
  // 0 is GL_POINTS and 4, used for facets, GL_TRIANGLES; DrawBlock tells plain from indexed
  // drawing by this value.
  block->PrimitiveMode = 0;
  Model->RenderObjects[OpaqueChain] = block;
  RegisterModel(Model);
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  const float alpha = AlphaOf(*Model);
  for (TSysVertex* v : Model->Vertices) {
    if (!block->HasRoom()) {
      block->Next = new TVertexBufferList();
      block = block->Next;
      block->PrimitiveMode = 0;
    }
    const size_t k = static_cast<size_t>(block->AppendVertex());
    block->Positions[k * 3] = v->X;
    block->Positions[k * 3 + 1] = v->Y;
    block->Positions[k * 3 + 2] = v->Z;
    uint32_t c = (Model->ColorFlags & 4) ? v->VertexColor : Model->Color;
    if (UniformApplies(*Model)) c = static_cast<uint32_t>(s.UniformColour);
    ColorFloats(c, alpha, &block->Colors[k * 4]);
  }
}

void TRenderer::BuildTriangleCache(TSysModel* Model) {
  if (Model->RenderObjects[OpaqueChain] != nullptr) return;
  if (Model->Facets.Count == 0) {
    BuildPointCache(Model);
    return;
  }
  auto* head = new TVertexBufferList();
  head->PrimitiveMode = 4;
  Model->RenderObjects[OpaqueChain] = head;
  RegisterModel(Model);
  TTriangleChainBuilder builder(*Model, head, OpaqueCornerColor);
  for (TSysFacet* f : Model->Facets) builder.Add(f);
}

void TRenderer::BuildSortedCache(TSysModel* Model, int32_t K) {
  if (K < 0 || K > 5 || Model->RenderObjects[SortedChain0 + K] != nullptr || Model->Facets.Count == 0) return;
  std::vector<std::pair<float, TSysFacet*>> order;
  order.reserve(static_cast<size_t>(Model->Facets.Count));
  // K 0 to 2 sorts X, Y or Z downwards and K 3 to 5 the same axes upwards, so the axis is K modulo
  // 3 and K 4 means ascending Y.
  const int32_t axis = K % 3;
  for (TSysFacet* f : Model->Facets) {
    const TSysVertex* v = f->Vertex[0];
    // The first corner stands for the whole facet, so the order is approximate where large facets
    // overlap in depth.
    const float key = v == nullptr ? 0.0f : axis == 0 ? v->X : axis == 1 ? v->Y : v->Z;
    order.emplace_back(key, f);
  }
  // Blending needs the farthest facets first. Looking along -Z the smallest Z is farthest, which
  // is the ascending chain K 5. The stable sort keeps facet order among equal keys.
  if (K < 3)
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  else
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  auto* head = new TVertexBufferList();
  head->PrimitiveMode = 4;
  Model->RenderObjects[SortedChain0 + K] = head;
  RegisterModel(Model);
  TTriangleChainBuilder builder(*Model, head, SortedCornerColor);
  for (const auto& [key, f] : order) builder.Add(f);
}

int32_t TRenderer::SortChainIndex(const TVector3f& ViewDir) {
  const float c[3] = {ViewDir.X, ViewDir.Y, ViewDir.Z};
  // The axis with the largest share of the view direction is taken, the earlier one on a tie:
  // (0.2, -0.9, 0.3) picks Y, and its negative sign gives 1 + 3 = 4.
  int32_t k = 0;
  for (int32_t i = 1; i < 3; ++i)
    if (std::fabs(c[i]) > std::fabs(c[k])) k = i;
  return c[k] > 0 ? k : k + 3;
}

void TRenderer::UpdateCacheAlpha(TSysModel* Model) {
  // The opaque chain too: the darkening modes draw it with blending.
  const float alpha = AlphaOf(*Model);
  for (int32_t i = 0; i < 7; ++i)
    for (TVertexBufferList* b = ChainOf(*Model, i); b != nullptr; b = b->Next) {
      for (int32_t v = 0; v < b->VertexCount; ++v) b->Colors[static_cast<size_t>(v) * 4 + 3] = alpha;
      // The copies in graphics memory are refreshed context by context, when the block is next
      // drawn there.
      for (auto& e : b->Buffers) e.ColorsStale = true;
    }
}

// ---------------------------------------------------------------------------
// Drawing blocks

void TRenderer::DrawBlock(TVertexBufferList* Block) {
  const TGL& gl = *FGL;
  const GLsizei n = Block->VertexCount;
  // One vertex buffer holds the arrays one after another, at 12 bytes a vertex for positions, 16
  // for colours, 12 for normals and 12 for texture coordinates. With 100 vertices colours start at
  // 1200, normals at 2800 and texture coordinates at 4000, and the total is 5200. Creation,
  // refresh and pointers share these offsets.
  const GLsizeiptr positionBytes = static_cast<GLsizeiptr>(n) * 12;
  const GLsizeiptr colourBytes = static_cast<GLsizeiptr>(n) * 16;
  const GLintptr colourOffset = positionBytes;
  const GLintptr normalOffset = colourOffset + colourBytes;
  const GLintptr texOffset = normalOffset + positionBytes;
  const GLsizeiptr texBytes = Block->HasTexCoords() ? positionBytes : 0;
  const void* key = CurrentKey();
  TVertexBufferList::TContextBuffers* buffers = Block->FindBuffers(key);
  if (buffers == nullptr) {
    TVertexBufferList::TContextBuffers made;
    made.RC = key;
    GLuint names[2] = {0, 0};
    gl.GenBuffers(2, names);
    made.VertexBuffer = names[0];
    made.IndexBuffer = names[1];
    gl.BindBuffer(GL_ARRAY_BUFFER, made.VertexBuffer);
    gl.BufferData(GL_ARRAY_BUFFER, texOffset + texBytes, nullptr, GL_STATIC_DRAW);
    gl.BufferSubData(GL_ARRAY_BUFFER, 0, positionBytes, Block->Positions.data());
    gl.BufferSubData(GL_ARRAY_BUFFER, colourOffset, colourBytes, Block->Colors.data());
    gl.BufferSubData(GL_ARRAY_BUFFER, normalOffset, positionBytes, Block->Normals.data());
    if (texBytes > 0) gl.BufferSubData(GL_ARRAY_BUFFER, texOffset, texBytes, Block->TexCoords.data());
    if (Block->IndexCount > 0) {
      gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, made.IndexBuffer);
      gl.BufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(Block->IndexCount) * 4, Block->Indices.data(),
                    GL_STATIC_DRAW);
    }
    made.OneColour = OneColour(*Block);
    Block->Buffers.push_back(made);
    // Taken after push_back, which may move the entries.
    buffers = &Block->Buffers.back();
  } else {
    gl.BindBuffer(GL_ARRAY_BUFFER, buffers->VertexBuffer);
    if (buffers->ColorsStale) {
      gl.BufferSubData(GL_ARRAY_BUFFER, colourOffset, colourBytes, Block->Colors.data());
      buffers->OneColour = OneColour(*Block);
    }
  }
  buffers->ColorsStale = false;
  DrawVertexCount = n;
  DrawIndexCount = Block->IndexCount;

  // While a buffer is bound, OpenGL reads a pointer argument as a byte offset into it.
  auto at = [](GLintptr offset) { return reinterpret_cast<const void*>(offset); };
  glEnableClientState(GL_VERTEX_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, at(0));
  // An untextured block of one colour is drawn with that colour set once,
  // a block without texture coordinates with the zero coordinate its array
  // held: the same pixels for less vertex fetching. (With this driver a
  // textured block drawn with a set colour came out dark, so it keeps its
  // colour array.) The current values are put back afterwards, as an array
  // leaves them.
  GLfloat current[4];
  const bool setColour = UseColorArray && buffers->OneColour && n > 0 && texBytes == 0;
  const bool setTexCoord = UseTexCoordArray && texBytes == 0 && glIsEnabled(GL_TEXTURE_2D);
  if (UseColorArray && !setColour) {
    glEnableClientState(GL_COLOR_ARRAY);
    glColorPointer(4, GL_FLOAT, 0, at(colourOffset));
  } else {
    glDisableClientState(GL_COLOR_ARRAY);
  }
  if (setColour) {
    glGetFloatv(GL_CURRENT_COLOR, current);
    glColor4fv(Block->Colors.data());
  }
  gl.ClientActiveTexture(GL_TEXTURE0);
  if (UseTexCoordArray && texBytes > 0) {
    glEnableClientState(GL_TEXTURE_COORD_ARRAY);
    glTexCoordPointer(3, GL_FLOAT, 0, at(texOffset));
  } else {
    glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  }
  GLfloat currentTex[4];
  if (setTexCoord) {
    glGetFloatv(GL_CURRENT_TEXTURE_COORDS, currentTex);
    glTexCoord4f(0, 0, 0, 1);
  }
  if (UseNormalArray) {
    glEnableClientState(GL_NORMAL_ARRAY);
    if (GlobalBaseProperty().TwoSidedLighting == tsl_SOFTWARE) {
      // Normals facing away from the viewer are turned towards it; they
      // change with every view, so they are streamed.
      FFlipped.assign(Block->Normals.begin(), Block->Normals.end());
      // A positive dot product with the viewing direction means facing away: looking along (0, 0,
      // -1), the normal (0, 0, -1) gives 1 and becomes (0, 0, 1). ViewDir has to be in the model's
      // own space, as the normals are.
      for (size_t i = 0; i + 2 < FFlipped.size(); i += 3)
        if (FFlipped[i] * ViewDir.X + FFlipped[i + 1] * ViewDir.Y + FFlipped[i + 2] * ViewDir.Z > 0) {
          FFlipped[i] = -FFlipped[i];
          FFlipped[i + 1] = -FFlipped[i + 1];
          FFlipped[i + 2] = -FFlipped[i + 2];
        }
      TContextState& state = StateOfCurrent();
      if (state.StreamBuffer == 0) gl.GenBuffers(1, &state.StreamBuffer);
      gl.BindBuffer(GL_ARRAY_BUFFER, state.StreamBuffer);
      // New storage for each block lets the driver keep the previous block's normals until their
      // draw is finished.
      gl.BufferData(GL_ARRAY_BUFFER, positionBytes, FFlipped.data(), GL_STREAM_DRAW);
      glNormalPointer(GL_FLOAT, 0, at(0));
      // glNormalPointer has already noted the stream buffer as its source, so rebinding does not
      // redirect the normals.
      gl.BindBuffer(GL_ARRAY_BUFFER, buffers->VertexBuffer);
    } else {
      glNormalPointer(GL_FLOAT, 0, at(normalOffset));
    }
  } else {
    glDisableClientState(GL_NORMAL_ARRAY);
  }
  if (Block->PrimitiveMode == 4) {
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers->IndexBuffer);
    glDrawElements(GL_TRIANGLES, Block->IndexCount, GL_UNSIGNED_INT, at(0));
    gl.BindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  } else {
    glDrawArrays(GL_POINTS, 0, n);
  }
  if (setColour) glColor4fv(current);
  if (setTexCoord) glTexCoord4fv(currentTex);
  gl.ClientActiveTexture(GL_TEXTURE0);
  glDisableClientState(GL_VERTEX_ARRAY);
  glDisableClientState(GL_COLOR_ARRAY);
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_TEXTURE_COORD_ARRAY);
  // A buffer left bound would make later code's client-memory pointers read as offsets.
  gl.BindBuffer(GL_ARRAY_BUFFER, 0);
  DrawVertexCount = DrawIndexCount = 0;
}

void TRenderer::DrawCacheChain(TVertexBufferList* Chain) {
  for (TVertexBufferList* b = Chain; b != nullptr; b = b->Next)
    if (b->VertexCount > 0) DrawBlock(b);
}

// ---------------------------------------------------------------------------
// Model state and modes

bool TRenderer::CanDraw(const TSysModel* Model) const {
  return Usable && Model != nullptr && (Model->Facets.Count > 0 || Model->Vertices.Count > 0);
}

void TRenderer::PrepareCaches(TSysModel* Model) {
  // The context to draw in has to be current by now, which makes this the time to delete names
  // queued for it.
  DeleteDeadBuffersOfCurrent();
  // A cache another renderer made holds its buffers, not ours.
  if (Model->RenderInvalid != 0 || (Model->Renderer != nullptr && Model->Renderer != this)) {
    Model->FreeRenderData();
    Model->RenderInvalid = 0;
    DeleteDeadBuffersOfCurrent();
  }
  if (Model->RenderRefresh != 0) {
    // A refresh rewrites alpha alone and keeps geometry and indices; after an invalidation the
    // chains are gone and the rebuild below takes the current alpha anyway.
    UpdateCacheAlpha(Model);
    Model->RenderRefresh = 0;
  }
  if (Model->RenderObjects[OpaqueChain] == nullptr) {
    BuildTriangleCache(Model);
    Model->RenderInvalid = 0;
  }
}

void TRenderer::Report(const std::string& Text) {
  // One message per renderer, whatever the later causes, so repeated frames do not repeat it.
  if (ReflectanceReported) return;
  ReflectanceReported = true;
  if (OnReport)
    OnReport(Text);
  else
    ShowWarning(Text);
}

void TRenderer::SetModelState(TSysModel* Model) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  const float alpha = AlphaOf(*Model);
  if (Model->ColorFlags & 1) GLColorOf(TextureGrey(*Model, Model->Color), alpha);
  if (UniformApplies(*Model)) GLColorOf(static_cast<uint32_t>(s.UniformColour), alpha);
  glEnable(GL_LIGHTING);
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, s.TwoSidedLighting == tsl_HARDWARE ? 1 : 0);
  if (Model->GetDisplayFlags() & 8) {
    CullingOff = true;
    glDisable(GL_CULL_FACE);
  } else {
    CullingOff = false;
    glFrontFace(GL_CCW);
    glEnable(GL_CULL_FACE);
  }
  // The names are those of this renderer's handler, so a model whose textures belong to another
  // handler is drawn without binding. An image is uploaded the first time it is needed in a
  // context.
  if (Textured(*Model) && !s.TexturesOff && Model->TextureHandler == TextureHandler && !Model->Textures.empty() &&
      TextureHandler->RCHandler != nullptr) {
    TRenderingContext* rc = TextureHandler->RCHandler->CurrentContext();
    TTextureImage* image = Model->Textures.front();
    if (TextureHandler->GetName(rc, image) == 0) UploadTextureImage(*TextureHandler, rc, image);
    BindTextureImage(*TextureHandler, rc, image);
  }
  glDisable(GL_BLEND);
  glEnable(GL_DEPTH_TEST);
  glDepthMask(GL_TRUE);
  // Overlays use 0 to 0.9999. At equal depth 0.5 a face is stored at 0.50005 and a line at
  // 0.49995, so the line passes the depth test.
  glDepthRange(0.0001, 1);
}

void TRenderer::RestoreState() {
  // These are fixed values, not the ones found before drawing, so a caller's own shade model,
  // blend function or polygon mode does not survive a model.
  glLightModeli(GL_LIGHT_MODEL_TWO_SIDE, 1);
  glShadeModel(GL_SMOOTH);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  FGL->BlendEquation(GL_FUNC_ADD);
  glDisable(GL_BLEND);
  glDisable(GL_TEXTURE_2D);
  glDepthMask(GL_TRUE);
  if (XRayProgramAvailable) FGL->UseProgram(0);
}

void TRenderer::DrawPointsMode(TSysModel* Model, TVertexBufferList* Chain) {
  glPointSize(std::max<float>(1, Model->PointSize));
  // In point mode the triangle chain yields the corners of facets that are not culled; a chain of
  // points is drawn the same either way.
  glPolygonMode(GL_FRONT_AND_BACK, GL_POINT);
  glDisable(GL_LIGHTING);
  DrawCacheChain(Chain);
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  glEnable(GL_LIGHTING);
}

void TRenderer::DrawWireframeMode(TSysModel* /*Model*/, TVertexBufferList* Chain, TColor Colour) {
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  const bool colours = UseColorArray;
  // Without the colour array the whole chain takes the colour set next; the switch is put back for
  // the following draws.
  UseColorArray = false;
  GLColorOf(static_cast<uint32_t>(Colour), 1.0f);
  DrawCacheChain(Chain);
  UseColorArray = colours;
  glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
}

void TRenderer::DrawBoundaries(TSysModel* Model) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  glDisable(GL_LIGHTING);
  // The minimum is written back, so a model with width 0 or 1 keeps 2 afterwards.
  Model->BoundaryLineWidth = std::max<uint8_t>(Model->BoundaryLineWidth, 2);
  glLineWidth(Model->BoundaryLineWidth);
  // Every ring's edges as lines, all rings in one draw.
  std::vector<float> positions, colours;
  for (TSysEdgeVertexPtrList* loop : Model->Boundaries) {
    float colour[4];
    ColorFloats(static_cast<uint32_t>(loop->Highlighted != 0 ? s.SelectionColour : s.BoundaryColour), 1.0f, colour);
    auto line = [&](const TSysVertex* a, const TSysVertex* b) {
      positions.insert(positions.end(), {a->X, a->Y, a->Z, b->X, b->Y, b->Z});
      for (int k = 0; k < 2; ++k) colours.insert(colours.end(), colour, colour + 4);
    };
    const TSysVertex* first = nullptr;
    const TSysVertex* previous = nullptr;
    for (TSysVertex* v : *loop) {
      if (first == nullptr) first = v;
      if (previous != nullptr) line(previous, v);
      previous = v;
    }
    // Closes the ring: 4 vertices give 3 edges in the loop and 1 here, 8 line ends in all. A
    // single vertex gives none, as its first is also its last.
    if (first != nullptr && previous != nullptr && previous != first) line(previous, first);
  }
  TArraySet set;
  set.Count = positions.size() / 3;
  set.Positions = positions.data();
  set.Colours = colours.data();
  DrawArraySet(GL_LINES, set);
  glLineWidth(1);
}

void TRenderer::DrawOverlays(TSysModel* Model) {
  const TGlobalBaseProperty& s = GlobalBaseProperty();
  const uint8_t flags = Model->GetDisplayFlags();
  TVertexBufferList* chain = ChainOf(*Model, OpaqueChain);
  // Lines and points win over the faces, which use 0.0001 .. 1.
  glDepthRange(0, 0.9999);
  GLColorOf(static_cast<uint32_t>(s.TriangleEdgesColour), 1.0f);
  glDisable(GL_LIGHTING);
  glDisable(GL_TEXTURE_2D);
  if (flags & 4) DrawPointsMode(Model, chain);
  if ((flags & 2) && Model->Facets.Count > 0) {
    // DrawPointsMode switches lighting on again when it ends, so it is put off once more for the
    // lines.
    glDisable(GL_LIGHTING);
    glLineWidth(std::max<float>(1, Model->EdgeLineWidth));
    DrawWireframeMode(Model, chain, s.TriangleEdgesColour);
    glLineWidth(1);
  }
  if ((flags & 0x10) && Model->Boundaries.Count > 0) DrawBoundaries(Model);
  glDepthRange(0.0001, 1);
}

bool TRenderer::DrawModel(TSysModel* Model, const TVector3f& AViewDir, bool Wireframe) {
  // The blocks carry no per-corner reflectance vectors to the program: such
  // models take the direct drawing, which sends them.
  if (!CanDraw(Model) || (Model->VertexProgramFlags & 1)) return false;
  ViewDir = AViewDir;
  PrepareCaches(Model);
  TVertexBufferList* chain = ChainOf(*Model, OpaqueChain);
  SetModelState(Model);
  if (Model->Facets.Count == 0) {
    DrawPointsMode(Model, chain);
  } else if (Wireframe) {
    DrawWireframeMode(Model, chain, 0);
  } else if (Model->SmoothAngle != 0) {
    glShadeModel(GL_SMOOTH);
    glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
    DrawCacheChain(chain);
  } else {
    // With flat shading a triangle takes the lit colour of its last corner, so facets look even
    // although corners may share vertices.
    glShadeModel(GL_FLAT);
    DrawCacheChain(chain);
    glShadeModel(GL_SMOOTH);
  }
  DrawOverlays(Model);
  RestoreState();
  return true;
}

bool TRenderer::UseXRayProgram(TSysModel* Model) {
  if (!XRayProgramAvailable) return false;
  TContextState& state = StateOfCurrent();
  const TGL& gl = *FGL;
  if (!state.XRayTried) {
    state.XRayTried = true;
    const GLuint shader = gl.CreateShader(GL_FRAGMENT_SHADER);
    gl.ShaderSource(shader, 1, &kXRayFragment, nullptr);
    gl.CompileShader(shader);
    GLint ok = 0;
    gl.GetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (ok) {
      const GLuint program = gl.CreateProgram();
      gl.AttachShader(program, shader);
      gl.LinkProgram(program);
      gl.GetProgramiv(program, GL_LINK_STATUS, &ok);
      if (ok)
        state.XRayProgram = program;
      else
        gl.DeleteProgram(program);
    }
    // An attached shader lives on until its program is deleted, so this suits success and failure
    // alike.
    gl.DeleteShader(shader);
  }
  if (state.XRayProgram == 0) return false;
  gl.UseProgram(state.XRayProgram);
  // Asks OpenGL as well as the flags: SetModelState may have bound no texture, and the shader must
  // then leave the lit colour alone.
  const bool textured = Textured(*Model) && !GlobalBaseProperty().TexturesOff && glIsEnabled(GL_TEXTURE_2D);
  gl.Uniform1i(gl.GetUniformLocation(state.XRayProgram, "Image"), 0);
  gl.Uniform1i(gl.GetUniformLocation(state.XRayProgram, "Textured"), textured ? 1 : 0);
  return true;
}

bool TRenderer::DrawModelTransparent(TSysModel* Model, const TVector3f& AViewDir) {
  if (!CanDraw(Model) || (Model->VertexProgramFlags & 1)) return false;
  ViewDir = AViewDir;
  PrepareCaches(Model);
  TVertexBufferList* opaque = ChainOf(*Model, OpaqueChain);
  SetModelState(Model);
  // Edges and points are drawn first so that the blended surfaces go over them. They change
  // lighting, texture and colour, which the second SetModelState sets again.
  DrawOverlays(Model);
  SetModelState(Model);
  uint8_t mode = Model->TransparencyMode;
  // A mode no drawing knows (a file may hold one) is drawn as the normal
  // sorted transparency rather than not at all.
  if (mode > 4) mode = 0;
  const TGL& gl = *FGL;
  switch (mode) {
    case 0: {
      TVertexBufferList* chain = opaque;
      if (Model->Facets.Count > 0) {
        const int32_t k = SortChainIndex(ViewDir);
        // All six chains are built at the first sorted draw, so turning the view later finds its
        // chain ready. The price is memory for six more copies of the facets.
        if (Model->RenderObjects[SortedChain0 + k] == nullptr)
          for (int32_t i = 0; i < 6; ++i) BuildSortedCache(Model, i);
        chain = ChainOf(*Model, SortedChain0 + k);
      }
      glEnable(GL_BLEND);
      glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
      gl.BlendEquation(GL_FUNC_ADD);
      if (Model->Facets.Count == 0)
        DrawPointsMode(Model, chain);
      else
        DrawCacheChain(chain);
      break;
    }
    case 1:
    case 2:
      glBlendFunc(GL_SRC_ALPHA, GL_ONE);
      // The result is the background minus alpha times the source. With background 0.8, alpha 0.4
      // and lit colour 0.25, mode 1 gives 0.7 and mode 2 with its program 0.5. Subtraction does
      // not depend on order, so the unsorted chain serves, and depth writing is off to let layers
      // behind count as well.
      gl.BlendEquation(GL_FUNC_REVERSE_SUBTRACT);
      glEnable(GL_BLEND);
      glDepthMask(GL_FALSE);
      // Mode 2 darkens by alpha x (1 - lit colour) where the fragment
      // program exists, else like mode 1 by alpha x the lit colour.
      if (mode == 2) UseXRayProgram(Model);
      if (Model->Facets.Count == 0)
        DrawPointsMode(Model, opaque);
      else
        DrawCacheChain(opaque);
      if (XRayProgramAvailable) gl.UseProgram(0);
      break;
    case 3:
      // Front faces shrink to points; back faces stay filled and show if culling is off for the
      // model.
      glPolygonMode(GL_FRONT, GL_POINT);
      DrawCacheChain(opaque);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      break;
    case 4:
      glPolygonMode(GL_FRONT, GL_LINE);
      DrawCacheChain(opaque);
      glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
      break;
    default:
      break;
  }
  RestoreState();
  return true;
}

void TRenderer::DrawModelSolidColor(TSysModel* Model, TColor Color) {
  if (Model == nullptr) return;
  if (View != nullptr) {
    View->InitGLState();
    View->SetColor(Color);
  } else {
    glDisable(GL_BLEND);
    glDisable(GL_LIGHTING);
    glDisable(GL_TEXTURE_2D);
    glEnable(GL_DEPTH_TEST);
    glColor4ub(static_cast<GLubyte>(ColorRed(Color)), static_cast<GLubyte>(ColorGreen(Color)),
               static_cast<GLubyte>(ColorBlue(Color)), 0);
  }
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // The model's transform is applied here, whereas DrawModel and DrawModelTransparent leave it to
  // the caller.
  if (Model->Transform) MultGLMatrix(*Model->Transform);
  if (!Usable) {
    // Picking must still find the model: the flat colour is drawn directly.
    if (Model->Facets.Count > 0) {
      glBegin(GL_TRIANGLES);
      for (TSysFacet* f : Model->Facets)
        for (TSysVertex* v : f->Vertex)
          if (v != nullptr) glVertex3f(v->X, v->Y, v->Z);
      glEnd();
    } else {
      glBegin(GL_POINTS);
      for (TSysVertex* v : Model->Vertices) glVertex3f(v->X, v->Y, v->Z);
      glEnd();
    }
  } else {
    PrepareCaches(Model);
    const bool colours = UseColorArray, normals = UseNormalArray, tex = UseTexCoordArray;
    // With the arrays off, the chain takes the flat colour set above instead of the colours stored
    // in its blocks.
    UseColorArray = UseNormalArray = UseTexCoordArray = false;
    DrawCacheChain(ChainOf(*Model, OpaqueChain));
    UseColorArray = colours;
    UseNormalArray = normals;
    UseTexCoordArray = tex;
  }
  glPopMatrix();
  if (View != nullptr)
    View->EnableLighting();
  else
    glEnable(GL_LIGHTING);
}

// ---------------------------------------------------------------------------
// Reflectance program

void TRenderer::LoadVertexPrograms() {
  if (!Usable || !VertexProgramsAvailable) return;
  TContextState& state = StateOfCurrent();
  if (state.ReflectanceProgram == 0) {
    const std::string path = GetApplicationDir() + "vp.txt";
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ERendererError("The reflectance program " + path + " cannot be read.");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const TGL& gl = *FGL;
    // Errors left by earlier calls are emptied out, so the check below sees this program's alone.
    while (glGetError() != GL_NO_ERROR) {
    }
    GLuint name = 0;
    gl.GenPrograms(1, &name);
    gl.BindProgram(GL_VERTEX_PROGRAM_ARB, name);
    gl.ProgramString(GL_VERTEX_PROGRAM_ARB, GL_PROGRAM_FORMAT_ASCII_ARB, static_cast<GLsizei>(text.size()),
                     text.data());
    GLint errorAt = -1;
    glGetIntegerv(GL_PROGRAM_ERROR_POSITION_ARB, &errorAt);
    // The error position is -1 for an accepted program; otherwise it is the offset at which the
    // text was rejected.
    const bool failed = glGetError() != GL_NO_ERROR || errorAt != -1;
    std::string why;
    if (failed) {
      const auto* message = reinterpret_cast<const char*>(glGetString(GL_PROGRAM_ERROR_STRING_ARB));
      why = message != nullptr ? message : "";
    }
    gl.BindProgram(GL_VERTEX_PROGRAM_ARB, 0);
    if (failed) {
      gl.DeletePrograms(1, &name);
      throw ERendererError("The reflectance program " + path + " was rejected at " + std::to_string(errorAt) + ": " +
                           why);
    }
    state.ReflectanceProgram = name;
  }
  VertexProgram = state.ReflectanceProgram;
  VertexProgramsLoaded = true;
}

// Deletes the program of the current context only; those of other contexts go in ReleaseContext.
void TRenderer::DeleteVertexPrograms() {
  if (VertexProgramsAvailable) {
    TContextState& state = StateOfCurrent();
    if (state.ReflectanceProgram != 0) FGL->DeletePrograms(1, &state.ReflectanceProgram);
    state.ReflectanceProgram = 0;
  }
  VertexProgram = 0;
  VertexProgramsLoaded = false;
}

bool TRenderer::PrepareReflectance(TSysModel* Model) {
  if (!Usable || !VertexProgramsAvailable) {
    Report(
        "Reflectance drawing needs vertex programs, which this graphics driver does not offer; the model is drawn "
        "lit.");
    return false;
  }
  TBRDFDefinition* definition = Model != nullptr ? Model->FirstBRDFDefinition() : nullptr;
  const bool firstSetUp = definition != nullptr && !definition->SetUp;
  // Marked before anything below can fail, so a definition causes the lighting switch at most
  // once.
  if (firstSetUp) definition->MarkSetUp();
  TContextState& state = StateOfCurrent();
  // After one failure in a context the file is not read again there, and the caller gets false at
  // once.
  if (state.ReflectanceFailed) return false;
  try {
    LoadVertexPrograms();
  } catch (const Exception& e) {
    state.ReflectanceFailed = true;
    Report(e.Message() + " The model is drawn lit.");
    return false;
  }
  if (firstSetUp && VertexProgramsLoaded && View != nullptr) {
    // A newly set-up definition switches the view to the plain lighting.
    // This runs inside a frame: setting the lights releases the context, so
    // it is made current again for the rest of the frame, and the repaint
    // is asked for after it rather than drawn inside it.
    if (FSwitchedDefinitions.empty()) FLightingBeforeReflectance = View->GetLightingType();
    // The earlier lighting type is saved for the first definition alone; a later one would save
    // type 4, the switched state.
    FSwitchedDefinitions.push_back(definition);
    definition->OnDestroying = [this](TBRDFDefinition* gone) { ReflectanceDefinitionGone(gone); };
    View->SetupLighting(4, /*DoRepaint=*/false);
    View->MakeCurrent();
    View->Invalidate();
  }
  return VertexProgramsLoaded;
}

void TRenderer::ReflectanceDefinitionGone(TBRDFDefinition* Definition) {
  std::erase(FSwitchedDefinitions, Definition);
  // Waits for the last definition: with two switched, destroying the first changes nothing and
  // destroying the second restores the lighting. -1 means that no lighting is saved.
  if (!FSwitchedDefinitions.empty() || FLightingBeforeReflectance < 0) return;
  const int32_t lighting = FLightingBeforeReflectance;
  FLightingBeforeReflectance = -1;
  // Type 4 leaves the other models lit by light 0 alone, without their
  // colours; with the last reflectance model gone the view gets its own
  // lighting back, and a repaint is asked for rather than drawn here.
  if (View == nullptr) return;
  View->SetupLighting(lighting, /*DoRepaint=*/false);
  View->Invalidate();
}

void TRenderer::ForgetReflectanceDefinitions() {
  // The callbacks capture this renderer and would be called on a destroyed object if left in
  // place.
  for (TBRDFDefinition* d : FSwitchedDefinitions) d->OnDestroying = nullptr;
  FSwitchedDefinitions.clear();
  FLightingBeforeReflectance = -1;
}

void TRenderer::BeginReflectance(const TSysBRDF& Material) {
  const TGL& gl = *FGL;
  // PrepareReflectance must have returned true first, so that VertexProgram names the program of
  // the current context. EndReflectance undoes the binding and the enable.
  glEnable(GL_VERTEX_PROGRAM_ARB);
  gl.BindProgram(GL_VERTEX_PROGRAM_ARB, VertexProgram);
  const float f = Material.FresnelAtNormal();
  gl.ProgramEnvParameter4f(GL_VERTEX_PROGRAM_ARB, 20, Material.ParameterB, 0, 0, Material.ParameterA);
  // Both shares are passed ready made: 0.04 at normal incidence gives 0.04 and 0.96.
  gl.ProgramEnvParameter4f(GL_VERTEX_PROGRAM_ARB, 21, f, 1 - f, 0, 1);
  // Colours are kept blue, green, red; the program takes them reversed.
  const TVector3f& d = Material.DiffuseColor;
  const TVector3f& sp = Material.SpecularColor;
  gl.ProgramEnvParameter4f(GL_VERTEX_PROGRAM_ARB, 22, d.Z, d.Y, d.X, 0);
  gl.ProgramEnvParameter4f(GL_VERTEX_PROGRAM_ARB, 23, sp.Z, sp.Y, sp.X, 0);
  gl.ProgramEnvParameter4f(GL_VERTEX_PROGRAM_ARB, 30, 0, 0, 1, 0);
  // 0.57735 is one over the square root of 3, which makes this a vector of length 1 with equal
  // components.
  gl.ProgramEnvParameter4f(GL_VERTEX_PROGRAM_ARB, 32, 0.57735f, 0.57735f, 0.57735f, 0);
}

void TRenderer::SendReflectanceVectors(const TVector3f& Vector1, const TVector3f& Vector2) {
  const TGL& gl = *FGL;
  // Generic attributes are current values that the next vertices pick up, so they have to be sent
  // before the vertex they belong to. The components go out as Z, Y, X, like the colours.
  gl.VertexAttrib4f(7, Vector1.Z, Vector1.Y, Vector1.X, 0);
  gl.VertexAttrib4f(6, Vector2.Z, Vector2.Y, Vector2.X, 0);
}

void TRenderer::EndReflectance() {
  FGL->BindProgram(GL_VERTEX_PROGRAM_ARB, 0);
  glDisable(GL_VERTEX_PROGRAM_ARB);
}
