#include "meshops/TextModelBuilderUnit.h"

#include <filesystem>
#include <memory>
#include <vector>

#include "meshops/ShapeConstructionServices.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

bool BuildTextModel(TSysModel* Model, const std::string& FontFile, const std::string& Text, float Depth, float Height,
                    float LetterSpacing, int32_t Subdivisions, int32_t DepthSteps, bool CloseEnds) {
  std::error_code ec;
  if (FontFile.empty() || !std::filesystem::is_regular_file(FontFile, ec) || Text.empty() || !(Depth > 0) ||
      !(Height > 0) || Subdivisions <= 0)
    return false;
  std::unique_ptr<TSysModel> own;
  if (Model == nullptr) {
    own = std::make_unique<TSysModel>();
    Model = own.get();
  }
  // The text's characters, not its bytes: a letter outside ASCII is one
  // glyph of the font's Unicode map.
  const std::u16string units = Utf8ToUtf16(Text);
  std::vector<uint32_t> codes;
  for (size_t i = 0; i < units.size(); ++i) {
    uint32_t c = units[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < units.size() && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
    codes.push_back(c);
  }
  // Outside the guard below: a missing mesher is no unreadable font.
  const TTextGlyphMesherMaker mesher = TextGlyphMesherMaker();
  try {
    TFileStream stream(FontFile, TFileMode::fmOpenRead);
    // The whole font is checked before the model is touched.
    mesher(stream, 0.0f, Height, DepthSteps + 1, Depth, Subdivisions)->ReadFontTables();
    Model->BuildVertexFacetLinks(/*UsePool=*/true);
    float pen = 0;
    for (uint32_t code : codes) {
      // One mesher per character; it goes at the end of each pass, also
      // for a character the font lacks.
      const std::unique_ptr<ITextGlyphMesher> font = mesher(stream, 0.0f, Height, DepthSteps + 1, Depth, Subdivisions);
      font->ReadFontTables();
      const int32_t result = font->LoadGlyph(*Model, font->GlyphIndexOf(stream, code));
      if (result == 0) {
        font->AddGlyphToModel(*Model, pen);
        pen += LetterSpacing;
        font->ReleaseUnusedVertices(*Model);
        if (CloseEnds) font->CloseGlyphEnds(*Model);
      } else if (result == 2) {
        pen += 400 * font->GetScale() + LetterSpacing;
        font->ReleaseUnusedVertices(*Model);
      }
    }
  } catch (const Exception&) {
    return false;
  }
  Model->RecalcNormals(nullptr, true, true);
  return true;
}
