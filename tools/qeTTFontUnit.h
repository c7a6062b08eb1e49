#pragma once
// Letters as closed extruded meshes, read straight from a TrueType font
// file: the tables are read big-endian with every read checked against the
// file's size, one glyph's outline is sampled into a polygon, copied into
// layers along Z, joined by side walls, and the front and back are closed.
// One TqeTTFont serves one character: ReadFontTables, LoadGlyph of
// GlyphIndexOf, AddGlyphToModel (which advances the caller's pen),
// ReleaseUnusedVertices, optionally CloseGlyphEnds. Composite glyphs and
// fonts without a Unicode format-4 map take their outline or glyph index
// from FreeType, unscaled and unhinted, into the same sampling.
// FindRegistryText locates font files in the settings store, whose font key
// is answered from fontconfig.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"
#include "platform/Registry.h"

class TStream;
class TSysModel;
class TqeGridClass;
class TqeTTFOutlineSource;

WB_DECLARE_EXCEPTION(ETTFontError, Exception);

// The font folder name the text features join with a font file's name.
extern const char* const TTFontFolderName;
// The hive the text features search for fonts.
constexpr TRegistryRoot TTFontRegistryRoot = TRegistryRoot::rrLocalMachine;
// The key below that hive whose values name the installed faces.
extern const char* const TTFontRegistryKey;

// Big-endian reads from a font stream; every read of k bytes first checks
// that position + k does not pass the file size.
class TqeTTFReader {
 public:
  TqeTTFReader(TStream& AStream, int64_t ASize) : Stream(AStream), Size(ASize) {}
  void Seek(int64_t Position);
  int64_t Position() const { return Pos; }
  uint8_t ReadByte();
  uint16_t ReadWord();
  int16_t ReadSmallInt() { return static_cast<int16_t>(ReadWord()); }
  uint32_t ReadCardinal();
  // Checks that Count more bytes of Width each lie inside the file, so that
  // a count read from the file is never trusted for an allocation.
  void Require(uint64_t Count, uint64_t Width) const;

  TStream& Stream;
  const int64_t Size;

 private:
  void Guard(int64_t Bytes) const;
  void ReadRaw(uint8_t* Bytes, int64_t Count);
  int64_t Pos = 0;
};

class TqeTTFOffsetTable : public TObject {
 public:
  void Read(TqeTTFReader& R);
  uint32_t SfntVersion = 0;
  uint16_t NumTables = 0, SearchRange = 0, EntrySelector = 0, RangeShift = 0;
};

class TqeTTFTableEntry : public TObject {
 public:
  void Read(TqeTTFReader& R);
  std::array<char, 4> Tag{};
  uint32_t CheckSum = 0, Offset = 0, Length = 0;
};

class TqeTTFMaxpTable : public TObject {
 public:
  void Read(TqeTTFReader& R, uint32_t Offset);
  uint32_t Version = 0;
  uint16_t NumGlyphs = 0;
};

class TqeTTFHeadTable : public TObject {
 public:
  void Read(TqeTTFReader& R, uint32_t Offset);
  uint16_t UnitsPerEm = 0;
  uint16_t XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  int16_t IndexToLocFormat = 0, GlyphDataFormat = 0;
};

class TqeTTFLocaTable : public TObject {
 public:
  void Read(TqeTTFReader& R, uint32_t Offset, uint16_t NumGlyphs, int16_t IndexToLocFormat);
  // NumGlyphs + 1 offsets into the glyph table.
  std::vector<uint32_t> Offsets;
};

struct TqeTTFCmapRecord {
  uint16_t PlatformID = 0, EncodingID = 0;
  uint32_t Offset = 0;
};

struct TqeTTFCmapSegment {
  uint16_t EndCode = 0, StartCode = 0, IdDelta = 0, IdRangeOffset = 0;
  // Where this segment's idRangeOffset lies in the file.
  int64_t IdRangeOffsetPosition = 0;
};

class TqeTTFCmapTable : public TObject {
 public:
  // The header and the encoding records.
  void Read(TqeTTFReader& R, uint32_t Offset);
  // The chosen record: the last of platform 3, encoding 1; record 0 when
  // none is (-1 for a table without records).
  int32_t ChosenRecord() const;
  // The format 4 subtable of a record; false (nothing read) for another format.
  bool ReadSubtable(TqeTTFReader& R, uint32_t TableOffset, int32_t Record);

  uint16_t Version = 0, NumTables = 0;
  std::vector<TqeTTFCmapRecord> Records;
  uint16_t Format = 0, Length = 0, Language = 0, SegCountX2 = 0;
  uint16_t SearchRange = 0, EntrySelector = 0, RangeShift = 0;
  std::vector<TqeTTFCmapSegment> Segments;
};

