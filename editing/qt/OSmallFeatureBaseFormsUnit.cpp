/*
 * Builds three small feature editors that share one pattern. GetSettingsFromFeature fills the
 * controls from the feature, and CopySettingsToFeature writes them back. FLoadingSettings is up
 * during the fill, so a copy requested by a control's change signal is refused until all values
 * are in. A feature of another class, or none, makes both directions do nothing. The editors are
 * registered by class name during static initialization.
 */
#include "editing/qt/OSmallFeatureBaseFormsUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>
#include <cmath>

#include "editing/ODebugFeatureUnit.h"
#include "editing/OFastDecimateFeatureUnit.h"
#include "editing/OPrepareCADModelFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The layout is owned by the widget it is created on, so callers do not delete it.
QVBoxLayout* ClientLayout(QWidget* client) {
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(5);
  return layout;
}

}  // namespace

// ---- Fast decimate

TOFastDecimateFeatureBaseForm::TOFastDecimateFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Fast Decimate"));
  // Takes the minimize, maximize and close buttons off the title bar and keeps the other window
  // flags.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  QVBoxLayout* client = ClientLayout(ClientPanel);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  // The upper limit of 2100000000 stays below the int32 maximum of 2147483647, so the cast in
  // CopySettingsToFeature cannot overflow.
  PBNumEdit1 = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEdit1", 0, 2100000000.0, 5000, 0);
  PBNumEditArea = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditArea", 0, 1e9, 0.03, 3);
  AddRow(grid, "lblFacetCount", "Facet Count After", PBNumEdit1);
  AddRow(grid, "lblFacetArea", "Minimum Facet Area After", PBNumEditArea);
  TntCheckBox1 = NewCheckBox(GroupSettings, "TntCheckBox1", "Work only on selected", false);
  // rowCount() is the first row after those AddRow made; the box spans both the label and the edit
  // column.
  grid->addWidget(TntCheckBox1, grid->rowCount(), 0, 1, 2);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {PBNumEdit1, PBNumEditArea}, {TntCheckBox1});
}

TOFastDecimateFeature* TOFastDecimateFeatureBaseForm::Feature() const {
  // The cast gives null for a missing feature and for one of another class, so callers test a
  // single pointer.
  return dynamic_cast<TOFastDecimateFeature*>(GetFeature());
}

void TOFastDecimateFeatureBaseForm::CopySettingsToFeature() {
  TOFastDecimateFeature* f = Feature();
  // Copying during a load would damage the feature: once the facet count is set, the area edit
  // still shows its old value, and a copy at that moment would overwrite the area not yet read.
  if (FLoadingSettings || !f) return;
  // Rounds before the cast, which alone would cut 4999.9999 down to 4999 instead of giving 5000.
  f->iFacetCount = static_cast<int32_t>(std::nearbyint(PBNumEdit1->GetValue()));
  f->fFacetArea = static_cast<float>(PBNumEditArea->GetValue());
  f->bSelected = TntCheckBox1->isChecked();
}

void TOFastDecimateFeatureBaseForm::GetSettingsFromFeature() {
  TOFastDecimateFeature* f = Feature();
  // Without a feature the controls keep what they show, and the loading flag is not touched.
  if (!f) return;
  FLoadingSettings = true;
  PBNumEdit1->SetValue(f->iFacetCount);
  PBNumEditArea->SetValue(f->fFacetArea);
  TntCheckBox1->setChecked(f->bSelected);
  FLoadingSettings = false;
}

// ---- Prepare CAD model

TOPrepareCADModelFeatureBaseForm::TOPrepareCADModelFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Prepare CAD Model"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* row = new QHBoxLayout(ClientPanel);
  row->setContentsMargins(0, 0, 0, 0);
  row->addWidget(NewLabel(ClientPanel, "lblMethod", "Method", "!Mordana_OPrepareCADModelFBF_Method"));
  // In the order of the method enumeration.
  ComboBoxMethod =
      NewComboBox(ClientPanel, "ComboBoxMethod", {QStringLiteral("Decimate"), QStringLiteral("Refine")}, 0);
  row->addWidget(ComboBoxMethod, 1);
  // Apply becomes available only when the user changes the method; filling the box from the
  // feature must not look like an edit.
  connect(ComboBoxMethod, &QComboBox::currentIndexChanged, this, [this] {
    if (!FLoadingSettings) SetApplyEnabled(true);
  });
}

