#pragma once
// The graphics side of the texture registry: uploading an image into a
// rendering context and binding it there. Deleting names goes through the
// texture-name service that this unit registers with the registry.

#include "model/core/ibSysTexture.h"

class TRenderingContext;

// Uploads a 2-D image into RC (a name made before is replaced); images above
// the hardware's maximum size (or the handler's MaxTextureSizeLimit) are
// reduced by whole-pixel steps. The context is made current.
void UploadTextureImage(TTextureHandler& Handler, TRenderingContext* RC, TTextureImage* Image);
// Every registered image into RC (a context the view has just added).
void UploadAllTexturesToRC(TTextureHandler& Handler, TRenderingContext* RC);
// Binds the image's name in RC (the handler's current context when RC is
// null) with its wrap mode and filters and modulated lighting. Nothing when
// the image has no name there. Raises Exception without a context handler.
void BindTextureImage(TTextureHandler& Handler, TRenderingContext* RC, TTextureImage* Image);
