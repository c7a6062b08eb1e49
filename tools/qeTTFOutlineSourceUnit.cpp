// FreeType outlines and fontconfig's face list for the font reader.
#include "tools/qeTTFOutlineSourceUnit.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <algorithm>
#include <string>
#include <vector>

#include "tools/qeTTFontUnit.h"

namespace {

// library_ and face_ are held as untyped pointers; these two casts give them back their FreeType
// types.
FT_Library Library(void* p) { return static_cast<FT_Library>(p); }
FT_Face Face(void* p) { return static_cast<FT_Face>(p); }

// FT_Error_String answers null when FreeType was built without its message texts, so the number is
// shown instead.
std::string FreeTypeText(FT_Error error) {
  const char* text = FT_Error_String(error);
  return text != nullptr ? std::string(text) : "error " + std::to_string(error);
}

}  // namespace

// bytes_ takes the data over first because FT_New_Memory_Face does not copy it: the buffer must
// outlive the face.
TqeTTFOutlineSource::TqeTTFOutlineSource(std::vector<uint8_t> FontBytes) : bytes_(std::move(FontBytes)) {
  FT_Library library = nullptr;
  if (FT_Error e = FT_Init_FreeType(&library)) throw ETTFontError("FreeType cannot start: " + FreeTypeText(e));
  library_ = library;
  FT_Face face = nullptr;
  if (FT_Error e = FT_New_Memory_Face(library, bytes_.data(), static_cast<FT_Long>(bytes_.size()), 0, &face)) {
    // The destructor does not run when a constructor throws, so the library is freed here.
    FT_Done_FreeType(library);
    library_ = nullptr;
    throw ETTFontError("FreeType cannot read the font: " + FreeTypeText(e));
  }
  face_ = face;
}

TqeTTFOutlineSource::~TqeTTFOutlineSource() {
  // The face goes first, since FT_Done_FreeType also discards the library's faces.
  if (face_ != nullptr) FT_Done_Face(Face(face_));
  if (library_ != nullptr) FT_Done_FreeType(Library(library_));
}

// Answers 0, the missing-glyph index, for a code the font does not map.
uint32_t TqeTTFOutlineSource::CharIndex(uint32_t Code) { return FT_Get_Char_Index(Face(face_), Code); }

void TqeTTFOutlineSource::LoadOutline(uint32_t GlyphIndex, TqeTTFGlyphTable& Glyph) {
  FT_Face face = Face(face_);
  // Loading without scaling leaves the coordinates in font units, so no character size has to be
  // set first.
  if (FT_Error e = FT_Load_Glyph(face, GlyphIndex, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP))
    throw ETTFontError("FreeType cannot load glyph " + std::to_string(GlyphIndex) + ": " + FreeTypeText(e));
  if (face->glyph->format != FT_GLYPH_FORMAT_OUTLINE)
    throw ETTFontError("glyph " + std::to_string(GlyphIndex) + " has no outline");
  // The outline sits in the face's glyph slot, which the next load overwrites, so its points are
  // copied out.
  const FT_Outline& o = face->glyph->outline;
  Glyph.EndPtsOfContours.clear();
  Glyph.Flags.clear();
  Glyph.X.clear();
  Glyph.Y.clear();
  // Each entry is the index of a contour's last point: contours of 4 and 3 points give 3 and 6.
  for (int c = 0; c < o.n_contours; ++c) Glyph.EndPtsOfContours.push_back(static_cast<uint16_t>(o.contours[c]));
  for (int p = 0; p < o.n_points; ++p) {
    // Flag 1 marks a point on the curve, 0 a quadratic control point. Cubic control points have no
    // flag value here, so they are refused.
    const unsigned tag = FT_CURVE_TAG(o.tags[p]);
    if (tag == FT_CURVE_TAG_CUBIC)
      throw ETTFontError("glyph " + std::to_string(GlyphIndex) + " has cubic curves, which are not read");
    Glyph.Flags.push_back(tag == FT_CURVE_TAG_ON ? 1 : 0);
    Glyph.X.push_back(static_cast<int32_t>(o.points[p].x));
    Glyph.Y.push_back(static_cast<int32_t>(o.points[p].y));
  }
  Glyph.NumPoints = o.n_points;
}

// Pairs of display name and file path: family "Foo" with style "Bold" becomes "Foo Bold
// (TrueType)", and a face without a style just "Foo (TrueType)". Without a configuration the list
// is empty.
std::vector<std::pair<std::string, std::string>> TrueTypeFaces() {
  std::vector<std::pair<std::string, std::string>> faces;
  // A configuration of its own per call, so that one loaded after a change
  // of FONTCONFIG_FILE or of the font folders is what answers.
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return faces;
  // The empty pattern matches every font; the object set names the properties to be returned.
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_FILE, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    FcChar8 *family = nullptr, *style = nullptr, *file = nullptr, *format = nullptr;
    FcPattern* font = set->fonts[i];
    if (FcPatternGetString(font, FC_FONTFORMAT, 0, &format) != FcResultMatch ||
        std::string(reinterpret_cast<const char*>(format)) != "TrueType")
      continue;
    if (FcPatternGetString(font, FC_FAMILY, 0, &family) != FcResultMatch ||
        FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
      continue;
    // The strings fontconfig hands out belong to the font set, so they are copied before the set
    // is destroyed.
    std::string name = reinterpret_cast<const char*>(family);
    if (FcPatternGetString(font, FC_STYLE, 0, &style) == FcResultMatch)
      name += std::string(" ") + reinterpret_cast<const char*>(style);
    faces.emplace_back(name + " (TrueType)", reinterpret_cast<const char*>(file));
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  // std::unique drops neighbours only, hence the sort. Name and file must both agree, so one name
  // found in two files stays twice.
  std::sort(faces.begin(), faces.end());
  faces.erase(std::unique(faces.begin(), faces.end()), faces.end());
  return faces;
}

namespace {

// Every family name of a font pattern (a face may carry several, one per
// language).
std::vector<std::string> FamiliesOf(FcPattern* pattern) {
  std::vector<std::string> families;
  FcChar8* family = nullptr;
  for (int i = 0; FcPatternGetString(pattern, FC_FAMILY, i, &family) == FcResultMatch; ++i)
    families.emplace_back(reinterpret_cast<const char*>(family));
  return families;
}

bool SameFamily(const std::string& a, const std::string& b) {
  return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b.c_str())) ==
         0;
}

