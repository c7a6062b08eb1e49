#pragma once
// Decorations of a document's 3-D view that are not part of the scene: text
// blocks anchored to the view's corners, the program's logo (with an alpha
// mask) and a corner picture in the bottom-right corner. All are drawn as
// pixel rectangles in window coordinates while the view paints.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "geometry/RGBAImageUnit.h"
#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class TwyOpenGLWindowComponentA;

// One text block. Every change of its text, wrap width or charset makes the
// image stale; GetImage renders it again only then.
class TKVXBackgroundText : public TObject {
 public:
  TKVXBackgroundText() = default;

  const std::vector<std::string>& GetLines() const { return FLines; }
  void SetLines(std::vector<std::string> lines);
  void AddLine(const std::string& line);
  // Empties the lines and the joined text.
  void Clear();
  // The lines joined with LF CR between them, as they are rendered.
  const std::string& GetJoinedText() const { return FJoinedText; }

  void SetYOffset(int32_t value) { YOffset = value < 0 ? -value : value; }
  // The image (RGBA, bottom row first), rendered first when stale.
  const TRGBAPixels& GetImage();
  int32_t GetImageWidth() const { return FImageWidth; }
  int32_t GetImageHeight() const { return FImageHeight; }
  bool ImageValid() const { return FImageValid; }
  // Marks the image stale when either differs from the last rendering.
  void SetWrapWidth(int32_t width);
  void SetCharset(uint8_t charset);
  // How often the image was rendered.
  int32_t RenderCount() const { return FRenderCount; }

  // Pixels from the anchoring edges, added to a margin of 16.
  int32_t XOffset = 0;
  int32_t YOffset = 0;
  bool AlignLeft = true;
  bool AlignBottom = true;
  TColor FontColor = 0x000000;
  std::string FontName = "MS Sans Serif";
  int32_t FontSize = 8;
  int32_t FontStyle = 0;  // tsBold, tsItalic, ... bits
  bool RightToLeft = false;

 private:
  void Render();

  std::vector<std::string> FLines;
  std::string FJoinedText;
  TRGBAPixels FImage;
  int32_t FImageWidth = 0;
  int32_t FImageHeight = 0;
  int32_t FWrapWidth = 0;
  uint8_t FCharset = 0;
  bool FImageValid = true;
  int32_t FRenderCount = 0;
};

class TKVXBackground : public TObject {
 public:
  TKVXBackground();
  ~TKVXBackground() override;

  // Appends a block; the background owns it from then on.
  TKVXBackgroundText* AddText(std::unique_ptr<TKVXBackgroundText> text);
  // Null outside 0 .. count - 1.
  TKVXBackgroundText* GetText(int32_t index) const;
  int32_t TextCount() const { return static_cast<int32_t>(FTexts.size()); }
  // Clears every block; the blocks stay.
  void ClearTexts();
  // Every block at the view's width and Charset, in order; the context is
  // current.
  void DrawTexts(TwyOpenGLWindowComponentA& view, uint8_t charset);

  // The logo picture (24-bit) and its mask (8-bit) of one size, both
  // stamped as the program's own, below the program folder and the image
  // folder setting. A missing, unreadable or unstamped logo is logged
  // (OnLog) and leaves no logo; answers whether a logo was loaded.
  bool LoadLogo(const std::string& imageFile, const std::string& maskFile);
  // Bottom-right corner 20 pixels from the view's right and bottom edges.
  void DrawLogo(TwyOpenGLWindowComponentA& view);
  bool HasLogo() const { return !FLogo.empty(); }
  const std::string& GetLogoError() const { return FLogoError; }
  // The corner picture, any picture file; none when it is missing or cannot
  // be read.
  void LoadCornerPicture(const std::string& fileName);
  // Flush with the view's bottom-right corner.
  void DrawCornerPicture(TwyOpenGLWindowComponentA& view);
  bool HasCornerPicture() const { return !FCorner.empty(); }

  // Where the background's complaints go; standard error by default.
  std::function<void(const std::string& message)> OnLog;

 private:
  void Log(const std::string& message);

  std::vector<std::unique_ptr<TKVXBackgroundText>> FTexts;
  TRGBAPixels FLogo;
  int32_t FLogoWidth = 0, FLogoHeight = 0;
  std::string FLogoError;
  TRGBAPixels FCorner;
  int32_t FCornerWidth = 0, FCornerHeight = 0;
};

// The file names below the program folder and the image folder setting.
std::string BackgroundImagePath(const std::string& name);
