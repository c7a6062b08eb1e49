#pragma once
// The skin of the scanning edition. The main window makes one per document
// window (two in the two-sided ear edition, one per ear) and starts it: the
// skin loads the scanning tree into the document, binds the tree's items to
// the roles of the workflow (scan form, scan settings, quality, annotations
// and one group of processing features per scan sub-tree), reads the skin
// definitions and the application presets, builds the process toolbar and
// fits the main window to the application type chosen in the scan
// settings. An agent program can start it unattended ("-o").
//
// The application type is the item index of the scan settings' combo
// ComboBoxTS0ApplicationType: 0 Unknown, 1 EarImpression, 2 QC, 3 Vexil,
// 4 Dental (with the dental application 1 Restoration, 2 Orthodontics,
// 3 Two Side Cast), 5 Implant, 6 Pontic, 7 EarImpressionRindel (two-sided
// ear impression in two document windows).
//
// The skin reaches the main window and the forms through its host alone
// (skins/SkinHostUnit.h), and shows its messages through the message sink.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/search/puUtilUnit.h"
#include "scanner/scan/ScanWorkflowUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinUnit.h"

class TAgentMessenger;
class THollinDispenserOrder;
class TAssyForm;
class TFeatureTreeItem;
class TInputScanInformation;
class TOutputScanInformation;
class TSkinButton;
class TSysModel;
class TSysModelCoreListOwner;
class TXMLHandler;
class TymImplantCylinderRegistration;
class TymImplantManager;
class TijPointCloudQualityComponentA;
class TkuCalibrationComponentA;
class TqeAnnotation;

// The application types and the dental applications.
enum : int32_t {
  atUnknown = 0,
  atEarImpression = 1,
  atQC = 2,
  atVexil = 3,
  atDental = 4,
  atImplant = 5,
  atPontic = 6,
  atEarImpressionRindel = 7,
};
enum : int32_t { daNone = 0, daRestoration = 1, daOrthodontics = 2, daTwoSideCast = 3 };

// The hole rims' colour while the dental flows show a scan plainly (grey).
inline constexpr uint32_t kGreyHoleColour = 0x808080;

// A setting's or control's text as a number; 0 when it is none.
double SettingNumber(const std::string& text);

// The features of one scan sub-tree. A sub-tree begins at a copy or
// new-model source; the first one also covers the items above its source.
// Every reference points into the document's tree (items and the features
// on them) and is null when the tree has no such item.
class TScanSubTree : public TObject {
 public:
  int32_t OperationCount = 0;
  TFeatureTreeItem* SourceItem = nullptr;
  TObject* SaveForm = nullptr;
  TObject* ReduceForm = nullptr;
  TObject* HoleCloseContainer = nullptr;
  // Triangulation of any type but "Neighbourhood" (index 3).
  TObject* TriangulateForm = nullptr;
  TObject* SplineCloseForm = nullptr;
  TObject* DecimateForm = nullptr;
  TObject* TeethScanMerge = nullptr;
  TObject* AlignForm = nullptr;
  TObject* OcclusionCheckForm = nullptr;
  TObject* TransformForm = nullptr;
  TObject* RemoveArtefactsForm = nullptr;
  // The last register feature of the sub-tree.
  TObject* RegisterFeature = nullptr;
  TObject* MultiPtRegister = nullptr;
  TObject* NeighbourhoodTriangulateForm = nullptr;
  TObject* TriangulateContainer = nullptr;
  TObject* PlaneCutAutoForm = nullptr;
  TObject* PlaneCutAuto = nullptr;
  TObject* CastAutoRegister = nullptr;
  TObject* TwoSideRegister = nullptr;
  TObject* Transformation = nullptr;
  TObject* Origin = nullptr;
  TObject* ShellAnnotation = nullptr;
  // The item named "Model Scan" or "Model Scan 1".
  TFeatureTreeItem* ScanModelItem = nullptr;
  // The model node (TPModelFeature) directly above the save form.
  TFeatureTreeItem* SavedModelItem = nullptr;
  // The main window's dental view button that shows this sub-tree.
  std::string ViewButton;

  // True when no model node lies above the save form, when the document has
  // no model for it or when that model has no facets.
  bool IsEmpty() const;
  // Shows or hides the model node above the save form; shown, the source is
  // expanded too.
  void SetModelVisible(bool visible);
  void ExpandSource();
  void Collapse();
};

