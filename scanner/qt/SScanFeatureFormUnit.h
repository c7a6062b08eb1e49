#pragma once
// The scan form: the source feature of a scan, whose rebuild runs a scan on
// the scan server and whose output is the scanned point cloud in the model
// node below it. The scan itself (connection, scripts, states, points, end
// of a scan) is a TScanSession; the form holds its controls, watches the
// session's socket with Qt's socket notifiers and shows what the session
// reports. The control names are those the feature-tree file stores.

#include <QObject>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

#include "features/DocumentViewHooks.h"
#include "features/qt/SFeatureFormUnit.h"
#include "platform/MessageSink.h"
#include "scanner/scan/ScanSessionUnit.h"

class IDocumentShell;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class TCamera;
class TObjectTransform;
class QSocketNotifier;
class QTimer;
class TPBNumEdit;
class TPBSpinEdit;
class TqeScanSelectionHandlerComponentA;

class TSScanFeatureForm : public TSFeatureForm, public IScanZoomRadius {
  Q_OBJECT
  WB_CLASS(TSScanFeatureForm, TSFeatureForm)
  // For drivers that know the form only as a window (the command script).
  Q_PROPERTY(int ScanServerPort READ GetScanServerPort WRITE SetScanServerPort)
  Q_PROPERTY(int ScanState READ GetScanStateProperty)

 public:
  explicit TSScanFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TSScanFeatureForm() override;

  // The scan server's address and port, as the scan settings set them.
  void SetScanServerAddress(const std::string& address);
  std::string GetScanServerAddress() const;
  void SetScanServerPort(int32_t port) { FScanServerPort = port; }
  int32_t GetScanServerPort() const { return FScanServerPort; }
  int GetScanStateProperty() const { return FSession->GetScanState(); }
  // From the document's scan settings: the application type (1 ear
  // impression ... 7 two-sided ear impression, 0 unknown), the die cut-off
  // height text and the "inlay" switch of a dental scan.
  void SetApplicationType(int32_t type) { FSession->Controls.ApplicationType = type; }
  int32_t GetApplicationType() const { return FSession->Controls.ApplicationType; }
  void SetDieSettings(const std::string& cutOffHeight, bool inlay) {
    FSession->Controls.DieCutOffHeight = cutOffHeight;
    FSession->Controls.DieInlay = inlay;
  }
  // The scan settings' camera type (0 "Jai" ... 5 "Scorpion").
  void SetCameraType(int32_t type) { FSession->Controls.CameraType = type; }

  // Starts a scan while the start flag is set.
  void Rebuild() override;
  // Start, Stop and Close.
  void BtnOKClick() override;
  void BtnCancelClick() override;
  void BtnApplyClick() override;
  void TimerTimer();
  void Button_LoadScanFileClick();
  void Button_SelectSequenceFileClick();
  void Button_SelectOutputFileClick();
  void ChBoxVisualHQPtsClick();
  void ChBoxRemovePtsWithLowQualClick();
  void CheckBoxMultipleScanningClick();
  // "Motion Planning 2": the planned view of "Hole number:" and its
  // configuration of the evaluation box.
  void EditHoleNumberChange();
  void RadioButtonCamViewClick();
  // "Save Facet Model": the planner's working model as binary STL.
  void ButtonSaveMPClick();
  void SaveFacetModel(const std::string& fileName);
  void TC1Change(int index);
  // The labels of planned view Index (nothing outside the plan).
  void ShowPlannedView(int32_t index);
  // With "Show model": the cone of rays from the configuration's first
  // camera (or laser, as the radio buttons choose) to the hole's rim, and
  // the view's model put where the scanner holds it for the configuration.
  void ShowEvaluation();
  void ShowScanPosition();
  // The dental selection: Finish (the selection box's finish, which calls
  // back), Clear (the box's selection emptied), Selection (the selection
  // tools shown or hidden), and the box's callback.
  void BtnFinishSelectionClick();
  void BtnClearSelectionClick();
  void ButtonSelectClick();
  void ScanSelectionFinishCallback();
  // The selection's drawing while the tools show, the facet model while
  // "Show model" is on, and the view cone.
  void OpenGLDraw(int32_t pass) override;
  // The cone's apex, then the rim points its rays end on, in object
  // coordinates; empty when none is shown.
  const std::vector<TVector3f>& ViewCone() const { return FCone; }

  // "Zoom radius": the radius the document fits its view to in the
  // scanning edition (-1: the models' own).
  double ZoomRadius() const override;

  TScanSession& Session() { return *FSession; }
  // The place of the form's document window in the main window's table, as
  // it was when the form was made (-1 without a main window).
  int32_t GetDocumentIndex() const { return FDocumentIndex; }
  // The controls' values as the session reads them.
  TScanControls ReadControls() const;

