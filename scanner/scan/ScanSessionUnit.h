#pragma once
// The scan of the scan form without its window: the connection to the scan
// server, the scripts it sends (start, standby, stop, calibration poll), the
// scan states, the dispatch of every received message, the points of each
// batch (straight from the receive buffer into the point cloud) and the end
// of a scan with its post-processing and point file. The form copies its
// controls into Controls, drives the socket's readiness into the socket and
// shows what the events report; tests drive the same object headless.
//
// With "Motion Planning" on, every scan-finished message runs the motion
// planner on the points so far (RunAdaptiveIteration) and sends its
// sequence as the next scan, until nothing is left to scan or the maximum
// of passes is reached. The planned views of the pass being scanned learn
// from the point batches where the server really scanned them.
//
// With "User selection" on, a dental prescan is followed by a selection on
// a surface built from its points; the region chosen becomes a second
// prescan that tells the server, view by view, where to turn the object,
// which linear range to travel and which image window to grab. Bridge and
// impression selections are kept, as owned copies of the cloud, for the
// scans that use them.

#include <array>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "model/search/puUtilUnit.h"
#include "platform/TcpClientSocket.h"
#include "scanner/planning/kuMotionPlanningComponentA.h"
#include "scanner/protocol/puScanSocketUnit.h"

class ISelectionHandlerBox;
class IScanWorkflow;
class TGauge;
class TSysModel;

// The values of the form's controls that a scan reads, by the controls'
// names; the texts as the edit boxes hold them.
struct TScanControls {
  std::string Edit_IPaddress = "192.168.0.10";
  int32_t Port = DefaultScanServerPort;
  std::string Edit_SequenceFile = "Server\\preMotionPlaning.txt";
  std::string EditDiameter = "55.0";
  std::string EditBottom = "14.0";
  std::string EditHeight = "45.0";
  std::string EditRotationSpeed = "1.4";
  std::string EditLinearAxisSpeed = "100";
  std::string Edit_OutputFile;
  bool ChBoxExtendedScanData = false;
  bool ChBoxUserSelection = false;
  bool CheckBoxMotionPlanning = false;
  std::string EditMaxIterations = "4";
  bool CheckBoxShowFacetModel = false;
  // "Motion Planning 1": image bounding boxes, the linear speed of a pass,
  // the cameras and lasers the planner may use, "Split holes", "Largest
  // hole:" (0 "Normal", 1 "Skip", 2 "Cut"), "Selection", "Stereo", and the
  // shortest hole kept in the first, second, third and later passes (plain
  // and along the bottom plane).
  bool CheckBoxImageBoundingBox = true;
  double SpinLinearSpeed = 100.0;
  bool CheckBoxCamera0 = true;
  bool CheckBoxCamera1 = true;
  bool CheckBoxCamera3 = true;
  bool CheckBoxCamera4 = true;
  bool CheckBoxLaser0 = true;
  bool CheckBoxLaser1 = true;
  bool ChBoxSplitHoles = true;
  int32_t ComboBoxHandleLargestHole = 2;
  bool CheckBoxSelection = false;
  bool ChBoxStereo = false;
  std::array<double, 4> SpinMinBoundaryLength{5.0, 15.0, 25.0, 9999.0};
  std::array<double, 4> SpinMinPlaneBoundaryLength{5.0, 5.0, 5.0, 5.0};
  // The scan settings' camera type (0 "Jai" ... 5 "Scorpion"): where the
  // planner's script starts grabbing.
  int32_t CameraType = 3;
  // "Vis. points with qual. =>" and its list index (0 ALL ... 5 NONE).
  bool ChBoxVisualHQPts = false;
  int32_t ComboBoxVisualPtQuality = 4;
  // "Remove Fix." with its height and radius.
  bool CheckBoxRemoveFixture = false;
  float EditFixtureHeight = 0.0f;
  float EditFixtureRadius = 0.0f;
  bool ChBoxRemoveSelectedVertices = false;
  // "Remove points with qual. <" and its list index.
  bool ChBoxRemovePtsWithLowQual = false;
  int32_t ComboBoxThreshRemovePtsWithLowQual = 5;
  // From the document's scan settings: the application type (1 ear
  // impression, 2 QC, 3 verification, 4 dental, 5 implant, 6 pontic, 7
  // two-sided ear impression, 0 unknown), the die cut-off height text and
  // the "inlay" switch.
  int32_t ApplicationType = 0;
  std::string DieCutOffHeight;
  bool DieInlay = false;
  // From the scanner's settings store (the session reads them when it is
  // made): the most points a scan may hold, the time a connect may take and
  // the time a scan may go without a point batch (0: no limit).
  int32_t MaxScanPoints = 10'000'000;
  int32_t ConnectTimeoutSeconds = 10;
  int32_t WatchdogSeconds = 60;
};