// The registered dies of a restoration, kept so that an alignment can be
// undone and redone and the dies saved with the cast: one registered die
// model and its moved scan points per merged die, the register transform of
// each die slot and the die currently shown.
struct TDieHistory {
  static constexpr int32_t kSlots = 20;
  TDieHistory();
  ~TDieHistory();
  TDieHistory(const TDieHistory&) = delete;
  TDieHistory& operator=(const TDieHistory&) = delete;
  std::unique_ptr<TSysModelCoreListOwner> Models;
  std::unique_ptr<TSysModelCoreListOwner> Scans;
  std::array<TMatrix4x4f, kSlots> Transforms{};
  int32_t AlignmentIndex = 0;
  // Per vertex of the cast the dies merge into: whether it is the cast's
  // own point. A registration onto the cast uses the same vertex flag as a
  // mark of its own and clears it, so the marks are kept here and put back.
  std::vector<bool> CastPoints;
};

class TekSkinScanning : public TSkin, public IScanWorkflow {
  WB_CLASS(TekSkinScanning, TSkin)
 public:
  TekSkinScanning();
  ~TekSkinScanning() override;

  // ---- Start-up
  // True when the document may stay open; the main window closes it on
  // false.
  bool Start() override;
  // Chooses the scanning tree file (by the command line or the presets);
  // false after it asked the program to end.
  bool GetTreeFileName();
  // The program folder followed by the presets' EditTreeFileName, or the
  // shipped ear-impression tree when that is empty.
  std::string GetDefaultTreeFileName();
  // Fills the bindings from the document's tree.
  void BindTree();
  void CreateToolbars() override;
  // The process buttons for a new scan.
  void DestroyToolbars() override;
  void ProcessButtonClick(TSkinButton& button) override;
  // The hints of the process buttons and of the main window's dental view
  // buttons in the program's language (skins/EKSkinScanningLanguage.cpp).
  void UpdateLanguage() override;
  // The skin's keys with their English texts, and those of the object
  // prompt and the die-selection editor, for a new language file.
  void RegisterLanguageKeys(const std::string& filter) override;

  // ---- The skin definitions ("Pelvara.xml") and the application presets
  // Loads and applies both stores to the tree, the application presets
  // last.
  void LoadApplicationXml();
  // Value of Control in the first Form element of Store; empty when any
  // part is missing.
  std::string GetSkinDefinition(const TXMLHandler& store, const std::string& control) const;
  // Brings the loaded skin definitions to version "1.5"; saved (and both
  // stores loaded again) when any step ran.
  void UpgradeSkinDefinitions();
  // Stores the scan settings of the pages the dialog applied, then saves the
  // skin definitions. The two passwords are stored protected.
  void SaveScanSettingsDefaults();
  // The file the skin definitions are saved to.
  std::string SkinDefinitionsFileName() const;
  // How often the skin definitions were written since the skin was made.
  int32_t GetDefinitionsSaveCount() const { return FDefinitionsSaveCount; }

  // ---- The agent
  // Reads the agent's input file and posts "input read"; a missing file is
  // reported and leaves the skin without an agent.
  void ReadAgentInput(const std::string& path);
  // Writes the result file from Information.
  void WriteAgentOutput(const std::string& path, const TOutputScanInformation& information);
  // Posts Message to the agent's window (never waits).
  void PostAgentMessage(uint32_t message);
  TInputScanInformation* GetAgentInput() const { return FAgentInput.get(); }
  TOutputScanInformation& GetAgentOutput() const { return *FAgentOutput; }
  TAgentMessenger& AgentMessenger();

  // ---- The order of the two-ear workflow (skins/ScanOrderCommandsUnit.h
  // has the main window's side)
  // Saves sub-tree 0's model through its save form without overwriting an
  // existing file unasked; true when that rebuild succeeded and the scan's
  // file is there.
  bool ApplySaveForm();
  // Sends the current order ("ScanInfo.xml") to the lab's FTP server as one
  // archive of its order information, its scans and its attached document,
  // with the connection settings of the left ear's scan settings; progress
  // on the main window's gauge, the outcome told by a message. A sent order
  // becomes "Transferred"; an order whose modelling data was fetched goes
  // under the next history index, which a failed send leaves as it was.
  void UploadOrder();
  // A saved scan into sub-tree 0's scan model (the scan log's reopening);
  // the document's caption becomes the file's name. The reader's reason is
  // shown when the file cannot be read, and false answered.
  bool LoadScanFile(const std::string& fileName);
  // The ear's part of a dispenser order (Ear 0 left, 1 right) shown as the
  // ear's virtual shell (ShowVirtualShell): the registration matrix that
  // places the ear's scan, the standard views and the components found
  // under Path + "-Left" or "-Right".
  void ApplyOrderEar(const std::string& path, std::unique_ptr<THollinDispenserOrder> order, int32_t ear);
  // The Dental toolbar's view of a step: Show expands the step's sub-tree;
  // its models are shown or hidden with the button, which follows.
  void ShowStepModels(int32_t step, const std::string& button, bool show);

