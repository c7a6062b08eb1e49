/*
 * Turns paint calls into metafile records, writing a pen, brush, font or text colour only when it
 * differs from what the file last selected. Setting or clearing a pen or brush just stores the
 * choice; the figure methods call Commit to bring the file level with it, then write their own
 * records. Text bypasses Commit and tracks its own font and colour.
 */
#include "model/files/MetafilePaintTarget.h"

#include <algorithm>

namespace {

// One logical unit is one pixel of the reference device, in hundredths of a
// millimetre.
int32_t FrameOf(int32_t Pixels, int32_t SizeMM, int32_t Resolution) {
  // The product is taken in 64 bits, and half the divisor rounds it to nearest: 1600 pixels on 400
  // mm give 40000, 25 for each pixel. A negative size counts as 0.
  return static_cast<int32_t>((int64_t(std::max(Pixels, 0)) * 100 * SizeMM + Resolution / 2) / Resolution);
}

}  // namespace

TMetafilePaintTarget::TMetafilePaintTarget(int32_t Width, int32_t Height)
    : writer_(FrameOf(Width, TEnhancedMetafileWriter::kHorzSize, TEnhancedMetafileWriter::kHorzRes),
              FrameOf(Height, TEnhancedMetafileWriter::kVertSize, TEnhancedMetafileWriter::kVertRes)),
      width_(Width),
      height_(Height) {
  writer_.SetBkModeTransparent();
  writer_.SetTextAlignTopLeft();
  writer_.SelectNullBrush();
  // The null brush just written is the file's state, so a first figure without a brush adds no
  // brush record.
  fileBrushKnown_ = true;
}

void TMetafilePaintTarget::SetPen(TColor Colour, int32_t Width) {
  penColour_ = Colour;
  penWidth_ = Width;
}

void TMetafilePaintTarget::SetBrush(TColor Colour) {
  brushColour_ = Colour;
  hasBrush_ = true;
}

void TMetafilePaintTarget::ClearBrush() { hasBrush_ = false; }

void TMetafilePaintTarget::Commit() {
  const TColor pen = penColour_ & 0xFFFFFF;
  if (!penWritten_ || pen != filePen_ || penWidth_ != filePenWidth_) {
    writer_.SelectSolidPen(pen, penWidth_);
    penWritten_ = true;
    filePen_ = pen;
    filePenWidth_ = penWidth_;
  }
  const TColor brush = brushColour_ & 0xFFFFFF;
  // Only the state at the next figure counts: a brush cleared and set again to the same colour in
  // between writes nothing.
  if (hasBrush_ && (!fileHasBrush_ || brush != fileBrush_)) {
    writer_.SelectSolidBrush(brush);
    fileHasBrush_ = true;
    fileBrush_ = brush;
  } else if (!hasBrush_ && (fileHasBrush_ || !fileBrushKnown_)) {
    writer_.SelectNullBrush();
    fileHasBrush_ = false;
  }
  fileBrushKnown_ = true;
}

void TMetafilePaintTarget::Line(TPaintPoint A, TPaintPoint B) {
  Commit();
  writer_.MoveTo(A.X, A.Y);
  writer_.LineTo(B.X, B.Y);
}

void TMetafilePaintTarget::Polyline(const std::vector<TPaintPoint>& Points) {
  if (Points.empty()) return;
  Commit();
  writer_.Polyline(Points);
}

void TMetafilePaintTarget::Polygon(const std::vector<TPaintPoint>& Points) {
  if (Points.empty()) return;
  Commit();
  writer_.Polygon(Points);
}

void TMetafilePaintTarget::Ellipse(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Commit();
  writer_.Ellipse(X1, Y1, X2, Y2);
}

void TMetafilePaintTarget::Rectangle(int32_t X1, int32_t Y1, int32_t X2, int32_t Y2) {
  Commit();
  writer_.Rectangle(X1, Y1, X2, Y2);
}

void TMetafilePaintTarget::TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t FontHeight, TColor Colour) {
  if (Text.empty() || FontHeight <= 0) return;
  // The remembered height starts at 0, which the test above rejects, so the first text drawn
  // selects a font.
  if (FontHeight != fileFontHeight_) {
    writer_.SelectFont(FontHeight, "Arial");
    fileFontHeight_ = FontHeight;
  }
  const TColor c = Colour & 0xFFFFFF;
  if (!textColourWritten_ || c != fileTextColour_) {
    writer_.SetTextColor(c);
    textColourWritten_ = true;
    fileTextColour_ = c;
  }
  // About the mean advance of a proportional font.
  writer_.TextOut(X, Y, Text, std::max(1, FontHeight / 2));
}

void TMetafilePaintTarget::Close(TEnhancedMetafile& Metafile) {
  // Finish comes first, so that Metafile stays untouched if it raises.
  std::vector<uint8_t> bytes = writer_.Finish();
  Metafile.Width = width_;
  Metafile.Height = height_;
  Metafile.Bytes = std::move(bytes);
}
