#pragma once
// RGBA pixel arrays (four bytes a pixel, red first, the bottom row of the
// picture first) made from bitmaps and from text, and the pixel-sum stamp
// that marks the program's own pictures (view/drawing/RGBAImageUnitDraw.h
// draws such an array into the 3-D view). Text is laid out by a rasterizer
// that window code installs; without one no text can be rendered.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Picture.h"

using TRGBAPixels = std::vector<uint8_t>;

// Width x Height pixels of a 24-bit bitmap (a negative size means the
// bitmap's own): pixels of TransparentColour get alpha 0, the others Alpha;
// beyond the bitmap white with Alpha. Raises "Bitmap not 24 bit" otherwise.
void BitmapToRGBA(const TPicture& bitmap, TRGBAPixels& pixels, TColor transparentColour, int32_t width, int32_t height,
                  uint8_t alpha);
// The same with alpha 255 everywhere.
void BitmapToRGBAOpaque(const TPicture& bitmap, TRGBAPixels& pixels, int32_t width, int32_t height);

// The stamp over a bitmap's pixel values: with SetStamp the last pixel is
// changed so that the sum becomes the program's stamp value (true); without,
// true when the sum is the stamp value (the stamp is then taken off the
// last pixel again), else false and nothing changes. Raises "Invalid pixel
// format" for bit counts other than 8, 16, 24 and 32.
bool StampBitmapChecksum(TPicture& bitmap, bool setStamp);
// Whether a picture is one of the program's own, stamped ones (Sign false
// checks; Sign true stamps).
bool CheckImageIntegrity(TPicture& bitmap, bool sign);

// Font style bits of text rendering.
enum : int32_t { tsBold = 1, tsItalic = 2, tsUnderline = 4, tsStrikeOut = 8 };

// What a text rasterizer is asked for.
struct TTextRenderRequest {
  std::string Text;  // UTF-8, lines separated by LF and CR
  std::string FontName;
  int32_t Size = 8;  // points
  int32_t Style = 0;
  TColor Colour = 0;
  // Word-wrap width in pixels; <= 0 wraps at half the screen width.
  int32_t MaxWidth = 0;
  bool RightToLeft = false;
  uint8_t Charset = 0;
};
// Lays the text out word-wrapped with tabs expanded and answers a 24-bit
// bitmap of the measured size, text drawn on white.
using TTextRasterizer = std::function<TPicture(const TTextRenderRequest& request)>;
// Installed by window code; empty removes it.
void SetTextRasterizer(TTextRasterizer rasterizer);
bool HasTextRasterizer();

// The text in its font drawn on white into a 24-bit bitmap sized to fit;
// an empty bitmap without a rasterizer.
TPicture RenderTextToBitmap(const std::string& text, TColor colour, int32_t maxWidth, const std::string& fontName,
                            bool rightToLeft, uint8_t charset, int32_t style, int32_t size);
// The text in the program's label font ("MS Sans Serif") as RGBA pixels,
// white transparent; no pixels (and 0 x 0) for an empty text.
void TextToRGBAImage(const std::string& text, TRGBAPixels& pixels, int32_t& width, int32_t& height, TColor colour,
                     int32_t size, int32_t style, uint8_t charset, bool rightToLeft);
// The size TextToRGBAImage gives the text, so that boxes drawn around its
// pictures fit them; 0 x 0 for an empty text or without a rasterizer.
void TextImageExtent(const std::string& text, int32_t size, int32_t style, int32_t& width, int32_t& height);

class TGauge;

// A picture as an OpenGL texture: Width and Height are the powers of two
// that hold it, the picture's bottom row first, the area beyond it white
// (transparent when HasAlpha, else opaque). Takes 24-bit bitmaps and 8-bit
// RGB and RGBA PNG images; raises "Only 24 bit bitmaps supported", "Only PNG
// with bit depth 8 supported", "Only RGB and RGBA type PNG images supported"
// or "Graphic type not supported" before anything is allocated.
void GraphicToTextureRGBA(const TPicture& graphic, TRGBAPixels& buffer, int32_t& width, int32_t& height,
                          bool& hasAlpha);
void GraphicToTextureRGBASimple(const TPicture& graphic, TRGBAPixels& buffer, int32_t& width, int32_t& height);

// A 24-bit bitmap of the SubWidth x SubHeight rectangle at column SrcX and
// array row SrcY (from the bottom) of ImageWidth x ImageHeight RGBA pixels,
// upright, alpha dropped. A negative SubWidth or SubHeight reaches to the
// image's edge; the rectangle is cut to the image.
TPicture RGBAToBitmap(const uint8_t* pixels, int32_t imageWidth, int32_t imageHeight, int32_t srcX, int32_t subWidth,
                      int32_t srcY, int32_t subHeight);

// Alpha 0 on every pixel whose colour is TransparentColour (red in its
// lowest byte).
void ClearColourAlpha(uint8_t* pixels, int32_t width, int32_t height, TColor transparentColour);

// Shrinks a 24-bit picture in place by block means, ScaleX and ScaleY in
// [0, 1], reporting ProgressFrom .. ProgressTo to the gauge (when given).
// Answers the picture, or null (the picture unchanged) for no picture, a
// scale outside [0, 1], a side under 2 pixels or a picture that is not
// 24 bits.
TPicture* ShrinkGraphic(TPicture* graphic, int32_t progressFrom, TGauge* gauge, double scaleX, double scaleY,
                        int32_t progressTo);
TPicture* ShrinkGraphicUniform(TPicture* graphic, int32_t progressFrom, TGauge* gauge, double scale,
                               int32_t progressTo);
