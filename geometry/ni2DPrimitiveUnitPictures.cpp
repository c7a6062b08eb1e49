// The smoothed polyline, the picture and the text primitives.

#include <algorithm>
#include <cmath>
#include <cstring>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/RGBAImageUnit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/ibSysTexture.h"
#include "platform/Picture.h"

// ---------------------------------------------------------------------------
// Smoothed polyline

T2DPrimitiveSubdividedPolyline::T2DPrimitiveSubdividedPolyline() : Smoothed(std::make_unique<T2DPrimitivePolyLine>()) {}

T2DPrimitivePolyLine& T2DPrimitiveSubdividedPolyline::UpdateSmoothed() {
  // Each update starts again from the edited points, so repeated calls do not smooth an already
  // smoothed curve. The returned reference is to the copy this object owns.
  Smoothed->Assign(*this);
  SmoothPolyLineCatmullRom(*Smoothed, SmoothSpacing);
  return *Smoothed;
}

void T2DPrimitiveSubdividedPolyline::Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  Smoothed->Draw(Transparent, M, Alpha);
}

std::unique_ptr<T2DPrimitive> T2DPrimitiveSubdividedPolyline::Clone() const {
  auto copy = std::make_unique<T2DPrimitiveSubdividedPolyline>();
  copy->Assign(*this);
  return copy;
}

// ---------------------------------------------------------------------------
// Picture

T2DPrimitiveBitmap::~T2DPrimitiveBitmap() { ReleaseImage(); }

// The vector r is half the width towards the left of Up, u half the height along Up. With Up (0,
// 1), Centre (0, 0), Width 100 and Height 50 they are (-50, 0) and (0, 25), so corner 0 is (-50,
// -25) and corner 2 is (50, 25). Up must keep unit length, since its length scales the rectangle.
TVector3f T2DPrimitiveBitmap::Corner(int32_t K) const {
  const TVector2f r{-Up.Y * Width / 2, Up.X * Width / 2}, u{Up.X * Height / 2, Up.Y * Height / 2};
  const float sr = (K == 0 || K == 3) ? 1.0f : -1.0f, su = K < 2 ? -1.0f : 1.0f;
  return {Centre.X + sr * r.X + su * u.X, Centre.Y + sr * r.Y + su * u.Y, 0};
}

// A 200 x 100 picture in a 256 x 128 texture gives s = t = 0.78125, so the padding of the texture
// stays off the rectangle. Without an image of positive size there is nothing to divide by, and
// every corner gets (0, 0).
TVector2f T2DPrimitiveBitmap::CornerTexCoord(int32_t K) const {
  if (!Image || Image->Width <= 0 || Image->Height <= 0) return {0, 0};
  const float s = static_cast<float>(ImageWidth) / Image->Width, t = static_cast<float>(ImageHeight) / Image->Height;
  return {K == 1 || K == 2 ? s : 0.0f, K >= 2 ? t : 0.0f};
}

bool T2DPrimitiveBitmap::PickRay(const TVector3f& R0, const TVector3f& D, const TMatrix4x4f& M, TVector3f& Hit) const {
  TVector3f h;
  if (!PlaneHit(R0, D, M, h)) return false;
  const TVector2f p{h.X, h.Y};
  TVector2f c[4];
  for (int32_t k = 0; k < 4; ++k) c[k] = {Corner(k).X, Corner(k).Y};
  // The rectangle is tested as two triangles that share the diagonal from corner 0 to corner 2.
  // Hit is written on success and otherwise left alone.
  if (!PointInTriangle(c[0], c[1], c[2], p) && !PointInTriangle(c[2], c[3], c[0], p)) return false;
  Hit = h;
  return true;
}

std::unique_ptr<T3DCountourList> T2DPrimitiveBitmap::ToContours(const TMatrix4x4f& M) const {
  auto list = std::make_unique<T3DCountourList>();
  auto* contour = new T3DCountour();
  for (int32_t k = 0; k < 4; ++k) contour->Add(PointTransform4x4f(Corner(k), M));
  contour->Closed = true;
  list->Add(contour);
  return list;
}

