// Enhanced-metafile records, little-endian, each a type, a size and its
// parameters.

#include "model/files/EnhancedMetafileWriter.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/CodePage.h"
#include "platform/Exceptions.h"

namespace {

// Record type numbers as the metafile format defines them; Record writes one as the first word of
// each record.
enum : uint32_t {
  kEmrHeader = 1,
  kEmrPolygon = 3,
  kEmrPolyline = 4,
  kEmrSetWindowExtEx = 9,
  kEmrSetWindowOrgEx = 10,
  kEmrSetViewportExtEx = 11,
  kEmrEof = 14,
  kEmrSetMapMode = 17,
  kEmrSetBkMode = 18,
  kEmrSetPolyFillMode = 19,
  kEmrSetTextAlign = 22,
  kEmrSetTextColor = 24,
  kEmrSetBkColor = 25,
  kEmrMoveToEx = 27,
  kEmrSelectObject = 37,
  kEmrCreatePen = 38,
  kEmrCreateBrushIndirect = 39,
  kEmrDeleteObject = 40,
  kEmrEllipse = 42,
  kEmrRectangle = 43,
  kEmrLineTo = 54,
  kEmrExtCreateFontIndirectW = 82,
  kEmrExtTextOutW = 84,
};
// The header including both of its extensions; its last field, the device size in micrometres,
// starts at offset 100 and takes 8 bytes.
constexpr uint32_t kHeaderSize = 108;
// Handles with the top bit set name stock objects. They need no create record and no entry in the
// handle table, so they cannot collide with the small indices that Renew gives out.
constexpr uint32_t kWhiteBrush = 0x80000000;
constexpr uint32_t kNullBrush = 0x80000005;
constexpr uint32_t kBlackPen = 0x80000007;
constexpr uint32_t kSystemFont = 0x8000000D;

// Appends v low byte first whatever the host's byte order: 0x0102 becomes 02 01 00 00.
void Put(std::vector<uint8_t>& b, uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

// Overwrites four bytes that must already exist; it does not grow the buffer. Finish uses it to
// fill the space reserved for the header.
void PutAt(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

uint32_t ColorRef(TColor c) { return static_cast<uint32_t>(c) & 0xFFFFFF; }

}  // namespace

TEnhancedMetafileWriter::TEnhancedMetafileWriter(int32_t FrameWidth, int32_t FrameHeight)
    : frameWidth_(FrameWidth), frameHeight_(FrameHeight) {
  // The header holds the file size and the record and handle counts, which are known at the end,
  // so zeros keep its place. It counts as a record itself, hence the increment.
  bytes_.resize(kHeaderSize, 0);
  ++records_;
}

void TEnhancedMetafileWriter::Record(uint32_t Type, const std::vector<uint32_t>& Params) {
  Put(bytes_, Type);
  // The size covers the type and size words too, so a record with one parameter is 12 bytes long.
  // Whole words keep every record on the 4-byte boundary the format asks for.
  Put(bytes_, static_cast<uint32_t>(8 + 4 * Params.size()));
  for (uint32_t p : Params) Put(bytes_, p);
  ++records_;
}

// Mode 8 is anisotropic: x and y scale independently. Window and viewport extents are ignored in
// the fixed-scale modes, so this record belongs before them.
void TEnhancedMetafileWriter::SetMapModeAnisotropic() { Record(kEmrSetMapMode, {8}); }
void TEnhancedMetafileWriter::SetWindowOrg(int32_t X, int32_t Y) {
  // The casts keep the two's complement bits, so -5 is stored as 0xFFFFFFFB and reads back as -5.
  // The other coordinate records rely on the same.
  Record(kEmrSetWindowOrgEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}
void TEnhancedMetafileWriter::SetWindowExt(int32_t X, int32_t Y) {
  Record(kEmrSetWindowExtEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}
void TEnhancedMetafileWriter::SetViewportExt(int32_t X, int32_t Y) {
  Record(kEmrSetViewportExtEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}
void TEnhancedMetafileWriter::SetPolyFillModeWinding() { Record(kEmrSetPolyFillMode, {2}); }
void TEnhancedMetafileWriter::SetBkModeTransparent() { Record(kEmrSetBkMode, {1}); }
void TEnhancedMetafileWriter::SetBkColor(TColor Colour) { Record(kEmrSetBkColor, {ColorRef(Colour)}); }
// Leaves brush_ alone: the last solid brush keeps its table entry, and the next SelectSolidBrush
// recycles it.
void TEnhancedMetafileWriter::SelectNullBrush() { Record(kEmrSelectObject, {kNullBrush}); }

// Gives each kind of object one table index for the whole file, with 0 in Slot meaning none yet.
// The first call takes a fresh index; later calls free the old object and hand back the same
// index, so the table does not grow with the number of colours or fonts. The caller must record a
// create for the index next, as the entry is empty at this point.
uint32_t TEnhancedMetafileWriter::Renew(uint32_t& Slot, uint32_t Stock) {
  if (Slot == 0) {
    Slot = handles_++;
  } else {
    // An object may not be deleted while it is selected.
    Record(kEmrSelectObject, {Stock});
    Record(kEmrDeleteObject, {Slot});
  }
  return Slot;
}

void TEnhancedMetafileWriter::SelectSolidPen(TColor Colour, int32_t Width) {
  const uint32_t handle = Renew(pen_, kBlackPen);
  // Parameters: index, style 0 (solid), width as a point whose y is unused, and colour.
  Record(kEmrCreatePen, {handle, 0, static_cast<uint32_t>(Width), 0, ColorRef(Colour)});
  Record(kEmrSelectObject, {handle});
}

void TEnhancedMetafileWriter::SelectSolidBrush(TColor Colour) {
  const uint32_t handle = Renew(brush_, kWhiteBrush);
  Record(kEmrCreateBrushIndirect, {handle, 0, ColorRef(Colour), 0});
  Record(kEmrSelectObject, {handle});
}

void TEnhancedMetafileWriter::SelectFont(int32_t Height, const std::string& FaceName) {
  const uint32_t handle = Renew(font_, kSystemFont);
  // A logical font: height, width, escapement, orientation, weight (400
  // normal), then eight bytes (italic ... pitch and family: all default, the
  // character set 1) and the face name in 32 UTF-16 units.
  std::vector<uint32_t> p = {handle, static_cast<uint32_t>(Height), 0, 0, 0, 400, 0, 0x00000100u};
  std::u16string face = Utf8ToUtf16(FaceName);
  // The field has a fixed length: a shorter name is padded with zeros, a longer one is cut, and
  // the forced terminator leaves room for at most 31 units.
  face.resize(32, u'\0');
  face[31] = u'\0';
  // Two UTF-16 units share a word, the first in the low half, so that the bytes come out in text
  // order: "Ar" becomes 0x00720041.
  for (size_t i = 0; i < 32; i += 2)
    p.push_back(static_cast<uint32_t>(face[i]) | (static_cast<uint32_t>(face[i + 1]) << 16));
  Record(kEmrExtCreateFontIndirectW, p);
  Record(kEmrSelectObject, {handle});
}

void TEnhancedMetafileWriter::SetTextColor(TColor Colour) { Record(kEmrSetTextColor, {ColorRef(Colour)}); }
// Alignment 0 makes the X and Y given to TextOut the top left corner of the text, and leaves the
// current position unused.
void TEnhancedMetafileWriter::SetTextAlignTopLeft() { Record(kEmrSetTextAlign, {0}); }

void TEnhancedMetafileWriter::MoveTo(int32_t X, int32_t Y) {
  Record(kEmrMoveToEx, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}

void TEnhancedMetafileWriter::LineTo(int32_t X, int32_t Y) {
  Record(kEmrLineTo, {static_cast<uint32_t>(X), static_cast<uint32_t>(Y)});
}

// Takes corners in either order and treats the right and bottom edges as exclusive: 10 to 20 is
// stored as 10 to 19. The outer max keeps an empty extent from inverting, so 10 to 10 stays 10 to
// 10.
void TEnhancedMetafileWriter::Box(uint32_t Type, int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  // The record's box is inclusive on all sides.
  const int32_t l = std::min(Left, Right), r = std::max(Left, Right);
  const int32_t t = std::min(Top, Bottom), b = std::max(Top, Bottom);
  Record(Type, {static_cast<uint32_t>(l), static_cast<uint32_t>(t), static_cast<uint32_t>(std::max(l, r - 1)),
                static_cast<uint32_t>(std::max(t, b - 1))});
}

void TEnhancedMetafileWriter::Rectangle(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Box(kEmrRectangle, Left, Top, Right, Bottom);
}

void TEnhancedMetafileWriter::Ellipse(int32_t Left, int32_t Top, int32_t Right, int32_t Bottom) {
  Box(kEmrEllipse, Left, Top, Right, Bottom);
}

void TEnhancedMetafileWriter::TextOut(int32_t X, int32_t Y, const std::string& Text, int32_t AdvanceEach) {
  // Counts and offsets below are in UTF-16 units, not in the bytes of Text; an accented letter may
  // be two bytes but one unit.
  const std::u16string units = Utf8ToUtf16(Text);
  if (units.empty()) return;
  const auto n = static_cast<uint32_t>(units.size());
  // Rounded up to whole words so that the spacing array after the string is aligned. Three units
  // take 2 words, which puts offDx at 76 + 8 = 84.
  const uint32_t stringWords = (n + 1) / 2;
  // Two words of type and size plus the 17 parameters listed below: 19 * 4 = 76. Adding or
  // removing a parameter there must change this too.
  constexpr uint32_t kFixed = 76;  // type and size to the offset of the spacing
  const uint32_t offString = kFixed;
  const uint32_t offDx = kFixed + 4 * stringWords;
  // Computed in 64 bits and then clamped, since a long text or a far X could pass the 32-bit
  // range. X = 100 with three units of advance 10 gives 130.
  const int64_t right = int64_t(X) + int64_t(AdvanceEach) * n;
  const auto r = static_cast<uint32_t>(static_cast<int32_t>(std::clamp<int64_t>(right, INT32_MIN, INT32_MAX)));
  // Bounds unknown (0, 0, -1, -1), compatible graphics mode, no scaling;
  // the reference point, the count, the offsets, no options and no clip.
  std::vector<uint32_t> p = {0,
                             0,
                             0xFFFFFFFFu,
                             0xFFFFFFFFu,
                             1,
                             0,
                             0,
                             static_cast<uint32_t>(X),
                             static_cast<uint32_t>(Y),
                             n,
                             offString,
                             0,
                             static_cast<uint32_t>(X),
                             static_cast<uint32_t>(Y),
                             r,
                             static_cast<uint32_t>(Y),
                             offDx};
  // With an odd count the last high half is zero, which makes the number of words pushed equal to
  // stringWords.
  for (uint32_t i = 0; i < n; i += 2)
    p.push_back(static_cast<uint32_t>(units[i]) | (i + 1 < n ? static_cast<uint32_t>(units[i + 1]) << 16 : 0u));
  // One advance per unit, so the layout does not depend on the widths of the font used at
  // playback.
  for (uint32_t i = 0; i < n; ++i) p.push_back(static_cast<uint32_t>(AdvanceEach));
  Record(kEmrExtTextOutW, p);
}

// Shared body of Polyline and Polygon: bounding box, point count, then the points. (0,0), (10,5),
// (3,8) yields the box 0, 0, 10, 8 and the count 3. An empty list writes nothing, and the early
// return also protects the reads of Points[0].
void TEnhancedMetafileWriter::Poly(uint32_t Type, const std::vector<TPaintPoint>& Points) {
  if (Points.empty()) return;
  int32_t minX = Points[0].X, maxX = Points[0].X, minY = Points[0].Y, maxY = Points[0].Y;
  for (const TPaintPoint& p : Points) {
    minX = std::min(minX, p.X);
    maxX = std::max(maxX, p.X);
    minY = std::min(minY, p.Y);
    maxY = std::max(maxY, p.Y);
  }
  std::vector<uint32_t> params = {static_cast<uint32_t>(minX), static_cast<uint32_t>(minY), static_cast<uint32_t>(maxX),
                                  static_cast<uint32_t>(maxY), static_cast<uint32_t>(Points.size())};
  for (const TPaintPoint& p : Points) {
    params.push_back(static_cast<uint32_t>(p.X));
    params.push_back(static_cast<uint32_t>(p.Y));
  }
  Record(Type, params);
}

void TEnhancedMetafileWriter::Polyline(const std::vector<TPaintPoint>& Points) { Poly(kEmrPolyline, Points); }
// Playback closes a polygon by itself, so the first point need not be repeated; a polyline stays
// open.
void TEnhancedMetafileWriter::Polygon(const std::vector<TPaintPoint>& Points) { Poly(kEmrPolygon, Points); }

// Ends the recording and hands over the buffer. It works once per writer, because the bytes are
// moved out.
std::vector<uint8_t> TEnhancedMetafileWriter::Finish() {
  if (finished_) throw Exception("The metafile is already finished");
  finished_ = true;
  // No palette entries, their offset, and the record's own size repeated as the last word. It must
  // precede the header fields, since the file size and record count include it.
  Record(kEmrEof, {0, 16, 20});
  // Device bounds in reference pixels, the frame, signature and version,
  // sizes and counts, no description or palette, the reference device.
  auto px = [](int64_t hundredths, int32_t res, int32_t size) {
    // Hundredths of a millimetre to pixels; adding half the divisor rounds non-negative values to
    // nearest. On a device 1000 pixels and 200 mm wide, 1010 gives 1020000 / 20000 = 51.
    return static_cast<uint32_t>((hundredths * res + 50 * size) / (100 * size));
  };
  std::vector<uint8_t>& b = bytes_;
  PutAt(b, 0, kEmrHeader);
  PutAt(b, 4, kHeaderSize);
  PutAt(b, 8, 0);
  PutAt(b, 12, 0);
  PutAt(b, 16, px(frameWidth_, kHorzRes, kHorzSize));
  PutAt(b, 20, px(frameHeight_, kVertRes, kVertSize));
  PutAt(b, 24, 0);
  PutAt(b, 28, 0);
  PutAt(b, 32, static_cast<uint32_t>(frameWidth_));
  PutAt(b, 36, static_cast<uint32_t>(frameHeight_));
  PutAt(b, 40, 0x464D4520);
  PutAt(b, 44, 0x10000);
  PutAt(b, 48, static_cast<uint32_t>(b.size()));
  PutAt(b, 52, records_);
  // handles_ is one past the last index given out, which suits the format's count because index 0
  // is reserved.
  PutAt(b, 56, handles_);  // 16-bit count, then a reserved 16-bit zero
  PutAt(b, 60, 0);
  PutAt(b, 64, 0);
  PutAt(b, 68, 0);
  PutAt(b, 72, kHorzRes);
  PutAt(b, 76, kVertRes);
  PutAt(b, 80, kHorzSize);
  PutAt(b, 84, kVertSize);
  PutAt(b, 88, 0);
  PutAt(b, 92, 0);
  PutAt(b, 96, 0);
  // The same device size as above, in micrometres instead of millimetres.
  PutAt(b, 100, kHorzSize * 1000);
  PutAt(b, 104, kVertSize * 1000);
  // A member is not moved implicitly on return, so without std::move the whole file would be
  // copied.
  return std::move(bytes_);
}