TOPrepareCADModelFeature* TOPrepareCADModelFeatureBaseForm::Feature() const {
  return dynamic_cast<TOPrepareCADModelFeature*>(GetFeature());
}

void TOPrepareCADModelFeatureBaseForm::CopySettingsToFeature() {
  TOPrepareCADModelFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  // Every index other than pcmm_Refine, including -1 for an empty choice, is stored as
  // pcmm_Decimate, so the feature always gets a valid method.
  f->Method = ComboBoxMethod->currentIndex() == pcmm_Refine ? pcmm_Refine : pcmm_Decimate;
}

void TOPrepareCADModelFeatureBaseForm::GetSettingsFromFeature() {
  TOPrepareCADModelFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  // The method value serves directly as the item index, so a new method needs its item at the
  // matching position.
  ComboBoxMethod->setCurrentIndex(f->Method);
  FLoadingSettings = false;
}

// ---- Gaussian noise

TODebugFeatureBaseForm::TODebugFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("ODebugFeatureBaseForm"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  QVBoxLayout* client = ClientLayout(ClientPanel);
  GroupGauss = NewGroup(ClientPanel, "GroupGauss", "Add Gaussian Noise", nullptr);
  auto* grid = new QGridLayout(GroupGauss);
  // The mean may be negative and shift values either way, while the standard deviation is kept at
  // zero or above by its range.
  PBSMeanGauss = NewRangeEdit<TPBSuperSpin>(GroupGauss, "PBSMeanGauss", -100, 100, 0, 4, 0.002);
  PBSStdGauss = NewRangeEdit<TPBSuperSpin>(GroupGauss, "PBSStdGauss", 0, 100, 0.02, 4, 0.002);
  AddRow(grid, "lblMeanGauss", "Mean", PBSMeanGauss);
  AddRow(grid, "lblStdGauss", "Std", PBSStdGauss);
  ChBoxOnlySelected = NewCheckBox(GroupGauss, "ChBoxOnlySelected", "Only Selected", false);
  grid->addWidget(ChBoxOnlySelected, grid->rowCount(), 0, 1, 2);
  client->addWidget(GroupGauss);
  FitGroups({GroupGauss}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {PBSMeanGauss, PBSStdGauss}, {ChBoxOnlySelected});
}

TODebugFeature* TODebugFeatureBaseForm::Feature() const { return dynamic_cast<TODebugFeature*>(GetFeature()); }

void TODebugFeatureBaseForm::CopySettingsToFeature() {
  TODebugFeature* f = Feature();
  // The same guard as in the other editors: a partly filled form must not reach the feature.
  if (FLoadingSettings || !f) return;
  f->MeanGauss = PBSMeanGauss->GetValue();
  f->StdGauss = PBSStdGauss->GetValue();
  f->OnlySelected = ChBoxOnlySelected->isChecked();
}

void TODebugFeatureBaseForm::GetSettingsFromFeature() {
  TODebugFeature* f = Feature();
  if (!f) return;
  // The flag stays up across all three assignments, because each one may emit a change signal.
  FLoadingSettings = true;
  PBSMeanGauss->SetValue(f->MeanGauss);
  PBSStdGauss->SetValue(f->StdGauss);
  ChBoxOnlySelected->setChecked(f->OnlySelected);
  FLoadingSettings = false;
}

// ---- Registration

void RegisterSmallFeatureEditors() {
  // The string has to match the class name, since the editor is registered under it.
  RegisterEditingEditor<TOFastDecimateFeatureBaseForm>("TOFastDecimateFeatureBaseForm");
  RegisterEditingEditor<TOPrepareCADModelFeatureBaseForm>("TOPrepareCADModelFeatureBaseForm");
  RegisterEditingEditor<TODebugFeatureBaseForm>("TODebugFeatureBaseForm");
}

namespace {
// Initializing this constant performs the registration before the editors are needed; its value is
// not used.
const bool kOSmallFeatureBaseFormsRegistered = (RegisterSmallFeatureEditors(), true);
}  // namespace
