/*
 * Keeps the registry of texture images and, for each pair of rendering context and image, the
 * OpenGL name the image was uploaded under. An image enters Images first; an upload then records a
 * name in Names, and binding looks up the same pair again. The handler owns its registered images,
 * and RemoveImage drops their names before it frees them. Uploading and deleting names switch the
 * current context and leave it switched, while binding works in whichever context is current.
 * TSysTexture stands apart from this: a texture index with three UV pairs, linked into chains
 * through Next.
 */
#include "view/ibSysTexture.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>

#include "geometry/ViewRenderingUnit.h"
#include "platform/Exceptions.h"
#include "view/niRenderingContext.h"

TSysTexture::TSysTexture(int32_t ATextureIndex, const TVector2f& UV0, const TVector2f& UV1, const TVector2f& UV2)
    : TextureIndex(ATextureIndex), UV{UV0, UV1, UV2} {}

// Next is not carried over: copying a whole chain takes one call per element, and the caller links
// the copies.
TSysTexture* TSysTexture::CreateCopy(const TSysTexture& Source) {
  return new TSysTexture(Source.TextureIndex, Source.UV[0], Source.UV[1], Source.UV[2]);
}

void TSysTexture::FreeChain(TSysTexture* Head) {
  while (Head) {
    // Next has to be read before the delete, since the element is gone afterwards.
    TSysTexture* next = Head->Next;
    delete Head;
    Head = next;
  }
}

// A zero or negative size also zeroes the sizes after it, so Dimensions counts the leading
// positive ones: (64, 32, 0) gives 2, while (64, 0, 5) gives 1 with Depth forced to 0.
TTextureImage::TTextureImage(int32_t AWidth, int32_t AHeight, int32_t ADepth) {
  Width = std::max(AWidth, 0);
  Height = Width > 0 ? std::max(AHeight, 0) : 0;
  Depth = Height > 0 ? std::max(ADepth, 0) : 0;
  Dimensions = (Width > 0) + (Height > 0) + (Depth > 0);
}

// The image owns its pixels, so whatever is put into Data must come from new[].
TTextureImage::~TTextureImage() { delete[] Data; }

TTextureHandler::~TTextureHandler() {
  // The contexts may be gone already; names still alive go with them.
  for (TRCTextureName* n : Names) delete n;
  // With Names empty, the RemoveImage calls below find nothing to delete and so make no OpenGL
  // call. Each call erases the last image, which ends the loop.
  Names.clear();
  while (!Images.empty()) RemoveImage(Images.back());
}

// Takes over AData, which is freed with the image. Nothing is uploaded yet; the handler owns the
// returned image.
TTextureImage* TTextureHandler::CreateImage2D(uint8_t* AData, int32_t AWidth, int32_t AHeight,
                                              int32_t AInternalFormat) {
  auto* image = new TTextureImage(AWidth, AHeight, 0);
  image->Data = AData;
  image->InternalFormat = AInternalFormat;
  AddImage(image);
  return image;
}

bool TTextureHandler::IsRegistered(const TTextureImage* Image) const {
  return std::find(Images.begin(), Images.end(), Image) != Images.end();
}

void TTextureHandler::AddImage(TTextureImage* Image) {
  if (IsRegistered(Image)) return;
  Images.push_back(Image);
}

// Frees the image as well as unlisting it, so the caller's pointer is dead afterwards. An image
// that is not listed is left untouched and not freed.
void TTextureHandler::RemoveImage(TTextureImage* Image) {
  auto it = std::find(Images.begin(), Images.end(), Image);
  if (it == Images.end()) return;
  // Runs backwards because DeleteName erases the entry and moves the later ones down by one. The
  // names go before the image because their entries point to it.
  for (int32_t i = static_cast<int32_t>(Names.size()) - 1; i >= 0; --i)
    if (Names[static_cast<size_t>(i)]->Image == Image) DeleteName(i);
  Images.erase(it);
  delete Image;
}

