// The TrueType text mesher and the font lookup in the settings store.
#include "tools/qeTTFontUnit.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ShapeConstructionServices.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"
#include "tools/qeGridClassUnit.h"
#include "tools/qeTTFOutlineSourceUnit.h"

// Ends in its separator because JoinFontPath puts none between folder and file name.
const char* const TTFontFolderName = "fonts\\";
const char* const TTFontRegistryKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\Fonts";

namespace {

constexpr const char* kTTFontOutside = "reads outside buffer size";
// Columns the layer grid holds beyond the points times the subdivisions.
constexpr int32_t kSpareColumns = 1000;

}  // namespace

// ---------------------------------------------------------------------------
// Reads

void TqeTTFReader::Seek(int64_t Position) { Pos = Position; }

// Seek takes any position, even one outside the file; it is the next read that raises, through
// this check.
void TqeTTFReader::Guard(int64_t Bytes) const {
  if (Pos < 0 || Pos + Bytes > Size) throw ETTFontError(kTTFontOutside);
}

// The position is checked first, since the subtraction would wrap to a huge unsigned number if Pos
// lay past the end. With Size 100 and Pos 90, three items of four bytes need 12 bytes where 10 are
// left, so the call raises.
void TqeTTFReader::Require(uint64_t Count, uint64_t Width) const {
  if (Pos < 0 || Pos > Size || Count * Width > static_cast<uint64_t>(Size - Pos)) throw ETTFontError(kTTFontOutside);
}

void TqeTTFReader::ReadRaw(uint8_t* Bytes, int64_t Count) {
  Guard(Count);
  // The stream is positioned anew for every read, because other readers and FreeTypeSource move
  // the same stream in between; Pos is this reader's own place.
  Stream.SetPosition(Pos);
  Stream.ReadBuffer(Bytes, static_cast<size_t>(Count));
  Pos += Count;
}

uint8_t TqeTTFReader::ReadByte() {
  uint8_t b[1];
  ReadRaw(b, 1);
  return b[0];
}

uint16_t TqeTTFReader::ReadWord() {
  uint8_t b[2];
  ReadRaw(b, 2);
  // High byte first: the bytes 1 and 2 give 1 * 256 + 2 = 258.
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}