  // ---- Sub-trees
  // The sub-tree at Index, the current one for -1; null when there is none.
  TScanSubTree* SubTree(int32_t index) const;
  int32_t SubTreeCount() const { return static_cast<int32_t>(FSubTrees.size()); }
  TObject* CurrentSaveForm() const;
  TObject* CurrentReduceForm() const;
  TObject* CurrentTriangulateForm() const;
  TObject* CurrentAlignForm() const;
  TObject* CurrentSplineCloseForm() const;
  TFeatureTreeItem* CurrentScanModelNode() const;
  // The model of the current sub-tree's saved-model node, else of the
  // nearest model node above its save form; null when neither exists.
  TSysModel* CurrentScanModel() const;
  void ExpandSubTree(int32_t index);
  void CollapseSubTrees(int32_t keepOpen);
  // The scan form's node expanded when points are shown or the user is an
  // administrator, else collapsed.
  void ShowScanNode();
  // Rebuilds every operation and source from Item down to the next save
  // form or sub-tree source, the current save form excepted; the gauge
  // advances once per item. The clearing form also empties each model node
  // passed, but for the one right below the current source. A Last item
  // ends the range after it is rebuilt.
  void RebuildRange(TFeatureTreeItem* item, TFeatureTreeItem* last = nullptr);
  void RebuildRangeClearing(TFeatureTreeItem* item);
  // Empties every model node from Item down to the next sub-tree source.
  void ClearModelsFrom(TFeatureTreeItem* item);
  void ShowNearestModel(TFeatureTreeItem* item);
  void HideNearestModel(TFeatureTreeItem* item);

  // ---- Process buttons
  // Buttons for a workflow with nothing new scanned.
  void UpdateButtonStates() override;
  void DisableButtonsForScan();
  void EnableButtonsAfterScan();
  void UpdateDieButtons();
  // Runs the steps after the current one up to Step.
  void GoToStep(int32_t step) override;
  void RunStep(int32_t step);
  // Step 4: the save that ends a scan, as the command line and the
  // auto-exit setting ask.
  void FinishScan();
  // The document window's close query: a finished scan that nobody saved
  // asks Save / Discard / Cancel (Save opens the save dialog, and a save
  // that did not happen keeps the window), else a tree changed since the
  // workflow last settled it asks as the plain workbench does. Nothing is
  // asked once the workflow itself ended the program.
  void CloseQuery(bool& canClose) override;
  // The tree as it stands is the workflow's own (after start-up, the scan
  // settings, the start of a scan and each saved scan): only later changes
  // are asked about.
  void SettleTree();

  // ---- Scan and post-processing (skins/EKSkinScanningWorkflow.cpp)
  // Prepares and starts a scan; PresetObject 0 lets the prompt or the ear
  // choose the object.
  void PerformScan(uint8_t presetObject);
  // Asks what is in the scanner; for ear impressions the answer sets the
  // scanning cylinder. Cancel raises "Scan cancelled by the user!".
  void PromptScanObject(int32_t defaultPicture, uint8_t presetObject);
  // The agent's dental two-side cast: sub-tree 3, object 14, its sequence.
  void PrepareTwoSideCastScan();
  // The sub-tree's reduce and triangulation settings into the scan form's
  // motion planner (adaptive scanning).
  void ApplyProcessingSettings();
  void PrepareWorkFolder();
  // Step 3: turns the finished scan into the result model and hands over to
  // what follows (saving, the next ear, the next scan, the agent). A failing
  // step ends in its message, with nothing saved and a new scan possible.
  void PostProcess();
  // Multiple scanning: saves the scan under the next number in the dated
  // work folder and starts the next scan; the two-ear form saves both ears.
  void SaveMultipleScan();
  void SaveMultipleScanBothEars();
  void BeginProgress();
  // Measures Cloud against Reference with Component, when both are there.
  void MeasurePointQuality(TSysModel* cloud, TSysModel* reference, TijPointCloudQualityComponentA& component);
  // The scan information an operator reads after a scan (lines joined by
  // CR LF).
  std::string BuildScanInfoText() const;
  // The agent's answer at the end of a two-side cast scan: the window
  // message and the result file, then the save to the agent's path or, for
  // a scan that failed or was not processed into a model, the program's end.
  void FinishAgentRun(bool processed);
  // An agent started the run and waits for the answer of a two-side cast.
  bool AnswersAgent() const;

