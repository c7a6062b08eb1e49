/*
 * Uploads registered images into a rendering context and binds them there, using the handler just
 * for its lists and limits. An upload replaces the name the handler holds for the image in that
 * context; a bind looks the name up and sets the drawing state. Deletion runs the other way: a
 * service object registered at program start carries out the OpenGL call for a name. Uploads and
 * deletions leave their context current, and binding expects it to be so already.
 */
#include "view/ibSysTextureGL.h"

#include <GL/gl.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "view/ViewRenderingUnit.h"
#include "view/niRenderingContext.h"

namespace {

// RC is still one of the handler's contexts.
bool ContextAlive(const TTextureHandler& Handler, const TRenderingContext* RC) {
  if (RC == nullptr || Handler.RCHandler == nullptr) return false;
  // Compares addresses only, so an entry whose context has been destroyed can be tested without
  // touching it.
  for (const auto& c : Handler.RCHandler->Contexts)
    if (c.get() == RC) return true;
  return false;
}

class TGLTextureNames final : public ITextureNameService {
 public:
  void DeleteName(const TTextureHandler& Handler, const TRCTextureName& Entry) override {
    // A name lives in its context, so it can be deleted only with that context current. When the
    // context is gone or cannot be activated, nothing is done.
    if (!ContextAlive(Handler, Entry.RC) || !Entry.RC->Activate()) return;
    const GLuint name = Entry.Name;
    glDeleteTextures(1, &name);
  }
};

// Names are made only by the uploads below, so the service is registered
// wherever they are linked in.
TGLTextureNames gNames;
// The comma expression performs the registration while this variable is initialised. It must stay
// below gNames, whose address is handed over.
[[maybe_unused]] const bool gRegistered = (RegisterTextureNameService(&gNames), true);

}  // namespace

void UploadTextureImage(TTextureHandler& Handler, TRenderingContext* RC, TTextureImage* Image) {
  if (RC == nullptr || Image == nullptr) return;
  const int32_t old = Handler.FindName(RC, Image);
  // The old texture has to go before SetName overwrites its number, or it could no longer be
  // deleted.
  if (old >= 0) Handler.DeleteName(old);
  if (!RC->Activate()) return;
  GLuint name = 0;
  glGenTextures(1, &name);
  // From here on the image counts as named in RC, even when the next check returns without giving
  // it pixels.
  Handler.SetName(RC, Image, name);
  if (Image->Dimensions != 2 || Image->Data == nullptr) return;
  glBindTexture(GL_TEXTURE_2D, name);
  GLint maxSize = 0;
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxSize);
  // The handler's limit can only lower the driver's: 4096 and 1024 give 1024, 1024 and 4096 stay
  // at 1024. It also steps in when the driver reported nothing.
  if (Handler.MaxTextureSizeLimit > 0 && (maxSize <= 0 || Handler.MaxTextureSizeLimit < maxSize))
    maxSize = Handler.MaxTextureSizeLimit;
  const int32_t h = maxSize > 0 ? std::min(Image->Height, maxSize) : Image->Height;
  const int32_t w = maxSize > 0 ? std::min(Image->Width, maxSize) : Image->Width;
  const uint8_t* pixels = Image->Data;
  // Declared outside the block because pixels may point into it until glTexImage2D has copied the
  // data.
  std::vector<uint8_t> reduced;
  if ((w != Image->Width || h != Image->Height) && Image->Format == GL_RGBA_VALUE) {
    reduced = ReduceRGBAImage(Image->Data, Image->Width, Image->Height, w, h);
    pixels = reduced.data();
  }
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, Image->InternalFormat, w, h, 0, static_cast<GLenum>(Image->Format), GL_UNSIGNED_BYTE,
               pixels);
}

void UploadAllTexturesToRC(TTextureHandler& Handler, TRenderingContext* RC) {
  for (TTextureImage* image : Handler.Images) UploadTextureImage(Handler, RC, image);
}

void BindTextureImage(TTextureHandler& Handler, TRenderingContext* RC, TTextureImage* Image) {
  if (Handler.RCHandler == nullptr)
    throw Exception("Unable to activate texture. No Rendering Context handler defined for the Texture handler");
  // This picks the context for the name lookup and does not activate it; the calls below go to the
  // current one.
  if (RC == nullptr) RC = Handler.RCHandler->CurrentContext();
  const uint32_t name = Handler.GetName(RC, Image);
  if (name == 0) return;
  glEnable(GL_TEXTURE_2D);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, Image->WrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, Image->WrapMode);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, Image->MagFilter);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, Image->MinFilter);
  // Multiplies the texture by the lit colour, so shading stays visible on the surface.
  glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_MODULATE);
  int32_t major = 0, minor = 0;
  GetGLVersion(major, minor);
  // May be null, for instance without a current context, hence the test before the search.
  const auto* extensions = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
  const bool separate =
      major > 1 || (major == 1 && minor > 1) ||
      (extensions != nullptr &&
       std::string(" ").append(extensions).append(" ").find(" GL_EXT_separate_specular_color ") != std::string::npos);
  // Highlights stay white on textured surfaces.
  if (separate) glLightModeli(GL_LIGHT_MODEL_COLOR_CONTROL, GL_SEPARATE_SPECULAR_COLOR);
}