// A box text as a number ('.' or ','); a text that is no number counts as 0,
// as an empty box does.
double ScanBoxNumber(const std::string& text);

// The table's turn during a scan that the second prescan's rotations are
// given with: the turn from Start to End (radians) in whole degrees, rounded
// down, taken into 0 ... 359.
int32_t SecondPrescanRotationOffset(float startRotation, float endRotation);
// The direction (degrees) of a selection's first principal axis that the
// second prescan's views of a bridge, a bite and a low-resolution
// impression are laid out from: -90 and 90 for an axis along +X and -X,
// else the axis's angle from Z in whole degrees, turned by 180 unless the
// selection's centre (kinds 3 and 5) or the axis (kind 6) lies towards +Z.
double SecondPrescanPhi(uint8_t kind, const TVector3f& axis, const TVector3f& centre);

// The prompts of the dental selection.
enum class TSelectionPrompt : uint8_t {
  // "Please select area for detailed scanning"
  Area,
  // "Please select low resolution area."
  LowResolution,
  // "Please select high resolution area."
  HighResolution,
};

class TScanSession {
 public:
  // State 0, "Not Connected", the socket closed.
  TScanSession();
  // Over an open connection the standby script goes out, 1500 ms pass, and
  // the connection closes.
  ~TScanSession();
  TScanSession(const TScanSession&) = delete;
  TScanSession& operator=(const TScanSession&) = delete;

  TScanControls Controls;
  // The workflow of the document; null without one (never touched then).
  IScanWorkflow* Workflow = nullptr;
  // The document's gauge (the main window's); may be null.
  TGauge* Gauge = nullptr;

  // ---- Events to the form; each may stay empty.
  std::function<void(const std::string&)> OnStatus;
  // The state (and with it the buttons and the timer) changed.
  std::function<void()> OnStateChanged;
  // The form's own progress bar.
  std::function<void(int32_t)> OnProgress;
  // The scanner kind text or the server version text changed.
  std::function<void()> OnScannerInfo;
  std::function<void()> OnRedraw;
  // The document part of a start: hide the items after the output node and
  // show the output node.
  std::function<void()> OnPrepareOutput;
  // The rebuild succeeded (the feature is built) or failed.
  std::function<void(bool)> OnRebuilt;
  // Move the view to its stored transform, then zoom it onto Model (the
  // bounding cylinder's 40 points).
  std::function<void(TSysModel&)> OnZoomTo;
  // The end of a scan closes the form as Close does.
  std::function<void()> OnCloseForm;
  // A user stop in an edition with a workflow hides the form.
  std::function<void()> OnHideForm;
  // After a scan with a workflow: its document becomes the active one.
  std::function<void()> OnActivateDocument;
  std::function<void(const std::vector<std::string>&)> OnScanTimes;
  // A failure inside a message handler; without a handler it is shown.
  std::function<void(std::exception_ptr)> OnHandlerException;
  // Failures that are logged, not shown.
  std::function<void(const std::string&)> OnLogError;
  // A scan ended incomplete with points received (after its message): the
  // form offers to discard them.
  std::function<void()> OnScanIncomplete;
  // Around a planner pass (true before, false after, also after a failure):
  // the form keeps the document from drawing and puts its view back.
  std::function<void(bool)> OnAdaptiveCalculation;
  // The "AS iterations : %d" label.
  std::function<void(const std::string&)> OnIterationLabel;
  // The session changed Controls (the scanner's set-up resets boxes).
  std::function<void()> OnControlsChanged;
  // Planned view Index of the pass being scanned was reached by the scan.
  std::function<void(int32_t)> OnPlannedView;
  // The dental selection asks for a region: the form shows Finish, Clear
  // and the prompt's text and hides the dental Stop.
  std::function<void(TSelectionPrompt)> OnSelectionPrompt;
  // The window side of the selection tools: the main window's selection
  // buttons but the circle hidden (shown again on false) and the circle
  // pressed, parallel projection, the circle tool chosen, the selection box
  // and the selection toolbar shown or hidden.
  std::function<void(bool)> OnSelectionTools;
  // The document's view from the top.
  std::function<void()> OnTopView;
  // The second prescan went out: Finish, Clear and the prompts hidden, the
  // dental Stop shown, "Selection" checked.
  std::function<void()> OnSecondPrescanSent;