uint32_t TqeTTFReader::ReadCardinal() {
  uint8_t b[4];
  ReadRaw(b, 4);
  // Each byte is widened to unsigned before its shift; a first byte of 128 or more would otherwise
  // be shifted into the sign bit of an int.
  return (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | uint32_t(b[3]);
}

// ---------------------------------------------------------------------------
// Tables

void TqeTTFOffsetTable::Read(TqeTTFReader& R) {
  // Leaves the reader at byte 12, right behind the header, where ReadFontTables goes on with the
  // table entries without another Seek.
  R.Seek(0);
  SfntVersion = R.ReadCardinal();
  NumTables = R.ReadWord();
  SearchRange = R.ReadWord();
  EntrySelector = R.ReadWord();
  RangeShift = R.ReadWord();
}

void TqeTTFTableEntry::Read(TqeTTFReader& R) {
  // Four characters with no terminating zero, which is why FindTable compares exactly four bytes
  // rather than strings.
  for (char& c : Tag) c = static_cast<char>(R.ReadByte());
  CheckSum = R.ReadCardinal();
  Offset = R.ReadCardinal();
  Length = R.ReadCardinal();
}

void TqeTTFMaxpTable::Read(TqeTTFReader& R, uint32_t Offset) {
  R.Seek(Offset);
  Version = R.ReadCardinal();
  NumGlyphs = R.ReadWord();
}

void TqeTTFHeadTable::Read(TqeTTFReader& R, uint32_t Offset) {
  R.Seek(int64_t(Offset) + 18);
  UnitsPerEm = R.ReadWord();
  R.Seek(int64_t(Offset) + 36);
  XMin = R.ReadWord();
  YMin = R.ReadWord();
  XMax = R.ReadWord();
  YMax = R.ReadWord();
  R.Seek(int64_t(Offset) + 50);
  IndexToLocFormat = R.ReadSmallInt();
  GlyphDataFormat = R.ReadSmallInt();
}

void TqeTTFLocaTable::Read(TqeTTFReader& R, uint32_t Offset, uint16_t NumGlyphs, int16_t IndexToLocFormat) {
  R.Seek(Offset);
  // One entry more than there are glyphs, so that the end of the last glyph can be read like the
  // start of a following one. The sum is taken in 64 bits, where 65535 + 1 does not wrap to zero.
  const uint64_t count = uint64_t(NumGlyphs) + 1;
  R.Require(count, IndexToLocFormat != 0 ? 4 : 2);
  Offsets.assign(count, 0);
  // The short format stores half of each offset in a word, so a stored 50 means byte 100 of the
  // glyph table; the long format stores the offset itself.
  for (uint32_t& o : Offsets) o = IndexToLocFormat != 0 ? R.ReadCardinal() : uint32_t(R.ReadWord()) * 2;
}

void TqeTTFCmapTable::Read(TqeTTFReader& R, uint32_t Offset) {
  R.Seek(Offset);
  Version = R.ReadWord();
  NumTables = R.ReadWord();
  R.Require(NumTables, 8);
  Records.assign(NumTables, {});
  for (TqeTTFCmapRecord& r : Records) {
    r.PlatformID = R.ReadWord();
    r.EncodingID = R.ReadWord();
    r.Offset = R.ReadCardinal();
  }
}

int32_t TqeTTFCmapTable::ChosenRecord() const {
  int32_t chosen = Records.empty() ? -1 : 0;
  for (size_t i = 0; i < Records.size(); ++i)
    if (Records[i].PlatformID == 3 && Records[i].EncodingID == 1) chosen = static_cast<int32_t>(i);
  return chosen;
}

// Record must be a valid index into Records, so a caller has to rule out the -1 of ChosenRecord
// first. On false only Format has changed; Segments keeps whatever an earlier call left there.
bool TqeTTFCmapTable::ReadSubtable(TqeTTFReader& R, uint32_t TableOffset, int32_t Record) {
  R.Seek(int64_t(TableOffset) + Records[static_cast<size_t>(Record)].Offset);
  Format = R.ReadWord();
  if (Format != 4) return false;
  Length = R.ReadWord();
  Language = R.ReadWord();
  SegCountX2 = R.ReadWord();
  SearchRange = R.ReadWord();
  EntrySelector = R.ReadWord();
  RangeShift = R.ReadWord();
  const int64_t segCount = SegCountX2 / 2;
  // End codes, a reserved word, start codes, deltas and range offsets.
  const int64_t ends = R.Position();
  // Four arrays of segCount words and the reserved word. With three segments that is 13 words: end
  // codes at ends, start codes at ends + 8, deltas at ends + 14 and range offsets at ends + 20.
  R.Require(uint64_t(segCount) * 4 + 1, 2);
  Segments.assign(static_cast<size_t>(segCount), {});
  for (int64_t i = 0; i < segCount; ++i) {
    TqeTTFCmapSegment& s = Segments[static_cast<size_t>(i)];
    R.Seek(ends + 2 * i);
    s.EndCode = R.ReadWord();
    R.Seek(ends + 2 * segCount + 2 + 2 * i);
    s.StartCode = R.ReadWord();
    R.Seek(ends + 4 * segCount + 2 + 2 * i);
    s.IdDelta = R.ReadWord();
    // Kept because a range offset counts bytes from the place of its own word in the file, not
    // from the start of the table.
    s.IdRangeOffsetPosition = ends + 6 * segCount + 2 + 2 * i;
    R.Seek(s.IdRangeOffsetPosition);
    s.IdRangeOffset = R.ReadWord();
  }
  return true;
}

// A negative contour count marks a composite glyph. Like a count of zero it returns with empty
// lists and NumPoints 0, and LoadGlyph decides by the sign what to do next.
void TqeTTFGlyphTable::Read(TqeTTFReader& R, int64_t Position) {
  R.Seek(Position);
  NumberOfContours = R.ReadSmallInt();
  XMin = R.ReadSmallInt();
  YMin = R.ReadSmallInt();
  XMax = R.ReadSmallInt();
  YMax = R.ReadSmallInt();
  EndPtsOfContours.clear();
  Flags.clear();
  X.clear();
  Y.clear();
  NumPoints = 0;
  if (NumberOfContours <= 0) return;
  R.Require(uint64_t(NumberOfContours), 2);
  EndPtsOfContours.resize(static_cast<size_t>(NumberOfContours));
  for (uint16_t& e : EndPtsOfContours) e = R.ReadWord();
  // Strictly rising ends give every contour at least one point and make the last end the largest,
  // so NumPoints covers each index that TessellateContours derives from them. Ends 3 and 7 mean
  // eight points, in contours 0 to 3 and 4 to 7.
  for (size_t c = 1; c < EndPtsOfContours.size(); ++c)
    if (EndPtsOfContours[c] <= EndPtsOfContours[c - 1])
      throw ETTFontError("glyph contour end points are not increasing");
  NumPoints = int32_t(EndPtsOfContours.back()) + 1;
  InstructionLength = R.ReadWord();
  R.Require(InstructionLength, 1);
  // The hinting instructions are skipped; the flags start right behind them.
  R.Seek(R.Position() + InstructionLength);
  Flags.reserve(static_cast<size_t>(NumPoints));
  // Bit 8 says that the next byte counts further copies of the flag, so a repeat of 3 yields four
  // equal entries. The test against NumPoints cuts off a repeat that runs past the last point,
  // which keeps Flags at exactly one entry per point.
  while (static_cast<int32_t>(Flags.size()) < NumPoints) {
    const uint8_t flag = R.ReadByte();
    Flags.push_back(flag);
    if ((flag & 8) != 0)
      for (uint8_t repeat = R.ReadByte(); repeat > 0 && static_cast<int32_t>(Flags.size()) < NumPoints; --repeat)
        Flags.push_back(flag);
  }
  // Turns the stored differences into absolute positions. With shortBit set, one byte holds the
  // size and sameBit its sign: from 100, a byte 5 without sameBit leads to 95. Without shortBit,
  // sameBit means no change and nothing is read; otherwise a signed word follows.
  auto readDeltas = [&](std::vector<int32_t>& out, uint8_t shortBit, uint8_t sameBit) {
    out.resize(static_cast<size_t>(NumPoints));
    int32_t at = 0;
    for (int32_t i = 0; i < NumPoints; ++i) {
      const uint8_t flag = Flags[static_cast<size_t>(i)];
      int32_t delta = 0;
      if ((flag & shortBit) != 0) {
        delta = R.ReadByte();
        if ((flag & sameBit) == 0) delta = -delta;
      } else if ((flag & sameBit) == 0) {
        delta = R.ReadSmallInt();
      }
      at += delta;
      out[static_cast<size_t>(i)] = at;
    }
  };
  // The file holds all X differences before the Y ones, and the reader simply runs on from one to
  // the other, so these two calls cannot change places.
  readDeltas(X, 2, 16);
  readDeltas(Y, 4, 32);
}

// ---------------------------------------------------------------------------
// The font

TqeTTFont::TqeTTFont(TStream& AStream, float ALetterSpacing, float ATextHeight, int32_t ALayers, float ADepth,
                     int32_t ASubdivisions)
    : LetterSpacing(ALetterSpacing),
      TextHeight(ATextHeight),
      Layers(ALayers),
      Depth(ADepth),
      Subdivisions(ASubdivisions),
      OffsetTable(std::make_unique<TqeTTFOffsetTable>()),
      MaxpTable(std::make_unique<TqeTTFMaxpTable>()),
      HeadTable(std::make_unique<TqeTTFHeadTable>()),
      LocaTable(std::make_unique<TqeTTFLocaTable>()),
      CmapTable(std::make_unique<TqeTTFCmapTable>()),
      GlyphTable(std::make_unique<TqeTTFGlyphTable>()),
      Stream(AStream),
      StreamSize(AStream.GetSize()) {}

// The outline grid is made without a model, so its vertices are freed here by hand. The layer grid
// is made with the model, and its vertices are left alone.
TqeTTFont::~TqeTTFont() {
  if (OutlineGrid) OutlineGrid->FreeVertices();
}

int32_t TqeTTFont::FindTable(const char* Tag) const {
  for (size_t i = 0; i < TableEntries.size(); ++i)
    if (std::memcmp(TableEntries[i]->Tag.data(), Tag, 4) == 0) return static_cast<int32_t>(i);
  return -1;
}

// Reads the header, the table directory, then maxp and head ahead of loca, whose length depends on
// the glyph count and whose entry width depends on IndexToLocFormat. A missing cmap is no error
// here; GlyphIndexOf raises it when a character is looked up.
void TqeTTFont::ReadFontTables() {
  TqeTTFReader r(Stream, StreamSize);
  OffsetTable->Read(r);
  NumTables = OffsetTable->NumTables;
  r.Require(uint64_t(NumTables), 16);
  TableEntries.clear();
  for (int32_t i = 0; i < NumTables; ++i) {
    TableEntries.push_back(std::make_unique<TqeTTFTableEntry>());
    TableEntries.back()->Read(r);
  }
  const int32_t maxp = FindTable("maxp"), head = FindTable("head"), loca = FindTable("loca");
  GlyfEntry = FindTable("glyf");
  if (maxp < 0 || head < 0 || loca < 0 || GlyfEntry < 0)
    throw ETTFontError("the font has no TrueType outlines (a maxp, head, loca or glyf table is missing)");
  MaxpTable->Read(r, TableEntries[static_cast<size_t>(maxp)]->Offset);
  HeadTable->Read(r, TableEntries[static_cast<size_t>(head)]->Offset);
  NumGlyphs = MaxpTable->NumGlyphs;
  LocaTable->Read(r, TableEntries[static_cast<size_t>(loca)]->Offset, MaxpTable->NumGlyphs,
                  HeadTable->IndexToLocFormat);
  const double width = std::fabs(double(HeadTable->XMax) - int16_t(HeadTable->XMin));
  const double height = std::fabs(double(HeadTable->YMax) - int16_t(HeadTable->YMin));
  if (std::max(width, height) == 0) throw ETTFontError("the font box is empty");
  // The longer side of the font box becomes TextHeight: a box of 2000 by 1500 units and a height
  // of 10 give 10 / 2000 = 0.005. The test above keeps the divisor from being zero.
  Scale = static_cast<float>(TextHeight / std::max(width, height));
  // The spacing is passed in font units and is in model units from here on. A second run on the
  // same object would scale it again, so the tables are to be read once.
  LetterSpacing *= Scale;
  // Set last, so that LoadGlyph keeps refusing to work after a read that raised.
  TablesRead = true;
}

// Opened on first need and then kept, since it takes the whole file into memory; a font with a
// format 4 map and simple glyphs does without it.
TqeTTFOutlineSource& TqeTTFont::FreeTypeSource() {
  if (!FreeType) {
    std::vector<uint8_t> bytes(static_cast<size_t>(StreamSize));
    Stream.SetPosition(0);
    if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), bytes.size());
    FreeType = std::make_unique<TqeTTFOutlineSource>(std::move(bytes));
  }
  return *FreeType;
}