  // ---- Saving (skins/EKSkinScanningSave.cpp)
  // Saves the current sub-tree's model in Mode (smDialog ... smSilentAndExit,
  // skins/ScanInfoTextUnit.h); answers the save form's file name field after
  // the save.
  std::string SaveModel(int32_t mode);
  void AppendScanInfo();
  void WriteScanInfo(const std::string& fileName, const std::string& line);
  void RememberSaveFolder();
  // A "-i" run's lookup file becomes the single line COMPLETED=YES.
  void ReportCompletion();
  // The Error-report button: the scan as a point file and the user's report
  // beside it.
  void WriteErrorReport();
  // The pontic application's save: the scanned pontic, and when asked its
  // mirror, into the pontic library under their tooth numbers.
  void AddPonticToLibrary();
  // The save dialog that a save form keeps between saves.
  TSkinSaveDialog& SaveDialogOf(TObject* saveForm);
  TSkinButton* Button(const std::string& name) const;
  // The scan form's scan state: 0 idle, 1 to 4 running, 5 finished, 6
  // stopped by the user, 7 error; 0 without a scan form.
  int32_t ScanState() const;

  // ---- Orthodontic and two-sided casts (skins/EKSkinScanningOrthodontics.cpp)
  // Sub-tree 1 holds the lower cast, 2 the upper cast (its cast auto
  // register aligns it to the lower one), 3 the two-sided model.
  // Asks which cast is in the scanner and sets the scan form up for it;
  // Cancel raises "Scan cancelled by user.".
  void PromptOrthodonticCast();
  // Sub-tree 0's automatic plane cut and decimation, and sub-tree 2's cast
  // auto register, from the scan settings.
  void ApplyOrthodonticSettings();
  // What follows the post-processing of a cast scan.
  void CompleteOrthodonticScan();
  // The Load-model button: lower, upper, both or a two-sided model from
  // PTA or STL files.
  void LoadCasts();
  // Runs the model open dialog under Title; true with the chosen file and
  // its upper-case extension when it can be processed. A PTA file's
  // calibration (the same name with ".xml") goes to sub-tree 0's subscan
  // alignment; without a valid one the file is refused with its message.
  bool OpenCastFile(const std::string& title, std::string& fileName, std::string& extension);
  // Places the model of a loaded file feature into sub-tree Index (1 lower,
  // 2 upper, 3 two-sided) as its extension asks.
  void ProcessLoadedCast(int32_t index, TObject* fileFeature, const std::string& extension);
  void PostProcessLoadedModel();
  // The btnekCastAutoAlign button: the upper cast aligned to the lower one.
  void CastAutoAlign();
  // Opens sub-tree Index's two-side register (1 lower, 2 upper) with its
  // cast placed near the two-sided model.
  void RegisterTwoSidedCast(int32_t index);
  // The cast registrations' editors go on when accepted: the upper cast's
  // automatic alignment rebuilds what follows it, the lower cast's
  // two-sided registration goes on to the upper cast's.
  void ConnectCastRegistrations();
  void PlaceLowerCast();
  void PlaceUpperCast();
  bool GetAlignCasts() const { return FAlignCasts; }
  bool GetCastsAligned() const { return FCastsAligned; }
  bool GetTwoSidedCastReady() const { return FTwoSidedCastReady; }
  const std::string& GetLoadMessage() const { return FLoadMessage; }
  // ---- Dental restoration (skins/EKSkinScanningRestoration.cpp)
  // The object prompt of the restoration application and each object's
  // scan form presets; Cancel raises "Scan cancelled by the user!".
  void PromptRestorationObject(int32_t defaultPicture, uint8_t presetObject);
  void PrepareDieScan(bool preset);
  void PrepareCastScan();
  void PrepareBridgeScan();
  void PrepareBiteScan();
  void PrepareImpressionScan();
  // A point quality (0, 5, 10, 20, 30) into one of the scan form's quality
  // combos; another value raises "Unknow point quality for visualisation!".
  void SetScanPointQuality(const std::string& control, int32_t quality);
  // The scan form's linear axis speed from a speed track bar of the scan
  // settings, mapped in two segments between the minimum and maximum speed.
  void SetLinearAxisSpeed(const std::string& trackBar);
  // The die registration: the die positions marked on the cast, each die
  // scanned (two at once at positions A and C), registered to its position
  // and merged into the cast; a registration whose error is too large lets
  // the user pick corresponding points and tries again.
  void RegisterDiesToCast();
  void ContinueDieRegistration();
  void PromptNextDie();
  void StartNextDieScan();
  void RegisterSecondDie();
  void MergeDieIntoCast();
  void ShowCast();
  void StartImpressionRegistration();
  void FinishImpressionRegistration();
  // The die alignment history.
  void AddDieModels(TSysModel& dieModel, TSysModel& dieScan);
  void TrimDieModels(int32_t index);
  void UndoDieAlign();
  void RedoDieAlign();
  void RedoDieRegistration();
  void ClearAnnotations();
  // What follows a restoration scan's post-processing; false when nothing
  // of the restoration follows.
  bool ContinueRestorationAfterScan();
  // Restoration: before a die scan's post-processing, the cast's sub-tree
  // is kept as it was scanned (the die register and the merge take it).
  void KeepCastForDieScan();
  // Restoration: a cast scan is aligned and triangulated in the work
  // sub-tree and its mesh goes into the cast's sub-tree, which is rebuilt
  // from there; false (nothing done) for other scans or a tree without a
  // triangulation in the work sub-tree.
  bool MeshRestorationCast();
  bool IsRestorationCastScan() const;
  // The save's die files: the registration folder beside a saved die, and
  // the cast points with one point file per die.
  void SaveDieRegistrationFiles(const std::string& fileName);
  void SaveCastWithDies(const std::string& fileName);
  const TDieHistory& DieHistory() const { return *FDieHistory; }
  int32_t GetDieIndex() const { return FDieIndex; }
  bool GetDieRegistrationBegun() const { return FDieRegistrationBegun; }
  bool GetDieRegistrationRetry() const { return FDieRegistrationRetry; }
  bool GetMultipleDies() const { return FMultipleDies; }
  bool GetRegisterToPreviousImpression() const { return FRegisterToPreviousImpression; }
  // ---- The pontic flow, the virtual shell and the difference colours
  // (skins/EKSkinScanningPontic.cpp)
  // Start-up: sub-tree 1's register feature aligns a pontic scan with the
  // previous one ("Align Pontic Scans").
  void SetupPonticRegistrationForm();
  // The object prompt of a pontic scan: every second scan with an earlier
  // one in sub-tree 0 asks "Register to previous pontic?"; Yes turns the
  // earlier scan aside into sub-trees 1 and 2 for the registration. Sub-tree
  // 0 is emptied for the new scan in any case.
  void OfferPonticRegistration();
  // After post-processing: the registration when one is pending, else the
  // transform editor on the scan.
  void ContinuePonticAfterScan();
  void StartPonticRegistration();
  // The registration's end: sub-tree 2 rebuilt, then its transform.
  void PostProcessPontic();
  // The transform editor on a copy of sub-tree Index's model; its OK copies
  // the result back into the current sub-tree.
  void StartPonticTransform(int32_t index);
  void FinishPonticTransform();
  // The remove-artefacts form on a copy of sub-tree Index's model; its OK
  // copies the result back into the current sub-tree.
  void StartRemoveArtefacts(int32_t index);
  void FinishRemoveArtefacts();
  bool GetPonticRegistrationPending() const { return FPonticRegistrationPending; }
  // The two-sided ear edition's virtual shell of a downloaded order: the
  // shell components under BaseName, the order's views and the ear's
  // registration Matrix into sub-tree 0's shell annotation, opened for
  // review when the components loaded. The skin keeps the order.
  void ShowVirtualShell(const std::string& baseName, std::unique_ptr<THollinDispenserOrder> order,
                        const TMatrix4x4f& matrix);
  void OpenShellAnnotation();
  // The review's end: the view opaque again and the order's scans savable.
  void CloseShellAnnotation();
  // The Dental toolbar's "Show Holes" (Button ToolbarPelvaraVisualBtnShowHoles)
  // and "Show Difference" (ToolbarPelvaraVisualBtnShowDifference) colour
  // models by their distance while Down.
  void ShowDifferenceColours(const std::string& button, bool down);
  // ---- Implant workflow (skins/EKSkinScanningImplant.cpp)
  // Sub-tree 1's register feature gets the "Align Implant Scans" editor.
  void SetupImplantRegistrationForm();
  // The object prompt of an implant scan; Cancel sets the prompt-cancelled
  // flag.
  void PromptImplantScanType();
  void PrepareCastCylindersScan();
  void PrepareCastSuperstructureScan();
  void PrepareSuperstructureScan();
  // After the scan settings are applied: the object diameter the prompt set
  // goes back on the scan form (the settings set their own), the rotation
  // speed following it as the settings tie it to the diameter.
  void KeepPromptDiameter();
  // The cylinder CAD model of the scan settings (asked for when the file is
  // missing) into the implant manager and sub-tree 5; raises "Cylinder CAD
  // model cannot be loaded." when it holds no facets.
  void LoadCylinderModel();
  void StartCylinderRegistration();
  void FinishCylinderRegistration();
  void StartImplantRegistration();
  void FinishImplantRegistration();
  // The merge-implant button: the cast with cylinders loaded from a file
  // and its cylinders registered.
  void MergeImplantByLoadingFiles();
  // The cast with the superstructure registered onto the cast with the
  // cylinders, around the cylinders.
  void MergeImplantScans();
  // The superstructure scan onto the cast with the superstructure by the
  // points the operator picks; the transform report follows.
  void PrepareSuperstructureMerge();
  void StartSuperstructureRegistration();
  void MergeSuperstructure();
  void SaveTransformInformation();
  // "Register to previous implant?" before a superstructure scan.
  void OfferImplantRegistration();
  // The end of an implant scan's post-processing.
  void CompleteImplantPostProcessing();
  TymImplantManager& ImplantManager() const { return *FImplantManager; }
  const std::vector<std::unique_ptr<TymImplantCylinderRegistration>>& ImplantRegistrations() const {
    return FImplantRegistrations;
  }

