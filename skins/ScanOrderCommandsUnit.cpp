#include "skins/ScanOrderCommandsUnit.h"

#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/SkinHostUnit.h"

TekSkinScanning* EarSkin(ISkinHost& host, int32_t ear) {
  TAssyForm* document = host.EarDocument(ear);
  return document ? dynamic_cast<TekSkinScanning*>(document->GetSkin()) : nullptr;
}

void SaveScanOrder(ISkinHost& host) {
  TekSkinScanning* left = EarSkin(host, 0);
  TekSkinScanning* right = EarSkin(host, 1);
  const std::string statusFile = ScanInfoFileName();
  if (left && right && FileExists(statusFile)) {
    TScanInfoPars order;
    order.LoadFromFile(statusFile);
    // Checked before anything is saved.
    OrderFolderFile(order.FileName, ".xml");
    bool saved = false;
    bool leftSaved = false;
    if (order.Action == "Left" || order.Action == "Both") saved = leftSaved = left->ApplySaveForm();
    if (order.Action == "Right" || (order.Action == "Both" && leftSaved)) saved = right->ApplySaveForm();
    if (saved && order.ScanOrderStatus != kScanOrderTransferred) order.ScanOrderStatus = kScanOrderSaved;
    order.SaveToBothPlaces();
  }
  UpdateScanOrderButtons(host);
}

void UpdateScanOrderButtons(ISkinHost& host) {
  for (const char* name : {kBtnScanSettings, kBtnSaveScan, kBtnScan, kBtnScanLog})
    host.SetControlEnabled(name, /*enabled=*/true);
  const std::string statusFile = ScanInfoFileName();
  if (!FileExists(statusFile)) return;
  TScanInfoPars order;
  try {
    order.LoadFromFile(statusFile);
  } catch (const std::exception&) {
    // An unreadable status is no status: nothing to send, nothing to save.
    order.ScanOrderStatus.clear();
  }
  const std::string& s = order.ScanOrderStatus;
  host.SetControlEnabled(kBtnSend, s == kScanOrderSaved || s == kScanOrderTransferred || s == kScanOrderDownloaded);
  host.SetControlEnabled(kBtnSaveScan, s == kScanOrderScanned || s == kScanOrderSaved || s == kScanOrderTransferred);
}

void DisableScanOrderButtons(ISkinHost& host) {
  for (const char* name : {kBtnScanSettings, kBtnScan, kBtnSaveScan, kBtnSend, kBtnScanLog})
    host.SetControlEnabled(name, /*enabled=*/false);
}
