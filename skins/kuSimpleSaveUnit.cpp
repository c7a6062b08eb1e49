/*
 * Keeps the order information of a simple save, hands out order numbers from a registry counter
 * and picks the path of each scan. NewSimpleSaveOrderInfo makes the object for a save type, and
 * its constructor sets the company word that MakeSimpleSavePath uses as top folder. The counter
 * lives in the registry and not in an object, so every dialog of the user shares it. Showing a
 * number leaves it as it is, and CommitOrderNumber moves it on.
 */
#include "skins/kuSimpleSaveUnit.h"

#include <filesystem>

#include "foundation/util/FileUtils.h"
#include "model/curves/voUtilPrivate.h"
#include "platform/Registry.h"
#include "scanner/settings/qeXMLScanSettingsUnit.h"
#include "skins/SafeNameUnit.h"

WB_REGISTER_CLASS(TSimpleSaveOrderInfoBase);
WB_REGISTER_CLASS(TSimpleSaveOrderInfo);
WB_REGISTER_CLASS(TSimpleSaveOrderInfoQuorin);
WB_REGISTER_CLASS(TSimpleSaveOrderInfo3Kelmar);
WB_REGISTER_CLASS(TSimpleSaveOrderPars);

void TSimpleSaveOrderInfoBase::DeclareProperties(TPropertyTable<TSimpleSaveOrderInfoBase>& p) {
  WB_FIELD(ScanID);
  WB_FIELD(PatientName);
  WB_FIELD(LabOrderNumber);
  WB_FIELD(Operator);
}

int32_t TSimpleSaveOrderInfoBase::NextOrderNumber(bool increment) {
  TRegistry registry;
  if (!registry.OpenKey(kOrderNumberKey, /*canCreate=*/true))
    throw Exception("Failed to create unique order number. Unable to open registry.");
  // Held in 64 bits so that the increment cannot overflow: 2147483647 becomes 2147483648, fails
  // the range check and turns into 1.
  int64_t number = 1;
  try {
    number = registry.ReadInteger(kOrderNumberValue);
    if (increment) ++number;
  } catch (const std::exception&) {
    // A missing value gives 1 even when an increment was asked for, as the read fails before it.
    number = 1;
  }
  // A counter run past the integer range starts again.
  if (number < 1 || number > INT32_MAX) number = 1;
  try {
    // Written without an increment too, so the first look at a new counter already stores 1.
    registry.WriteInteger(kOrderNumberValue, static_cast<int32_t>(number));
  } catch (const std::exception&) {
    throw Exception("Failed to create unique order number. Unable to open registry.");
  }
  return static_cast<int32_t>(number);
}

// With the counter at 17 and the type "standard" the answers are "17" and "standard-17". Repeated
// calls give the same number.
std::string TSimpleSaveOrderInfoBase::FormatOrderNumber(bool withPrefix) {
  const std::string number = std::to_string(NextOrderNumber(/*increment=*/false));
  return withPrefix ? ScannerType() + "-" + number : number;
}

std::string TSimpleSaveOrderInfoBase::ScannerType() {
  try {
    if (std::optional<std::string> name = ReadScanServerScannerName()) return *name;
  } catch (const std::exception&) {
    // An unreadable settings file names no scanner either.
  }
  return kDefaultScannerType;
}

TSimpleSaveOrderInfo::TSimpleSaveOrderInfo() {
  CompanyName = "Varnholt";
  ImageFile = "Skins\\Pelvara skin\\Form images\\SimpleSaveImage1.jpg";
}

TSimpleSaveOrderInfoQuorin::TSimpleSaveOrderInfoQuorin() {
  CompanyName = "Quorin";
  ImageFile = "Skins\\Pelvara skin\\Form images\\SimpleSaveImage2.jpg";
}

TSimpleSaveOrderInfo3Kelmar::TSimpleSaveOrderInfo3Kelmar() {
  CompanyName = "Kelmar";
  ImageFile = "Skins\\Pelvara skin\\Form images\\SimpleSaveImage3.jpg";
}

void TSimpleSaveOrderInfo3Kelmar::DeclareProperties(TPropertyTable<TSimpleSaveOrderInfo3Kelmar>& p) {
  WB_FIELD(LabName);
}

// The inherited constructor has set the picture of save type 3, which the remembered entries do
// not use.
TSimpleSaveOrderPars::TSimpleSaveOrderPars() { ImageFile.clear(); }

std::string TSimpleSaveOrderPars::GetOperator(int32_t index) const {
  if (index < 0 || index >= FItems.Count()) return std::string();
  const auto* item = dynamic_cast<const TvoWideStringClass*>(FItems.GetItem(index));
  return item ? item->Value : std::string();
}

int32_t TSimpleSaveOrderPars::OperatorCount() const { return FItems.Count(); }

int32_t TSimpleSaveOrderPars::IndexOfOperator(const std::string& name) const {
  for (int32_t i = 0; i < FItems.Count(); ++i)
    if (const auto* item = dynamic_cast<const TvoWideStringClass*>(FItems.GetItem(i)); item && item->Value == name)
      return i;
  return -1;
}

void TSimpleSaveOrderPars::AddOperator(const std::string& name) {
  if (name.empty() || IndexOfOperator(name) >= 0) return;
  // The list owns its objects and frees this one.
  FItems.Add(new TvoWideStringClass(name));
}

void TSimpleSaveOrderPars::WriteToXML(pugi::xml_node node) const {
  XMLWriteObjectList(node, "Items", FItems, /*utf8=*/false);
}

void TSimpleSaveOrderPars::ReadFromXML(pugi::xml_node node) {
  XMLReadObjectList(node, "Items", FItems, TvoWideStringClass::StaticClassInfo(), /*utf8=*/false);
}

std::string SimpleSaveParsFileName() {
  const std::string file = UserProgramFileName("SaveOrderPars.xml");
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  return file;
}

std::string MakeSimpleSavePath(const TSimpleSaveOrderInfoBase& info) {
  // The three checks come before the folder is made, so a refused name leaves nothing on the disk.
  CheckNamePart(info.Operator, "operator");
  CheckNamePart(info.PatientName, "patient name");
  CheckNamePart(info.LabOrderNumber, "laboratory order number");
  const std::string folder = "c:\\" + info.CompanyName + "\\" + NowStamp().substr(0, 10) + "\\" + info.Operator + "\\";
  std::error_code ignored;
  std::filesystem::create_directories(NativePath(folder), ignored);
  const std::string base = folder + info.PatientName + "-" + info.LabOrderNumber + "_";
  // Order 12 of patient "P" with "P-12_1.xml" and "P-12_2.xml" present gets "P-12_3". The number
  // is not reserved: until the ".xml" is written, another call gives the same path.
  int32_t n = 1;
  while (FileExists(NativePath(base + std::to_string(n) + ".xml"))) ++n;
  return base + std::to_string(n);
}

std::unique_ptr<TSimpleSaveOrderInfoBase> NewSimpleSaveOrderInfo(int32_t saveType) {
  switch (saveType) {
    case 0:
      throw Exception("Windows save type not supported");
    case 1:
      return std::make_unique<TSimpleSaveOrderInfo>();
    case 2:
      return std::make_unique<TSimpleSaveOrderInfoQuorin>();
    case 3:
      return std::make_unique<TSimpleSaveOrderInfo3Kelmar>();
    default:
      throw Exception("Unknow windows save type");
  }
}