  // Settings page.
  QLineEdit* Edit_IPaddress = nullptr;
  QLineEdit* Edit_SequenceFile = nullptr;
  QPushButton* Button_SelectSequenceFile = nullptr;
  QLineEdit* Edit_ScannerType = nullptr;
  QLineEdit* EditGravikVer = nullptr;
  TPBNumEdit* EditDiameter = nullptr;
  TPBNumEdit* EditBottom = nullptr;
  TPBNumEdit* EditHeight = nullptr;
  TPBNumEdit* EditRotationSpeed = nullptr;
  TPBSpinEdit* EditLinearAxisSpeed = nullptr;
  TPBNumEdit* PBSpinZoomRadius = nullptr;
  QLineEdit* Edit_OutputFile = nullptr;
  QPushButton* Button_SelectOutputFile = nullptr;
  QPushButton* Button_LoadScanFile = nullptr;
  QCheckBox* ChBoxExtendedScanData = nullptr;
  QCheckBox* ChBoxUserSelection = nullptr;
  QCheckBox* CheckBoxMultipleScanning = nullptr;
  QLabel* LabelStatus = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* LabelScanTimes = nullptr;
  // Advanced page.
  QCheckBox* ChBoxVisualHQPts = nullptr;
  QComboBox* ComboBoxVisualPtQuality = nullptr;
  QCheckBox* CheckBoxRemoveFixture = nullptr;
  TPBNumEdit* EditFixtureHeight = nullptr;
  TPBNumEdit* EditFixtureRadius = nullptr;
  QCheckBox* ChBoxRemoveSelectedVertices = nullptr;
  QCheckBox* ChBoxRemovePtsWithLowQual = nullptr;
  QComboBox* ComboBoxThreshRemovePtsWithLowQual = nullptr;
  // "Motion Planning 1" page.
  QWidget* PanelMotionPlanning1 = nullptr;
  QCheckBox* CheckBoxMotionPlanning = nullptr;
  QCheckBox* CheckBoxImageBoundingBox = nullptr;
  TPBNumEdit* SpinLinearSpeed = nullptr;
  QCheckBox* CheckBoxShowFacetModel = nullptr;
  QCheckBox* CheckBoxCamera0 = nullptr;
  QCheckBox* CheckBoxCamera1 = nullptr;
  QCheckBox* CheckBoxCamera3 = nullptr;
  QCheckBox* CheckBoxCamera4 = nullptr;
  QCheckBox* CheckBoxLaser0 = nullptr;
  QCheckBox* CheckBoxLaser1 = nullptr;
  TPBSpinEdit* EditMaxIterations = nullptr;
  QCheckBox* ChBoxSplitHoles = nullptr;
  QComboBox* ComboBoxHandleLargestHole = nullptr;
  QCheckBox* CheckBoxSelection = nullptr;
  QCheckBox* ChBoxStereo = nullptr;
  TPBNumEdit* SpinMinBoundaryLengthIte0 = nullptr;
  TPBNumEdit* SpinMinBoundaryLengthIte1 = nullptr;
  TPBNumEdit* SpinMinBoundaryLengthIte2 = nullptr;
  TPBNumEdit* SpinMinBoundaryLengthIte3 = nullptr;
  TPBNumEdit* SpinMinPlaneBoundaryLengthIte0 = nullptr;
  TPBNumEdit* SpinMinPlaneBoundaryLengthIte1 = nullptr;
  TPBNumEdit* SpinMinPlaneBoundaryLengthIte2 = nullptr;
  TPBNumEdit* SpinMinPlaneBoundaryLengthIte3 = nullptr;
  QLabel* LabelASIterations = nullptr;
  // "Motion Planning 2" page.
  QWidget* PanelMotionPlanning2 = nullptr;
  TPBSpinEdit* EditHoleNumber = nullptr;
  TPBSpinEdit* editEval = nullptr;
  QLabel* LabelMPLinear = nullptr;
  QLabel* LabelMPCriterion = nullptr;
  QLabel* LabelMPRotation = nullptr;
  QLabel* LabelMPSwing = nullptr;
  QLabel* LabelMPVisibility = nullptr;
  QLabel* LabelMPLength = nullptr;
  QRadioButton* RadioButtonCamView = nullptr;
  QRadioButton* RadioButtonLaserView = nullptr;
  QPushButton* ButtonSaveMP = nullptr;
  QTimer* Timer = nullptr;
  // The workflow panels: the skin's (ear impression, implant, pontic,
  // two-sided), the dental one and the scanner verification's; each has
  // its own Start, Stop and Close (the verification's Stop alone).
  QWidget* PanelEKScanSkin = nullptr;
  QLabel* ImageSkin = nullptr;
  // What the skin panel tells the operator of the scan to come: adaptive
  // scanning (a mirror of "Motion Planning"), and the detail level, object
  // diameter and prescan speed that the scan settings chose.
  QLabel* LabelMotionPlanning = nullptr;
  QCheckBox* ChBoxMotionPlanningRes = nullptr;
  QLabel* LabelDetailLevel = nullptr;
  QLabel* LabelDetailLevelRes = nullptr;
  QLabel* LabelBoundingBoxSize = nullptr;
  QLabel* LabelBoundingBoxSizeRes = nullptr;
  QLabel* LabelRotationSpeed = nullptr;
  QLabel* LabelRotationSpeedRes = nullptr;
  QPushButton* BtnSkinStart = nullptr;
  QPushButton* BtnSkinStop = nullptr;
  QPushButton* BtnSkinClose = nullptr;
  QWidget* PanelDental = nullptr;
  // The dental object being scanned ("Die", "Cast", ...), as the skin names
  // it.
  QLabel* LabelDentalObj = nullptr;
  QLabel* LabelDentalSelection = nullptr;
  QPushButton* BtnDentalStart = nullptr;
  QPushButton* BtnDentalStop = nullptr;
  QPushButton* BtnDentalClose = nullptr;
  QWidget* PanelVerification = nullptr;
  QPushButton* BtnVerificationStop = nullptr;
  QLabel* LabelVerificationIPaddress = nullptr;
  QLabel* LabelDentalScanner = nullptr;
  // The dental selection's prompts (LabelDentalSelection is the first) and
  // buttons on the dental panel, the "Selection" button of "Motion Planning
  // 1", and the selection box, hidden until a selection begins.
  QLabel* LabelLowResSelection = nullptr;
  QLabel* LabelHighResSelection = nullptr;
  QPushButton* BtnFinishSelection = nullptr;
  QPushButton* BtnClearSelection = nullptr;
  QPushButton* ButtonSelect = nullptr;
  TqeScanSelectionHandlerComponentA* qeScanSelectionHandlerComponentA1 = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void WireSession();
  // Notifiers on the session's socket as it is now (none while closed).
  void WatchSocket();
  void SocketReady(bool readable, bool writable);
  // Runs Work as a socket handler: the notifiers are off meanwhile, and the
  // plain messages it raises wait until it has returned (a modal window
  // inside it would read the socket again in its own event loop); then they
  // are shown, each once with the number of times it came.
  void HandleSocket(const std::function<void()>& work);
  void ShowPendingMessages();
  void ShowState();
  // The panel of the application type as the user level has it.
  void ShowWorkflowPanel();
  void ShowStandardFrame(bool show);
  IScanWorkflow* FindWorkflow() const;
  // The main window around the form's document; null without one.
  IDocumentShell* DocumentShell() const;
  // The planner's visibility judge draws in the view of the form's document
  // (of the left impression's in a two-sided scan).
  void PointVisibilityCalculator();
  // The session's changes of the controls back into them.
  void WriteControls();
  // Around a planner pass: the view's camera and transform kept and put
  // back.
  void AdaptiveCalculation(bool starting);
  // The planned view of "Hole number:" and its chosen configuration; null
  // outside the plan.
  TkuMotion* ChosenView() const;
  const TkuEvalOcclusion* ChosenConfiguration() const;
  // The selection's window side (the session's events).
  void ShowSelectionPrompt(TSelectionPrompt prompt);
  void HideSelectionPrompts();
  void SelectionTools(bool visible);
  void ShowTopView();
  // A failure of a selection step goes to the error log and a message, as
  // the program's exception handler does.
  void ReportFailure(std::exception_ptr error);

  std::unique_ptr<TScanSession> FSession;
  int32_t FDocumentIndex = -1;
  int32_t FScanServerPort = 0;
  std::unique_ptr<QSocketNotifier> FReadNotifier;
  std::unique_ptr<QSocketNotifier> FWriteNotifier;
  int FWatchedHandle = -1;
  uint64_t FWatchedConnection = 0;
  bool FHandlingSocket = false;
  // Looks at a connect's time limit while it is under way.
  QTimer* FConnectTimer = nullptr;
  struct TPendingMessage {
    TMessageRequest Request;
    int64_t Count = 0;
  };
  std::deque<TPendingMessage> FPendingMessages;
  bool FShowingMessages = false;
  // After the messages: whether to keep the points of an incomplete scan.
  bool FAskDiscard = false;
  std::vector<TVector3f> FCone;
  std::unique_ptr<TCamera> FSavedCamera;
  std::unique_ptr<TObjectTransform> FSavedTransform;
};

// The scan form's class for the document's factory and its feature-tree
// record, and those of the scan settings form.
void RegisterScanForms();
