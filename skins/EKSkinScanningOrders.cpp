// The scanning skin's part in the two-ear order: saving the scan through the
// save form and sending the order to the lab's FTP server.

#include <filesystem>

#include "features/AssyFormUnit.h"
#include "features/FeatureInterfaceUnit.h"
#include "formats/niFileFormatunit.h"
#include "foundation/util/FileUtils.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/ScanOrderCommandsUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinTreeUnit.h"
#include "skins/TransferOrderFilesUnit.h"

namespace {

// The name of a stored path without its folder.
std::string NameOfPath(const std::string& path) { return path.substr(ExtractFilePath(path).size()); }

void RemoveAttachmentCopy(const std::string& stored) {
  if (stored.empty()) return;
  const std::string file = NativePath(stored);
  std::error_code ignored;
  std::filesystem::permissions(file, std::filesystem::perms::owner_write, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove(file, ignored);
}

}  // namespace

bool TekSkinScanning::ApplySaveForm() {
  TScanSubTree* sub = SubTree(0);
  TAssyForm* document = Document();
  if (!sub || !sub->SaveForm || !document || !GetHost()) return false;
  TFeatureTreeItem* item = ItemOfFeature(sub->SaveForm);
  IFeatureInterface* feature = GetFeatureInterface(sub->SaveForm);
  if (!item || !feature) return false;
  ISkinForms& forms = GetHost()->Forms();
  forms.SetControlValue(sub->SaveForm, "ChBoxOverWrite", "0");
  feature->SetRebuildSucceeded(/*value=*/false);
  document->RebuildItem(item);
  // A save that had no model to write rebuilds without a fault; without its
  // file the scan was not saved.
  const std::string file = forms.ControlValue(sub->SaveForm, "EditFileName");
  return feature->GetRebuildSucceeded() && !file.empty() && FileExists(NativePath(file));
}

void TekSkinScanning::UploadOrder() {
  ISkinHost& host = Host();
  TScanInfoPars order;
  try {
    order.LoadFromFile(ScanInfoFileName());
    SaveScanOrder(host);
  } catch (const std::exception& e) {
    ShowMessageWide(ExceptionMessage(e));
    UpdateScanOrderButtons(host);
    return;
  }
  TGauge* gauge = host.MainGauge();
  host.SetGaugeLabel("Preparing data for uploading");
  TSendOrderFiles transfer;
  // An order answered by the manufacturer goes under the next index, so its
  // answer to the earlier archive stays apart.
  const std::string startStatus = order.ScanOrderStatus;
  const bool resent = startStatus == kScanOrderDownloaded;
  const int32_t storedIndex = order.HistoryIndex;
  if (resent) ++order.HistoryIndex;
  std::string attachmentCopy;
  TekSkinScanning* settings = EarSkin(host, 0) ? EarSkin(host, 0) : this;
  try {
    transfer.Host = settings->Setting("EditFtpHost");
    transfer.UserName = settings->Setting("EditFtpUserName");
    transfer.Password = settings->Setting("EditFtpPassword");
    transfer.RemoteFolder = settings->Setting("EditFtpDefaultOrderDir");
    transfer.AddFile(OrderFolderFile(order.FileName, ".xml"));
    if (order.Action == "Left" || order.Action == "Both")
      transfer.AddFile(OrderFolderFile(order.FileName, "-Left.hps"));
    if (order.Action == "Right" || order.Action == "Both")
      transfer.AddFile(OrderFolderFile(order.FileName, "-Right.hps"));
    if (!order.AttachedDocument.empty() && FileExists(NativePath(order.AttachedDocument))) {
      const std::string copy = OrderFolderFile(order.FileName, "-" + NameOfPath(order.AttachedDocument));
      if (FileCopyEx(NativePath(order.AttachedDocument), NativePath(copy), /*overwrite=*/true)) {
        attachmentCopy = copy;
        transfer.AddFile(copy);
      } else {
        transfer.AddFile(order.AttachedDocument);
      }
    }
    transfer.RemoteFileName = OrderArchiveName(order.FileName, order.HistoryIndex);
    transfer.ZipPassword = settings->Setting("EditZipPassword");
    transfer.OnWork = [gauge](TFtpWorkMode, int64_t count) {
      if (gauge) gauge->SetProgress(static_cast<int32_t>(count / 1000));
    };
    transfer.MakeZip();
    host.SetGaugeLabel("Upload order to Ftp server");
    if (gauge) {
      gauge->SetMinValue(0);
      gauge->SetProgress(0);
      gauge->SetVisible(/*value=*/true);
      gauge->SetMaxValue(TransferGaugeMaximum(GetFileSize64(NativePath(transfer.LocalFileName))));
    }
    transfer.Send(/*upload=*/true);
    if (gauge) gauge->SetProgress(gauge->GetMaxValue());
    ShowMessageWide("File transfer finished successfully");
    order.ScanOrderStatus = kScanOrderTransferred;
    // Both places: the order's own file, and the current order, whose
    // status the Send and Save buttons follow.
    order.SaveToBothPlaces();
  } catch (const std::exception& e) {
    if (resent) {
      // The order keeps the status and the index it had before the send
      // (saving its scans on the way made it "Saved").
      order.HistoryIndex = storedIndex;
      order.ScanOrderStatus = startStatus;
      try {
        order.SaveToBothPlaces();
      } catch (const std::exception&) {
        // The files keep what they had; the message below says what failed.
      }
    }
    ShowMessageWide(ExceptionMessage(e));
  }
  transfer.DeleteLocalFile();
  host.SetGaugeLabel(std::string());
  if (gauge) {
    gauge->SetProgress(0);
    gauge->SetVisible(/*value=*/false);
    gauge->SetMaxValue(100);
  }
  UpdateScanOrderButtons(host);
  RemoveAttachmentCopy(attachmentCopy);
}

bool TekSkinScanning::LoadScanFile(const std::string& fileName) {
  TScanSubTree* sub = SubTree(0);
  TAssyForm* document = Document();
  TSysModel* model = sub && document && sub->ScanModelItem ? document->GetItemModel(sub->ScanModelItem) : nullptr;
  if (!model) return false;
  model->Clear();
  std::string reason;
  if (!LoadModelFromFile(model, fileName, /*LookForZ3=*/false, /*SwapNormals=*/false, /*BringToCenter=*/false,
                         GetHost() ? GetHost()->MainGauge() : nullptr, &reason)) {
    if (!reason.empty()) ShowMessageWide(reason + ": " + NativePath(fileName));
    return false;
  }
  if (IFeatureInterface* feature = GetFeatureInterface(sub->ScanModelItem->GetData())) feature->SetVisible(true);
  if (GetHost()) GetHost()->SetDocumentCaption(*document, NameOfPath(fileName));
  document->Redraw();
  return true;
}

void TekSkinScanning::ApplyOrderEar(const std::string& path, std::unique_ptr<THollinDispenserOrder> order,
                                    int32_t ear) {
  if (!order) return;
  const THollinDispenserEar* side = ear == 0 ? order->LeftEar.get() : order->RightEar.get();
  const TMatrix4x4f matrix = side ? side->RegistrationMatrix : IdentityMatrix4x4f;
  ShowVirtualShell(path + (ear == 0 ? "-Left" : "-Right"), std::move(order), matrix);
}

void TekSkinScanning::ShowStepModels(int32_t step, const std::string& button, bool show) {
  TScanSubTree* sub = SubTree(step);
  if (!sub) return;
  if (show) ExpandSubTree(step);
  sub->SetModelVisible(show);
  if (GetHost() && !button.empty()) GetHost()->SetControlDown(button, show);
}