// One glyph's outline in font units: contour end points, on-curve flags and
// absolute point positions.
class TqeTTFGlyphTable : public TObject {
 public:
  // The header; with contours also the points of a simple glyph.
  void Read(TqeTTFReader& R, int64_t Position);
  int16_t NumberOfContours = 0, XMin = 0, YMin = 0, XMax = 0, YMax = 0;
  std::vector<uint16_t> EndPtsOfContours;
  uint16_t InstructionLength = 0;
  std::vector<uint8_t> Flags;
  std::vector<int32_t> X, Y;
  int32_t NumPoints = 0;
  bool IsOnCurve(int32_t Point) const { return (Flags[static_cast<size_t>(Point)] & 1) != 0; }
};

class TqeTTFont : public TObject {
 public:
  TqeTTFont(TStream& AStream, float ALetterSpacing, float ATextHeight, int32_t ALayers, float ADepth,
            int32_t ASubdivisions);
  ~TqeTTFont() override;
  TqeTTFont(const TqeTTFont&) = delete;
  TqeTTFont& operator=(const TqeTTFont&) = delete;

  // Raises ETTFontError with the reason for a damaged or unusable font.
  void ReadFontTables();
  int32_t FindTable(const char* Tag) const;
  int32_t GlyphIndexOf(TStream& AStream, uint32_t Code);
  // 0 loaded, 1 no such glyph, 2 nothing to mesh (a space).
  int32_t LoadGlyph(TSysModel& Model, int32_t GlyphIndex);
  void AddGlyphToModel(TSysModel& Model, float& PenX);
  void CloseGlyphEnds(TSysModel& Model);
  void ReleaseUnusedVertices(TSysModel& Model);
  // Frees the model's vertex-facet links and the grids; the destructor
  // frees the rest.
  void Destroy(TSysModel& Model);

  float GetScale() const { return Scale; }
  int32_t GetNumGlyphs() const { return NumGlyphs; }
  int32_t GetSampleCount() const { return SampleCount; }
  bool GetEmptyGlyph() const { return EmptyGlyph; }
  // The glyph's points in font units as read (or as FreeType gave them).
  const TqeTTFGlyphTable& GetGlyph() const { return *GlyphTable; }
  // Rows are layers, columns samples; after ReleaseUnusedVertices only the
  // columns below GetSampleCount still hold vertices.
  TqeGridClass* GetLayerGrid() const { return LayerGrid.get(); }

  // The pieces of the run, in order.
  void ScaleOutlinePoints();
  void TessellateContours();
  void ExtrudeLayers(float& PenX);
  void BuildSideWalls(TSysModel& Model);

  float LetterSpacing;
  float TextHeight;
  int32_t Layers;
  float Depth;
  int32_t Subdivisions;

  std::unique_ptr<TqeTTFOffsetTable> OffsetTable;
  std::vector<std::unique_ptr<TqeTTFTableEntry>> TableEntries;
  std::unique_ptr<TqeTTFMaxpTable> MaxpTable;
  std::unique_ptr<TqeTTFHeadTable> HeadTable;
  std::unique_ptr<TqeTTFLocaTable> LocaTable;
  std::unique_ptr<TqeTTFCmapTable> CmapTable;
  std::unique_ptr<TqeTTFGlyphTable> GlyphTable;

 private:
  TqeTTFOutlineSource& FreeTypeSource();
  void LoadOutlineFromFreeType(int32_t GlyphIndex);
  void ClosePlane(TSysModel& Model, int32_t Row, float NormalZ);

  TStream& Stream;
  int64_t StreamSize;
  float Scale = 0;
  int32_t GlyfEntry = -1;
  int32_t NumTables = 0;
  int32_t NumGlyphs = 0;
  bool TablesRead = false;
  bool EmptyGlyph = false;
  bool UnusedReleased = false;
  int32_t SampleCount = 0;
  // Each contour's first sample column, and one past its last.
  std::vector<int32_t> ContourStarts;
  std::unique_ptr<TqeGridClass> OutlineGrid;
  std::unique_ptr<TqeGridClass> LayerGrid;
  std::unique_ptr<TqeTTFOutlineSource> FreeType;
};

// Searches KeyPath below the local-machine store (Root is passed on, not
// used) depth first: subkeys first, then the key's values. Mode 0: a value
// whose lower-cased name contains Text; Result := the key's path. Mode 1: a
// string value whose lower-cased data contains Text; Result := that data as
// stored (file names keep their case). Text is expected in lower case. The font key
// (TTFontRegistryKey) also lists every TrueType face fontconfig knows, as
// "<family> <style> (TrueType)" with the file's full path as data.
void FindRegistryText(TRegistryRoot Root, const std::string& KeyPath, int32_t Mode, std::string& Result, bool& Found,
                      const std::string& Text);

// A font file's path from the fonts folder and a registry value's data:
// the data itself when it is a full path.
std::string JoinFontPath(const std::string& Folder, const std::string& Data);
