/*
 * Draws what lies around the scene in a view: text blocks, a logo and a corner picture. Texts are
 * rendered to pixels lazily; setters mark the image invalid, and the next GetImage renders it
 * again. The logo and the corner picture are loaded from files beforehand into pixel arrays, and
 * an empty array means there is nothing to draw. Positions are worked out from the view's size at
 * every draw, so they follow a resize.
 */
#include "view/iqBackgroundUnit.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "view/drawing/ImageFileUnitDraw.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int32_t kTextMargin = 16;
constexpr int32_t kLogoMargin = 20;

// Any bitmap the picture reader gives as a 24-bit one; false for 16 bits.
bool ToBitmap24(const TPicture& source, TPicture& result) {
  if (source.BitCount() == 24) {
    result = source;
    return true;
  }
  if (source.BitCount() != 8 && source.BitCount() != 32) return false;
  result = TPicture(source.Width(), source.Height(), 24);
  for (int32_t row = 0; row < source.Height(); ++row) {
    const uint8_t* src = source.ScanLine(row);
    uint8_t* dst = result.ScanLine(row);
    for (int32_t x = 0; x < source.Width(); ++x) {
      if (source.BitCount() == 8) {
        // Palette entries hold the first byte lowest: 0x112233 is stored as 0x33, 0x22, 0x11.
        const uint32_t c = source.Palette()[src[x]];
        dst[3 * x] = c & 0xFF;
        dst[3 * x + 1] = (c >> 8) & 0xFF;
        dst[3 * x + 2] = (c >> 16) & 0xFF;
      } else {
        // Copies three of the four bytes; the fourth is dropped.
        std::copy(src + 4 * x, src + 4 * x + 3, dst + 3 * x);
      }
    }
  }
  return true;
}

}  // namespace

std::string BackgroundImagePath(const std::string& name) {
  std::string folder = GetApplicationDir();
  const std::string& sub = GlobalBaseProperty().ImageFolder;
  if (!sub.empty()) folder += sub + "/";
  return NativePath(folder + name);
}

// ---- TKVXBackgroundText

void TKVXBackgroundText::SetLines(std::vector<std::string> lines) {
  FLines = std::move(lines);
  FImageValid = false;
}

void TKVXBackgroundText::AddLine(const std::string& line) {
  FLines.push_back(line);
  FImageValid = false;
}

// The joined text must be emptied too: Render rebuilds it only when there are lines and would
// otherwise draw the old text again.
void TKVXBackgroundText::Clear() {
  FLines.clear();
  FJoinedText.clear();
  FImageValid = false;
}

void TKVXBackgroundText::SetWrapWidth(int32_t width) {
  // DrawTexts sets the width at every draw, so only a real change may discard the image; otherwise
  // each frame would render the text anew.
  if (width != FWrapWidth) FImageValid = false;
  FWrapWidth = width;
}

void TKVXBackgroundText::SetCharset(uint8_t charset) {
  if (charset != FCharset) FImageValid = false;
  FCharset = charset;
}

const TRGBAPixels& TKVXBackgroundText::GetImage() {
  if (!FImageValid) Render();
  return FImage;
}

void TKVXBackgroundText::Render() {
  if (!FLines.empty()) {
    FJoinedText.clear();
    for (size_t i = 0; i < FLines.size(); ++i) {
      if (i > 0) FJoinedText += "\n\r";
      FJoinedText += FLines[i];
    }
  }
  ++FRenderCount;
  FImage.clear();
  FImageWidth = FImageHeight = 0;
  if (!FJoinedText.empty()) {
    const TPicture bitmap =
        RenderTextToBitmap(FJoinedText, FontColor, FWrapWidth, FontName, RightToLeft, FCharset, FontStyle, FontSize);
    if (!bitmap.Empty()) {
      BitmapToRGBA(bitmap, FImage, 0xFFFFFF, -1, -1, 255);
      FImageWidth = bitmap.Width();
      FImageHeight = bitmap.Height();
    }
  }
  // Set even when the text was empty or gave no bitmap, so that a blank text is not tried again at
  // every draw.
  FImageValid = true;
}

// ---- TKVXBackground

TKVXBackground::TKVXBackground() {
  OnLog = [](const std::string& message) { std::fprintf(stderr, "%s\n", message.c_str()); };
}

TKVXBackground::~TKVXBackground() = default;

void TKVXBackground::Log(const std::string& message) {
  if (OnLog) OnLog(message);
}

// Takes ownership and answers a plain pointer. It stays valid as further texts are added, because
// the list moves its owning pointers and not the texts.
TKVXBackgroundText* TKVXBackground::AddText(std::unique_ptr<TKVXBackgroundText> text) {
  if (!text) return nullptr;
  FTexts.push_back(std::move(text));
  return FTexts.back().get();
}

TKVXBackgroundText* TKVXBackground::GetText(int32_t index) const {
  if (index < 0 || index >= TextCount()) return nullptr;
  return FTexts[static_cast<size_t>(index)].get();
}

// Empties the texts but keeps the objects, so indexes and pointers handed out earlier still hold.
void TKVXBackground::ClearTexts() {
  for (auto& text : FTexts) text->Clear();
}

