/*
 * Turns a text or picture file into a sketch with one primitive, and combines a mesh with such a
 * picture. Both loaders take their sketch from AddPictureSketch, then fill the primitive with the
 * help of the model's texture handler. The combined load goes through LoadModelFromFile, which
 * comes back to these loaders by file extension. It reads the picture into a scratch model,
 * adjusts the sketch there and appends it to the target last.
 */
#include "formats/niFileFormatunitSketches.h"

#include <cmath>
#include <memory>
#include <string_view>
#include <vector>

#include "formats/niFileFormatunit.h"
#include "geometry/ni2DPrimitiveUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "platform/CodePage.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"
#include "platform/Picture.h"
#include "platform/Streams.h"

namespace {

// The lines of a text, each ended by CR, LF or CR LF; a last line without
// an end counts, an end at the very end adds no empty line.
std::vector<std::string_view> SplitLines(std::string_view text) {
  // The views point into the caller's text, which must outlive them; ReadTextFile keeps it in a
  // named string for that reason.
  std::vector<std::string_view> lines;
  size_t start = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\r' && text[i] != '\n') continue;
    lines.push_back(text.substr(start, i - start));
    // Only CR LF is taken as one end. LF CR counts as two, so "a\n\rb" gives "a", an empty line
    // and "b".
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    start = i + 1;
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

std::string ReadTextFile(const std::string& FileName) {
  const std::vector<uint8_t> bytes = ReadWholeFile(FileName);
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  if (raw.starts_with("\xEF\xBB\xBF")) raw.remove_prefix(3);
  const std::string text = IsValidUtf8(raw) ? std::string(raw) : Cp1252ToUtf8(raw);
  std::string joined;
  const std::vector<std::string_view> lines = SplitLines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    // The separator goes between lines only: "a\r\nb\r\n" becomes "a\n\rb", without an end after
    // the last line.
    if (i > 0) joined.append("\n\r");
    joined.append(lines[i]);
  }
  return joined;
}

// A new sketch at the end of the model's list; the model's first sketch
// becomes a plain sheet of 100000 x 100000 without axes and grid.
TSysSketch& AddPictureSketch(TSysModel& Model) {
  Model.Sketches->Add(new TSysSketch());
  TSysSketch* first = Model.Sketches->FirstSketch;
  first->SetWidth(100000);
  first->SetHeight(100000);
  first->ShowAxes = false;
  first->ShowGrid = false;
  return *Model.Sketches->LastSketch;
}

}  // namespace

void LoadTextAsSketch(const std::string& FileName, TSysModel* Model) {
  // Read before the model is checked, so an unreadable file raises even when no sketch would be
  // made.
  const std::string text = ReadTextFile(FileName);
  if (!Model || !Model->TextureHandler) return;
  TSysSketch& sketch = AddPictureSketch(*Model);
  auto* primitive = static_cast<T2DPrimitiveText*>(sketch.SketchPrimitives->Add(std::make_unique<T2DPrimitiveText>()));
  primitive->SetTextureHandler(Model->TextureHandler);
  primitive->SetText(text);
  primitive->SetWidth(100);
}

bool LoadImageAsSketch(const std::string& FileName, TSysModel* Model) {
  // Answers true because nothing failed: LoadModelFromFile turns false into an abort.
  if (!Model || !Model->TextureHandler) return true;
  try {
    const TPicture picture = TPicture::LoadFromFile(FileName);
    TSysSketch& sketch = AddPictureSketch(*Model);
    auto* primitive =
        static_cast<T2DPrimitiveBitmap*>(sketch.SketchPrimitives->Add(std::make_unique<T2DPrimitiveBitmap>()));
    primitive->SetPicture(picture, Model->TextureHandler);
    primitive->SetWidth(100);
    return true;
  } catch (const Exception&) {
    // Also removes a sketch that was added before the failure, along with whatever else the model
    // held.
    Model->Clear();
    ShowMessageWide("Unable to load image file");
    return false;
  }
}

bool LoadModelWithPictureSketch(const std::string& ModelFile, const std::string& PictureFile, bool Mirror,
                                TSysModel* Model, TGauge* Gauge) {
  if (!Model) return false;
  Model->Clear();
  TSysModel picture;
  // Without the handler LoadImageAsSketch would add no sketch to the scratch model, and the count
  // check below would answer false.
  picture.TextureHandler = Model->TextureHandler;
  bool result =
      LoadModelFromFile(Model, ModelFile, /*LookForZ3=*/false, /*SwapNormals=*/false, /*BringToCenter=*/false, Gauge) &&
      LoadModelFromFile(&picture, PictureFile, /*LookForZ3=*/false, /*SwapNormals=*/false, /*BringToCenter=*/false,
                        Gauge);
  // A model without facets keeps a true answer, but the picture is dropped with the scratch model.
  if (!result || Model->Facets.Count == 0) return result;
  TSysSketch* sketch = picture.Sketches->FirstSketch;
  // The sketch count is tested first, so the pointer is not followed when the list is empty.
  if (picture.Sketches->SketchCount != 1 || sketch->SketchPrimitives->Count != 1) return false;
  // The extension picks the reader, so a text file given as PictureFile arrives here as a text
  // primitive and is refused.
  auto* bitmap = dynamic_cast<T2DPrimitiveBitmap*>(sketch->SketchPrimitives->First);
  if (!bitmap) return false;
  if (Mirror) bitmap->MirrorImage();
  float minX, maxX, minY, maxY, minZ, maxZ;
  Model->GetBounds(minX, maxX, minY, maxY, minZ, maxZ);
  // Replaces the loader's width of 100: bounds in x from -20 to 30 give 50.
  bitmap->SetWidth(std::fabs(maxX - minX));
  // Laid under the model: the sheet lies in the model's xy directions.
  sketch->AxisU = {1, 0, 0};
  sketch->AxisV = {0, 1, 0};
  sketch->PlaneOrigin = {0, 0, minZ};
  sketch->SetWidth(100000);
  sketch->SetHeight(100000);
  sketch->BorderWidth = 0;
  Model->AppendModel(picture, /*SelectedOnly=*/false);
  return true;
}
