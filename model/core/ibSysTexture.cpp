/*
 * Keeps texture coordinate records, and the images and per-context texture names that a handler
 * owns. An image enters the handler with one reference and is freed when ReleaseImage takes the
 * count to zero or when RemoveImage is called directly. The name table points at images without
 * owning them, so an image's entries are dropped before the image is. Names in a graphics context
 * are deleted through one service shared by all handlers, which can be absent.
 */
#include "model/core/ibSysTexture.h"

#include <algorithm>

namespace {
ITextureNameService* gTextureNameService = nullptr;
}  // namespace

void RegisterTextureNameService(ITextureNameService* Service) { gTextureNameService = Service; }

TSysTexture::TSysTexture(int32_t ATextureIndex, const TVector2f& UV0, const TVector2f& UV1, const TVector2f& UV2)
    : TextureIndex(ATextureIndex), UV{UV0, UV1, UV2} {}

TSysTexture* TSysTexture::CreateCopy(const TSysTexture& Source) {
  return new TSysTexture(Source.TextureIndex, Source.UV[0], Source.UV[1], Source.UV[2]);
}

void TSysTexture::FreeChain(TSysTexture* Head) {
  while (Head) {
    // Next is read before the delete, because the record is gone afterwards.
    TSysTexture* next = Head->Next;
    delete Head;
    Head = next;
  }
}

TTextureImage::TTextureImage(int32_t AWidth, int32_t AHeight, int32_t ADepth) {
  Width = std::max(AWidth, 0);
  // Each size depends on the one before: 64 x 0 x 5 becomes 64 x 0 x 0 with Dimensions 1, while 64
  // x 32 x 0 has Dimensions 2.
  Height = Width > 0 ? std::max(AHeight, 0) : 0;
  Depth = Height > 0 ? std::max(ADepth, 0) : 0;
  Dimensions = (Width > 0) + (Height > 0) + (Depth > 0);
}

TTextureImage::~TTextureImage() { delete[] Data; }

TTextureHandler::~TTextureHandler() {
  // The contexts may be gone already; names still alive go with them.
  for (TRCTextureName* n : Names) delete n;
  // With the table empty, the RemoveImage calls below find no entries and so never reach the name
  // service.
  Names.clear();
  while (!Images.empty()) RemoveImage(Images.back());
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
  // Only the pointer is compared. Adding an image again changes neither the list nor its reference
  // count.
  if (IsRegistered(Image)) return;
  Images.push_back(Image);
}

void TTextureHandler::RemoveImage(TTextureImage* Image) {
  auto it = std::find(Images.begin(), Images.end(), Image);
  if (it == Images.end()) return;
  // The loop runs backwards because DeleteName erases the entry and shifts the later ones down. It
  // must finish before the image is freed, as the entries point at it.
  for (int32_t i = static_cast<int32_t>(Names.size()) - 1; i >= 0; --i)
    if (Names[static_cast<size_t>(i)]->Image == Image) DeleteName(i);
  Images.erase(it);
  delete Image;
}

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

void TTextureHandler::ReleaseImage(TTextureImage* Image) {
  Image->Release();
  // The image may be freed here, so a caller must not use the pointer after giving up its
  // reference.
  if (Image->RefCount <= 0) RemoveImage(Image);
}

uint32_t TTextureHandler::GetName(const TRenderingContext* RC, const TTextureImage* Image) const {
  const int32_t i = FindName(RC, Image);
  // 0 stands for no name, whether the entry is missing or holds 0.
  return i >= 0 ? Names[static_cast<size_t>(i)]->Name : 0;
}

int32_t TTextureHandler::FindName(const TRenderingContext* RC, const TTextureImage* Image) const {
  for (size_t i = 0; i < Names.size(); ++i)
    if (Names[i]->RC == RC && Names[i]->Image == Image) return static_cast<int32_t>(i);
  return -1;
}

void TTextureHandler::SetName(TRenderingContext* RC, TTextureImage* Image, uint32_t Name) {
  const int32_t i = FindName(RC, Image);
  // One entry is kept per pair of context and image, so FindName can stop at its first match.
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

void TTextureHandler::DeleteName(int32_t Index) {
  if (Index < 0 || Index >= static_cast<int32_t>(Names.size())) return;
  TRCTextureName* entry = Names[static_cast<size_t>(Index)];
  // The service gets the entry by reference, so it is called before the entry is erased and freed.
  // An entry with name 0 has nothing to delete.
  if (entry->Name != 0 && gTextureNameService != nullptr) gTextureNameService->DeleteName(*this, *entry);
  Names.erase(Names.begin() + Index);
  delete entry;
}

void TTextureHandler::DeleteNamesOfRC(const TRenderingContext* RC) {
  for (int32_t i = static_cast<int32_t>(Names.size()) - 1; i >= 0; --i)
    if (Names[static_cast<size_t>(i)]->RC == RC) DeleteName(i);
}

std::vector<uint8_t> ReduceRGBAImage(const uint8_t* Data, int32_t Width, int32_t Height, int32_t NewWidth,
                                     int32_t NewHeight) {
  std::vector<uint8_t> reduced;
  if (Data == nullptr || NewWidth <= 0 || NewHeight <= 0 || NewWidth > Width || NewHeight > Height) return reduced;
  // The steps are whole numbers, so a remainder is cut off at the right and bottom. From 5 x 4 to
  // 2 x 2 both steps are 2: pixels 0 and 2 of rows 0 and 2 are taken, and column 4 is never read.
  const size_t rowStep = static_cast<size_t>(Height / NewHeight), colStep = static_cast<size_t>(Width / NewWidth);
  reduced.resize(static_cast<size_t>(NewWidth) * static_cast<size_t>(NewHeight) * 4);
  for (size_t y = 0; y < static_cast<size_t>(NewHeight); ++y)
    for (size_t x = 0; x < static_cast<size_t>(NewWidth); ++x)
      std::copy_n(Data + (y * rowStep * static_cast<size_t>(Width) + x * colStep) * 4, 4,
                  reduced.data() + (y * static_cast<size_t>(NewWidth) + x) * 4);
  return reduced;
}
