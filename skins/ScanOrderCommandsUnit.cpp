/*
 * Carries out the scanning toolbar's commands on the two ear documents, ear 0 being the left and
 * ear 1 the right. The order's status in "ScanInfo.xml" links them: saving a scan moves it on, the
 * button update reads it back from disk to decide what may be saved or sent, and the transfer
 * warning tests it. The commands reach the scanning skins through the host, and those that need
 * both ears do nothing to the scans when one is missing. Commands that load into a document
 * activate it first.
 */
#include "skins/ScanOrderCommandsUnit.h"

#include <algorithm>
#include <memory>

#include "features/AssyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "hearing/orders/HollinDispenserUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "scanproc/features/OShellAnnotationFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/RindelScanInfoUnit.h"
#include "skins/SafeNameUnit.h"
#include "skins/SkinHostUnit.h"

// Null when the ear has no document or its document carries another kind of skin, so callers test
// one pointer for both cases.
TekSkinScanning* EarSkin(ISkinHost& host, int32_t ear) {
  TAssyForm* document = host.EarDocument(ear);
  return document ? dynamic_cast<TekSkinScanning*>(document->GetSkin()) : nullptr;
}

// For "Both" the right ear is saved only after the left one succeeded, and Saved ends up true only
// when both did. With one ear failing, the status stays as it was, but the order is still written
// to both places.
void SaveScanOrder(ISkinHost& host) {
  TekSkinScanning* left = EarSkin(host, 0);
  TekSkinScanning* right = EarSkin(host, 1);
  const std::string statusFile = ScanInfoFileName();
  if (left && right && FileExists(statusFile)) {
    TScanInfoPars order;
    // Called for its check alone: an unsafe FileName raises here, before either save form has run.
    order.LoadFromFile(statusFile);
    // Checked before anything is saved.
    OrderFolderFile(order.FileName, ".xml");
    bool saved = false;
    bool leftSaved = false;
    if (order.Action == "Left" || order.Action == "Both") saved = leftSaved = left->ApplySaveForm();
    if (order.Action == "Right" || (order.Action == "Both" && leftSaved)) saved = right->ApplySaveForm();
    // A transferred order keeps its status when it is saved again, so the record that it was sent
    // is not lost.
    if (saved && order.ScanOrderStatus != kScanOrderTransferred) order.ScanOrderStatus = kScanOrderSaved;
    order.SaveToBothPlaces();
  }
  UpdateScanOrderButtons(host);
}

// The buttons are first enabled and then narrowed by the status. Without a status file the
// narrowing is skipped, and the send button keeps the state it had.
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
  // "Scanned" allows saving but not sending, "Saved" and "Transferred" allow both, and
  // "Downloaded" allows sending alone. A cleared status matches none and disables both.
  const std::string& s = order.ScanOrderStatus;
  host.SetControlEnabled(kBtnSend, s == kScanOrderSaved || s == kScanOrderTransferred || s == kScanOrderDownloaded);
  host.SetControlEnabled(kBtnSaveScan, s == kScanOrderScanned || s == kScanOrderSaved || s == kScanOrderTransferred);
}

void DisableScanOrderButtons(ISkinHost& host) {
  for (const char* name : {kBtnScanSettings, kBtnScan, kBtnSaveScan, kBtnSend, kBtnScanLog})
    host.SetControlEnabled(name, /*enabled=*/false);
}

bool PasswordMatches(std::string_view typed, std::string_view stored) {
  // Every character of the longer text is looked at, whatever matched.
  const size_t length = std::max(typed.size(), stored.size());
  // Starting at 1 for unequal lengths matters because a missing character reads as 0 below: a text
  // and the same text with a zero byte appended would otherwise compare equal.
  unsigned difference = typed.size() == stored.size() ? 0U : 1U;
  for (size_t i = 0; i < length; ++i) {
    const auto a = static_cast<unsigned char>(i < typed.size() ? typed[i] : 0);
    const auto b = static_cast<unsigned char>(i < stored.size() ? stored[i] : 0);
    // Differences are gathered instead of returning at the first one, so the number of rounds
    // depends on the lengths and not on where the texts differ.
    difference |= static_cast<unsigned>(a ^ b);
  }
  return difference == 0;
}

// Asks until the password matches or the entry is empty, then shows the left ear's settings form.
// Returns true once the form was shown, also when it was cancelled.
bool RunScanSettingsCommand(ISkinHost& host, const std::function<std::string()>& askPassword,
                            const std::string& wrongPassword) {
  TekSkinScanning* left = EarSkin(host, 0);
  TekSkinScanning* right = EarSkin(host, 1);
  if (!left || !right || !left->GetScanSettingsForm()) return false;
  const std::string stored = left->Setting("TntEditPassWord");
  for (;;) {
    const std::string typed = askPassword();
    // The match is tested before the empty entry, so an empty stored password is met by an empty
    // entry; otherwise an empty entry gives up.
    if (PasswordMatches(typed, stored)) break;
    if (typed.empty()) return false;
    ShowMessageWide(wrongPassword);
  }
  if (host.Forms().ShowModal(left->GetScanSettingsForm()) == mrOk)
    left->SaveScanSettingsDefaults();
  else
    left->LoadApplicationXml();
  // The right ear takes what the left one stored.
  TAssyForm* leftDocument = host.EarDocument(0);
  // The right document is made active for its reload, and the left one is active afterwards,
  // whichever was before.
  host.ActivateDocument(*host.EarDocument(1));
  right->LoadApplicationXml();
  host.ActivateDocument(*leftDocument);
  return true;
}