// Needs the table directory from ReadFontTables; before that FindTable finds nothing and the call
// raises. The result 0 means that the font has no glyph for the code.
int32_t TqeTTFont::GlyphIndexOf(TStream& AStream, uint32_t Code) {
  const int32_t cmap = FindTable("cmap");
  if (cmap < 0) throw ETTFontError("the font has no character map");
  TqeTTFReader r(AStream, AStream.GetSize());
  const uint32_t offset = TableEntries[static_cast<size_t>(cmap)]->Offset;
  CmapTable->Read(r, offset);
  const int32_t record = CmapTable->ChosenRecord();
  const bool unicode = record >= 0 && CmapTable->Records[static_cast<size_t>(record)].PlatformID == 3 &&
                       CmapTable->Records[static_cast<size_t>(record)].EncodingID == 1;
  if (!unicode || !CmapTable->ReadSubtable(r, offset, record))
    return static_cast<int32_t>(FreeTypeSource().CharIndex(Code));
  // Segments are ordered by end code, so the first one that ends at or after Code decides, and a
  // later start means Code falls into a gap. A code above 65535 passes every end code and gets 0.
  for (const TqeTTFCmapSegment& s : CmapTable->Segments) {
    if (s.EndCode < Code) continue;
    if (s.StartCode > Code) return 0;
    // The delta is an unsigned word, and the remainder lets it act as a negative number: code 65
    // with delta 65507 gives 65572, which becomes glyph 36.
    if (s.IdRangeOffset == 0) return static_cast<int32_t>((Code + s.IdDelta) % 65536);
    // With the range offset word at 1000, an offset of 20 and a code three past the segment's
    // start, the glyph word is read at 1000 + 20 + 6 = 1026.
    r.Seek(s.IdRangeOffsetPosition + s.IdRangeOffset + 2 * int64_t(Code - s.StartCode));
    const uint16_t value = r.ReadWord();
    // A stored 0 means no glyph and must stay 0; adding the delta would turn it into some other
    // glyph.
    return value == 0 ? 0 : static_cast<int32_t>((value + s.IdDelta) % 65536);
  }
  return 0;
}

