#pragma once
// The milling form: the last step of a milling job, an operation feature of
// the older design whose form is the feature. It links a fine and a rough
// milling preview and, only when the user presses Start or Apply, writes
// their G-code files and controller programs, joins the two programs into
// one combined program and runs the outside runner that drives the machine
// with it, waiting for the runner to end. A plain rebuild passes the model
// through and writes nothing.
//
// The runner is an installation setting ("MillingRunner"). It is started
// with exactly two arguments, the faceplate system's name (empty outside
// the milling edition) and the combined program's file name, never through
// a shell. A runner that is not set, cannot be started or ends with a code
// other than 0 fails the job; the files written stay.
//
// In the milling edition the form keeps some values per faceplate system in
// the machine-wide settings store and asks the edition's skin, through
// IMillingSkin, for the system, the previews and the end of an order.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "editing/OperationFormLinksUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class TPBSuperSpin;
class TOMillingPreviewFeatureForm;
class TTreeFileReadContext;
class TvoDMCGeneralSetup;
class TvoDMCSetup;
class TvoGCodeGeneratorComponentA;
class TvoGtoDMCComponentA;

// What the milling edition's skin tells and does for its milling form.
class IMillingSkin {
 public:
  virtual ~IMillingSkin() = default;
  virtual std::string FaceplateSystem() const = 0;
  virtual bool StartedForOrder() const = 0;
  // Saves the tree and ends the program (after a job for an order).
  virtual void SaveAndQuit() = 0;
  // The skin's fine and rough previews; null when it has none.
  virtual TOMillingPreviewFeatureForm* FinePreview() const = 0;
  virtual TOMillingPreviewFeatureForm* RoughPreview() const = 0;
};

class TOMillingFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOMillingFeatureForm, TOFeatureForm)

 public:
  explicit TOMillingFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOMillingFeatureForm() override;

  // Milling-preview items only: the first becomes the fine preview, the
  // next the rough one (each while its list is empty or its line selected).
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void BtnOKClick() override;
  void BtnApplyClick() override;
  // "&Start": the job with the files and the runner.
  void Button1Click();
  void TC1Change();
  // Apply is enabled exactly when a fine preview is linked and both file
  // names are given.
  void UpdateApply();
  bool ApplyEnabled() const { return FApplyEnabled; }
  void BtnBrowseGFile1Click();
  void BtnBrowseDMCFile1Click();
  void CopyEKSkinMillValues();

  // Milling edition with a faceplate system only; the per-system values of
  // the store into the panel, and back.
  void ReadSettings();
  void WriteSettings();
  static std::string SettingsKey(const std::string& system);

  // The combined program: the rough program, the fixed moves between the
  // two parts (with the incision depth in X), the fine program, and the end
  // of a vector run the fine program leaves open.
  static std::vector<std::string> CombinedProgram(const std::vector<std::string>& rough,
                                                  const std::vector<std::string>& fine, float incisionDepthX);

  // The linked previews while their links count; null otherwise.
  TOMillingPreviewFeatureForm* FinePreview() const;
  TOMillingPreviewFeatureForm* RoughPreview() const;
  TFeatureTreeItem* FinePreviewItem() const;
  // Whether the last Start or Apply job ran the runner to a good end.
  bool JobMilled() const { return FMilled; }

  TvoGCodeGeneratorComponentA& Writer() { return *voGCodeGeneratorComponentA1; }
  TvoGtoDMCComponentA& Converter() { return *voGtoDMCComponentA1; }

  IMillingSkin* Skin = nullptr;
  // The stored fine link, parked by the record reader until the tree is read.
  int32_t ParkedReference = 0;
  void ResolveParkedReference(const TTreeFileReadContext& context);

  QListWidget* ListBoxPreview1 = nullptr;
  QListWidget* ListBoxPreviewRough = nullptr;
  TPBSuperSpin* PBSpinEditMaximumSpeed1 = nullptr;
  QCheckBox* ChBoxPerformIncision1 = nullptr;
  QLineEdit* EditProgramName1 = nullptr;
  QLineEdit* EditGFileName1 = nullptr;
  QLineEdit* EditDMCFileName1 = nullptr;
  QPushButton* BtnBrowseGFile1 = nullptr;
  QPushButton* BtnBrowseDMCFile1 = nullptr;
  QWidget* PanelAdvanced = nullptr;

  QWidget* PanelEKSkinMill = nullptr;
  QGroupBox* GroupBoxEKSkinMill = nullptr;
  TPBSuperSpin* SkinCorrectionY = nullptr;
  TPBSuperSpin* SkinCorrectionX = nullptr;
  TPBSuperSpin* SkinCorrectionZ = nullptr;
  TPBSuperSpin* EditVectorSpeed = nullptr;
  QCheckBox* ChBoxVectorMotion = nullptr;
  QCheckBox* PBSSEKSkinMillPerformIncision = nullptr;
  QPushButton* Button1 = nullptr;
  QLabel* ImageOverview = nullptr;

 protected:
  void FormShow() override;

 private:
  bool MillingEdition() const;
  std::string FaceplateSystem() const;
  // The four files, the combined program and the runner; false when the
  // user stopped before the runner.
  bool RunJob();
  void RunRunner(const std::string& system, const std::string& program);

  std::unique_ptr<TvoGCodeGeneratorComponentA> voGCodeGeneratorComponentA1;
  std::unique_ptr<TvoGtoDMCComponentA> voGtoDMCComponentA1;
  std::unique_ptr<TvoDMCGeneralSetup> FGeneralSetup;
  std::unique_ptr<TvoDMCSetup> FSetup;
  TFormLink FFine;
  TFormLink FRough;
  bool FStart = false;
  bool FApplyEnabled = false;
  bool FMilled = false;
  bool FRunning = false;
  // The system whose values the panel holds; the settings are written back
  // only for it, never over stored values the panel did not show.
  std::string FSettingsSystem;
};

// Makes the form known to the document's factory and its record (kind
// afOMilling) to the tree file.
void RegisterMillingForm();
