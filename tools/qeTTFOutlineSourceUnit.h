#pragma once
// What the font reader takes from the open font libraries: FreeType for the
// outlines of composite glyphs and the character maps the reader does not
// read itself (always unscaled and unhinted, so the points are the file's
// own), fontconfig for the TrueType faces installed on the machine.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class TqeTTFGlyphTable;

class TqeTTFOutlineSource {
 public:
  // The whole font file; raises ETTFontError when FreeType cannot open it.
  explicit TqeTTFOutlineSource(std::vector<uint8_t> FontBytes);
  ~TqeTTFOutlineSource();
  TqeTTFOutlineSource(const TqeTTFOutlineSource&) = delete;
  TqeTTFOutlineSource& operator=(const TqeTTFOutlineSource&) = delete;

  // The glyph of a Unicode code point through FreeType's chosen map; 0 when
  // none maps it.
  uint32_t CharIndex(uint32_t Code);
  // Fills Glyph's contours, flags and points (font units) with the glyph's
  // outline, composites resolved; raises ETTFontError when FreeType fails or
  // the outline has cubic points.
  void LoadOutline(uint32_t GlyphIndex, TqeTTFGlyphTable& Glyph);

 private:
  std::vector<uint8_t> bytes_;
  void* library_ = nullptr;
  void* face_ = nullptr;
};

// Every face with TrueType outlines that fontconfig lists: the registry value
// name "<family> <style> (TrueType)" and the file's full path, sorted by name.
std::vector<std::pair<std::string, std::string>> TrueTypeFaces();
// The families that have at least one face with TrueType outlines, sorted,
// each once.
std::vector<std::string> TrueTypeFamilies();
// The TrueType file of a family, its regular face where it has one; empty
// when there is none. An installed family answers only its own faces, so a
// family installed without TrueType outlines has none. A family that is not
// installed answers the first TrueType face among fontconfig's substitutes
// when fontconfig's configuration names any for it (as it does for the
// common office families), and nothing for a name it does not know.
std::string TrueTypeFontFile(const std::string& Family);