void TqeTTFont::LoadOutlineFromFreeType(int32_t GlyphIndex) {
  FreeTypeSource().LoadOutline(static_cast<uint32_t>(GlyphIndex), *GlyphTable);
}

// Only a result of 0 puts a new glyph into LayerGrid. Results 1 and 2 return before that and leave
// an earlier grid in place, so AddGlyphToModel should follow a 0 only.
int32_t TqeTTFont::LoadGlyph(TSysModel& Model, int32_t GlyphIndex) {
  if (!TablesRead) throw ETTFontError("the font tables are not read");
  // An index equal to the glyph count would read loca past its end.
  if (GlyphIndex < 0 || GlyphIndex >= NumGlyphs) return 1;
  if (Layers < 1) throw ETTFontError("the text needs at least one layer");
  if (Subdivisions < 1) throw ETTFontError("the outline needs at least one subdivision");
  const uint32_t at = LocaTable->Offsets[static_cast<size_t>(GlyphIndex)];
  const uint32_t next = LocaTable->Offsets[static_cast<size_t>(GlyphIndex) + 1];
  // A glyph without an outline, such as a space, takes no bytes: its offset equals the next one's.
  if (at == next) return 2;
  if (next < at) throw ETTFontError("the glyph locations are not increasing");
  TqeTTFReader r(Stream, StreamSize);
  GlyphTable->Read(r, int64_t(TableEntries[static_cast<size_t>(GlyfEntry)]->Offset) + at);
  if (GlyphTable->NumberOfContours == 0) {
    EmptyGlyph = true;
    return 2;
  }
  // A composite has only its header read so far; its contours and points come from FreeType, into
  // the same GlyphTable that the steps below use.
  if (GlyphTable->NumberOfContours < 0) LoadOutlineFromFreeType(GlyphIndex);
  if (GlyphTable->NumPoints == 0) {
    EmptyGlyph = true;
    return 2;
  }
  ScaleOutlinePoints();
  // A contour gives at most one curve per point and a curve at most Subdivisions samples: 40
  // points at 4 subdivisions need up to 160 columns, and the grid gets 1160. The product is formed
  // in 64 bits so that it can be tested before it is narrowed.
  const int64_t columns = int64_t(GlyphTable->NumPoints) * Subdivisions + kSpareColumns;
  if (columns > INT32_MAX) throw ETTFontError("the glyph has too many points for the subdivisions");
  LayerGrid = std::make_unique<TqeGridClass>(Model, Layers, static_cast<int32_t>(columns));
  // The new grid has spare vertices of its own, which ReleaseUnusedVertices has to delete again.
  UnusedReleased = false;
  TessellateContours();
  return 0;
}

