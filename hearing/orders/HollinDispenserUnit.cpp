/*
 * Keeps a two-ear dispenser order as a property file. Plain fields are published through
 * DeclareProperties, while the registration matrix and the view directions are no published
 * properties and travel through the WriteToXML and ReadFromXML hooks. Both hooks must use the same
 * node names, or a written value is not found again.
 */
#include "hearing/orders/HollinDispenserUnit.h"

#include <cmath>

#include <pugixml.hpp>

WB_REGISTER_CLASS(THollinDispenserEar);
WB_REGISTER_CLASS(THollinDispenserOrder);

namespace {

// The array counts from 0 and the file from 1: index 0 is "vnView1", index 5 "vnView6".
std::string ViewName(int index) { return "vnView" + std::to_string(index + 1); }

}  // namespace

void THollinDispenserEar::DeclareProperties(TPropertyTable<THollinDispenserEar>& p) {
  WB_FIELD(ShellID);
  WB_FIELD(Category);
  WB_FIELD(Model);
  WB_FIELD(Size);
  WB_FIELD(FaceplateSystem);
  WB_FIELD(Transducer);
  WB_FIELD(WaxGuard);
  WB_FIELD(OptionalComponents);
  WB_FIELD(Vent);
  WB_FIELD(ShellType);
  WB_FIELD(Shape);
  WB_FIELD(Soundbore);
  WB_FIELD(SerialNumber);
}

void THollinDispenserEar::WriteToXML(pugi::xml_node node) const {
  XMLWriteMatrix4x4f(node, "RegistrationMatrix", RegistrationMatrix);
}

void THollinDispenserEar::ReadFromXML(pugi::xml_node node) {
  XMLReadMatrix4x4f(node, "RegistrationMatrix", RegistrationMatrix);
}

// DeliveryDate copies OrderDate, which works because OrderDate is declared first and so is
// initialized first.
THollinDispenserOrder::THollinDispenserOrder() : OrderDate(NowDateTime()), DeliveryDate(OrderDate) {
  // 1/sqrt(3), about 0.577, gives the three diagonal views length 1, like the axis views: 3 *
  // 0.577 squared is 1.
  const float s = static_cast<float>(1.0 / std::sqrt(3.0));
  Views[0] = {1, 0, 0};
  Views[1] = {0, 1, 0};
  Views[2] = {0, 0, 1};
  Views[3] = {s, s, s};
  Views[4] = {s, -s, s};
  Views[5] = {s, s, -s};
}

void THollinDispenserOrder::DeclareProperties(TPropertyTable<THollinDispenserOrder>& p) {
  WB_FIELD(DispenserOrderNo);
  WB_FIELD(OrderDate);
  WB_FIELD(DeliveryDate);
  WB_FIELD(FirstName);
  WB_FIELD(LastName);
  WB_FIELD(Reference);
  WB_FIELD(OrderComments);
  WB_FIELD(LeftEar);
  WB_FIELD(RightEar);
}

void THollinDispenserOrder::WriteToXML(pugi::xml_node node) const {
  for (int i = 0; i < 6; ++i) XMLWriteVector3f(node, ViewName(i), Views[i]);
}

// A missing direction keeps its value.
void THollinDispenserOrder::ReadFromXML(pugi::xml_node node) {
  for (int i = 0; i < 6; ++i) XMLReadVector3f(node, ViewName(i), Views[i]);
}
