#pragma once
// The report operation: an operation feature of the older design whose
// form is the feature. It gathers report items one by one (texts, captures
// of the view, picture files, page breaks, the distance figures of a linked
// difference map) into a quick report and shows it in a print preview; the
// model passes through unchanged. The QA and last-compare editions show a
// compact panel that drives the same buttons.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TODiffMapFeatureForm;
class TPBNumEdit;
class TniReportComponentA;

class TOGenerateReportFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOGenerateReportFeatureForm, TOFeatureForm)

 public:
  explicit TOGenerateReportFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TOGenerateReportFeatureForm() override;

  // The report component runs on the output (it changes nothing); without
  // an output model "Unable to generate report (Output model is NIL)".
  void Rebuild() override;
  // A difference map operation becomes the linked one.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void OpenGLDraw(int32_t /*mode*/) override {}

  // ---- Handlers
  void btnInsertTextClick();          // NOLINT(readability-identifier-naming)
  void btnInsertImageCaptureClick();  // NOLINT(readability-identifier-naming)
  void btnPageBreakClick();           // NOLINT(readability-identifier-naming)
  void btnInsertImageFileClick();     // NOLINT(readability-identifier-naming)
  void btnInsertDistanceClick();      // NOLINT(readability-identifier-naming)
  void BtnDeleteClick();
  void BtnClearClick();
  // Ignored while a preview is being made.
  void btnPreviewClick();  // NOLINT(readability-identifier-naming)
  void ListBoxReportItemsClick();
  void ListBoxEKSkinVerifyReportItemsClick();
  void ChBoxIncludeSelectionInfoClick();
  void EditEKSkinVerifyReportTitleChange();
  void EditEKSkinVerifyImageHeightChange();
  void EditEKSkinVerifyFontSizeChange();
  // The buttons' enabled states, then the edition panel mirrors the form.
  void UpdateButtons();

  // The linked difference map while it is still in the document.
  TODiffMapFeatureForm* LinkedDiffMap() const;
  TniReportComponentA& Report() const { return *niReportComponentA1; }
  bool Busy() const { return FBusy; }
  // The highest selected line, -1 for none.
  int32_t SelectedIndex() const;

  // The text question (caption, prompt, answer; false when cancelled) and
  // the preview itself (image height, title); tests and batch runs put
  // their own in place of the dialogs.
  std::function<bool(const std::string& caption, const std::string& prompt, std::string& answer)> TextPrompt;
  std::function<void(int32_t imageHeight, const std::string& title)> ShowPreview;

  // The stored difference-map reference, parked between reading and
  // resolving.
  int32_t StoredDiffMapReference = 0;

  QListWidget* ListBoxReportItems = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnDelete = nullptr;
  QPushButton* btnPreview = nullptr;             // NOLINT(readability-identifier-naming)
  QPushButton* btnInsertText = nullptr;          // NOLINT(readability-identifier-naming)
  QPushButton* btnInsertImageCapture = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnPageBreak = nullptr;           // NOLINT(readability-identifier-naming)
  QPushButton* btnInsertImageFile = nullptr;     // NOLINT(readability-identifier-naming)
  QPushButton* btnInsertDistance = nullptr;      // NOLINT(readability-identifier-naming)
  TPBNumEdit* EditImageHeight = nullptr;
  TPBNumEdit* EditFontSize = nullptr;
  QLineEdit* EditReportTitle = nullptr;
  QWidget* PanelAdvanced = nullptr;
  QListWidget* ListBoxDiffMap = nullptr;
  QCheckBox* ChBoxEnableDiffMap = nullptr;
  QCheckBox* ChBoxIncludeSelectionInfo = nullptr;
  QWidget* PanelEKSkinVerify = nullptr;
  QListWidget* ListBoxEKSkinVerifyReportItems = nullptr;
  QPushButton* btnEKSkinVerifyClear = nullptr;      // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinVerifyDelete = nullptr;     // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinVerifyCapture = nullptr;    // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinVerifyImage = nullptr;      // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinVerifyText = nullptr;       // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinDistance = nullptr;         // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinVerifyPageBreak = nullptr;  // NOLINT(readability-identifier-naming)
  QPushButton* btnEKSkinVerifyPreview = nullptr;    // NOLINT(readability-identifier-naming)
  QLineEdit* EditEKSkinVerifyReportTitle = nullptr;
  TPBNumEdit* EditEKSkinVerifyImageHeight = nullptr;
  TPBNumEdit* EditEKSkinVerifyFontSize = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowDiffMapColorMap(bool shown);
  // Ends every insertion: the last line selected, the buttons refreshed.
  void ItemAdded();
  void ShowEditionPanel();

  std::unique_ptr<TniReportComponentA> niReportComponentA1;
  // Compared, never followed, until found among the document's items.
  TObject* FDiffMapForm = nullptr;
  bool FBusy = false;
  bool FMirroring = false;
};

// Makes the form known to the document's factory and its record (kind
// afOGenerateReport) to the tree file.
void RegisterGenerateReportOperationForm();