void TqeTTFont::ScaleOutlinePoints() {
  if (OutlineGrid) {
    OutlineGrid->FreeVertices();
    OutlineGrid.reset();
  }
  OutlineGrid = std::make_unique<TqeGridClass>(1, GlyphTable->NumPoints);
  for (int32_t i = 0; i < GlyphTable->NumPoints; ++i)
    OutlineGrid->SetPoint(0, i,
                          {static_cast<float>(GlyphTable->X[static_cast<size_t>(i)] * double(Scale)),
                           static_cast<float>(GlyphTable->Y[static_cast<size_t>(i)] * double(Scale)), 0.0f});
}

// Writes the samples of all contours one after another into row 0 of the layer grid. Later steps
// rely on three results: SampleCount, the tag 1 on each contour's first sample, and ContourStarts.
void TqeTTFont::TessellateContours() {
  struct TPoint {
    double X, Y;
    bool On;
  };
  SampleCount = 0;
  ContourStarts.clear();
  int32_t first = 0;
  for (uint16_t end : GlyphTable->EndPtsOfContours) {
    const int32_t last = end;
    std::vector<TPoint> p;
    for (int32_t i = first; i <= last; ++i) {
      const TVector3f q = OutlineGrid->GetPoint(0, i);
      p.push_back({q.X, q.Y, GlyphTable->IsOnCurve(i)});
    }
    // Moved on before the size test, so that a skipped contour does not shift the range of the
    // next one.
    first = last + 1;
    // Fewer than three points enclose nothing.
    if (p.size() < 3) continue;
    // TrueType lets a contour start off the curve: start at its first point
    // on the curve, or where none is, at the midpoint of the first two.
    const auto on = std::find_if(p.begin(), p.end(), [](const TPoint& t) { return t.On; });
    if (on != p.end()) {
      std::rotate(p.begin(), on, p.end());
    } else {
      // The midpoint is taken before the rotation, which puts the old first point last. The walk
      // then ends with the curve through that point, back to the midpoint.
      const TPoint mid{(p[0].X + p[1].X) / 2, (p[0].Y + p[1].Y) / 2, true};
      std::rotate(p.begin(), p.begin() + 1, p.end());
      p.insert(p.begin(), mid);
    }
    const size_t n = p.size();
    const int32_t start = SampleCount;
    // Drops a sample equal to the one before it, which would give the walls an edge of no length.
    // The comparison is made in float, the precision the grid stores, as two different doubles can
    // fall onto one stored point.
    auto emit = [&](double x, double y) {
      if (SampleCount > start) {
        const TVector3f prev = LayerGrid->GetPoint(0, SampleCount - 1);
        if (prev.X == static_cast<float>(x) && prev.Y == static_cast<float>(y)) return;
      }
      if (SampleCount >= LayerGrid->ColCount()) throw ETTFontError("the glyph has more samples than the grid holds");
      LayerGrid->SetPointTagged(0, SampleCount, {static_cast<float>(x), static_cast<float>(y), 0.0f},
                                SampleCount == start ? 1 : 0);
      ++SampleCount;
    };
    // Each pass samples one quadratic curve from a over the control point q to e, where a and e
    // lie on the outline. The walk ends when i has gone round to the starting point.
    TPoint a = p[0];
    for (size_t i = 0; i < n;) {
      const TPoint& next = p[(i + 1) % n];
      TPoint q, e;
      if (next.On) {
        e = next;
        // A straight edge is treated as a curve with its control point halfway, which yields
        // evenly spaced samples on the line.
        q = {(a.X + e.X) / 2, (a.Y + e.Y) / 2, false};
        i += 1;
      } else {
        q = next;
        const TPoint& after = p[(i + 2) % n];
        if (after.On) {
          e = after;
          i += 2;
        } else {
          // Between two neighbouring off-curve points the outline passes through their midpoint.
          // Only one point is consumed, because the second is the control point of the next curve.
          e = {(q.X + after.X) / 2, (q.Y + after.Y) / 2, true};
          i += 1;
        }
      }
      for (int32_t k = 0; k < Subdivisions; ++k) {
        // u stops short of 1, since e is the first sample of the following curve. Four
        // subdivisions give u = 0, 0.25, 0.5 and 0.75; at 0.5 the weights of a, q and e are 0.25,
        // 0.5 and 0.25.
        const double u = double(k) / Subdivisions, w = 1 - u;
        emit(w * w * a.X + 2 * u * w * q.X + u * u * e.X, w * w * a.Y + 2 * u * w * q.Y + u * u * e.Y);
      }
      a = e;
    }
    // The last sample may repeat the first; a contour left with fewer than
    // three samples is dropped again.
    if (SampleCount - start > 1) {
      const TVector3f s = LayerGrid->GetPoint(0, start), l = LayerGrid->GetPoint(0, SampleCount - 1);
      if (s.X == l.X && s.Y == l.Y) {
        LayerGrid->SetPointTagged(
            0, SampleCount - 1,
            {TqeGridClass::UnsetCoordinate, TqeGridClass::UnsetCoordinate, TqeGridClass::UnsetCoordinate},
            TqeGridClass::TagUnset);
        --SampleCount;
      }
    }
    if (SampleCount - start < 3) {
      for (int32_t c = start; c < SampleCount; ++c)
        LayerGrid->SetPointTagged(
            0, c, {TqeGridClass::UnsetCoordinate, TqeGridClass::UnsetCoordinate, TqeGridClass::UnsetCoordinate},
            TqeGridClass::TagUnset);
      // The columns go to the next contour. As ContourStarts is filled only below, a dropped
      // contour leaves no entry.
      SampleCount = start;
      continue;
    }
    ContourStarts.push_back(start);
  }
  // The closing entry lets contour c be read as the columns from ContourStarts[c] up to, but not
  // including, ContourStarts[c + 1], for the last contour too.
  ContourStarts.push_back(SampleCount);
}

