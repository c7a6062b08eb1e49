// Fuzz target of the TrueType font reader: the input is the font file, read
// from memory; the tables are read, a few characters are looked up through
// the character map, and the first glyphs and the glyphs of those
// characters are loaded, sampled and extruded. A damaged font may be
// refused with one of the system's exceptions; anything else (a crash, a
// read past the end, a foreign exception) is a fault.

#include <cstdint>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tools/qeTTFontUnit.h"

namespace {

void MeshGlyph(TqeTTFont& font, int32_t glyph) {
  TSysModel m;
  if (font.LoadGlyph(m, glyph) != 0) return;
  float pen = 0;
  font.AddGlyphToModel(m, pen);
  font.ReleaseUnusedVertices(m);
  // Every sample is a vertex of the model; nothing else stays.
  if (m.Vertices.Count != font.GetSampleCount() * 2) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  try {
    TqeTTFont font(stream, 20.0f, 10.0f, 2, 1.0f, 2);
    font.ReadFontTables();
    for (int32_t glyph = 0; glyph < 4; ++glyph) MeshGlyph(font, glyph);
    for (uint32_t code : {uint32_t('A'), uint32_t('B'), uint32_t('O'), uint32_t(' '), uint32_t(0xE9)}) {
      const int32_t glyph = font.GlyphIndexOf(stream, code);
      if (glyph < 0 || glyph > 65535) std::abort();
      MeshGlyph(font, glyph);
    }
  } catch (const Exception&) {
  }
  return 0;
}