  // ---- What the scan form asks
  uint8_t GetScanObjectKind() const override { return FScanObject; }
  void ResetScanTimers() override;
  void ClearScanModels() override;
  // The scan node opens while the scan runs, so that its points show as
  // they arrive; post-processing closes it again for a normal user.
  void AdjustScanNodeExpansion() override;
  // The gauge and its label show the scan's progress and status line while
  // the scan runs (the skin's panel of the scan form has neither).
  void ShowScanStatus(const std::string& text) override;
  void CollapseScanNode() override;
  bool ScansIntoOneFile() const override { return FMultipleScanning; }
  void ContinueWithStep(int32_t /*step*/) override {}
  void ContinueAfterScan() override {}
  bool AllowsBoundingCylinder() const override { return FAllowBoundingCylinder; }
  void SetCurrentSubTree(int32_t index) override { FCurrentSubTree = index; }
  void SetScanObjectKind(uint8_t kind) override { FScanObject = kind; }
  // The scan form set up for an impression: selection on, diameter 70, no
  // quality display or removal, no motion planning; for a low-resolution
  // impression (kind 6) also the models of sub-tree 3 emptied and no user
  // selection.
  void SetImpressionObject() override;

  // ---- The scan settings the workflow reads
  int32_t GetApplicationType() const;
  int32_t GetDentalApplication() const;
  // A scan setting's value as the presets write it; empty without settings.
  std::string Setting(const std::string& control) const;
  bool SettingChecked(const std::string& control) const;

