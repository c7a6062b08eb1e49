// The calibration items of an axis lag.

#include "scanner/calibration/zeLagBaseUnit.h"

#include <optional>
#include <string>

#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/NumberText.h"
#include "platform/Reflection.h"
#include "scanner/calibration/CalibrationXMLUnit.h"

WB_REGISTER_CLASS(TzeLagBaseUnit);

void TzeLagBaseUnit::ReadFromXML(const TXMLHandler& handler, pugi::xml_node node) {
  const std::string version = handler.ReadRequiredText(node, "Version", 0);
  const std::optional<int64_t> number = ParseInt(version);
  if (!number || *number != 200)
    throw Exception("zeLagBaseUnit: Version of calibration file is " + TextExcerpt(version) + ", it should be 200");
  const double lag = XMLReadFloat("Lag", handler, node);
  Lag = lag;
  Valid = true;
}

void TzeLagBaseUnit::WriteToXML(TXMLHandler& handler, pugi::xml_node node) const {
  CalibrationWriteText(handler, node, "Version", "200");
  CalibrationWriteReal(handler, node, "Lag", Lag);
}