// For an image whose pixels have changed: its names are dropped in every context, so it binds to
// nothing until it is uploaded again. An image not listed yet is added.
void TTextureHandler::ReplaceImage(TTextureImage* Image) {
  if (Image == nullptr) return;
  // Removing and adding again would free the image the caller still holds.
  for (int32_t i = static_cast<int32_t>(Names.size()) - 1; i >= 0; --i)
    if (Names[static_cast<size_t>(i)]->Image == Image) DeleteName(i);
  AddImage(Image);
}

TTextureImage* TTextureHandler::AddImageRef(TTextureImage* Image) {
  Image->AddRef();
  return Image;
}

// Dropping the last reference frees a registered image at once, whatever other pointers to it
// remain.
void TTextureHandler::ReleaseImage(TTextureImage* Image) {
  Image->Release();
  if (Image->RefCount <= 0) RemoveImage(Image);
}

// Answers 0 for an image without a name in RC; OpenGL never generates 0 as a texture name, so the
// value is free to mean that.
uint32_t TTextureHandler::GetName(const TRenderingContext* RC, const TTextureImage* Image) const {
  const int32_t i = FindName(RC, Image);
  return i >= 0 ? Names[static_cast<size_t>(i)]->Name : 0;
}

int32_t TTextureHandler::FindName(const TRenderingContext* RC, const TTextureImage* Image) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (Names[i]->RC == RC && Names[i]->Image == Image) return static_cast<int32_t>(i);
  return -1;
}

// Keeps one entry per context and image. An existing entry just gets the new number and its old
// texture is not deleted here, which is why UploadImage calls DeleteName first.
void TTextureHandler::SetName(TRenderingContext* RC, TTextureImage* Image, uint32_t Name) {
  const int32_t i = FindName(RC, Image);
  if (i >= 0) {
    Names[static_cast<size_t>(i)]->Name = Name;
    return;
  }
  auto* entry = new TRCTextureName();
  entry->RC = RC;
  entry->Image = Image;
  entry->Name = Name;
  Names.push_back(entry);
}

// Compares addresses without following RC, so it can be asked about a context that has already
// been destroyed.
bool TTextureHandler::ContextAlive(const TRenderingContext* RC) const {
  if (RC == nullptr || RCHandler == nullptr) return false;
  for (const auto& c : RCHandler->Contexts)
    if (c.get() == RC) return true;
  return false;
}

void TTextureHandler::DeleteName(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(Names.size())) return;
  TRCTextureName* entry = Names[static_cast<size_t>(Index)];
  // The order matters: Activate may be called only once the context is known to exist, and
  // glDeleteTextures acts on the current context. If either step fails, the entry is still removed
  // below.
  if (entry->Name != 0 && ContextAlive(entry->RC) && entry->RC->Activate()) {
    const GLuint name = entry->Name;
    glDeleteTextures(1, &name);
  }
  Names.erase(Names.begin() + Index);
  delete entry;
}

void TTextureHandler::DeleteNamesOfRC(const TRenderingContext* RC) {
  for (int32_t i = static_cast<int32_t>(Names.size()) - 1; i >= 0; --i)
    if (Names[static_cast<size_t>(i)]->RC == RC) DeleteName(i);
}

// Picks one source pixel per target pixel at whole steps, without averaging. From 8x4 to 4x2 both
// steps are 2, so target pixel (1, 1) copies source pixel (2, 2), from byte (1*2*8 + 2)*4 = 72 to
// byte (1*4 + 1)*4 = 20. Null data, an empty target or a target larger than the source gives an
// empty result.
std::vector<uint8_t> ReduceRGBAImage(const uint8_t* Data, int32_t Width, int32_t Height, int32_t NewWidth,
                                     int32_t NewHeight) {
  std::vector<uint8_t> reduced;
  if (Data == nullptr || NewWidth <= 0 || NewHeight <= 0 || NewWidth > Width || NewHeight > Height) return reduced;
  const size_t rowStep = static_cast<size_t>(Height / NewHeight), colStep = static_cast<size_t>(Width / NewWidth);
  reduced.resize(static_cast<size_t>(NewWidth) * static_cast<size_t>(NewHeight) * 4);
  for (size_t y = 0; y < static_cast<size_t>(NewHeight); ++y)
    for (size_t x = 0; x < static_cast<size_t>(NewWidth); ++x)
      std::copy_n(Data + (y * rowStep * static_cast<size_t>(Width) + x * colStep) * 4, 4,
                  reduced.data() + (y * static_cast<size_t>(NewWidth) + x) * 4);
  return reduced;
}