  // The form's selection handler box (not owned; may stay null, then the
  // selection has no tools).
  ISelectionHandlerBox* SelectionHandler = nullptr;

  // ---- Operations
  void SetOutputModel(TSysModel* model) { FOutputModel = model; }
  TSysModel* GetOutputModel() const { return FOutputModel; }
  // The model points are added to (the output model, or the private cloud
  // while "Vis. points with qual. =>" is on).
  TSysModel* GetPointCloud() const { return FPointCloud; }
  TSysModel* GetQualityDisplayModel() const { return FQualityDisplay; }

  uint8_t GetScanState() const { return FState; }
  // A state above 7 raises "Unknown scan state!".
  void SetScanState(uint8_t state);
  // The form is shown: no planned view is being scanned, step tracking is
  // off, the gauge and the progress are at 0, state 0.
  void ResetForShow();
  int32_t GetHoleIndex() const { return FHoleIndex; }
  bool GetStepTracking() const { return FStepTracking; }
  bool GetStartFlag() const { return FStartFlag; }
  void SetStartFlag(bool value) { FStartFlag = value; }
  // The buttons and the timer of the state.
  bool TimerEnabled() const { return FTimerOn; }
  bool StartEnabled() const { return FState == 0 || FState >= 5; }
  bool StopEnabled() const { return FState >= 1 && FState <= 4; }
  bool CloseEnabled() const { return StartEnabled(); }

  // Start (sets the start flag and rebuilds), Stop, Close without the form.
  void Start();
  void Stop();
  void Close();
  // Starts a scan while the start flag is set; failures are reported.
  void Rebuild();

  void SendStartScript();
  // Puts the version line first, sends the lines as a start-scan message and
  // saves them as "LastMPSequenceFile.txt" in the program folder.
  void SendScript(std::vector<std::string> lines);
  // Appends the standby lines to Lines; without a list, sends them alone.
  void SendStandby(std::vector<std::string>* lines = nullptr);
  std::vector<std::string> StandbyLines() const;
  bool SendStop();
  void RequestCalibration(bool continueScan);

  // The socket's read event: the complete messages are dispatched, for at
  // most a short time slice, so that a flood leaves the window live (the
  // socket stays readable and the next turn goes on). A message the framing
  // refuses closes the connection with the error state.
  void ClientSocketRead();
  // A headless turn: waits up to TimeoutMs for the socket, handles it, and
  // checks the time limits.
  bool Poll(int timeoutMs);
  // The time limits: a connect that takes too long, a scan whose server
  // sent no batch for the watchdog's seconds. The form's timers call it.
  void CheckTimeouts();
  // A scan that ended before the server finished it (the server closed the
  // connection or went silent, the stream was refused, the points reached
  // their limit) keeps the points received, marked incomplete, until the
  // next start or until the user discards them.
  bool GetIncompleteScan() const { return FIncompleteScan; }
  void DiscardIncompleteScan();
  // Points of this scan dropped for coordinates that are no finite number.
  int64_t GetNonFinitePointsDropped() const { return FNonFiniteDropped; }
  void HandleScannerInfo(uint8_t type);
  void HandleCalibration();
  void HandleServerError();
  void HandleScanPoints(uint8_t type);
  void HandleScanFinished(uint8_t type);
  void ContinueAfterScan();
  int32_t RunAdaptiveIteration();