// Row 0 is moved to the pen in place and then copied to the other rows, so this may run only once
// per loaded glyph. Three layers and a depth of 10 lie at 0, 5 and 10; with one layer the inner
// loop does not run and Layers - 1 is never a divisor.
void TqeTTFont::ExtrudeLayers(float& PenX) {
  for (int32_t j = 0; j < SampleCount; ++j) {
    TVector3f p = LayerGrid->GetPoint(0, j);
    p.X += PenX;
    const int32_t tag = LayerGrid->GetTag(0, j);
    LayerGrid->SetPointTagged(0, j, p, tag);
    for (int32_t r = 1; r < Layers; ++r)
      LayerGrid->SetPointTagged(r, j, {p.X, p.Y, p.Z + r * Depth / (Layers - 1)}, tag);
  }
  // The pen advances by the glyph's right edge plus the spacing: XMax 1000 at scale 0.005 and a
  // spacing of 0.1 move it by 5.1.
  PenX = PenX + GlyphTable->XMax * Scale + LetterSpacing;
}

void TqeTTFont::BuildSideWalls(TSysModel& Model) {
  Model.BuildVertexFacetLinks(/*UsePool=*/false);
  if (Layers < 2 || SampleCount == 0) return;
  for (int32_t r = 0; r + 1 < Layers; ++r) {
    int32_t s = 0;
    for (int32_t j = 0; j < SampleCount; ++j) {
      // Past the last sample succ wraps to column 0, which carries tag 1 as the start of the first
      // contour, so the last contour closes like the others. With starts 0 and 4 and seven
      // samples, column 3 joins back to 0 and column 6 to 4.
      const int32_t succ = j + 1 == SampleCount ? 0 : j + 1;
      auto V = [&](int32_t row, int32_t col) { return LayerGrid->GetVertex(row, col); };
      if (LayerGrid->GetTag(0, succ) == 1) {
        Model.AddFacet(V(r + 1, j), V(r, s), V(r, j));
        Model.AddFacet(V(r + 1, j), V(r + 1, s), V(r, s));
        s = succ;
      } else {
        // Two triangles per wall panel. The closing branch uses the same corner order with s in
        // place of j + 1; both must agree, or the facets of a wall would face different ways.
        Model.AddFacet(V(r + 1, j), V(r, j + 1), V(r, j));
        Model.AddFacet(V(r + 1, j), V(r + 1, j + 1), V(r, j + 1));
      }
    }
  }
}

