#pragma once
// The main window's commands for the order of the two-ear scanning
// workflow, over its host: saving the order's scans with the order's status
// and the enabled state of the order buttons (Scan Settings, Scan, Save,
// Send and Scan log on the file toolbar). The left ear's document is the
// host's ear 0, the right ear's ear 1; each carries a scanning skin.

#include <cstdint>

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