  // ---- State
  TObject* GetScanSettingsForm() const { return FScanSettingsForm; }
  TObject* GetScanForm() const { return FScanForm; }
  TObject* GetAnnotationsFeature() const { return FAnnotationsFeature; }
  TObject* GetPointQualityFeature() const { return FPointQualityFeature; }
  TObject* GetDieRegisterFeature() const { return FDieRegisterFeature; }
  TObject* GetAnnotationsInspection() const { return FAnnotationsInspection; }
  TXMLHandler& GetApplicationDefinitions() const { return *FApplicationDefinitions; }
  int32_t GetCurrentStep() const { return FCurrentStep; }
  int32_t GetSubTreeSources() const { return FSubTreeSources; }
  int32_t GetCurrentSubTree() const { return FCurrentSubTree; }
  bool GetFresh() const { return FFresh; }
  const std::string& GetInputModelPath() const { return FInputModelPath; }
  const std::string& GetLocalScanSequencePath() const { return FLocalScanSequencePath; }
  const std::string& GetTreeFile() const { return FTreeFile; }
  bool GetShowScanPoints() const { return FShowScanPoints; }
  bool GetModelSaved() const { return FModelSaved; }
  int32_t GetMultipleScanCounter() const { return FMultipleScanCounter; }
  bool GetMultipleScanning() const { return FMultipleScanning; }
  const std::string& GetWorkFolder() const { return FWorkFolder; }
  bool GetEarTurn() const { return FEarTurn; }
  void SetEarTurn(bool value) { FEarTurn = value; }
  bool GetAgentAnswered() const { return FAgentAnswered; }
  const TpuStopWatch& ScanWatch() const { return FScanWatch; }
  const TpuStopWatch& TotalWatch() const { return FTotalWatch; }
  TijPointCloudQualityComponentA& ScanQuality() const { return *FScanQuality; }
  TijPointCloudQualityComponentA& RawQuality() const { return *FRawQuality; }

