#pragma once
// The element vocabulary shared by the camera and laser items of the
// "Calibrations" document: one child element per value, reals in "%5.12f"
// with '.', each element followed by the handler's indentation, reals read
// with '.' or ','.

#include <cstdint>
#include <string>

#include <pugixml.hpp>

class TXMLHandler;

// Appends element Name holding Text, then the parent's indentation.
pugi::xml_node CalibrationWriteText(TXMLHandler& handler, pugi::xml_node parent, const std::string& name,
                                    const std::string& text);
void CalibrationWriteReal(TXMLHandler& handler, pugi::xml_node parent, const std::string& name, double value);
void CalibrationWriteInt(TXMLHandler& handler, pugi::xml_node parent, const std::string& name, int32_t value);
// An element that holds further elements: appended with the parent's
// indentation and its own opening indentation.
pugi::xml_node CalibrationWriteGroup(TXMLHandler& handler, pugi::xml_node parent, const std::string& name);

// Required values are read with XMLReadFloat and XMLReadInt
// (foundation/persistence/XMLUtilUnit.h).
// An optional value: false, and Value untouched, when the element is missing;
// EConvertError for a malformed number.
bool CalibrationReadOptionalReal(const TXMLHandler& handler, pugi::xml_node parent, const std::string& name,
                                 double& value);
bool CalibrationReadOptionalInt(const TXMLHandler& handler, pugi::xml_node parent, const std::string& name,
                                int32_t& value);
// The integer of a text; EConvertError "'<text>' is not a valid integer value".
int32_t CalibrationTextToInt(const std::string& text);
