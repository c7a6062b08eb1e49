// The element vocabulary of the camera and laser calibration items.

#include "scanner/calibration/CalibrationXMLUnit.h"

#include <cstdint>
#include <optional>

#include "foundation/persistence/XMLUtilUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/NumberText.h"

// Writes calibration values as child elements and reads optional ones back. The real, integer and
// group writers all go through the text writer here, which indents the parent after each element,
// so the layout is decided in one place. The readers look for the element first and parse only
// when it is there.
pugi::xml_node CalibrationWriteText(TXMLHandler& handler, pugi::xml_node parent, const std::string& name,
                                    const std::string& text) {
  pugi::xml_node element = handler.AddElement(parent, name, text);
  handler.AppendIndent(parent);
  return element;
}

void CalibrationWriteReal(TXMLHandler& handler, pugi::xml_node parent, const std::string& name, double value) {
  CalibrationWriteText(handler, parent, name, Format("%5.12f", {value}));
}

void CalibrationWriteInt(TXMLHandler& handler, pugi::xml_node parent, const std::string& name, int32_t value) {
  CalibrationWriteText(handler, parent, name, Format("%d", {value}));
}

// Starts with empty text; the second indentation goes inside the new element, ahead of its first
// child.
pugi::xml_node CalibrationWriteGroup(TXMLHandler& handler, pugi::xml_node parent, const std::string& name) {
  pugi::xml_node group = CalibrationWriteText(handler, parent, name, std::string());
  handler.AppendIndent(group);
  return group;
}

int32_t CalibrationTextToInt(const std::string& text) {
  std::optional<int64_t> value = ParseInt(text);
  // Parsed in 64 bits and range-checked before the cast, so 2147483648 is refused instead of
  // wrapping.
  if (!value || *value < INT32_MIN || *value > INT32_MAX)
    throw EConvertError("'" + TextExcerpt(text) + "' is not a valid integer value");
  return static_cast<int32_t>(*value);
}

bool CalibrationReadOptionalReal(const TXMLHandler& handler, pugi::xml_node parent, const std::string& name,
                                 double& value) {
  // Tested first, so that a missing element is an ordinary false while a malformed one still
  // raises its error.
  if (!handler.FindChild(parent, name, 0)) return false;
  value = XMLReadFloat(name, handler, parent);
  return true;
}

bool CalibrationReadOptionalInt(const TXMLHandler& handler, pugi::xml_node parent, const std::string& name,
                                int32_t& value) {
  if (!handler.FindChild(parent, name, 0)) return false;
  value = XMLReadInt(name, handler, parent);
  return true;
}
