#pragma once
// The accelerated model renderer. Per model it keeps a cache of the model's
// geometry in fixed-size vertex blocks (an opaque chain and six chains sorted
// along the axes for transparent drawing), uploads each block once into
// buffer objects of the rendering context it is drawn in, and draws it from
// there. It also draws the special transparency modes and the flat colour of
// picking. Without buffer objects it is not usable: every draw answers false
// and callers draw the model directly.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/ibCoreRenderer.h"
#include "platform/Color.h"
#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"

class TBRDFDefinition;
class TSysBRDF;
class TSysModel;
class TTextureHandler;
class TVertexBufferList;
class TRenderingContext;
class TwyOpenGLWindowComponentA;

WB_DECLARE_EXCEPTION(ERendererError, Exception);

class TRenderer : public TCoreRenderer {
 public:
  // The model's render objects: the opaque chain, then the six sorted ones.
  static constexpr int32_t OpaqueChain = 0;
  static constexpr int32_t SortedChain0 = 1;

  // An empty model list and an own texture handler. Looks up the buffer
  // entry points of the current context; without them (or without a
  // context) the renderer stays unusable until SetView finds them.
  TRenderer();
  // Models still registered lose their caches (their buffers go with this
  // renderer). The view, when set, must still be alive.
  ~TRenderer() override;
  TRenderer(const TRenderer&) = delete;
  TRenderer& operator=(const TRenderer&) = delete;

  // The view it draws for; its contexts hold the buffers and textures.
  // Buffers made for a previous view are deleted first.
  void SetView(TwyOpenGLWindowComponentA* AView);
  // When usable: the model is listed once and remembers this renderer.
  void RegisterModel(TSysModel* Model);
  // When usable: the model leaves the list; its blocks' buffers are deleted
  // at the next draw in their context (the model frees the blocks).
  void UnregisterModel(TSysModel* Model) override;
  // Deletes everything made in RC; the view's context list calls it before
  // a context is destroyed.
  void ReleaseContext(TRenderingContext* RC);

  // The opaque pass; the caller has applied the model's transform. False
  // when not usable or when the model holds nothing.
  bool DrawModel(TSysModel* Model, const TVector3f& AViewDir, bool Wireframe);
  // The transparent pass by the model's transparency mode.
  bool DrawModelTransparent(TSysModel* Model, const TVector3f& AViewDir);
  // The model in one flat colour (picking), its transform applied here.
  // Drawn directly when the renderer is not usable.
  void DrawModelSolidColor(TSysModel* Model, TColor Color);

  // Caches.
  void BuildPointCache(TSysModel* Model);
  void BuildTriangleCache(TSysModel* Model);
  // Chain K (0 .. 5): facets by their first corner along axis K mod 3,
  // descending for K < 3, ascending otherwise.
  void BuildSortedCache(TSysModel* Model, int32_t K);
  // The sorted chain that draws from back to front along ViewDir.
  static int32_t SortChainIndex(const TVector3f& ViewDir);
  // Every cached vertex takes the model's current alpha again.
  void UpdateCacheAlpha(TSysModel* Model);
  static uint8_t EffectiveTransparency(const TSysModel& Model);
  // The model's boundary rings as lines (lighting off, width at least 2),
  // marked rings in the selection colour, the others in the boundary colour.
  static void DrawBoundaries(TSysModel* Model);

  // Reflectance. The look is computed by the vertex program "vp.txt" of
  // the program folder through the ARB vertex-program interface; models
  // with reflectance on are drawn by the direct drawing, which sends each
  // corner's two vectors with it. The program is made once per context.
  // Loads the program into the current context; raises ERendererError when
  // the file is missing or the driver rejects it. Nothing without the
  // interface.
  void LoadVertexPrograms();
  // Deletes the program of the current context.
  void DeleteVertexPrograms();
  // Before a reflectance model is drawn: its first definition is marked set
  // up and the program loaded; the first time a definition is set up the
  // view gets lighting type 4 and a repaint. False, reported once, when the
  // program cannot be used (no interface, no file, a rejected program): the
  // model is drawn lit and the view's lighting stays. Once every definition
  // that switched the lighting has gone, the view gets back the type it had
  // before and a repaint.
  bool PrepareReflectance(TSysModel* Model);
  // The program bound with the parameters of Material: exponent and
  // constant, the Fresnel term of its refractive index, its two colours, the
  // eye and light directions.
  void BeginReflectance(const TSysBRDF& Material);
  // The two vectors of the next corner, as attributes 7 and 6.
  void SendReflectanceVectors(const TVector3f& Vector1, const TVector3f& Vector2);
  void EndReflectance();

  // Called once with a message when a model asks for what this driver
  // cannot draw (reflectance); without a handler the message is shown as a
  // warning.
  std::function<void(const std::string&)> OnReport;

  std::vector<TSysModel*> Models;
  TwyOpenGLWindowComponentA* View = nullptr;
  TTextureHandler* TextureHandler;
  bool Usable = false;
  bool Accelerated = false;
  bool UseColorArray = true;
  bool UseNormalArray = true;
  bool UseTexCoordArray = true;
  int32_t DrawVertexCount = 0;
  int32_t DrawIndexCount = 0;
  TVector3f ViewDir{};
  bool CullingOff = false;
  // The X-ray colour mode has its fragment program (else it darkens by the
  // lit colour like mode 1).
  bool XRayProgramAvailable = false;
  bool ReflectanceReported = false;
  bool VertexProgramsLoaded = false;
  bool VertexProgramsAvailable = false;
  // The program of the current context; the state program is not used (the
  // interface has none).
  uint32_t VertexProgram = 0;
  uint32_t VertexStateProgram = 0;

 private:
  struct TGL;
  struct TContextState;
  struct TDeadBuffer {
    const void* RC;
    uint32_t Name;
  };

  void LoadExtensions();
  const void* CurrentKey() const;
  TContextState& StateOfCurrent();
  void DeleteDeadBuffersOfCurrent();
  void CollectBuffers(TSysModel* Model);
  void ReleaseAll();
  bool CanDraw(const TSysModel* Model) const;
  void PrepareCaches(TSysModel* Model);
  void SetModelState(TSysModel* Model);
  void RestoreState();
  void DrawOverlays(TSysModel* Model);
  void DrawCacheChain(TVertexBufferList* Chain);
  void DrawBlock(TVertexBufferList* Block);
  void DrawPointsMode(TSysModel* Model, TVertexBufferList* Chain);
  void DrawWireframeMode(TSysModel* Model, TVertexBufferList* Chain, TColor Colour);
  void Report(const std::string& Text);
  bool UseXRayProgram(TSysModel* Model);
  void ReflectanceDefinitionGone(TBRDFDefinition* Definition);
  // Forgets the definitions that switched the lighting; the view's lighting
  // is left as it is.
  void ForgetReflectanceDefinitions();

  std::unique_ptr<TGL> FGL;
  std::vector<std::unique_ptr<TContextState>> FContexts;
  std::vector<TDeadBuffer> FDeadBuffers;
  std::vector<float> FFlipped;
  // The definitions that switched the view to lighting type 4, and the type
  // the view had before (-1 while none did).
  std::vector<TBRDFDefinition*> FSwitchedDefinitions;
  int32_t FLightingBeforeReflectance = -1;
};