void TTextureHandler::UploadImage(TRenderingContext* RC, TTextureImage* Image) {
  if (RC == nullptr || Image == nullptr) return;
  const int32_t old = FindName(RC, Image);
  if (old >= 0) DeleteName(old);
  if (!RC->Activate()) return;
  GLuint name = 0;
  glGenTextures(1, &name);
  // Recorded before the checks below, so an image that is not 2-D or has no pixels still gets a
  // name, but one without texture storage.
  SetName(RC, Image, name);
  if (Image->Dimensions != 2 || Image->Data == nullptr) return;
  glBindTexture(GL_TEXTURE_2D, name);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The smaller of the two limits wins: 8192 from the driver and 2048 here give 2048. A limit of 0
  // leaves the driver's value, and if both are 0 the size is not restricted.
  if (MaxTextureSizeLimit > 0 && (maxSize <= 0 || MaxTextureSizeLimit < maxSize)) maxSize = MaxTextureSizeLimit;
  const int32_t h = maxSize > 0 ? std::min(Image->Height, maxSize) : Image->Height;
  // Each side is limited on its own, so the proportions can change: 4096x1024 under a limit of
  // 2048 becomes 2048x1024.
  const int32_t w = maxSize > 0 ? std::min(Image->Width, maxSize) : Image->Width;
  const uint8_t* pixels = Image->Data;
  std::vector<uint8_t> reduced;
  if ((w != Image->Width || h != Image->Height) && Image->Format == GL_RGBA_VALUE) {
    reduced = ReduceRGBAImage(Image->Data, Image->Width, Image->Height, w, h);
    pixels = reduced.data();
  }
  // Rows are packed without padding. The default alignment of 4 would misread rows whose byte
  // length is no multiple of 4, such as 3 bytes times 5 pixels.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, Image->InternalFormat, w, h, 0, static_cast<GLenum>(Image->Format), GL_UNSIGNED_BYTE,
               pixels);
}

void TTextureHandler::UploadAllToRC(TRenderingContext* RC) {
  for (TTextureImage* image : Images) UploadImage(RC, image);
}

void TTextureHandler::BindImage(TRenderingContext* RC, TTextureImage* Image) {
  if (RCHandler == nullptr)
    throw Exception("Unable to activate texture. No Rendering Context handler defined for the Texture handler");
  // RC only selects the name. It is not activated here, so the caller must already have it
  // current.
  if (RC == nullptr) RC = RCHandler->CurrentContext();
  const uint32_t name = GetName(RC, Image);
  // Leaves before any state is touched: texturing stays on or off as it was, with the earlier
  // binding.
  if (name == 0) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Image->WrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Image->WrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Image->MagFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Image->MinFilter);
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  int32_t major = 0, minor = 0;
  GetGLVersion(major, minor);
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  // Separate specular colour belongs to OpenGL from 1.2 on; a 1.1 driver must list the extension.
  // The added spaces make the search match a whole word and not part of a longer extension name.
  const bool separate =
      major > 1 || (major == 1 && minor > 1) ||
      (extensions != nullptr &&
       std::string(" ").append(extensions).append(" ").find(" GL_EXT_separate_specular_color ") != std::string::npos);
  // Highlights stay white on textured surfaces.
  if (separate) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}
