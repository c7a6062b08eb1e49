#pragma once
// The scan settings dialog ("Scan Settings") of the scanning edition: a part
// form in the scanning tree whose controls are the scan settings. The
// scanning skin reads them, stores and restores them by control name, and
// asks for the application type and the dental application. The form keeps
// the list of scan-server PCs (the scanner list file), resolves the current
// scanner's address, shows the pages that fit the application type and
// copies its values into the scan form and the processing forms of the
// document's tree (ChangeScanTree).

#include <QObject>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/qt/PFeatureFormUnit.h"
#include "platform/Color.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QSlider;
class TAssyForm;
class TPBNumEdit;
class TPBSpinEdit;
class TPBSuperSpin;
class TSScanFeatureForm;
class TqeXMLScannerListFile;

class TPSkinScanPrefFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPSkinScanPrefFeatureForm, TPFeatureForm)

 public:
  // The pages in design order.
  enum TPage { pgGeneral, pgModes, pgIPadr, pgDental, pgSpeed, pgOrtho, pgFtp, pgPontic, pgImplant, kPageCount };

  // Loads the scanner list from the program folder. A missing list starts
  // empty; a damaged one is reported with its error and starts empty too;
  // either way OK writes a good file.
  explicit TPSkinScanPrefFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TPSkinScanPrefFeatureForm() override;

  // 0 Unknown, 1 EarImpression, 2 QC, 3 Vexil, 4 Dental, 5 Implant, 6 Pontic,
  // 7 EarImpressionRindel; 0 when none is selected.
  int32_t GetApplicationType() const;
  // 1 Restoration, 2 Orthodontics, 3 Two Side Cast, 0 when none.
  int32_t GetDentalApplication() const;
  // "Jai" 0, "Virgo" 1, "VirgoColor" 2, "Dragonfly" 3, "Lu115m" 4,
  // "Scorpion" 5; any other text selects "Virgo" and raises "Undefined
  // Camera Type. Default will be used.".
  int32_t GetCameraType();
  // The dialogs' look for the skin style; any style but "Quorin" and "Welby"
  // gives an empty logo file and leaves the other outputs as they were.
  void GetSkinStyle(std::string& logoFile, TColor& labelColour, bool& boldButtons, TColor& backColour) const;
  // "mm" or "inches" by "Size in mm".
  std::string UnitText() const;
  float ToDisplayUnit(float x) const;
  // Writes the scanner list to FileName (empty: the program folder's list).
  void SaveScannerList(const std::string& fileName = std::string());
  // The scan form of the document asks the server for its calibration on
  // its next scanner information.
  void InvalidateScanCalibration();

  // Shows the pages of the application type (once).
  void SetupPages();
  // The page set-up of a type, for stored types the list does not hold.
  void SetupPagesForType(int32_t type);
  // The user chose another application type: its tree file and presets
  // file, and its pages.
  void ApplicationTypeChange();
  void ChangeScanTree();
  void ChangeTabSheet1();
  void ChangeTabSheet2();
  void ChangeTabSheet3();
  void ChangeTabSheetDentalSpeed() {}
  // Refills the scanner box and resolves the selected scanner's address.
  void CopyScannersToList(bool fromDefault);

  void Rebuild() override;
  void BtnOKClick();
  void BtnCancelClick();
  void BtnHelpClick();
  void ComboBoxScannerNameChange();
  void BtnAddScannerClick();
  void BtnDeleteScannerClick();
  void TntButton1Click();
  void ButtonFtpTestConnectionClick();
  void BtnBrowseCylinderClick();
  void CheckBoxNoPlaneCutClick();
  void CheckBoxMaxNoFacetsClick() {}

  // The pages shown, in their order.
  std::vector<TPage> ShownPages() const;
  QWidget* Page(TPage page) const { return FPages[page]; }
  const std::string& GetIPAddress() const { return FIPAddress; }
  float GetPrescanRotationSpeed() const { return FPrescanRotationSpeed; }
  bool GetTreeChanged() const { return FTreeChanged; }
  void SetTreeChanged(bool value) { FTreeChanged = value; }
  bool GetPagesSetUp() const { return FPagesSetUp; }
  bool GetFirstClose() const { return FFirstClose; }
  bool PageApplied(TPage page) const { return FApplied[page]; }
  TqeXMLScannerListFile& ScannerList() { return *FScannerList; }
  // Where the form's error boxes go: 150 pixels right of and below its
  // top-left corner while it shows; (-1, -1) centres them.
  void MessagePosition(int32_t& x, int32_t& y) const;

  // General.
  QComboBox* ComboBoxTS0ApplicationType = nullptr;
  QLineEdit* Edit_ScannerType = nullptr;
  TPBSuperSpin* PBSuperSpinTS0BBBottom = nullptr;
  QCheckBox* CheckBoxTS0ShFM = nullptr;
  TPBSuperSpin* PBSuperSpinTS0ShFM = nullptr;
  QCheckBox* CheckBoxTS0ShPoints = nullptr;
  TPBSuperSpin* PBSuperSpinTS0ShPtQC = nullptr;
  QLineEdit* EditTreeFileName = nullptr;
  QLineEdit* EditApplicationXmlFile = nullptr;
  QComboBox* ComboBoxCameraType = nullptr;
  QCheckBox* ChBoxAnnotations = nullptr;
  QCheckBox* ChBoxShHCl = nullptr;
  QCheckBox* CheckBoxCutBottomOpen = nullptr;
  QCheckBox* CheckBoxShowScanInfo = nullptr;
  QLabel* LabelDefaultSaveType = nullptr;
  QComboBox* ComboBoxDefaultSaveType = nullptr;
  QCheckBox* CheckBoxAutoStart = nullptr;
  QCheckBox* CheckBoxAutoExit = nullptr;
  // Modes.
  QGroupBox* GroupModesReadable = nullptr;
  TPBSuperSpin* PBSuperSpinTS1ReduceFactorMin = nullptr;
  TPBSuperSpin* PBSuperSpinTS1ReduceFactorMax = nullptr;
  TPBSuperSpin* PBSuperSpinTS1BBMin = nullptr;
  TPBSuperSpin* PBSuperSpinTS1BBMax = nullptr;
  TPBSuperSpin* PBSuperSpinTS1RotationSpeedMin = nullptr;
  TPBSuperSpin* PBSuperSpinTS1RotationSpeedMax = nullptr;
  TPBSuperSpin* PBSuperSpinTS1LinearSpeedMin = nullptr;
  TPBSuperSpin* PBSuperSpinTS1LinearSpeedMax = nullptr;
  QCheckBox* CheckBoxTS1KeepTriangulateParam = nullptr;
  QCheckBox* CheckBoxPage1Visible = nullptr;
  QCheckBox* ChBoxUseMM = nullptr;
  QComboBox* ComboBoxFinalView = nullptr;
  QSlider* EditDetailLevelTrackBar = nullptr;
  QLabel* LabelRotationSpeed = nullptr;
  QSlider* EditRotationSpeedTrackBar = nullptr;
  QSlider* EditCylDiameterTrackBar = nullptr;
  QLabel* LabelCylDiameterUnit = nullptr;
  QLabel* LabelCylDiameterSmall = nullptr;
  QLabel* LabelCylDiameterMedium = nullptr;
  QLabel* LabelCylDiameterLarge = nullptr;
  QCheckBox* CheckBoxPromptCylinderDiam = nullptr;
  // IP-adr.
  QComboBox* ComboBoxScannerName = nullptr;
  QLabel* LabelIPaddress = nullptr;
  QLineEdit* Edit_IPaddress = nullptr;
  QPushButton* BtnAddScanner = nullptr;
  QPushButton* BtnDeleteScanner = nullptr;
  QGroupBox* GroupMoreApplications = nullptr;
  QCheckBox* ChBoxMorePelvaraApp = nullptr;
  // Dental.
  TPBNumEdit* PBSpinDieCutOffHeight = nullptr;
  QCheckBox* CheckBoxInlay = nullptr;
  QCheckBox* CheckBox1 = nullptr;
  QCheckBox* ChBoxImpScan = nullptr;
  QCheckBox* CheckBoxCastPoints = nullptr;
  QCheckBox* ChBoxColorMapAlign = nullptr;
  QCheckBox* ChBoxMultipleDiesScanning = nullptr;
  QCheckBox* CheckBoxMultipleDieScan = nullptr;
  TPBNumEdit* PBSpinThreshRegError = nullptr;
  TPBNumEdit* PBSpinTopRegistration = nullptr;
  QComboBox* ComboBoxSaveType = nullptr;
  QComboBox* ComboBoxDentalApplication = nullptr;
  TPBSpinEdit* PBSpinDecDie = nullptr;
  TPBSpinEdit* PBSpinDecBridge = nullptr;
  TPBSpinEdit* PBSpinDecCast = nullptr;
  // Speed.
  QSlider* TrackBarSpeedDie = nullptr;
  QSlider* TrackBarSpeedBridge = nullptr;
  QSlider* TrackBarSpeedCast = nullptr;
  QPushButton* TntButton1 = nullptr;
  // Ortho.
  QCheckBox* ChBoxNoPostProcess = nullptr;
  TPBNumEdit* PBMaxPtPlaneDist = nullptr;
  TPBNumEdit* PBMinZValue = nullptr;
  TPBNumEdit* PBDotProdThresh = nullptr;
  QCheckBox* ChBoxNoPlaneCut = nullptr;
  QCheckBox* ChBoxCutIfCloseFails = nullptr;
  QLabel* LabelMaxOffset = nullptr;
  TPBNumEdit* PBMaxOffset = nullptr;
  // Ftp.
  QLineEdit* EditFtpHost = nullptr;
  QLineEdit* EditFtpUserName = nullptr;
  QLineEdit* EditFtpPassword = nullptr;
  QLineEdit* EditFtpDefaultOrderDir = nullptr;
  QLineEdit* EditZipPassword = nullptr;
  QPushButton* ButtonFtpTestConnection = nullptr;
  QGroupBox* GroupRindelReadable = nullptr;
  QLineEdit* TntEditReference = nullptr;
  QLineEdit* TntEditPassWord = nullptr;
  TPBNumEdit* PBSpinCalibrationBlock = nullptr;
  TPBNumEdit* PBSpinThreshold = nullptr;
  QComboBox* ComboBoxSkinStyle = nullptr;
  // Pontic.
  QRadioButton* RadioToothNumberingUNN = nullptr;
  QRadioButton* RadioToothNumberingFDI = nullptr;
  QLineEdit* EditPonticLibraryFolder = nullptr;
  QCheckBox* CheckBoxMirrorPontic = nullptr;
  // Implant.
  QLineEdit* EditCylinderPathName = nullptr;
  QPushButton* BtnBrowseCylinder = nullptr;
  QPushButton* BtnHelp = nullptr;

 protected:
  void FormShow() override;

 private:
  void BuildGeneralPage(QWidget* page);
  void BuildModesPage(QWidget* page);
  void BuildIPPage(QWidget* page);
  void BuildDentalPage(QWidget* page);
  void BuildSpeedPage(QWidget* page);
  void BuildOrthoPage(QWidget* page);
  void BuildFtpPage(QWidget* page);
  void BuildPonticPage(QWidget* page);
  void BuildImplantPage(QWidget* page);
  void ShowPages(const std::vector<TPage>& pages);
  void ShowFormError(const std::string& text);
  // The form's document; null while it has none.
  TAssyForm* Document() const;
  TSScanFeatureForm* FirstScanForm() const;
  // The main window's caption and the application title name the scanner.
  void ShowScannerInCaption();
  // OK and Cancel: clears the first-close flag, except on the first click
  // outside the QC editions; answers whether it was cleared.
  bool CloseAfterClick();
  // Saves the list; a failure is shown and the previous file stays.
  void SaveListReporting();
  // Ends the dialog with ModalResult, or hides the form beside the view.
  void CloseAfterSave(int32_t modalResult);

  std::unique_ptr<TqeXMLScannerListFile> FScannerList;
  std::string FIPAddress = "0.0.0.0";
  float FPrescanRotationSpeed = 0;
  bool FTreeChanged = false;
  bool FPagesSetUp = false;
  // The type and dental application the pages were last set up for.
  int32_t FPagesType = -1;
  int32_t FPagesDental = -1;
  bool FFirstClose = true;
  std::array<bool, kPageCount> FApplied{};
  std::array<QWidget*, kPageCount> FPages{};
};

// The form's class for the document's factory and its feature-tree record
// (three bytes that hold no setting).
void RegisterScanSettingsForm();
