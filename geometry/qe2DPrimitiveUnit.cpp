/*
 * Reads and writes polylines in an XML document whose root element holds one polylinelist. The
 * lookups by index and by name only pick an element; ReadElement then empties the target and fills
 * it. The load and save methods of the polyline work through a temporary file object, so a save
 * loads what the file already holds, appends one element and writes the whole document back.
 */
#include "geometry/qe2DPrimitiveUnit.h"

#include <charconv>
#include <cmath>
#include <filesystem>

#include "foundation/util/StringUtils.h"
#include "model/core/vo2DPrimitiveUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"

namespace {

constexpr const char* kRoot = "Primitives2D";
// Lies below the largest finite single, about 3.4e38, so a finite double that passes the checks
// against it can be cast to float without overflow.
constexpr double kSingleLimit = 1e30;

// Folds only the letters A to Z, whatever the locale; the bytes of other letters stay as they are,
// so those match only in the same case.
std::string Lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return s;
}

pugi::xml_node PolylineList(const TXMLHandler& File) { return File.GetFirstChild().child("polylinelist"); }

// The shortest text that reads back as the same single.
std::string SingleText(float Value) {
  char buffer[32];
  const auto end = std::to_chars(buffer, buffer + sizeof buffer, Value).ptr;
  return std::string(buffer, end);
}

// Loads an existing file; a file that is not well-formed is refused, so that
// nothing saved in it is lost by writing over it.
void LoadOrRefuse(Tqe2DPrimitivePolylineFile& File, const std::string& FileName) {
  if (!File.LoadFromFile(FileName))
    throw EReadError("The file " + FileName + " is no polyline list (" + File.LoadError() + ")");
}

}  // namespace

void Tqe2DPrimitivePolylineFile::ReadElement(T2DPrimitivePolyLine*& Polyline, pugi::xml_node Element) {
  // A new polyline reaches the caller's pointer before any parsing, so the caller still holds it
  // when a conversion below raises.
  if (Polyline == nullptr) Polyline = new T2DPrimitivePolyLine;
  Polyline->ClearPoints();
  Polyline->UpdateCompleteness(/*Allow=*/false);
  if (!Element) return;
  Polyline->SetClosed(StrIsTrue(Element.child("closed").text().get()));
  const pugi::xml_node width = Element.child("linewidth");
  // A missing width reads as 0. One out of range raises, unlike an out-of-range point, which is
  // merely skipped.
  double w = width ? StrToFloatAnySeparator(width.text().get()) : 0;
  if (std::fabs(w) > kSingleLimit)
    throw EConvertError("'" + TextExcerpt(width.text().get()) + "' is not a valid floating point value");
  Polyline->SetLineWidth(static_cast<float>(w));
  for (pugi::xml_node point : Element.child("pointlist").children("point")) {
    const double x = StrToFloatAnySeparator(point.attribute("x").value());
    const double y = StrToFloatAnySeparator(point.attribute("y").value());
    const double z = StrToFloatAnySeparator(point.attribute("z").value());
    // Numbers beyond a single's range lie outside every sketch area.
    if (std::fabs(x) > kSingleLimit || std::fabs(y) > kSingleLimit || std::fabs(z) > kSingleLimit) continue;
    Polyline->AddPoint({static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)});
  }
}

void Tqe2DPrimitivePolylineFile::ReadPolyline(T2DPrimitivePolyLine*& Polyline, int32_t Index) {
  pugi::xml_node found;
  int32_t i = 0;
  // A negative index leaves found empty. Otherwise i counts the polyline elements passed: for
  // Index 2 the comparisons see 0, 1 and 2, and the third element is taken.
  if (Index >= 0)
    for (pugi::xml_node p : PolylineList(*this).children("polyline"))
      if (i++ == Index) {
        found = p;
        break;
      }
  ReadElement(Polyline, found);
}

void Tqe2DPrimitivePolylineFile::ReadPolylineByName(T2DPrimitivePolyLine*& Polyline, const std::string& Name) {
  const std::string plain = Lower(Name), inner = "inner " + plain;
  pugi::xml_node found;
  for (pugi::xml_node p : PolylineList(*this).children("polyline")) {
    const pugi::xml_node name = p.child("name");
    if (!name) continue;
    const std::string text = Lower(name.text().get());
    // There is no break, so a later match replaces an earlier one. As WritePolyline appends, the
    // polyline written last under a name is the one found. Asking for "Rim" matches "rim" as well
    // as "Inner Rim".
    if (text == plain || text == inner) found = p;
  }
  ReadElement(Polyline, found);
}

void Tqe2DPrimitivePolylineFile::WritePolyline(const T2DPrimitivePolyLine* Polyline, const std::string& Name) {
  // Writing only reads the polyline: a finished one stays finished, so the
  // next click on the sketch does not add to it.
  if (Polyline == nullptr) return;
  pugi::xml_node root = Document().document_element();
  // An empty document gets its root here; a foreign root is refused before anything is added to
  // it.
  if (!root) {
    root = Document().append_child(kRoot);
    root.append_attribute("ver") = "1.0";
  } else if (std::string(root.name()) != kRoot) {
    throw EWriteError(std::string("The document's root element is ") + root.name() + ", not " + kRoot);
  }
  pugi::xml_node list = root.child("polylinelist");
  if (!list) list = root.append_child("polylinelist");
  pugi::xml_node element = list.append_child("polyline");
  AddElement(element, "name", Name);
  // The closed flag and the band width as the reader takes them; a constant
  // would lose both on the way through the file.
  AddElement(element, "closed", Polyline->GetClosed() ? "TRUE" : "FALSE");
  AddElement(element, "linewidth", SingleText(Polyline->GetLineWidth()));
  pugi::xml_node points = element.append_child("pointlist");
  for (const TVector3f& p : Polyline->Points()) {
    pugi::xml_node point = points.append_child("point");
    // Coordinates are formatted with 3 decimals while the line width keeps its full single
    // precision, so a coordinate such as 1.23456 does not come back exactly.
    point.append_attribute("x") = FormatFixed(p.X, 3).c_str();
    point.append_attribute("y") = FormatFixed(p.Y, 3).c_str();
    point.append_attribute("z") = FormatFixed(p.Z, 3).c_str();
  }
}

void T2DPrimitivePolyLine::LoadFromFile(const std::string& FileName, int32_t Index) {
  // The points go before the file is opened, so a refused file leaves this polyline empty.
  ClearPoints();
  Tqe2DPrimitivePolylineFile file;
  LoadOrRefuse(file, FileName);
  // ReadPolyline takes a reference to a pointer, which needs a variable; as it is not null, no new
  // polyline is made and this one is filled.
  T2DPrimitivePolyLine* self = this;
  file.ReadPolyline(self, Index);
}

void T2DPrimitivePolyLine::LoadFromFileByName(const std::string& FileName, const std::string& Name) {
  ClearPoints();
  Tqe2DPrimitivePolylineFile file;
  LoadOrRefuse(file, FileName);
  T2DPrimitivePolyLine* self = this;
  file.ReadPolylineByName(self, Name);
}

void T2DPrimitivePolyLine::SaveToFile(const std::string& FileName) {
  Tqe2DPrimitivePolylineFile file;
  std::error_code ec;
  // An existing file has to be loaded before the append, because SaveToFile writes only what the
  // document in memory holds.
  if (std::filesystem::exists(FileName, ec)) LoadOrRefuse(file, FileName);
  file.WritePolyline(this, "");
  file.SaveToFile(FileName);
}