void TqeTTFont::AddGlyphToModel(TSysModel& Model, float& PenX) {
  if (!LayerGrid) throw ETTFontError("no glyph is loaded");
  ExtrudeLayers(PenX);
  BuildSideWalls(Model);
}

void TqeTTFont::ClosePlane(TSysModel& Model, int32_t Row, float NormalZ) {
  if (SampleCount == 0) return;
  TVector3d sum{};
  // All samples of a row share one Z, so their mean lies in the plane to be closed. The sum is
  // kept in double to hold rounding down.
  for (int32_t j = 0; j < SampleCount; ++j) sum = VectorAdd3d(sum, Vector3fTo3d(LayerGrid->GetPoint(Row, j)));
  TkuClosePlanarHoleComponentA closer;
  closer.OModel = &Model;
  closer.PlanePoint = Vector3dTo3f(VectorScale3d(sum, 1.0 / SampleCount));
  closer.PlaneNormal = {0, 0, NormalZ};
  closer.EdgeLengthStatistics = elsCalculatedValues;
  closer.SplitLongEdges = false;
  if (Layers >= 2) {
    // The walls' rims are traced; every contour of the layer is a loop of its own.
    closer.CreateBoundaryList = true;
  } else {
    // A flat outline has no facets to trace: each contour is handed over as a
    // loop, in the winding the walls' rim would have at the front.
    closer.CreateBoundaryList = false;
    Model.Boundaries.Clear();
    for (size_t c = 0; c + 1 < ContourStarts.size(); ++c) {
      TSysEdgeVertexPtrList* loop = Model.Boundaries.AddLoop();
      for (int32_t j = ContourStarts[c + 1] - 1; j >= ContourStarts[c]; --j) loop->Add(LayerGrid->GetVertex(Row, j));
      loop->SetCircular(true);
    }
  }
  if (closer.Execute() != 0) throw ETTFontError("the glyph's end cannot be closed: " + closer.MessageText);
}

// Does nothing when no glyph has been loaded. The normals point away from the body, down at the
// first layer and up at the last; a single layer is closed once, as its two ends would coincide.
void TqeTTFont::CloseGlyphEnds(TSysModel& Model) {
  if (!LayerGrid) return;
  ClosePlane(Model, 0, -1);
  if (Layers >= 2) ClosePlane(Model, Layers - 1, 1);
}

void TqeTTFont::ReleaseUnusedVertices(TSysModel& Model) {
  if (OutlineGrid) {
    OutlineGrid->FreeVertices();
    OutlineGrid->Clear();
    OutlineGrid.reset();
  }
  if (!LayerGrid || UnusedReleased) return;
  // Guards against a second call, which would pass vertices to DeleteVertex that are already
  // deleted.
  UnusedReleased = true;
  // The links are built for the deletions if the model lacks them and freed afterwards, so the
  // model leaves in the state it came in.
  const bool built = Model.LinksBuilt;
  if (!built) Model.BuildVertexFacetLinks(/*UsePool=*/false);
  for (int32_t r = 0; r < LayerGrid->RowCount(); ++r)
    for (int32_t c = SampleCount; c < LayerGrid->ColCount(); ++c) Model.DeleteVertex(LayerGrid->GetVertex(r, c), false);
  if (!built) Model.FreeVertexFacetLinks();
  // The grid stays for CloseGlyphEnds, which reads the used columns only;
  // the cells past them name deleted vertices from here on.
}

void TqeTTFont::Destroy(TSysModel& Model) {
  Model.FreeVertexFacetLinks();
  if (OutlineGrid) {
    OutlineGrid->FreeVertices();
    OutlineGrid.reset();
  }
  // Without this grid CloseGlyphEnds does nothing and AddGlyphToModel raises until another glyph
  // is loaded.
  LayerGrid.reset();
}

// ---------------------------------------------------------------------------
// Font lookup

namespace {

// Changes only the letters A to Z; other bytes, such as those of UTF-8 names, stay as they are.
std::string LowerText(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

// Paths compared without regard to case or separator.
std::string KeyForm(const std::string& s) {
  std::string out = LowerText(s);
  std::replace(out.begin(), out.end(), '/', '\\');
  while (!out.empty() && out.back() == '\\') out.pop_back();
  while (!out.empty() && out.front() == '\\') out.erase(out.begin());
  return out;
}

// The subkeys of Path: the store's, and on the way to the font key the next
// step of it.
std::vector<std::string> SubkeyNames(const std::string& Path) {
  std::vector<std::string> names;
  TRegistry reg(TTFontRegistryRoot);
  if (reg.OpenKeyReadOnly(Path)) names = reg.GetKeyNames();
  const std::string key = KeyForm(TTFontRegistryKey), path = KeyForm(Path);
  std::string rest;
  if (path.empty())
    rest = TTFontRegistryKey;
  else if (key.size() > path.size() && key.compare(0, path.size(), path) == 0 && key[path.size()] == '\\')
    rest = std::string(TTFontRegistryKey).substr(path.size() + 1);
  // Adds the next step towards the font key even where the store lacks it, so that the search
  // reaches the fontconfig faces: for SOFTWARE\Microsoft it is Windows NT. The separator test
  // above keeps a partial name such as SOFTWARE\Micro from passing as a parent.
  if (!rest.empty()) {
    const std::string step = rest.substr(0, rest.find('\\'));
    const bool known =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return KeyForm(n) == KeyForm(step); });
    // A step the store already lists is not added again, or the search would walk that branch
    // twice.
    if (!known) names.push_back(step);
  }
  return names;
}