void T2DPrimitiveBitmap::Draw(bool Transparent, const TMatrix4x4f& M, uint8_t Alpha) const {
  if (DrawHook != nullptr) DrawHook(*this, Transparent, M, Alpha);
}

// Target is expected to be newly made, as in both Clone methods, because Image is assigned without
// releasing one it holds. The handler is set before the image, since setting it clears the image
// reference.
void T2DPrimitiveBitmap::CopyPictureTo(T2DPrimitiveBitmap& Target) const {
  Target.CopySettings(*this);
  Target.Up = Up;
  Target.Centre = Centre;
  Target.Width = Width;
  Target.Height = Height;
  Target.SetTextureHandler(TextureHandler);
  Target.ImageWidth = ImageWidth;
  Target.ImageHeight = ImageHeight;
  Target.HasAlpha = HasAlpha;
  // The copy takes a counted reference of its own, which its destructor gives back; neither object
  // depends on the other's lifetime.
  if (Image && TextureHandler) Target.Image = TextureHandler->AddImageRef(Image);
}

std::unique_ptr<T2DPrimitive> T2DPrimitiveBitmap::Clone() const {
  auto copy = std::make_unique<T2DPrimitiveBitmap>();
  CopyPictureTo(*copy);
  return copy;
}

void T2DPrimitiveBitmap::Translate(const TVector2f& Delta) {
  Centre.X += Delta.X;
  Centre.Y += Delta.Y;
}

void T2DPrimitiveBitmap::Rotate(float A) {
  const TVector3f up = VectorRotate4x4f({Up.X, Up.Y, 0}, RotationMatrixZ4x4f(std::sin(A), std::cos(A)));
  // Corner derives both sides of the rectangle from Up, so turning Up turns the whole picture
  // about Centre.
  Up = {up.X, up.Y};
}

// Clearing both pointers makes a second call harmless. The handler is forgotten as well, so a
// caller that goes on using it has to set it again, as SetImagePixels does.
void T2DPrimitiveBitmap::ReleaseImage() {
  if (TextureHandler && Image) TextureHandler->ReleaseImage(Image);
  TextureHandler = nullptr;
  Image = nullptr;
}

void T2DPrimitiveBitmap::SetTextureHandler(TTextureHandler* H) {
  if (H == TextureHandler) return;
  // The image has to go back to the handler that made it, so it is released before the pointer
  // changes. The same handler returns early above and keeps the image.
  ReleaseImage();
  TextureHandler = H;
}

TTextureImage* T2DPrimitiveBitmap::SetImagePixels(uint8_t* Pixels, int32_t TextureWidth, int32_t TextureHeight,
                                                  int32_t Format, TTextureHandler* Handler) {
  // Handler is a parameter by value, so callers may pass this object's own handler although the
  // release clears the member.
  ReleaseImage();
  TextureHandler = Handler;
  if (!Handler) {
    // Pixels belongs to this method from the call on, so it is freed here when no handler can take
    // it.
    delete[] Pixels;
    return nullptr;
  }
  Image = Handler->CreateImage2D(Pixels, TextureWidth, TextureHeight, Format);
  return Image;
}

TTextureImage* T2DPrimitiveBitmap::SetBitmap(const TPicture& Bitmap, TTextureHandler* Handler,
                                             bool UseTransparentColour, TColor TransparentColour) {
  // Refused before any member changes, so the former picture stays whole.
  if (Bitmap.BitCount() != 24) return nullptr;
  TRGBAPixels buffer;
  int32_t tw = 0, th = 0;
  GraphicToTextureRGBA(Bitmap, buffer, tw, th, HasAlpha);
  // These are the picture's own measures, not the texture's tw x th; CornerTexCoord and
  // MirrorImage rely on the difference.
  ImageWidth = Bitmap.Width();
  ImageHeight = Bitmap.Height();
  if (UseTransparentColour) ClearColourAlpha(buffer.data(), tw, th, TransparentColour);
  // SetImagePixels takes over an array from new[], which the buffer's own storage is not, hence
  // the copy.
  auto* pixels = new uint8_t[buffer.size()];
  std::memcpy(pixels, buffer.data(), buffer.size());
  return SetImagePixels(pixels, tw, th, GL_RGBA8_VALUE, Handler);
}