bool HasFamily(const std::vector<std::string>& families, const std::string& name) {
  return std::any_of(families.begin(), families.end(), [&](const std::string& f) { return SameFamily(f, name); });
}

bool IsTrueType(FcPattern* font) {
  FcChar8* format = nullptr;
  return FcPatternGetString(font, FC_FONTFORMAT, 0, &format) == FcResultMatch &&
         std::string(reinterpret_cast<const char*>(format)) == "TrueType";
}

// The family list fontconfig's substitution makes of a request for Family
// (none: the defaults alone).
std::vector<std::string> SubstitutedFamilies(FcConfig* config, const std::string* family) {
  FcPattern* pattern = FcPatternCreate();
  if (family != nullptr) FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family->c_str()));
  // The configuration's rules run before the defaults, the order fontconfig expects ahead of
  // matching.
  FcConfigSubstitute(config, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  std::vector<std::string> families = FamiliesOf(pattern);
  FcPatternDestroy(pattern);
  return families;
}

// Whether fontconfig's configuration substitutes other families for Family
// beyond the defaults every unknown name gets.
bool HasSubstitutes(FcConfig* config, const std::string& family) {
  // If the bare request yields Sans and a request for A yields A, B, Sans, then B is a substitute
  // of its own and the answer is true. A, Sans alone answers false, as for an unknown name.
  const std::vector<std::string> defaults = SubstitutedFamilies(config, nullptr);
  for (const std::string& f : SubstitutedFamilies(config, &family))
    if (!SameFamily(f, family) && !HasFamily(defaults, f)) return true;
  return false;
}

// Lists the fonts carrying the family and confirms the name among all family names of each font,
// so a name in another language counts as well.
bool IsInstalled(FcConfig* config, const std::string& family) {
  FcPattern* pattern = FcPatternCreate();
  FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  bool installed = false;
  for (int i = 0; set != nullptr && i < set->nfont && !installed; ++i)
    installed = HasFamily(FamiliesOf(set->fonts[i]), family);
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  return installed;
}

}  // namespace

std::vector<std::string> TrueTypeFamilies() {
  std::vector<std::string> families;
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return families;
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FONTFORMAT, nullptr);
  FcFontSet* set = FcFontList(config, pattern, objects);
  for (int i = 0; set != nullptr && i < set->nfont; ++i) {
    if (!IsTrueType(set->fonts[i])) continue;
    // The first name is the face's own (English) family name.
    const std::vector<std::string> names = FamiliesOf(set->fonts[i]);
    if (!names.empty()) families.push_back(names.front());
  }
  if (set != nullptr) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  FcConfigDestroy(config);
  // Regular, bold and other styles share a family name, so the repeats are merged.
  std::sort(families.begin(), families.end());
  families.erase(std::unique(families.begin(), families.end()), families.end());
  return families;
}

// Finds a file for an installed family or for one the configuration substitutes. For other names
// the answer is an empty string, since FcFontSort would rank some unrelated font for them too.
std::string TrueTypeFontFile(const std::string& Family) {
  if (Family.empty()) return std::string();
  FcConfig* config = FcInitLoadConfigAndFonts();
  if (config == nullptr) return std::string();
  const bool installed = IsInstalled(config, Family);
  std::string file;
  if (installed || HasSubstitutes(config, Family)) {
    FcPattern* pattern = FcPatternCreate();
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(Family.c_str()));
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // Sorted by closeness: the regular upright face of the best family first.
    FcFontSet* set = FcFontSort(config, pattern, FcFalse, nullptr, &result);
    // The sort was asked not to trim (FcFalse), so a face is not left out for adding no new
    // characters. The loop ends at the first accepted path.
    for (int i = 0; set != nullptr && i < set->nfont && file.empty(); ++i) {
      FcPattern* font = set->fonts[i];
      FcChar8* path = nullptr;
      if (!IsTrueType(font) || FcPatternGetString(font, FC_FILE, 0, &path) != FcResultMatch) continue;
      // An installed family must supply the file itself: with no TrueType face of its own the
      // answer stays empty. For a substituted one the closest TrueType face is taken.
      if (installed && !HasFamily(FamiliesOf(font), Family)) continue;
      file = reinterpret_cast<const char*>(path);
    }
    if (set != nullptr) FcFontSetDestroy(set);
    FcPatternDestroy(pattern);
  }
  FcConfigDestroy(config);
  return file;
}
