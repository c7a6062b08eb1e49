#include "view/ibSysTexture.h"

#include <algorithm>

TSysTexture::TSysTexture(int32_t ATextureIndex, const TVector2f& UV0, const TVector2f& UV1, const TVector2f& UV2)
    : TextureIndex(ATextureIndex), UV{UV0, UV1, UV2} {}

TSysTexture* TSysTexture::CreateCopy(const TSysTexture& Source) {
  return new TSysTexture(Source.TextureIndex, Source.UV[0], Source.UV[1], Source.UV[2]);
}

void TSysTexture::FreeChain(TSysTexture* Head) {
  while (Head) {
    TSysTexture* next = Head->Next;
    delete Head;
    Head = next;
  }
}

TTextureImage::TTextureImage(int32_t AWidth, int32_t AHeight, int32_t ADepth) {
  Width = std::max(AWidth, 0);
  Height = Width > 0 ? std::max(AHeight, 0) : 0;
  Depth = Height > 0 ? std::max(ADepth, 0) : 0;
  Dimensions = (Width > 0) + (Height > 0) + (Depth > 0);
}

TTextureImage::~TTextureImage() { delete[] Data; }

TTextureHandler::~TTextureHandler() {
  while (!Images.empty()) RemoveImage(Images.back());
  for (TRCTextureName* n : Names) delete n;
}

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

void TTextureHandler::RemoveImage(TTextureImage* Image) {
  auto it = std::find(Images.begin(), Images.end(), Image);
  if (it == Images.end()) return;
  Images.erase(it);
  delete Image;
}

TTextureImage* TTextureHandler::AddImageRef(TTextureImage* Image) {
  Image->AddRef();
  return Image;
}

void TTextureHandler::ReleaseImage(TTextureImage* Image) {
  Image->Release();
  if (Image->RefCount <= 0) RemoveImage(Image);
}