  // ---- The dental selection and the second prescan
  // After a prescan: the cloud becomes a thinned, triangulated surface to
  // select on, seen from the top, and the selection tools show.
  void BeginUserSelection();
  // Shows or hides the selection tools: the handler marks the output
  // model, replayed from a fresh copy of it (nothing without one).
  void SetSelectionMode(bool visible);
  // The handler's Finish: what the marked region becomes, by application
  // type and scan object kind.
  void ScanSelectionFinishCallback();
  // Marks the cloud's points inside (Inside) or outside the selection box,
  // unmarking the others; the box's edges count as outside. Nothing before
  // a second prescan computed the box.
  void MarkVerticesInSelectionBox(bool inside);
  // Puts the prescan's points back into the cloud in place of the surface
  // the selection was made on.
  void RestorePrescanPoints();
  // The second prescan of the marked points; waits for the calibration when
  // there is none. Raises "Failed to perform second dental scan. Undefined
  // dental object." for kinds outside 3 to 7, and the calibration's errors;
  // nothing is sent then.
  void SendSecondPrescan();
  bool GetSelectionDone() const { return FSelectionDone; }
  bool GetLowResolutionPhase() const { return FLowResolutionPhase; }
  bool GetSecondPrescanWaiting() const { return FSecondPrescanWaiting; }
  // The stored selections; null when none is held.
  const TSysModel* HighResolutionSelection() const { return FHighResSelection.get(); }
  const TSysModel* LowResolutionSelection() const { return FLowResSelection.get(); }
  const TSysModel* BridgeSelection() const { return FBridgeSelection.get(); }
  // Corners 0 (minX, minY, minZ), 1 (maxX, minY, minZ), 2 (maxX, maxY,
  // maxZ) and 3 (minX, minY, maxZ) of the selection's box, in model
  // coordinates; valid once a second prescan computed them.
  const std::array<TVector3f, 4>& SelectionBox() const { return FSelectionBox; }
  bool HasSelectionBox() const { return FSelectionBoxSet; }
  void SetSelectionBox(const std::array<TVector3f, 4>& corners);
  void FinishScan(int32_t result);
  // Once a second while the timer runs.
  void TimerTimer();
  // A stored point file (PTA only) in place of a scan; state 5.
  void LoadScanFile(const std::string& fileName);
  void ShowScanTimes();
  void ShowBoundingCylinder();

  TTcpClientSocket& Socket() { return FSocket; }
  TpuScanSocket& Message() { return FMessage; }
  TkuMotionPlanningComponentA& Planner() { return FPlanner; }
  uint8_t GetScannerType() const { return FScannerType; }
  // The code without a scanner's report, as a saved batch's settings give
  // it; the kind text stays what the scanner last reported.
  void SetScannerType(uint8_t code) { FScannerType = code; }
  const std::string& ScannerTypeText() const { return FScannerTypeText; }
  const std::string& ServerVersionText() const { return FVersionText; }
  const std::string& StatusText() const { return FStatus; }
  int32_t GetMaxIterations() const { return FMaxIterations; }
  bool GetContinueAfterCalibration() const { return FContinueAfterCalibration; }
  // The scan names of the scanner type codes (0, 1, 4), "Unknown" else.
  static std::string ScannerKindText(uint8_t code);
  // The planner's working model: the points scanned so far, meshed by its
  // passes.
  TSysModel& FacetModel() { return *FFacetModel; }
  TSysModel& AccumulatedModel() { return *FAccumulated; }
  // The planned view being scanned, or null when the hole index lies
  // outside the planner's plan.
  TkuMotion* PlannedView(int32_t index);
  // The point file of adaptive pass Iteration beside the output file:
  // its name without extension, "MP", the pass and ".pta".
  static std::string AdaptivePointFileName(const std::string& outputFile, int32_t iteration);

