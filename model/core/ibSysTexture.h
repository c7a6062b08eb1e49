#pragma once
// Texture coordinates of facets and the registry of texture images. Images
// are reference counted in their handler; models hold one reference per
// image they use.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/ObjectRoot.h"

class TRenderingContext;
class TRenderingContextHandler;

// The texture coordinates of one facet; Next chains further coordinate sets.
class TSysTexture : public TObject {
 public:
  TSysTexture() = default;
  TSysTexture(int32_t ATextureIndex, const TVector2f& UV0, const TVector2f& UV1, const TVector2f& UV2);
  // Index and pairs of Source, not chained.
  static TSysTexture* CreateCopy(const TSysTexture& Source);
  TSysTexture(const TSysTexture&) = delete;
  TSysTexture& operator=(const TSysTexture&) = delete;

  // Frees the record and every record chained after it.
  static void FreeChain(TSysTexture* Head);

  int32_t TextureIndex = 0;
  TVector2f UV[3] = {};
  TSysTexture* Next = nullptr;
};

constexpr int32_t GL_REPEAT_VALUE = 0x2901;
constexpr int32_t GL_LINEAR_VALUE = 0x2601;
constexpr int32_t GL_RGBA_VALUE = 0x1908;
constexpr int32_t GL_RGBA8_VALUE = 0x8058;

class TTextureImage : public TObject {
 public:
  // Each size is clamped at 0; Height counts only with a positive Width and
  // Depth only with a positive Height.
  TTextureImage(int32_t AWidth, int32_t AHeight, int32_t ADepth);
  ~TTextureImage() override;
  TTextureImage(const TTextureImage&) = delete;
  TTextureImage& operator=(const TTextureImage&) = delete;

  void AddRef() { ++RefCount; }
  void Release() { --RefCount; }

  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Depth = 0;
  int32_t InternalFormat = GL_RGBA_VALUE;
  int32_t Dimensions = 0;
  int32_t WrapMode = GL_REPEAT_VALUE;
  int32_t MagFilter = GL_LINEAR_VALUE;
  int32_t MinFilter = GL_LINEAR_VALUE;
  int32_t Format = GL_RGBA_VALUE;
  int32_t RefCount = 1;
  // RGBA bytes row by row, owned (allocated with new[]).
  uint8_t* Data = nullptr;
};

// An RGBA image reduced to NewWidth x NewHeight by taking every
// (Height div NewHeight)-th row and (Width div NewWidth)-th pixel, the first
// row and column kept; empty when the new size is not a reduction.
std::vector<uint8_t> ReduceRGBAImage(const uint8_t* Data, int32_t Width, int32_t Height, int32_t NewWidth,
                                     int32_t NewHeight);

// The texture name of one image in one rendering context.
class TRCTextureName : public TObject {
 public:
  TRenderingContext* RC = nullptr;
  TTextureImage* Image = nullptr;
  uint32_t Name = 0;
};

class TTextureHandler : public TObject {
 public:
  TTextureHandler() = default;
  // Removes every image.
  ~TTextureHandler() override;
  TTextureHandler(const TTextureHandler&) = delete;
  TTextureHandler& operator=(const TTextureHandler&) = delete;

  // A 2-D image over Data (RGBA bytes allocated with new[]), which the image
  // owns from now on; registered with one reference.
  TTextureImage* CreateImage2D(uint8_t* AData, int32_t AWidth, int32_t AHeight, int32_t AInternalFormat);
  // Registers the image once.
  void AddImage(TTextureImage* Image);
  // Unregisters and frees the image when it is registered.
  void RemoveImage(TTextureImage* Image);
  // The image's pixels changed: its names in every context are deleted, so
  // that each context uploads the new pixels when it next binds the image;
  // the image stays (or becomes) registered.
  void ReplaceImage(TTextureImage* Image);
  TTextureImage* AddImageRef(TTextureImage* Image);
  // One reference less; the image goes at zero.
  void ReleaseImage(TTextureImage* Image);
  bool IsRegistered(const TTextureImage* Image) const;

  // Texture names per rendering context: the view makes, binds and deletes
  // them (view/ibSysTextureGL.h); the handler keeps the table.
  uint32_t GetName(const TRenderingContext* RC, const TTextureImage* Image) const;
  int32_t FindName(const TRenderingContext* RC, const TTextureImage* Image) const;
  void SetName(TRenderingContext* RC, TTextureImage* Image, uint32_t Name);
  void DeleteName(int32_t Index);
  // Deletes every name made in RC (before the context goes).
  void DeleteNamesOfRC(const TRenderingContext* RC);

  std::vector<TTextureImage*> Images;
  std::vector<TRCTextureName*> Names;
  TRenderingContextHandler* RCHandler = nullptr;
  // When positive, uploads take this as the hardware's largest texture size
  // if it is smaller (lets tests reach the reduction on any driver).
  int32_t MaxTextureSizeLimit = 0;
};

// The graphics side of texture names. The view registers it when its
// texture uploads are linked in; without it no name can have been made, so
// a dropped entry has no name to delete.
class ITextureNameService {
 public:
  virtual ~ITextureNameService() = default;
  // Deletes Entry's name in its context when that context is still alive.
  virtual void DeleteName(const TTextureHandler& Handler, const TRCTextureName& Entry) = 0;
};
// Null unregisters.
void RegisterTextureNameService(ITextureNameService* Service);
