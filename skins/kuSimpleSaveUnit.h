#pragma once
// The simple save of the scanning edition for dental customers: the
// operator types a patient, a laboratory order number and an operator name,
// and the program picks the scan's folder and name itself ("c:\" + the
// company word, the day "yyyy-mm-dd", the operator, then patient-order_n),
// numbers the scans from the per-user counter "OrderNumber" and writes the
// order information beside each scan. The save types of the scan settings:
// 0 "Windows" (the ordinary dialog), 1 "Varnholt", 2 "Quorin", 3 "Kelmar".
// The last entries of the dialogs are kept in "SaveOrderPars.xml".
//
// Patient, order number and operator become folder and file names, so
// names that would leave their folder are refused.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/containers/CustomObjectList.h"
#include "foundation/persistence/niPropertyUnit.h"

// The per-user key and value of the order counter.
inline constexpr char kOrderNumberKey[] = "SOFTWARE\\Quorin\\Pelvara";
inline constexpr char kOrderNumberValue[] = "OrderNumber";
// The scanner type when the scan server's settings file is missing.
inline constexpr char kDefaultScannerType[] = "standard";

class TSimpleSaveOrderInfoBase : public TniProp_XMLFileObject {
  WB_CLASS(TSimpleSaveOrderInfoBase, TniProp_XMLFileObject)
 public:
  std::string ScanID;
  std::string PatientName;
  std::string LabOrderNumber;
  std::string Operator;
  // Not stored: the company word of the save type and the dialog's picture
  // (below the program folder).
  std::string CompanyName;
  std::string ImageFile;

  std::string GetFileIdentifier() const override { return CompanyName + "OrderInfo"; }
  std::string GetFileVersion() const override { return "1.0"; }
  virtual std::string ScanFileExtension() const { return "stl"; }

  // Opens the counter's key (making it), reads the counter and adds one when
  // Increment; a missing or unreadable value gives 1. The result is written
  // back and answered. Raises "Failed to create unique order number. Unable
  // to open registry." when the key cannot be opened.
  static int32_t NextOrderNumber(bool increment);
  // The counter as it stands, "%d"; with the prefix the scanner type and
  // "-%d" ("S-17").
  static std::string FormatOrderNumber(bool withPrefix);
  // The scanner type that the scan server's settings name, else
  // kDefaultScannerType.
  static std::string ScannerType();

  static void DeclareProperties(TPropertyTable<TSimpleSaveOrderInfoBase>& p);
};

class TSimpleSaveOrderInfo : public TSimpleSaveOrderInfoBase {
  WB_CLASS(TSimpleSaveOrderInfo, TSimpleSaveOrderInfoBase)
 public:
  TSimpleSaveOrderInfo();
};

class TSimpleSaveOrderInfoQuorin : public TSimpleSaveOrderInfoBase {
  WB_CLASS(TSimpleSaveOrderInfoQuorin, TSimpleSaveOrderInfoBase)
 public:
  TSimpleSaveOrderInfoQuorin();
  std::string GetFileIdentifier() const override { return "OrderInfo"; }
};

class TSimpleSaveOrderInfo3Kelmar : public TSimpleSaveOrderInfoQuorin {
  WB_CLASS(TSimpleSaveOrderInfo3Kelmar, TSimpleSaveOrderInfoQuorin)
 public:
  TSimpleSaveOrderInfo3Kelmar();
  std::string LabName;
  std::string GetFileIdentifier() const override { return CompanyName + "OrderInfo"; }
  std::string ScanFileExtension() const override { return "pts"; }
  static void DeclareProperties(TPropertyTable<TSimpleSaveOrderInfo3Kelmar>& p);
};

// The remembered entries of the simple-save dialogs with the operators
// offered.
class TSimpleSaveOrderPars : public TSimpleSaveOrderInfo3Kelmar {
  WB_CLASS(TSimpleSaveOrderPars, TSimpleSaveOrderInfo3Kelmar)
 public:
  TSimpleSaveOrderPars();
  std::string GetFileIdentifier() const override { return "SimpleSaveOrderPars"; }

  // Empty outside the list.
  std::string GetOperator(int32_t index) const;
  int32_t OperatorCount() const;
  // Exact, case-sensitive; -1 when absent.
  int32_t IndexOfOperator(const std::string& name) const;
  // Adds a name that is not empty and not yet in the list.
  void AddOperator(const std::string& name);
  // Raises the order counter by one.
  void CommitOrderNumber() { NextOrderNumber(/*increment=*/true); }

  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

 private:
  TCustomObjectList FItems{/*ownsObjects=*/true};
};

// The file of the remembered entries (the user's "SaveOrderPars.xml"); its
// folder is made when missing.
std::string SimpleSaveParsFileName();

// The scan's path without extension: "c:\" + CompanyName + "\" + today's
// "yyyy-mm-dd" + "\" + Operator + "\" + PatientName + "-" + LabOrderNumber +
// "_" + n, with the first n whose ".xml" does not exist yet. The folders
// are made. EUnsafeName when a typed name would leave its folder.
std::string MakeSimpleSavePath(const TSimpleSaveOrderInfoBase& info);

// The order information of a save type: 1 TSimpleSaveOrderInfo, 2
// TSimpleSaveOrderInfoQuorin, 3 TSimpleSaveOrderInfo3Kelmar. 0 raises
// "Windows save type not supported", any other value "Unknow windows save
// type".
std::unique_ptr<TSimpleSaveOrderInfoBase> NewSimpleSaveOrderInfo(int32_t saveType);
