#pragma once
// The dispenser order that comes with a two-ear scan job ("-OrderInfo.xml"):
// the dispenser's order data, for each ear its chosen components and the
// registration matrix that places the ear's scan, and six view directions.
// A property file of the persistence layer; the ears exist only when the file
// read holds them, so a caller treats a missing ear as no registration.

#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/niPropertyUnit.h"
#include "hearing/data/HearingInstrumentMaterialsEnumeratedTypesUnit.h"
#include "platform/DateText.h"

class THollinDispenserEar : public TVirtualPersistent {
  WB_CLASS(THollinDispenserEar, TVirtualPersistent)
  std::string ShellID;
  std::string Category;
  std::string Model;
  std::string Size;
  std::string FaceplateSystem;
  std::string Transducer;
  std::string WaxGuard;
  std::string OptionalComponents;
  std::string Vent;
  THearingInstrumentShellType ShellType = hist_None;
  std::string Shape;
  std::string Soundbore;
  std::string SerialNumber;
  // Written by the hooks, behind the published properties.
  TMatrix4x4f RegistrationMatrix = IdentityMatrix4x4f;

  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;
  static void DeclareProperties(TPropertyTable<THollinDispenserEar>& p);
};

class THollinDispenserOrder : public TniProp_XMLFileObject {
  WB_CLASS(THollinDispenserOrder, TniProp_XMLFileObject)
  THollinDispenserOrder();
  std::string DispenserOrderNo;
  TDateTime OrderDate;
  TDateTime DeliveryDate;
  std::string FirstName;
  std::string LastName;
  std::string Reference;
  std::string OrderComments;
  std::unique_ptr<THollinDispenserEar> LeftEar;
  std::unique_ptr<THollinDispenserEar> RightEar;
  // The view directions "vnView1" to "vnView6", written by the hooks.
  TVector3f Views[6];

  std::string GetFileIdentifier() const override { return "HollinDispenserOrder"; }
  std::string GetFileVersion() const override { return "1.0"; }
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;
  static void DeclareProperties(TPropertyTable<THollinDispenserOrder>& p);
};
