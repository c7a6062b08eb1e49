/*
 * Reads a profiles file into memory once and then answers lookups by index or name. The
 * T2DProfilesXML constructor checks the file and passes each polyline element to ReadPolyline,
 * which builds a T2DProfileItem point by point. The list owns the profiles and each profile owns
 * its points, so the pointers handed out last only as long as their owner.
 */
#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"

#include <pugixml.hpp>

#include <cmath>
#include <memory>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/util/StringUtils.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(T2DProfileItem);
WB_REGISTER_CLASS(T2DProfilesXML);

namespace {

WB_RESOURCESTRING(wyInterfaceTo2DProfilesXMLUnit, rsInvalidFile, "Invalid 2D profiles XML file or version");

// An attribute that is missing reads as 0.
float Coordinate(pugi::xml_node point, const char* name) {
  pugi::xml_attribute a = point.attribute(name);
  return a ? static_cast<float>(CustomXMLNumber(a.value())) : 0.0f;
}

std::unique_ptr<T2DProfileItem> ReadPolyline(pugi::xml_node polyline, bool utf8) {
  auto item = std::make_unique<T2DProfileItem>();
  auto text = [&](const char* field) {
    std::string stored = CustomXMLFieldText(polyline, field);
    // Only the two texts need this conversion; the flag and the numbers below are read as stored.
    return utf8 ? CustomXMLUtf8Text(stored) : stored;
  };
  item->Name = text("name");
  item->Description = text("description");
  // Three cases: without the element Closed stays false, an empty element means closed, and
  // otherwise only "yes" in any letter case does. So "Yes" gives true and "No" gives false.
  if (CustomXMLField(polyline, "closed")) {
    std::string upper = UpperCaseAscii(CustomXMLFieldText(polyline, "closed"));
    item->Closed = upper.empty() || upper == "YES";
  }
  std::string width = CustomXMLFieldText(polyline, "linewidth");
  // A missing or empty width keeps the default 0 and is not handed to the number conversion.
  if (!width.empty()) item->LineWidth = static_cast<float>(CustomXMLNumber(width));
  for (pugi::xml_node point : CustomXMLRun(CustomXMLField(polyline, "pointlist"), "point"))
    item->AddPoint({Coordinate(point, "x"), Coordinate(point, "y"), Coordinate(point, "z")});
  return item;
}

}  // namespace

const TVector3fClass* T2DProfileItem::GetPoint(int32_t index) const {
  return index >= 0 && index < points_.Count() ? points_.GetItem(index) : nullptr;
}

void T2DProfileItem::AddPoint(const TVector3f& point) {
  auto p = std::make_unique<TVector3fClass>();
  p->X = point.X;
  p->Y = point.Y;
  p->Z = point.Z;
  points_.Add(p.release());
}

bool T2DProfileItem::IsEqual(const T2DProfileItem& other) const {
  // Description takes no part in the comparison, so profiles that differ only there count as
  // equal.
  if (Name != other.Name || Closed != other.Closed) return false;
  // Widths of 0.5 and 0.50005 count as equal, 0.5 and 0.502 do not.
  if (std::fabs(static_cast<double>(LineWidth) - other.LineWidth) > 0.0001) return false;
  if (PointCount() != other.PointCount()) return false;
  // Points are compared by position, so the same closed outline started at another corner is not
  // equal. The counts were checked above, which keeps the index valid in both lists.
  for (int32_t i = 0; i < PointCount(); ++i) {
    const TVector3fClass& a = *points_.GetItem(i);
    const TVector3fClass& b = *other.points_.GetItem(i);
    double dx = static_cast<double>(a.X) - b.X, dy = static_cast<double>(a.Y) - b.Y,
           dz = static_cast<double>(a.Z) - b.Z;
    if (std::sqrt(dx * dx + dy * dy + dz * dz) > 0.00001) return false;
  }
  return true;
}

T2DProfilesXML::T2DProfilesXML(const std::string& fileName) : TComponent(nullptr), fileName_(fileName) {
  // Opened outside the try block, so a failure to open leaves the constructor as an exception and
  // is not turned into a message.
  TCustomXMLDocument file(fileName);
  try {
    pugi::xml_node root = file.Document().document_element();
    pugi::xml_node list = CustomXMLField(root, "polylinelist");
    // This test precedes the root and version check, so a file without the list passes as empty
    // whatever its root is called.
    if (!list) return;
    std::string version = root.attribute("ver").value();
    if (std::string(root.name()) != "Primitives2D" || (version != "1.0" && version != "1.1"))
      throw EReadError(LoadTranslatedResString(rsInvalidFile));
    for (pugi::xml_node polyline : CustomXMLRun(list, "polyline"))
      profiles_.Add(ReadPolyline(polyline, version == "1.0").release());
  } catch (const std::exception& e) {
    loadError_ = ExceptionMessage(e);
    ShowMessageWide(loadError_);
  }
}

T2DProfileItem* T2DProfilesXML::GetProfile(int32_t index) const {
  return index >= 0 && index < profiles_.Count() ? profiles_.GetItem(index) : nullptr;
}

T2DProfileItem* T2DProfilesXML::FindProfile(const std::string& name) const {
  for (int32_t i = 0; i < profiles_.Count(); ++i)
    if (profiles_.GetItem(i)->Name == name) return profiles_.GetItem(i);
  return nullptr;
}
