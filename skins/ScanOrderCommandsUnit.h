#pragma once
// The main window's commands for the order of the two-ear scanning
// workflow, over its host: saving the order's scans with the order's status
// and the enabled state of the order buttons (Scan Settings, Scan, Save,
// Send and Scan log on the file toolbar). The left ear's document is the
// host's ear 0, the right ear's ear 1; each carries a scanning skin.

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

class ISkinHost;
class TekSkinScanning;

// The names of the five order buttons of the main window.
inline constexpr char kBtnScanSettings[] = "BtnSScanSettings";
inline constexpr char kBtnScan[] = "BtnSScan";
inline constexpr char kBtnSaveScan[] = "BtnSaveScan";
inline constexpr char kBtnSend[] = "BtnSSend";
inline constexpr char kBtnScanLog[] = "BtnSScanLog";

// The scanning skin of an ear's document; null when there is none.
TekSkinScanning* EarSkin(ISkinHost& host, int32_t ear);

// With both ears' documents and a current order ("ScanInfo.xml"): saves
// the ears the order's Action names (the right one after "Both" only when
// the left one was saved), marks the order "Saved" when the last save
// succeeded (a "Transferred" order stays so) and writes the order
// information to both places; then updates the order buttons. An order file
// that cannot be read raises its error, one whose FileName would leave the
// order folder EUnsafeName.
void SaveScanOrder(ISkinHost& host);

// Scan Settings, Scan, Save and Scan log enabled; with a current order Send
// follows whether it was saved, sent or answered, and Save whether it was
// scanned, saved or sent. Without one Send keeps its state.
void UpdateScanOrderButtons(ISkinHost& host);
// The five order buttons off, while the order's scans run.
void DisableScanOrderButtons(ISkinHost& host);

// True when Typed is the stored password. The time taken does not depend
// on where the two texts first differ.
bool PasswordMatches(std::string_view typed, std::string_view stored);

// Scan Settings of the two-ear order: AskPassword (empty when cancelled) is
// asked until its answer is the left ear's settings password ("Wrong
// password." after each other answer) or empty, which ends the command.
// Then the left ear's settings dialog; OK stores its values as the skin's
// defaults, Cancel reloads them, and the right ear reloads them too, so
// both ears scan alike. False when the dialog was not shown.
// WrongPassword is the message in the user's language.
bool RunScanSettingsCommand(ISkinHost& host, const std::function<std::string()>& askPassword,
                            const std::string& wrongPassword = "Wrong password.");

// Send of the two-ear order: an order already sent is said once more
// before it goes again. True when it was said.
bool WarnIfOrderTransferred(
    const std::string& warning = "Warning! The present scans have already been transferred to ftp.");

// An entry of the scan log to reopen: the order's FileName, its history
// index and status, and the scan file of each ear (stored form, empty when
// none).
struct TLoggedOrder {
  std::string Name;
  int32_t HistoryIndex = 1;
  std::string Status;
  std::string ScanFiles[2];
};
// "c:\Quorin\ModellingData\" + Name + "\" + Name + "-" and the index in
// two digits, stored form. EUnsafeName when Name would leave the folder.
std::string ModellingDataPath(const std::string& name, int32_t historyIndex);
// Loads each ear's scan of the entry into its document (the models of the
// ears' first sub-tree emptied first) and, for an order the manufacturer
// answered, the dispenser order's ear into its annotations; an order file
// that cannot be read leaves the scans without it. Then the order and
// process buttons. Nothing changes when the name is refused.
void ReopenLoggedOrder(ISkinHost& host, const TLoggedOrder& entry);

// A command of the Dental toolbar on the active document's scanning skin,
// Down the button's new state: the die, cast and bite views and the hole
// colouring of the implant and orthodontic applications.
void DentalToolbarCommand(ISkinHost& host, const std::string& button, bool down);