void TKVXBackground::DrawTexts(TwyOpenGLWindowComponentA& view, uint8_t charset) {
  const int32_t viewWidth = view.GetViewWidth(), viewHeight = view.GetViewHeight();
  for (auto& text : FTexts) {
    text->SetWrapWidth(viewWidth);
    text->SetCharset(charset);
    const TRGBAPixels& image = text->GetImage();
    if (image.empty()) continue;
    const int32_t w = text->GetImageWidth(), h = text->GetImageHeight();
    // In a view 800 wide, a text 200 wide with offset 10 starts at 10 + 16 = 26 when aligned left,
    // and at 800 - 200 - 10 - 16 = 574 otherwise. The vertical position follows the same pattern,
    // counted from the bottom as OpenGL window coordinates are.
    const int32_t x = text->AlignLeft ? text->XOffset + kTextMargin : viewWidth - w - text->XOffset - kTextMargin;
    const int32_t y = text->AlignBottom ? text->YOffset + kTextMargin : viewHeight - h - text->YOffset - kTextMargin;
    // Behind the scene: the models cover the texts.
    glDepthRange(0.99, 1.0);
    // The depth 0.5 is mapped through the range just set, to 0.99 + 0.5 * 0.01 = 0.995.
    glWindowPos3f(static_cast<float>(x), static_cast<float>(y), 0.5f);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glEnable(GL_BLEND);
    // Blended with whatever blend function the caller has set, as none is chosen here. Afterwards
    // blending is off and the depth range has fixed values; the earlier state is not restored.
    glDrawPixels(w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.data());
    glDisable(GL_BLEND);
    glDepthRange(0.0001, 1.0);
  }
}

bool TKVXBackground::LoadLogo(const std::string& imageFile, const std::string& maskFile) {
  // The old logo goes first, so a failed load leaves none instead of the previous one.
  FLogo.clear();
  FLogoWidth = FLogoHeight = 0;
  FLogoError.clear();
  const std::string imagePath = BackgroundImagePath(imageFile), maskPath = BackgroundImagePath(maskFile);
  bool verified = false;
  try {
    if (FileExists(imagePath) && FileExists(maskPath)) {
      TPicture image = TPicture::LoadFromFile(imagePath);
      TPicture mask = TPicture::LoadFromFile(maskPath);
      verified = CheckImageIntegrity(image, /*sign=*/false) && CheckImageIntegrity(mask, /*sign=*/false);
      // The picture must be 24-bit and the mask 8-bit of the same size, because the loop below
      // reads both with the same x and row.
      if (verified && image.BitCount() == 24 && mask.BitCount() == 8 && image.Width() == mask.Width() &&
          image.Height() == mask.Height()) {
        FLogoWidth = image.Width();
        FLogoHeight = image.Height();
        FLogo.resize(static_cast<size_t>(FLogoWidth) * FLogoHeight * 4);
        for (int32_t i = 0; i < FLogoHeight; ++i) {
          const uint8_t* p = image.ScanLine(FLogoHeight - 1 - i);
          const uint8_t* m = mask.ScanLine(FLogoHeight - 1 - i);
          uint8_t* out = FLogo.data() + static_cast<size_t>(i) * FLogoWidth * 4;
          for (int32_t x = 0; x < FLogoWidth; ++x) {
            // Swaps the first and third colour bytes to get red, green, blue. The raw mask byte
            // becomes the alpha, without a look into the mask's palette.
            out[4 * x] = p[3 * x + 2];
            out[4 * x + 1] = p[3 * x + 1];
            out[4 * x + 2] = p[3 * x];
            out[4 * x + 3] = m[x];
          }
        }
      }
    }
  } catch (const std::exception& e) {
    // The exception may come after the sizes were set, so pixels and sizes are reset together.
    FLogo.clear();
    FLogoWidth = FLogoHeight = 0;
    verified = false;
    FLogoError = ExceptionMessage(e);
  }
  if (!verified) {
    // The program goes on without a logo.
    if (FLogoError.empty()) FLogoError = "Unable to load logo image file.";
    Log(FLogoError + " (" + imagePath + ", " + maskPath + ")");
    return false;
  }
  return HasLogo();
}

void TKVXBackground::DrawLogo(TwyOpenGLWindowComponentA& view) {
  if (FLogo.empty()) return;
  // A logo of 120x40 in a view of 800x600 goes to x = 800 - 120 - 20 = 660 and y = 600 - 40 - 20 =
  // 540.
  DrawImageInView(view.GetViewWidth() - FLogoWidth - kLogoMargin, view.GetViewHeight() - FLogoHeight - kLogoMargin,
                  FLogoWidth, view, FLogo, FLogoHeight);
}

// The picture is optional: a missing file, an unsupported bit depth or a read error leaves none,
// without a message, unlike LoadLogo.
void TKVXBackground::LoadCornerPicture(const std::string& fileName) {
  FCorner.clear();
  FCornerWidth = FCornerHeight = 0;
  const std::string path = BackgroundImagePath(fileName);
  if (!FileExists(path)) return;
  try {
    TPicture bitmap;
    if (!ToBitmap24(TPicture::LoadFromFile(path), bitmap)) return;
    BitmapToRGBAOpaque(bitmap, FCorner, -1, -1);
    FCornerWidth = bitmap.Width();
    FCornerHeight = bitmap.Height();
  } catch (const std::exception&) {
    // Enough to switch the drawing off, since DrawCornerPicture tests the pixels alone.
    FCorner.clear();
  }
}

void TKVXBackground::DrawCornerPicture(TwyOpenGLWindowComponentA& view) {
  if (FCorner.empty()) return;
  // Placed like the logo but without a margin, flush with the view's edges.
  DrawImageInView(view.GetViewWidth() - FCornerWidth, view.GetViewHeight() - FCornerHeight, FCornerWidth, view, FCorner,
                  FCornerHeight);
}