 private:
  // Start-up steps.
  bool CheckApplicationType();
  void GiveEditorForms();
  void AdaptToApplicationType();
  void CompactScanForm();
  void ApplyInputModelPath();
  void ReadScanSequenceLookup();
  void InsertDentalAnnotations();
  void SetTreePanel();
  void AddProcessButton(const std::string& name, int32_t image, const std::string& hint);
  void ApplyProtectedPasswords(const TXMLHandler& store);
  void SaveSkinDefinitions();
  bool SubTreeHoldsModel(int32_t index) const;
  // Restoration's parts.
  TObject* DieSelectionEditor() const;
  TqeAnnotation* MarkedDie(int32_t index) const;
  int32_t MarkedDieCount() const;
  void SetDieRegisterCallback(void (TekSkinScanning::*operation)());
  void SetAnnotationsCallback(void (TekSkinScanning::*operation)());
  void OpenDieRegisterForPicking();
  void KeepMergedDie();
  // The cast's own points as the vertex flag of the merge's input: Keep
  // takes them from the flags, Restore puts them back.
  void KeepCastPoints();
  void RestoreCastPoints();
  void PresetScanForm(const std::vector<std::pair<const char*, std::string>>& values);
  void AdvanceGauge();
  void DestroyToolbarModels();
  void ApplyDentalButtonRules(bool afterScan);
  void SetButtonsEnabled(const std::vector<const char*>& names, bool enabled);
  bool ScanSettingsApplied() const;
  void ApplyScanSettingsToTree();
  ISkinHost& Host() const;
  TAssyForm* Document() const;
  // Post-processing's parts.
  void HandOverCalibration();
  void HandOverCalibrationTo(TScanSubTree* sub);
  // Calibration to Sub's alignment, occlusion check, neighbourhood
  // triangulation and triangulation container; an invalid or missing one
  // raises the user's message.
  void HandOverCalibrationTo(TScanSubTree* sub, TkuCalibrationComponentA* calibration);
  void RebuildPostProcessingItems();
  void ShowFinalView();
  void MeasureQualities();
  void ContinueAfterPostProcessing();
  void PlainCompletion();
  void HandOverToRightEar();
  void EndFailedPostProcessing(const std::string& message);
  void UpdateEarButtons();
  void MarkOrderScanned();
  // The text of a language key with its default.
  std::string Text(const std::string& key, const std::string& defaultText) const;
  // Saving's parts.
  void SaveSilently(int32_t& mode);
  void SaveByDialog();
  void WriteByExtension(const std::string& fileName);
  bool ChooseFile(std::string& fileName, std::function<void()>& writeOrderInfo);
  bool AskOverwrite(const std::string& fileName);
  bool OverwriteChecked(TObject* saveForm) const;
  void RebuildSaveForm(TObject* saveForm, bool ignoreRebuildState);
  void SavePoints(TSysModel* model, const std::string& fileName, bool withCalibration);
  // The model of the model node right below Item; null when there is none.
  TSysModel* ModelBelow(TFeatureTreeItem* item) const;
  // The model a save form writes: the one flowing into it.
  TSysModel* SavedModel(TObject* saveForm) const;
  // True for a model that a save may write under FileName: a mesh, or
  // points for a point file.
  static bool Savable(const TSysModel* model, const std::string& fileName);

