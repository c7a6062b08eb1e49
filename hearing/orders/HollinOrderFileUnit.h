#pragma once
// The order file: the XML file that carries one ear's hearing-instrument
// order between the order system and the workbench, read into and written
// from the order records.

#include <string>
#include <string_view>

#include "hearing/orders/HollinItemsUnit.h"

namespace pugi {
class xml_node;
}

// Writes the order as a version 1.4 file. The file is written beside
// FileName and renamed over it, so a failed save leaves the previous order.
void WriteOrderFile(const std::string& FileName, const THNItem_Ear* Ear, const THNItem_Journal* Journal,
                    const std::string& OtherSide, const THNItemList_EarOptionalComponent* OptionalComponents,
                    const THNItem_Clinic* Clinic, const THNItem_Person* Person);

// Reads FileName into the records; false (nothing changed) when the file is
// missing or is no order file. Version receives the file's "ver". Raises for
// a malformed document, a "ver" that is no number, a bad delivery date and a
// missing "Order" element (the ear is read by then).
bool ReadOrderFileVersioned(const std::string& FileName, float& Version, THNItem_Ear* Ear, std::string& OtherSide,
                            THNItemList_EarOptionalComponent* OptionalComponents, THNItem_Clinic* Clinic,
                            THNItem_Person* Person, THNItem_Journal* Journal);
bool ReadOrderFile(const std::string& FileName, THNItem_Ear* Ear, THNItem_Journal* Journal,
                   THNItemList_EarOptionalComponent* OptionalComponents, THNItem_Clinic* Clinic,
                   THNItem_Person* Person);

// The text and CDATA children of Node, joined.
std::string GetNodeText(const pugi::xml_node& Node);
// The text of the first child element of Parent named exactly Name; empty
// when there is none. Text and CDATA children are joined.
std::string GetChildNodeText(const pugi::xml_node& Parent, std::string_view Name);

// False for "NO", "FALSE" and "0" in any letter case; true for anything
// else, the empty text included.
bool OrderTextToBool(std::string_view Text);
// "esRight" for "1", "right" in any case, or exactly "esRight"; else "esLeft".
std::string OrderSideToEarSide(std::string_view Text);
// "hist_Faceplate", "hist_IntegratedFaceplate" or "hist_None".
std::string OrderShellTypeToEnum(std::string_view Text);
// "yyyy-mm-dd".
std::string OrderDateToStr(TDateTime Date);
// Reads year-month-day, day-month-year, day.month.year or month/day/year;
// the empty text and a text of other than three parts give the zero date,
// a text that does not convert raises EConvertError.
TDateTime OrderStrToDate(std::string_view Text);
// Every line feed preceded by a carriage return.
std::string LineFeedsToCRLF(std::string_view Text);
