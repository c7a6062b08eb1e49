#pragma once
// The order information of the two-sided ear-impression workflow: patient,
// reference, comments, an attached order document, the ears scanned,
// whether the order goes to the lab's FTP server after scanning, its status
// and the number of its current upload. The current order's information is
// "ScanInfo.xml" of the program folder (the user's copy of it); every order
// also keeps its own copy in the order folder "c:\Quorin\", named after its
// FileName, beside its scans FileName + "-Left.hps" and "-Right.hps".
//
// FileName is the reference and the entry date; it becomes a file name in
// the order folder, so names that would leave that folder are refused, also
// when an order file read back carries one.

#include <cstdint>
#include <string>

#include "foundation/persistence/niPropertyUnit.h"

// The order statuses, in the order an order passes them.
inline constexpr char kScanOrderEmpty[] = "Empty";
inline constexpr char kScanOrderEntered[] = "Entered";
inline constexpr char kScanOrderScanned[] = "Scanned";
inline constexpr char kScanOrderSaved[] = "Saved";
inline constexpr char kScanOrderTransferred[] = "Transferred";
inline constexpr char kScanOrderDownloaded[] = "Downloaded";

// The order folder as stored texts name it.
inline constexpr char kOrderFolder[] = "c:\\Quorin\\";

class TScanInfoPars : public TniProp_XMLFileObject {
  WB_CLASS(TScanInfoPars, TniProp_XMLFileObject)
 public:
  TScanInfoPars();

  // "yyyy-mm-dd hh.nn.ss", when the order was entered.
  std::string DateTime;
  std::string Name;
  std::string Reference;
  std::string AttachedDocument;
  std::string Comments;
  // Reference + "-" + the entry date "yyyy-mm-dd".
  std::string FileName;
  // "Left", "Right" or "Both".
  std::string Action;
  bool SendAfterScan = false;
  std::string ScanOrderStatus;
  int32_t HistoryIndex = 1;

  std::string GetFileIdentifier() const override { return "TScanInfoPars"; }
  std::string GetFileVersion() const override { return "1.0"; }
  std::string GetFileExtension() const { return "xml"; }

  // Empties Name, Reference, Comments and FileName, sets the status "Empty"
  // and the history index 1; the date, the attachment, the action and the
  // send choice stay.
  void Clear();
  // Saves the object as its order file, making the order folder when it is
  // missing. EUnsafeName for a FileName that would leave the folder.
  void SaveToOrderFolder() const;
  // Both places: the order file and "ScanInfo.xml".
  void SaveToBothPlaces() const;

  static void DeclareProperties(TPropertyTable<TScanInfoPars>& p);
};

// The file of the current order's information (the user's "ScanInfo.xml");
// its folder is made when missing.
std::string ScanInfoFileName();
// A file of an order in the order folder in its stored form: "c:\Quorin\" +
// FileName + Suffix. EUnsafeName when FileName would leave the folder.
std::string OrderFolderFile(const std::string& fileName, const std::string& suffix);
// The folder the order folder stands for on this system, ending in "/".
std::string OrderFolderPath();