std::vector<std::pair<std::string, std::string>> KeyValues(const std::string& Path) {
  std::vector<std::pair<std::string, std::string>> values;
  TRegistry reg(TTFontRegistryRoot);
  if (reg.OpenKeyReadOnly(Path))
    for (const std::string& name : reg.GetValueNames()) values.emplace_back(name, reg.ReadString(name));
  // The faces come after the stored values, so a match in the store is found first.
  if (KeyForm(Path) == KeyForm(TTFontRegistryKey))
    for (auto& face : TrueTypeFaces()) values.push_back(std::move(face));
  return values;
}

}  // namespace

void FindRegistryText(TRegistryRoot Root, const std::string& KeyPath, int32_t Mode, std::string& Result, bool& Found,
                      const std::string& Text) {
  (void)Root;
  // Found is shared by the whole recursion and ends it at the first match. A caller must pass it
  // as false; Result is left untouched when nothing matches.
  if (Found) return;
  for (const std::string& sub : SubkeyNames(KeyPath)) {
    if (Found) return;
    FindRegistryText(Root, KeyPath.empty() ? sub : KeyPath + "\\" + sub, Mode, Result, Found, Text);
  }
  if (Found) return;
  for (const auto& [name, data] : KeyValues(KeyPath)) {
    if (Mode == 0 && LowerText(name).find(Text) != std::string::npos) {
      Found = true;
      Result = KeyPath;
      return;
    }
    // The data is matched in lower case but answered as stored: here it is
    // a path on a file system that tells the cases apart.
    if (Mode == 1 && LowerText(data).find(Text) != std::string::npos) {
      Found = true;
      Result = data;
      return;
    }
  }
}

std::string JoinFontPath(const std::string& Folder, const std::string& Data) {
  if (!Data.empty() && (Data[0] == '/' || Data[0] == '\\')) return Data;
  return Folder + Data;
}

// ---------------------------------------------------------------------------
// The glyph mesher that the mesh operations' text model builder asks for

namespace {

// Passes every call on to one TqeTTFont, so the call order that class needs holds here too. The
// font keeps a reference to the stream, which must therefore outlive the mesher.
class TTTFontGlyphMesher final : public ITextGlyphMesher {
 public:
  TTTFontGlyphMesher(TStream& Stream, float LetterSpacing, float TextHeight, int32_t Layers, float Depth,
                     int32_t Subdivisions)
      : font_(Stream, LetterSpacing, TextHeight, Layers, Depth, Subdivisions) {}

  void ReadFontTables() override { font_.ReadFontTables(); }
  int32_t GlyphIndexOf(TStream& Stream, uint32_t Code) override { return font_.GlyphIndexOf(Stream, Code); }
  int32_t LoadGlyph(TSysModel& Model, int32_t GlyphIndex) override { return font_.LoadGlyph(Model, GlyphIndex); }
  void AddGlyphToModel(TSysModel& Model, float& PenX) override { font_.AddGlyphToModel(Model, PenX); }
  void CloseGlyphEnds(TSysModel& Model) override { font_.CloseGlyphEnds(Model); }
  void ReleaseUnusedVertices(TSysModel& Model) override { font_.ReleaseUnusedVertices(Model); }
  float GetScale() const override { return font_.GetScale(); }

 private:
  TqeTTFont font_;
};

std::unique_ptr<ITextGlyphMesher> MakeGlyphMesher(TStream& Stream, float LetterSpacing, float TextHeight,
                                                  int32_t Layers, float Depth, int32_t Subdivisions) {
  return std::make_unique<TTTFontGlyphMesher>(Stream, LetterSpacing, TextHeight, Layers, Depth, Subdivisions);
}

}  // namespace

// Registers the maker function, so the text model builder can create this mesher through
// ITextGlyphMesher without knowing the class.
WB_LINKED_REGISTRAR(qeTTFontUnit, RegisterTextGlyphMesherMaker(&MakeGlyphMesher));
