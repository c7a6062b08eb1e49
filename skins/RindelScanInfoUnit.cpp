/*
 * Keeps the current order in the user's "ScanInfo.xml" and a copy of it in the order folder. Paths
 * there are built in their stored "c:\Quorin\" form, with the name checked on the way, and
 * NativePath maps them to this system before the disk is touched.
 */
#include "skins/RindelScanInfoUnit.h"

#include <filesystem>

#include "foundation/util/FileUtils.h"
#include "skins/SafeNameUnit.h"

WB_REGISTER_CLASS(TScanInfoPars);

TScanInfoPars::TScanInfoPars() {
  Clear();
  Action = "Both";
  SendAfterScan = false;
}

void TScanInfoPars::DeclareProperties(TPropertyTable<TScanInfoPars>& p) {
  WB_FIELD(DateTime);
  WB_FIELD(Name);
  WB_FIELD(Reference);
  WB_FIELD(AttachedDocument);
  WB_FIELD(Comments);
  WB_FIELD(FileName);
  WB_FIELD(Action);
  WB_FIELD(SendAfterScan);
  WB_FIELD(ScanOrderStatus);
  WB_FIELD(HistoryIndex);
}

void TScanInfoPars::Clear() {
  Name.clear();
  Reference.clear();
  Comments.clear();
  FileName.clear();
  ScanOrderStatus = kScanOrderEmpty;
  HistoryIndex = 1;
}

// The path is built first, so a refused FileName raises before the folder is made.
void TScanInfoPars::SaveToOrderFolder() const {
  const std::string file = NativePath(OrderFolderFile(FileName, ".xml"));
  std::error_code ignored;
  std::filesystem::create_directories(OrderFolderPath(), ignored);
  SaveToFile(file);
}

// The order file goes first: when its name is refused, "ScanInfo.xml" keeps its previous content.
void TScanInfoPars::SaveToBothPlaces() const {
  SaveToOrderFolder();
  SaveToFile(ScanInfoFileName());
}

std::string ScanInfoFileName() {
  const std::string file = UserProgramFileName("ScanInfo.xml");
  std::error_code ignored;
  std::filesystem::create_directories(std::filesystem::path(file).parent_path(), ignored);
  return file;
}

std::string OrderFolderFile(const std::string& fileName, const std::string& suffix) {
  CheckNamePart(fileName, "order file name");
  return kOrderFolder + fileName + suffix;
}

std::string OrderFolderPath() { return NativePath(kOrderFolder); }
