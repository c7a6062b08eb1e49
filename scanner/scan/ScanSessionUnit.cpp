/*
 * Runs a scan against the scan server over one socket, from the start script to the end of the
 * connection. Start leads through Rebuild, which readies the point clouds and then either uses the
 * open connection or opens one; both ways reach SendStartScript. The answers come in through
 * ClientSocketRead, which frames them and hands complete messages to Dispatch. FState ties the
 * parts together: 1 to 4 count as scanning, 6 follows a user stop and 7 a failure, and the socket
 * handlers and timeouts act by it. The owner must keep calling Poll or TimerTimer, or a silent
 * server goes unnoticed. Acceleration is switched off for the scan and given back when it ends.
 */
#include "scanner/scan/ScanSessionUnit.h"

#include <chrono>
#include <fstream>
#include <thread>

#include "features/SelectionHandlerBox.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "foundation/util/StringUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/MessageSink.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"

namespace {

constexpr uint8_t kScanSessionScanningEdition = 4;
constexpr int kDestroyWaitMs = 1500;
// One read turn handles messages for at most this long, so that a server
// that floods the connection cannot keep the window from its own events.
constexpr auto kReadSlice = std::chrono::milliseconds(50);
// Every script sent overwrites this copy, the standby script included, so it holds the last one
// and not necessarily the start script.
constexpr const char* kSequenceCopy = "LastMPSequenceFile.txt";

// The cast to unsigned char matters: toupper is undefined for the negative values a plain char can
// have outside ASCII.
std::string UpperCase(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

// Text that cannot be read as a number counts as 0 and raises nothing, so a caller cannot tell it
// from a typed 0.
double ScanBoxNumber(const std::string& text) {
  try {
    return StrToFloatAnySeparator(text);
  } catch (const std::exception&) {
    return 0;
  }
}

// The socket handlers capture this, so the session must stay at its address while the socket
// lives. They are set before any connection can open.
TScanSession::TScanSession() : FFacetModel(std::make_unique<TSysModel>()), FAccumulated(std::make_unique<TSysModel>()) {
  Controls.Port = ScanServerPort();
  Controls.MaxScanPoints = MaxScanPointsSetting();
  Controls.ConnectTimeoutSeconds = ScanConnectTimeoutSetting();
  Controls.WatchdogSeconds = ScanWatchdogSetting();
  FSocket.Port = Controls.Port;
  FSocket.OnConnect = [this](TTcpClientSocket&) {
    Status("Connect to " + FSocket.Address);
    SetScanState(3);
    SendStartScript();
  };
  // Exceptions stop here so that they do not pass through the socket's own code. They go to the
  // same report as those of a single message.
  FSocket.OnRead = [this](TTcpClientSocket&) {
    try {
      ClientSocketRead();
    } catch (...) {
      ReportHandlerFailure(std::current_exception());
    }
  };
  // Runs for closes from both ends. The state decides which it was, so code that closes on purpose
  // must leave states 1 to 4 first, or the close is reported as a failed scan.
  FSocket.OnDisconnect = [this](TTcpClientSocket&) {
    if (Gauge) Gauge->SetProgress(0);
    Progress(0);
    std::string elapsed;
    FTotalWatch.ElapsedText(elapsed);
    Status("Not Connected (" + elapsed + ")");
    FTimerOn = false;
    RestoreAcceleration();
    if (OnStateChanged) OnStateChanged();
    // The form closes the connection itself only after it left the scanning
    // states: a close in them came from the server, and the scan cannot go
    // on without it.
    if (FState >= 1 && FState <= 4)
      FailScan(Format("The scan server closed the connection during the scan (%d points received)",
                      {static_cast<int64_t>(ScanPointCount())}),
               /*stopServer=*/false);
  };
  FSocket.OnError = [this](TTcpClientSocket&, TErrorEvent kind, int& code) { SocketError(kind, code); };
  FStatus = "Not Connected";
}

// The callbacks are cut before the standby script goes out, because sending reports through Status
// and would otherwise call into the form. The order is callbacks, standby, wait, close.
TScanSession::~TScanSession() {
  // The handlers must not reach a form that is going.
  OnStatus = nullptr;
  OnStateChanged = nullptr;
  OnProgress = nullptr;
  OnScannerInfo = nullptr;
  OnRedraw = nullptr;
  OnLogError = nullptr;
  OnScanIncomplete = nullptr;
  Workflow = nullptr;
  Gauge = nullptr;
  FSocket.OnRead = nullptr;
  FSocket.OnDisconnect = nullptr;
  // Errors during the farewell are marked as handled by the zero code, with no state change and no
  // message.
  FSocket.OnError = [](TTcpClientSocket&, TErrorEvent, int& code) { code = 0; };
  // The handler must not keep the input copy that goes with the session.
  if (SelectionHandler && FSelectionInput && SelectionHandler->GetSelectionIModel() == FSelectionInput.get())
    SelectionHandler->SetSelectionIModel(nullptr);
  if (FSocket.Active()) {
    try {
      SendStandby();
    } catch (const std::exception&) {
      // Going anyway.
    }
    // Gives the server 1500 ms with the standby script before the connection goes. The calling
    // thread is blocked for that time.
    std::this_thread::sleep_for(std::chrono::milliseconds(kDestroyWaitMs));
    FSocket.Close();
  }
  RestoreAcceleration();
}

std::string TScanSession::ScannerKindText(uint8_t code) {
  switch (code) {
    case 0:
      return "Turntable scanner";
    case 1:
      return "Swing-axis scanner";
    case 4:
      return "Compact swing-axis scanner";
    default:
      return "Unknown";
  }
}

void TScanSession::Status(const std::string& text) {
  FStatus = text;
  if (OnStatus) OnStatus(text);
}

void TScanSession::Progress(int32_t percent) {
  if (OnProgress) OnProgress(percent);
}

void TScanSession::LogError(const std::string& line) {
  if (OnLogError)
    OnLogError(line);
  else
    std::fprintf(stderr, "%s\n", line.c_str());
}

// Takes an exception_ptr so that one path serves exceptions of every type. OnHandlerException has
// precedence; without it, rethrowing is the way to get at the text.
void TScanSession::ReportHandlerFailure(std::exception_ptr error) {
  if (OnHandlerException) {
    OnHandlerException(error);
    return;
  }
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    ShowMessageWide(e.what());
  } catch (...) {
    ShowMessageWide("Unknown error");
  }
}

// Summed in 64 bits and then capped: 1.5 and 1 billion points would overflow 32 bits and give
// 2147483647 instead. The accumulated points count only while the facet model is shown.
int32_t TScanSession::ScanPointCount() const {
  int64_t count = FPointCloud ? FPointCloud->Vertices.Count : 0;
  if (Controls.CheckBoxShowFacetModel) count += FAccumulated->Vertices.Count;
  return static_cast<int32_t>(std::min<int64_t>(count, INT32_MAX));
}

// The clock restarts on disarming too, so time from before the call never counts against the
// server.
void TScanSession::ArmWatchdog(bool armed) {
  FWatchdogArmed = armed;
  FLastServerLife = std::chrono::steady_clock::now();
}

void TScanSession::LogDroppedPoints() {
  if (FNonFiniteDropped > 0)
    LogError(Format("The scan dropped %d points whose coordinates were no finite number",
                    {static_cast<int64_t>(FNonFiniteDropped)}));
}

// Ends a scan that cannot go on. The order matters: the stop command needs the open connection,
// and state 7 must be set before Close, or the disconnect handler would take it for a server's
// close and fail the scan a second time.
void TScanSession::FailScan(const std::string& text, bool stopServer) {
  if (stopServer) SendStop();
  ArmWatchdog(false);
  SetScanState(7);
  RestoreAcceleration();
  FSocket.Close();
  FIncompleteScan = ScanPointCount() > 0;
  if (FTotalWatch.Running) FTotalWatch.Pause();
  // Comes after Close because the disconnect handler writes "Not Connected" with the elapsed time,
  // which would replace the reason on the status line.
  Status(text);
  LogError(text);
  LogDroppedPoints();
  ShowMessageWide(text);
  // Raised only when points were received. DiscardIncompleteScan is the way to drop them and works
  // as long as FIncompleteScan is set.
  if (FIncompleteScan && OnScanIncomplete) OnScanIncomplete();
}

// Does something only once after a failed scan; a later call cannot clear points of a good one, as
// Rebuild resets the flag too.
void TScanSession::DiscardIncompleteScan() {
  if (!FIncompleteScan) return;
  FIncompleteScan = false;
  if (FPointCloud) FPointCloud->Clear();
  if (FQualityDisplay && FQualityDisplay != FPointCloud) FQualityDisplay->Clear();
  FAccumulated->Clear();
  if (OnRedraw) OnRedraw();
}

// The timeouts are checked even when no message came, which is the very case they are for. The
// result speaks of the socket alone.
bool TScanSession::Poll(int timeoutMs) {
  const bool handled = FSocket.Poll(timeoutMs);
  CheckTimeouts();
  return handled;
}

void TScanSession::CheckTimeouts() {
  FSocket.CheckConnectTimeout();
  // The connect timeout above holds in any state, the watchdog only in state 4. A setting of 0 or
  // less switches it off.
  if (FState != 4 || !FWatchdogArmed || Controls.WatchdogSeconds <= 0) return;
  // With 30 seconds set, the first check at 30 seconds or later fails the scan. The steady clock
  // keeps changes of the system time out of this.
  if (std::chrono::steady_clock::now() - FLastServerLife < std::chrono::seconds(Controls.WatchdogSeconds)) return;
  FailScan(Format("The scan server sent no points for %d seconds during the scan (%d points received)",
                  {static_cast<int64_t>(Controls.WatchdogSeconds), static_cast<int64_t>(ScanPointCount())}),
           /*stopServer=*/true);
}

bool TScanSession::InEdition(uint8_t edition) const { return GlobalMordanaProperty().Edition == edition; }

// The one place that derives FTimerOn and FStartFlag from the state. A number above 7 throws
// before anything is changed, and OnStateChanged comes last so that its receiver sees all three up
// to date.
void TScanSession::SetScanState(uint8_t state) {
  if (state > 7) throw Exception("Unknown scan state!");
  FState = state;
  FTimerOn = state >= 1 && state <= 4;
  // States 0 and 5 let Rebuild run; any other state blocks it until Start sets the flag itself.
  FStartFlag = state == 0 || state == 5;
  if ((state == 6 || state == 7) && Workflow) Workflow->UpdateButtonStates();
  if (OnStateChanged) OnStateChanged();
}

void TScanSession::SaveAcceleration() {
  // The guard keeps a second scan start from saving the false set by the first. With acceleration
  // on, two starts in a row still restore true.
  if (!FAccelerationSaved) FSavedAcceleration = GlobalBaseProperty().UseAcceleration;
  FAccelerationSaved = true;
  GlobalBaseProperty().UseAcceleration = false;
}

// Does nothing without a saved value, so the several ends of a scan may each call it; a failed
// scan passes here both directly and through the disconnect handler.
void TScanSession::RestoreAcceleration() {
  if (!FAccelerationSaved) return;
  GlobalBaseProperty().UseAcceleration = FSavedAcceleration;
  FAccelerationSaved = false;
}

// ---------------------------------------------------------------------------
// Start, stop, close

void TScanSession::Start() {
  // After a scan, a stop or an error the flag is off, and Rebuild would return at once.
  FStartFlag = true;
  Rebuild();
}

void TScanSession::Stop() {
  Status("User stop");
  // Leaving state 4 first silences the watchdog and tells the disconnect handler that a close is
  // no failure. The connection itself stays open, and the next Rebuild can use it again.
  SetScanState(6);
  SendStop();
  RestoreAcceleration();
  const uint8_t edition = GlobalMordanaProperty().Edition;
  if (Workflow && (edition == kScanSessionScanningEdition || edition == 16 || edition == 17 || edition == 25) &&
      OnHideForm)
    OnHideForm();
}

void TScanSession::ResetForShow() {
  FHoleIndex = -1;
  FStepTracking = false;
  if (Gauge) Gauge->SetProgress(0);
  Progress(0);
  // State 0 also sets FStartFlag, so a Rebuild after this call does run.
  SetScanState(0);
}

void TScanSession::Close() {
  // Only bars a further Rebuild; the socket and a scan under way are not touched.
  FStartFlag = false;
  if (Workflow && InEdition(kScanSessionScanningEdition)) Workflow->UpdateButtonStates();
}

void TScanSession::Rebuild() {
  if (!FStartFlag) return;
  try {
    // A quality box without one of its items would fail every batch; the
    // scan does not start then.
    if (Controls.ChBoxVisualHQPts) QualityThreshold(Controls.ComboBoxVisualPtQuality);
    if (Controls.ChBoxRemovePtsWithLowQual) QualityThreshold(Controls.ComboBoxThreshRemovePtsWithLowQual);
    // Where the points go.
    if (Controls.ChBoxVisualHQPts) {
      // With the quality display on, the points gather in a private cloud and the output model
      // serves to show them. Otherwise they go straight to the output model and there is no
      // separate display.
      if (!FPrivateCloud) FPrivateCloud = std::make_unique<TSysModel>();
      FPointCloud = FPrivateCloud.get();
      FQualityDisplay = FOutputModel;
    } else {
      FPointCloud = FOutputModel;
      FQualityDisplay = nullptr;
    }
    // Tested before anything is cleared or sent, so that this failure leaves the earlier results
    // alone.
    if (!FPointCloud) throw Exception("There is no model node below the scan.");
    FPlanner.SetIterations(0);
    FLastRotation = -1.0f;
    FAdaptiveScanTime = 0;
    SetScanState(0);
    FSelectionDone = false;
    FSelectionBoxSet = false;
    FSecondPrescanWaiting = false;
    FWaitingSelection.reset();
    FPrescanPoints.reset();
    FUnknownTypeLogged = false;
    FIncompleteScan = false;
    FNonFiniteDropped = 0;
    ArmWatchdog(false);
    // The cast cuts decimals off: 3.7 gives 3, and unreadable text gives 0.
    FMaxIterations = static_cast<int32_t>(ScanBoxNumber(Controls.EditMaxIterations));
    SaveAcceleration();
    if (Workflow && InEdition(kScanSessionScanningEdition)) Workflow->ResetScanTimers();
    FFacetModel->Clear();
    if (OnPrepareOutput) OnPrepareOutput();
    FPointCloud->Clear();
    FAccumulated->Clear();
    if (Workflow && FQualityDisplay) FQualityDisplay->Clear();
    // An open connection gets the script at once. A new one takes the same two steps later, in
    // OnConnect.
    if (FSocket.Connected()) {
      SetScanState(3);
      SendStartScript();
    } else {
      if (Controls.Edit_IPaddress.find("0.0.0.0") != std::string::npos)
        throw Exception("Undefined IP address for the scan server. Please add a scanner in the Scan Preference form.");
      FSocket.Address = Controls.Edit_IPaddress;
      FSocket.Port = Controls.Port;
      // Seconds become milliseconds, 5 giving 5000, and a negative setting counts as 0.
      FSocket.ConnectTimeoutMs = std::max(0, Controls.ConnectTimeoutSeconds) * 1000;
      FSocket.Open();
    }
    if (OnRebuilt) OnRebuilt(true);
    ShowBoundingCylinder();
    for (TpuStopWatch* watch : {&FTotalWatch, &FInitWatch, &FPrescanWatch, &FMPScanWatch, &FMPCalcWatch}) {
      watch->ResetTotal();
      watch->Running = false;
    }
    // All five watches were zeroed, but only these three run from the start; the two for motion
    // planning stay stopped here.
    for (TpuStopWatch* watch : {&FTotalWatch, &FInitWatch, &FPrescanWatch}) watch->Resume();
  } catch (const std::exception& e) {
    // Any standard exception from above ends here. SendStop does nothing without a connection, and
    // the acceleration must come back since it may already be off.
    SendStop();
    RestoreAcceleration();
    if (OnRebuilt) OnRebuilt(false);
    ShowMessageWide(Format("Unable to perform scan (%s)", {e.what()}));
  }
}

void TScanSession::SocketError(TErrorEvent kind, int& errorCode) {
  // Read before the state changes. In state 7 a further connect error updates the status line but
  // opens no second message box.
  const bool wasError = FState == 7;
  if (!wasError) SetScanState(7);
  RestoreAcceleration();
  switch (kind) {
    case TErrorEvent::eeGeneral:
      Status("Connection Error: General Error");
      errorCode = 0;
      break;
    case TErrorEvent::eeSend:
      Status("Connection Error: Send Error");
      errorCode = 0;
      break;
    case TErrorEvent::eeConnect:
      Status("Connection Error");
      if (!wasError)
        ShowMessageWide(
            "Connection Error! Please make sure the scan server program is running, the network connection is "
            "working, and the scan server IP-address is correct.");
      errorCode = 0;
      break;
    case TErrorEvent::eeDisconnect:
      Status("Connection Error: Disconnection Error");
      errorCode = 0;
      break;
    case TErrorEvent::eeAccept:
      Status("Connection Error: Accept Error");
      errorCode = 0;
      break;
    case TErrorEvent::eeReceive:
      Status("Connection Error: Receive Error");
      break;
    case TErrorEvent::eeLookup:
      break;
  }
}

// ---------------------------------------------------------------------------
// Scripts

void TScanSession::SendStartScript() {
  const uint8_t kind = ScanObjectKind();
  // A low-resolution impression and a bite after a bridge scan the region
  // stored by the selection before them, which serves this one scan.
  std::unique_ptr<TSysModel>* stored = nullptr;
  // Kind 6 cannot run without its stored selection and throws. Kind 5 without one is an ordinary
  // scan and goes on to the full script below.
  if (kind == 6) {
    if (!FLowResSelection) throw Exception("Failed to start low res scan. No selection");
    stored = &FLowResSelection;
  } else if (kind == 5 && FBridgeSelection) {
    stored = &FBridgeSelection;
  }
  if (stored) {
    TSysModel* cloud = FPointCloud ? FPointCloud : FOutputModel;
    if (!cloud) throw Exception("There is no model node below the scan.");
    // The cloud gets the stored region before the second prescan is sent. The store is emptied
    // only after that, so a send that throws leaves the selection for another try.
    cloud->Assign(**stored);
    SendSecondPrescan();
    stored->reset();
    SetScanState(4);
    if (Workflow && kind != 1) {
      Workflow->ClearScanModels();
      Workflow->AdjustScanNodeExpansion();
    }
    return;
  }
  const TScanControls& c = Controls;
  // The first three lines carry the boxes' text as typed, while the radius is computed: a diameter
  // of 60 gives CYLINDERRADIUS 30.
  std::vector<std::string> lines = {
      "CylinderDiameter = " + c.EditDiameter,
      "CylinderBottom   = " + c.EditBottom,
      "CylinderHeight   = " + c.EditHeight,
      Format("DEFINE CYLINDERRADIUS %f", {ScanBoxNumber(c.EditDiameter) / 2}),
      "DEFINE BOOLAUTOLASERADJUST True",
      "DEFINE PREROTATIONSPEED " + c.EditRotationSpeed,
      "DEFINE PRELINEARAXISSPEED " + c.EditLinearAxisSpeed,
  };
  if (kind == 15) lines.push_back("ACTIVEROTATIONAXIS 0");
  if (kind == 16) lines.push_back("ACTIVEROTATIONAXIS 1");
  if (c.ApplicationType == 4) {
    lines.push_back("DEFINE DIECUTOFFHEIGHT " + c.DieCutOffHeight);
    lines.push_back(c.DieInlay ? "DEFINE DIEINLAY True" : "DEFINE DIEINLAY False");
  }
  // The include comes last so that the definitions above are already made when the sequence file
  // is read.
  lines.push_back("include " + c.Edit_SequenceFile);
  SendScript(std::move(lines));
  SetScanState(4);
  if (Workflow && kind != 1) {
    Workflow->ClearScanModels();
    Workflow->AdjustScanNodeExpansion();
  }
}

// Takes the lines by value, so the version line put in front does not show in the caller's list.
// Each line ends in CR LF.
void TScanSession::SendScript(std::vector<std::string> lines) {
  const TGlobalMordanaProperty& program = GlobalMordanaProperty();
  lines.insert(lines.begin(), "DEFINE PELVARAVERSION " + program.VersionMajor + "." + program.VersionMinor);
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  TpuStartScan message;
  message.SetText(text);
  Status(message.Send(&FSocket) ? "Scan start command sent" : "Error in sent command");
  // Armed even if the send failed. The time runs from here and not from the connect, and counts
  // once the state is 4.
  ArmWatchdog(/*armed=*/true);
  // A copy for the service engineer; the scan goes on without it.
  const std::string name = GetApplicationDir() + kSequenceCopy;
  // Binary mode keeps the CR LF pairs as they were sent; text mode on Windows would double the CR.
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out << text;
  // Closing before the test brings out errors that appear only when the buffer is written.
  out.close();
  if (!out) {
    const std::string line = "Cannot write the sequence copy " + name;
    if (OnLogError)
      OnLogError(line);
    else
      std::fprintf(stderr, "%s\n", line.c_str());
  }
}

std::vector<std::string> TScanSession::StandbyLines() const {
  if (IsVersionAtLeast("2.0", FVersionText) || FScannerType != 0) return {"include server\\settings\\Standby.txt"};
  // The old servers' inline standby, with its doubled IFDEF.
  return {"IFDEF stSwing",  "IFDEF stSwing", "  MoveSwingTo Standby", "ENDIF",
          "MoveLinearTo 0", "OpenDoor",      "EventAxisStop all",     "StopGrabber"};
}

// Given a list, it appends the standby lines to the caller's script and sends nothing. With null
// it sends them as a script of their own.
void TScanSession::SendStandby(std::vector<std::string>* lines) {
  std::vector<std::string> standby = StandbyLines();
  if (lines) {
    lines->insert(lines->end(), standby.begin(), standby.end());
    return;
  }
  SendScript(std::move(standby));
}

// True means that there was a connection, not that the server got or obeyed the command.
bool TScanSession::SendStop() {
  if (!FSocket.Connected()) return false;
  TpuScanStop message;
  message.Send(&FSocket);
  return true;
}

void TScanSession::RequestCalibration(bool continueScan) {
  TpuPollCalibSettings message;
  message.SetFlag(0);
  message.Send(&FSocket);
  // Each poll overwrites the wish of the one before: a call with false cancels an earlier true.
  FContinueAfterCalibration = continueScan;
  // The scan waits for the answer.
  if (continueScan) ArmWatchdog(/*armed=*/true);
}

// ---------------------------------------------------------------------------
// Messages

void TScanSession::ClientSocketRead() {
  const auto end = std::chrono::steady_clock::now() + kReadSlice;
  // A handler may close the socket and open it again. Active alone would then be true for the new
  // connection, so the number tells whether this turn still reads the one it began with.
  const uint64_t connection = FSocket.ConnectionNumber();
  for (;;) {
    uint8_t result = 2;
    try {
      result = FMessage.Receive(&FSocket);
    } catch (const EScanProtocolError& e) {
      // Nothing after a refused header can be framed again: the connection
      // goes, and Start opens a new one.
      FailScan(e.what(), /*stopServer=*/true);
      return;
    }
    // Nothing complete to read: the turn ends and the next OnRead takes up the framing in
    // FMessage.
    if (result == 2) return;
    if (result == 3) {
      // A word the framing dropped: once a scan in the log, not a message a
      // word, since a server that floods them would bury the window.
      if (!FUnknownTypeLogged)
        LogError(Format("The scan server sent a word of unknown type %d; such words are dropped",
                        {static_cast<int32_t>(FMessage.GetWordType())}));
      FUnknownTypeLogged = true;
    } else if (result != 0 && result != 1) {
      // A failing handler leaves the framing ready for the next message.
      try {
        Dispatch(result);
      } catch (...) {
        ReportHandlerFailure(std::current_exception());
      }
    }
    // Comes after every message, since any handler may have closed the connection, as
    // HandleServerError does.
    if (!FSocket.Active() || FSocket.ConnectionNumber() != connection) return;
    // Tested after the work, so each turn gets at least one Receive done even if a single message
    // takes longer than the slice.
    if (std::chrono::steady_clock::now() >= end) return;
  }
}

// Paired codes share a handler and are passed on where it has to tell them apart. An unknown code
// throws, which ClientSocketRead reports before it reads on; the connection stays.
void TScanSession::Dispatch(uint8_t result) {
  switch (result) {
    case 4:
    case 26:
      HandleScanPoints(result);
      break;
    case 6:
    case 28:
      HandleScanFinished(result);
      break;
    case 20:
      HandleCalibration();
      break;
    case 21:
      HandleServerError();
      break;
    case 22:
    case 25:
      HandleScannerInfo(result);
      break;
    default:
      throw Exception(
          Format("Recieved unknown protokol command (%d) from Gravik. Make sure Gravik and Pelvara is compatible!",
                 {static_cast<int32_t>(result)}));
  }
}

void TScanSession::HandleScannerInfo(uint8_t type) {
  FScannerType = FMessage.GetScannerType();
  FScannerTypeText = ScannerKindText(FScannerType);
  // Called twice: here the kind of scanner is known but the version is still the former one, and
  // the second call comes once the version is set.
  if (OnScannerInfo) OnScannerInfo();
  const int32_t axes = FMessage.GetAxisCount();
  // The message holds three axes: a fourth one fails in the planner before
  // anything is read beyond them.
  for (int32_t axis = 0; axis < axes; ++axis)
    FPlanner.SetMaxSpeed(axis, axis < 3 ? FMessage.GetAxisMaxSpeed(axis) : 0.0);
  // Only type 25 brings axis limits. After type 22 the planner keeps those it had.
  if (type == 25) {
    for (int32_t axis = 0; axis < axes && axis < 3; ++axis) {
      FPlanner.AxisMin[static_cast<size_t>(axis)] = FMessage.GetAxisLowerLimit(axis);
      FPlanner.AxisMax[static_cast<size_t>(axis)] = FMessage.GetAxisUpperLimit(axis);
    }
    FVersionText = FMessage.GetVersionMarker() == 1000 ? FMessage.GetVersionText() : "2.0.0.0";
  } else {
    FVersionText = "1.0.0.0";
  }
  if (OnScannerInfo) OnScannerInfo();
  // False, because no scan waits on this poll: the calibration is stored when it comes and nothing
  // further is started.
  if (!FPlanner.GetValidCalibration()) RequestCalibration(false);
  // Only this exact version text is refused. The test stands last, so the scanner's data is stored
  // and the calibration asked for even when it throws.
  if (Controls.ChBoxExtendedScanData && FVersionText == "3.4.3")
    throw Exception("Invalid extended scan data protocol. Please update gravik to version 3.4.4 or higher!");
}

void TScanSession::HandleCalibration() {
  const std::string text = FMessage.GetText();
  if (text.find("File not found") != std::string::npos) return;
  std::string joined, first;
  size_t start = 0;
  bool firstLine = true;
  // Joins the lines without their breaks and keeps the first apart: "A", CR LF, "B" gives joined
  // "AB" and first "A". The <= lets an empty text pass once, which leaves first empty and ends in
  // the exception below.
  while (start <= text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (firstLine) first = line;
    firstLine = false;
    joined += line;
    start = end + 1;
  }
  // Only the first line is searched, in any letter case, so the root element has to stand there.
  if (UpperCase(first).find("<CALIBRATIONS>") == std::string::npos)
    throw Exception(
        "Obsolete calibration files received from the scan server. Please synchronize Gravik and Pelvara version.");
  TXMLHandler document;
  if (!document.LoadFromXML(joined))
    throw Exception("The calibration received from the scan server is no readable XML document.");
  FPlanner.Calibration().ReadFromXML(document);
  // A second prescan that waits for the calibration goes out with it, even
  // when a later poll (the scanner information's) asked without going on.
  if (!FContinueAfterCalibration && !FSecondPrescanWaiting) return;
  // Validity is demanded only when a scan waits for it; a plain poll stores what came without
  // complaint.
  if (!FPlanner.GetValidCalibration()) throw Exception("No valid calibration files recieved from the scan server.");
  // Cleared before going on, so that a later calibration message does not continue the scan once
  // more.
  FContinueAfterCalibration = false;
  if (FSecondPrescanWaiting)
    SendSecondPrescan();
  else
    ContinueAfterScan();
}

void TScanSession::HandleServerError() {
  // A server may send several errors. Only the first sends standby and shows its text, and state
  // 7, set before the close below, keeps the disconnect handler from reporting a failed scan as
  // well.
  if (FState != 7) {
    SendStandby();
    SetScanState(7);
    ShowMessageWide(FMessage.GetText());
  }
  RestoreAcceleration();
  FSocket.Close();
}

// Checks the timeouts as Poll does. Whichever finds the time run out first sets state 7, and the
// other then has nothing to do.
void TScanSession::TimerTimer() {
  const uint8_t state = FState;
  CheckTimeouts();
  // A scan that ran out of time keeps its message on the status line.
  if (FState != state) return;
  if (FSocket.Connected() && FState == 4) {
    if (OnRedraw) OnRedraw();
  } else {
    Status("Not Connected");
  }
}