 private:
  void Status(const std::string& text);
  void Progress(int32_t percent);
  // To the form's error log, to standard error without a form.
  void LogError(const std::string& line);
  void ReportHandlerFailure(std::exception_ptr error);
  // Ends the scan in the error state with Text (status and message): the
  // server is told to stop when StopServer, the connection closes, and the
  // points received are kept as an incomplete scan.
  void FailScan(const std::string& text, bool stopServer);
  int32_t ScanPointCount() const;
  // The server owes batches (a script went out, a calibration was asked
  // for) or it does not (a pass finished); a batch shows it is alive.
  void ArmWatchdog(bool armed);
  void LogDroppedPoints();
  void SaveAcceleration();
  // "Use acceleration" back as it was before the scan; at every end of one.
  void RestoreAcceleration();
  void SocketError(TErrorEvent kind, int& errorCode);
  void Dispatch(uint8_t result);
  int32_t QualityThreshold(int32_t index) const;
  // The planner's settings for the next pass, from the controls and the
  // scanner.
  void SetUpPlanner();
  // A batch of a planned view: its actual axis positions.
  void TrackPlannedView(float rotation, float linear);
  bool InEdition(uint8_t edition) const;
  uint8_t ScanObjectKind() const;
  // Stores the cloud as the high-resolution selection and asks for the
  // low-resolution region.
  void BeginLowResolutionPhase();
  void RestartScanWatches();

  TTcpClientSocket FSocket;
  TpuScanSocket FMessage;
  TkuMotionPlanningComponentA FPlanner;
  TSysModel* FOutputModel = nullptr;
  TSysModel* FPointCloud = nullptr;
  TSysModel* FQualityDisplay = nullptr;
  std::unique_ptr<TSysModel> FPrivateCloud;
  std::unique_ptr<TSysModel> FFacetModel;
  std::unique_ptr<TSysModel> FAccumulated;
  uint8_t FState = 0;
  bool FStartFlag = true;
  bool FTimerOn = false;
  uint8_t FScannerType = 0;
  std::string FScannerTypeText = "Unknown";
  std::string FVersionText;
  std::string FStatus;
  bool FContinueAfterCalibration = false;
  int32_t FMaxIterations = 1;
  bool FSelectionDone = false;
  // The dental selection: the stored selections (each a copy of the cloud
  // with its marks), the handler's input copy, the impression's second
  // round, the box of the last second prescan.
  std::unique_ptr<TSysModel> FHighResSelection;
  std::unique_ptr<TSysModel> FLowResSelection;
  std::unique_ptr<TSysModel> FBridgeSelection;
  std::unique_ptr<TSysModel> FSelectionInput;
  // The cloud as it was marked when a second prescan had to wait for the
  // calibration.
  std::unique_ptr<TSysModel> FWaitingSelection;
  // The prescan's own points while the cloud holds the surface to select
  // on; they come back once the second prescan is sent.
  std::unique_ptr<TSysModel> FPrescanPoints;
  bool FLowResolutionPhase = false;
  bool FSecondPrescanWaiting = false;
  std::array<TVector3f, 4> FSelectionBox{};
  bool FSelectionBoxSet = false;
  bool FAccelerationSaved = false;
  bool FSavedAcceleration = false;
  // Faults of the server met during this scan.
  bool FUnknownTypeLogged = false;
  bool FIncompleteScan = false;
  int64_t FNonFiniteDropped = 0;
  bool FWatchdogArmed = false;
  std::chrono::steady_clock::time_point FLastServerLife{};
  // Adaptive-scan bookkeeping.
  int32_t FHoleIndex = -1;
  uint16_t FLastStepIndex = 0;
  bool FStepTracking = false;
  float FLastRotation = -1.0f;
  float FLastLinear = 0.0f;
  int64_t FLastBatchTime = 0;
  double FAdaptiveScanTime = 0;
  // The last scan-finished message.
  float FEndRotation = 0, FEndLinear = 0, FStartRotation = 0;
  float FFinishedValues[3] = {0, 0, 0};
  TpuStopWatch FTotalWatch, FInitWatch, FPrescanWatch, FMPScanWatch, FMPCalcWatch;
};