  // The fields in the order the workflow keeps them.
  std::string FInputModelPath;
  std::string FLocalScanSequencePath;
  int32_t FCurrentStep = 0;
  int32_t FProgressCounter = 0;
  double FProgressStep = 0;
  bool FModelSaved = false;
  int32_t FMultipleScanCounter = 0;
  TpuStopWatch FScanWatch;
  TpuStopWatch FTotalWatch;
  std::string FWorkFolder;
  bool FPromptCancelled = false;
  // The scan form's object diameter the prompt chose; empty for none.
  std::string FPromptDiameter;
  std::unique_ptr<TXMLHandler> FApplicationDefinitions;
  std::unique_ptr<TijPointCloudQualityComponentA> FScanQuality;
  std::unique_ptr<TijPointCloudQualityComponentA> FRawQuality;
  TObject* FAnnotationsInspection = nullptr;
  TObject* FDieRegisterFeature = nullptr;
  bool FDieRegistrationBegun = false;
  bool FRegisterToPreviousImpression = false;
  bool FImplantRegistrationPending = false;
  bool FPonticRegistrationPending = false;
  std::unique_ptr<TSysModel> FSpareModel;
  int32_t FDieIndex = 0;
  bool FAlignCasts = false;
  bool FMultipleDies = false;
  std::unique_ptr<TSysModel> FDieWorkModel;
  std::unique_ptr<TDieHistory> FDieHistory;
  bool FCastsAligned = false;
  int32_t FSubTreeSources = 0;
  std::unique_ptr<TInputScanInformation> FAgentInput;
  std::unique_ptr<TOutputScanInformation> FAgentOutput;
  std::string FCalibrationFile;
  std::string FLoadMessage;
  bool FNoPostProcessing = false;
  bool FFresh = false;
  bool FTwoSidedCastReady = false;
  uint8_t FScanObject = 0;
  bool FDieRegistrationRetry = false;
  std::vector<std::unique_ptr<TScanSubTree>> FSubTrees;
  int32_t FCurrentSubTree = 0;
  bool FMultipleScanning = false;
  bool FShowScanPoints = false;
  bool FEarTurn = false;
  std::string FTreeFile;
  TObject* FScanSettingsForm = nullptr;
  TObject* FScanForm = nullptr;
  TObject* FAnnotationsFeature = nullptr;
  TObject* FPointQualityFeature = nullptr;
  bool FAllowBoundingCylinder = true;
  int32_t FDefinitionsSaveCount = 0;
  std::unique_ptr<TAgentMessenger> FAgentMessenger;
  std::unique_ptr<THollinDispenserOrder> FDispenserOrder;
  bool FAgentAnswered = false;
  // Post-processing runs; a second one is not started meanwhile.
  bool FPostProcessing = false;
  // The error report's save shows the point files.
  int32_t FForcedFilterIndex = 0;
  std::map<TObject*, TSkinSaveDialog> FSaveDialogs;
  // ---- The pontic flow's helpers
  // A call of Method that does nothing once the skin is gone.
  std::function<void()> WhileAlive(void (TekSkinScanning::*method)());
  // The model flowing out of Form: the first model node after its item.
  TSysModel* OutputModelOf(TObject* form) const;
  // Copies Model (moved by Transform when given) into the model node right
  // below sub-tree Index's source and rebuilds that source; false when
  // either is missing.
  bool CopyIntoSubTree(TSysModel* model, int32_t index, const TMatrix4x4f* transform = nullptr);
  // The flow's editor that is open (none, registration, transform,
  // artefacts), so that a later OK of the same feature outside the flow
  // does not run the flow's continuation.
  int32_t FOpenPonticEditor = 0;
  // Implant workflow: the manager, the cylinders registered last (the
  // manager lists them) and the parts form's choices kept between uses.
  std::unique_ptr<TymImplantManager> FImplantManager;
  std::vector<std::unique_ptr<TymImplantCylinderRegistration>> FImplantRegistrations;
  std::vector<TymImplantCylinderRegistration*> FImplantRegistrationList;
  TMergeImplantParts FMergeImplantParts;
  // Lets calls queued for the main thread see whether the skin still exists.
  std::shared_ptr<int> FAlive = std::make_shared<int>(0);
  // Orthodontic casts: the calibration of a loaded PTA cast, and the
  // parts of the flows.
  std::unique_ptr<TkuCalibrationComponentA> FCastCalibration;
  void AskAlignCasts();
  void GiveCastEditors();
  void PlaceLoadedFile(int32_t index, TObject* fileFeature);
  void TakePlaneCutMessage();
  void CopyTransformResultInto(int32_t index);
  void PlaceModelInto(int32_t index, TSysModel& model);
  void SkipCastAutoRegistration(bool skip);
  void PressViewButton(int32_t index, bool down);
  void SaveOrthodonticCasts(const std::string& fileName);
};

// The register-to-previous placement of an earlier scan: turned half round
// about Z and shifted ShiftY along Y, out of the new scan's way.
TMatrix4x4f PreviousScanTransform(float shiftY);

// The names of the sixteen process buttons in toolbar order.
extern const char* const kScanningProcessButtons[16];