TTextureImage* T2DPrimitiveBitmap::SetPicture(const TPicture& Picture, TTextureHandler* Handler) {
  // A JPEG picture is a plain 24-bit image: it goes in as the bitmap it
  // decodes to.
  if (Picture.Format() == TPictureFormat::JPEG) {
    TPicture bitmap(Picture.Width(), Picture.Height(), 24);
    for (int32_t row = 0; row < Picture.Height(); ++row)
      std::memcpy(bitmap.ScanLine(row), Picture.ScanLine(row), static_cast<size_t>(Picture.RowBytes()));
    return SetBitmap(bitmap, Handler, /*UseTransparentColour=*/false, 0);
  }
  TRGBAPixels buffer;
  int32_t tw = 0, th = 0;
  GraphicToTextureRGBA(Picture, buffer, tw, th, HasAlpha);
  ImageWidth = Picture.Width();
  ImageHeight = Picture.Height();
  auto* pixels = new uint8_t[buffer.size()];
  std::memcpy(pixels, buffer.data(), buffer.size());
  return SetImagePixels(pixels, tw, th, GL_RGBA8_VALUE, Handler);
}

void T2DPrimitiveBitmap::MirrorImage() {
  if (!Image || !TextureHandler || !Image->Data) return;
  const int32_t tw = Image->Width, th = Image->Height;
  // The mirror runs over the picture's part of the texture; the clamp keeps it inside the texel
  // data.
  const int32_t w = std::clamp(ImageWidth, 0, tw), h = std::clamp(ImageHeight, 0, th);
  const size_t bytes = static_cast<size_t>(tw) * th * 4;
  auto* pixels = new uint8_t[bytes];
  // The whole texture is copied first, so the padding outside the picture is carried over
  // unchanged. Working on a copy also leaves the old image intact for clones that share it.
  std::memcpy(pixels, Image->Data, bytes);
  for (int32_t y = 0; y < h; ++y) {
    const uint8_t* src = Image->Data + static_cast<size_t>(y) * tw * 4;
    uint8_t* dst = pixels + static_cast<size_t>(y) * tw * 4;
    // Texel x goes to w - 1 - x: in a row of three, 0 goes to 2, 1 stays and 2 goes to 0.
    for (int32_t x = 0; x < w; ++x) std::memcpy(dst + static_cast<size_t>(w - 1 - x) * 4, src + x * 4, 4);
  }
  // Read before SetImagePixels, which releases the image that holds it.
  const int32_t format = Image->InternalFormat;
  SetImagePixels(pixels, tw, th, format, TextureHandler);
}

void T2DPrimitiveBitmap::SetWidth(float W) {
  Width = W;
  Height = ImageWidth > 0 ? W * static_cast<float>(ImageHeight) / static_cast<float>(ImageWidth) : 0;
}

// ---------------------------------------------------------------------------
// Text

void T2DPrimitiveText::SetText(const std::string& S) {
  if (!GetTextureHandler()) return;
  constexpr uint8_t kDefaultCharset = 1;
  const TPicture bitmap =
      RenderTextToBitmap(S, 0x000000, 2048, "Times New Roman", /*rightToLeft=*/false, kDefaultCharset, 0, 20);
  // Without a text renderer (or for a text that renders to nothing) there is
  // no picture to show, and the old one stays.
  if (bitmap.Empty()) return;
  // Text follows the picture: it changes only when an image was created, so a refused bitmap
  // leaves the former text.
  if (SetBitmap(bitmap, GetTextureHandler(), /*UseTransparentColour=*/true, 0xFFFFFF)) Text = S;
}

std::unique_ptr<T2DPrimitive> T2DPrimitiveText::Clone() const {
  auto copy = std::make_unique<T2DPrimitiveText>();
  CopyPictureTo(*copy);
  copy->Text = Text;
  return copy;
}
