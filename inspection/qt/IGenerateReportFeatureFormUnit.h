#pragma once
// The inspection report: a quick report whose screen-capture items each
// keep the view and the state of the feature tree (which items are shown,
// which parents expanded) when they were taken, so that the QC workflow can
// replay them one by one. A linked difference map gives the report its
// statistics and shows its colour scale while the form shows.

#include <cstdint>
#include <memory>

#include "inspection/qt/IFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class TIDifferenceMapFeatureForm;
class TniReportComponentA;

class TIGenerateReportFeatureForm : public TIFeatureForm {
  Q_OBJECT
  WB_CLASS(TIGenerateReportFeatureForm, TIFeatureForm)

 public:
  explicit TIGenerateReportFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                       QWidget* window = nullptr);
  ~TIGenerateReportFeatureForm() override;

  void Rebuild() override;
  // A difference map becomes the linked one; other kinds are ignored.
  void AddFeatureLink(TFeatureTreeItem* item) override;

  // ---- Control handlers
  void ChBoxEnableDiffMapClick();
  void BtnAddReportItemClick();
  void BtnViewScreenCaptureSettingsClick();
  void ListBoxReportItemsClick();
  void BtnDeleteClick();
  void BtnClearClick();
  void ComboBoxReportItemTypeChange() {}
  void BtnSelectMeasurementFilenameClick();
  void UpdateButtons();

  // Puts the view and the tree's state of a screen capture back.
  void RestoreScreenCapture(int32_t Index);
  // The linked difference map while it is still in the document.
  TIDifferenceMapFeatureForm* LinkedDiffMap() const;
  TniReportComponentA& Report() const { return *niReportComponentA1; }
  // The selected list line, -1 for none.
  int32_t SelectedIndex() const;

  // The tree-file reference of the difference map, parked between reading
  // and resolving.
  int32_t StoredDiffMapReference = 0;

  QGroupBox* GroupBoxReportContents = nullptr;
  QListWidget* ListBoxReportItems = nullptr;
  QPushButton* BtnClear = nullptr;
  QPushButton* BtnDelete = nullptr;
  QPushButton* BtnViewScreenCaptureSettings = nullptr;
  QGroupBox* GroupBoxReportItemTypes = nullptr;
  QComboBox* ComboBoxReportItemType = nullptr;
  QPushButton* BtnAddReportItem = nullptr;
  QWidget* TabSheetAdvanced = nullptr;
  QGroupBox* GroupBoxDiffMap = nullptr;
  QListWidget* ListBoxDiffMap = nullptr;
  QCheckBox* ChBoxEnableDiffMap = nullptr;
  QGroupBox* GroupBoxMeasurementFile = nullptr;
  QLineEdit* EditMeasurementFile = nullptr;
  QCheckBox* CheckBoxClearMeasurementFile = nullptr;
  QPushButton* BtnSelectMeasurementFilename = nullptr;

 protected:
  void FormShow() override;
  void FormHide() override;

 private:
  void ShowDiffMapColorMap(bool shown);

  std::unique_ptr<TniReportComponentA> niReportComponentA1;
  // Compared, never followed, until found among the document's items.
  TObject* FDiffMapForm = nullptr;
};

void RegisterGenerateReportInspectionForm();