bool WarnIfOrderTransferred(const std::string& warning) {
  const std::string statusFile = ScanInfoFileName();
  if (!FileExists(statusFile)) return false;
  TScanInfoPars order;
  try {
    order.LoadFromFile(statusFile);
  } catch (const std::exception&) {
    // The send itself reports an order it cannot read.
    return false;
  }
  if (order.ScanOrderStatus != kScanOrderTransferred) return false;
  ShowWarning(warning);
  return true;
}

// The index is padded to two digits: name "A" with index 3 ends in "ModellingData\A\A-03". Callers
// append the rest of the file name, such as "-OrderInfo.xml".
std::string ModellingDataPath(const std::string& name, int32_t historyIndex) {
  CheckNamePart(name, "order file name");
  return std::string(kOrderFolder) + "ModellingData\\" + name + "\\" + name + Format("-%.2d", {historyIndex});
}

namespace {

// The dispenser order of a downloaded order; null when it cannot be read.
std::unique_ptr<THollinDispenserOrder> ReadDispenserOrder(const std::string& file) {
  if (!FileExists(NativePath(file))) return nullptr;
  auto order = std::make_unique<THollinDispenserOrder>();
  try {
    order->LoadFromFile(NativePath(file));
  } catch (const std::exception&) {
    return nullptr;
  }
  return order;
}

// Facets or vertices alone are enough, so a bare point cloud counts as a model.
bool HoldsModel(TekSkinScanning& skin, TAssyForm& document) {
  TScanSubTree* sub = skin.SubTree(0);
  TSysModel* model = sub && sub->ScanModelItem ? document.GetItemModel(sub->ScanModelItem) : nullptr;
  return model && (model->Facets.Count > 0 || model->Vertices.Count > 0);
}

}  // namespace

// Both ears are cleared even when the entry names a scan file for one alone; an ear whose file is
// missing stays empty. The buttons are set in a last pass, after both ears have been loaded.
void ReopenLoggedOrder(ISkinHost& host, const TLoggedOrder& entry) {
  TekSkinScanning* skins[2] = {EarSkin(host, 0), EarSkin(host, 1)};
  TAssyForm* documents[2] = {host.EarDocument(0), host.EarDocument(1)};
  if (!skins[0] || !skins[1]) return;
  // Refused before anything is cleared. A file browsed to has no order.
  const std::string path = entry.Name.empty() ? std::string() : ModellingDataPath(entry.Name, entry.HistoryIndex);
  const std::string orderFile = path + "-OrderInfo.xml";
  const bool downloaded = !path.empty() && UpperCaseAscii(entry.Status) == "DOWNLOADED";
  // This read only tests that the order can be loaded. It is read again for each ear below, so
  // each one gets an object of its own.
  const bool withOrder = downloaded && ReadDispenserOrder(orderFile) != nullptr;
  const char* captions[] = {"Left ear", "Right ear"};
  for (int32_t ear : {0, 1}) host.SetDocumentCaption(*documents[ear], captions[ear]);
  for (int32_t ear : {0, 1}) {
    TekSkinScanning& skin = *skins[ear];
    skin.ClearScanModels();
    if (TScanSubTree* sub = skin.SubTree(0))
      if (auto* annotations = dynamic_cast<TOShellAnnotationFeature*>(sub->ShellAnnotation))
        annotations->ClearAnnotations();
    const std::string& file = entry.ScanFiles[ear];
    if (file.empty() || !FileExists(NativePath(file))) continue;
    host.ActivateDocument(*documents[ear]);
    if (skin.LoadScanFile(NativePath(file)) && withOrder) skin.ApplyOrderEar(path, ReadDispenserOrder(orderFile), ear);
  }
  for (int32_t ear : {0, 1}) {
    UpdateScanOrderButtons(host);
    if (HoldsModel(*skins[ear], *documents[ear]))
      skins[ear]->EnableButtonsAfterScan();
    else
      skins[ear]->UpdateButtonStates();
  }
}

// Maps a button to a step's models, to the boundary colour or to the difference colours, depending
// on the application type. A button that fits none returns without a redraw.
void DentalToolbarCommand(ISkinHost& host, const std::string& button, bool down) {
  TAssyForm* document = host.ActiveDocument();
  auto* skin = document ? dynamic_cast<TekSkinScanning*>(document->GetSkin()) : nullptr;
  if (!skin) return;
  const int32_t type = skin->GetApplicationType();
  const int32_t dental = skin->GetDentalApplication();
  int32_t step = -1;
  if (type == atDental && button == "ToolbarPelvaraVisualBtnDie")
    step = dental == daRestoration ? 0 : dental == daOrthodontics ? 2 : -1;
  else if (type == atDental && button == "ToolbarPelvaraVisualBtnCast")
    step = dental == daRestoration || dental == daOrthodontics ? 1 : -1;
  else if (type == atDental && button == "ToolbarPelvaraVisualBtnBite")
    step = 4;
  if (step >= 0) {
    // Orthodontics must be tested before the general dental case below, which would otherwise take
    // its holes button for the difference colours.
    skin->ShowStepModels(step, button, down);
  } else if (button == "ToolbarPelvaraVisualBtnShowHoles" &&
             (type == atImplant || (type == atDental && dental == daOrthodontics))) {
    // The closed holes are the marked boundaries: shown in a dark blue.
    GlobalBaseProperty().MarkedBoundaryColour = down ? 0x800000 : 0x808080;
  } else if ((button == "ToolbarPelvaraVisualBtnShowHoles" && type == atDental) ||
             (button == "ToolbarPelvaraVisualBtnShowDifference" && type == atImplant)) {
    skin->ShowDifferenceColours(button, down);
  } else {
    return;
  }
  document->Redraw();
  host.RedrawMainWindow();
}
