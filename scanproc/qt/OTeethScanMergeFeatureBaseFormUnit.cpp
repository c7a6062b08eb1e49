/*
 * Shows the merge feature's reject distance, overlap switch and error in one settings group and
 * writes the first two back. GetSettingsFromFeature fills the widgets from the feature and
 * CopySettingsToFeature takes the reverse path, with FLoadingSettings raised during the fill so
 * that a load does not count as an edit. An edit enables Apply; BtnApplyClick disables it again
 * after rereading the feature. The linked die goes another way: BtnAddClick hands it to the
 * feature at once, without waiting for Apply.
 */
#include "scanproc/qt/OTeethScanMergeFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <memory>
#include <string>

#include "features/FeatureEditor.h"
#include "features/LinkCandidate.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "platform/FormatText.h"
#include "scanproc/features/OTeethScanMergeFeatureUnit.h"
#include "scanproc/qt/EditorHeightsQt.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

TOTeethScanMergeFeatureBaseForm::TOTeethScanMergeFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Teeth Scan Merge"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", nullptr);
  auto* grid = new QGridLayout(GroupSettings);
  grid->addWidget(NewLabel(GroupSettings, "lblTeethToAdd", "Teeth to add"), 0, 0, 1, 2);
  ListBoxFeatureLinks = new QListWidget(GroupSettings);
  ListBoxFeatureLinks->setObjectName(QStringLiteral("ListBoxFeatureLinks"));
  ListBoxFeatureLinks->setMaximumHeight(48);
  grid->addWidget(ListBoxFeatureLinks, 1, 0);
  BtnAdd = NewButton(GroupSettings, "BtnAdd", "Add", nullptr);
  grid->addWidget(BtnAdd, 1, 1);
  TntLabelError = NewLabel(GroupSettings, "TntLabelError", "Error:");
  grid->addWidget(TntLabelError, 2, 0, 1, 2);
  grid->addWidget(NewLabel(GroupSettings, "lblRejectDist", "Reject dist"), 3, 0);
  PBNumEdit1 = new TPBNumEdit(GroupSettings);
  PBNumEdit1->setObjectName(QStringLiteral("PBNumEdit1"));
  PBNumEdit1->SetDecimals(3);
  PBNumEdit1->SetValue(3.0);
  grid->addWidget(PBNumEdit1, 3, 1);
  CheckOnlyRemove = NewCheckBox(GroupSettings, "CheckOnlyRemove", "Only Remove Overlapping Mesh", false);
  grid->addWidget(CheckOnlyRemove, 4, 0, 1, 2);
  client->addWidget(GroupSettings);
  client->addStretch(1);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  AllowFormHeight(this);
  connect(BtnAdd, &QPushButton::clicked, this, [this] { BtnAddClick(); });
  const auto changed = [this] {
    if (!FLoadingSettings) SetApplyEnabled(true);
  };
  // Hooked up after the starting value 3.0 was set, so building the form does not enable Apply.
  PBNumEdit1->OnChangeValue = [changed](TObject*) { changed(); };
  // Qt sends clicked for the user's click but not for setChecked, so loading the box never reaches
  // this handler.
  connect(CheckOnlyRemove, &QCheckBox::clicked, this, changed);
}

// Null when there is no feature or it is of another class, which is why each caller tests the
// result first.
TOTeethScanMergeFeature* TOTeethScanMergeFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTeethScanMergeFeature*>(GetFeature());
}

void TOTeethScanMergeFeatureBaseForm::GetSettingsFromFeature() {
  TOTeethScanMergeFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  PBNumEdit1->SetValue(f->fRejectDist);
  CheckOnlyRemove->setChecked(f->OnlyRemoveOverlappingMesh);
  TntLabelError->setText(QString::fromStdString(Format("Error: %.3f", {f->RegisterError})));
  FLoadingSettings = false;
}

void TOTeethScanMergeFeatureBaseForm::CopySettingsToFeature() {
  TOTeethScanMergeFeature* f = Feature();
  // During a fill the widgets hold a mix of old and new values, and copying then would write that
  // mix back to the feature.
  if (!f || FLoadingSettings) return;
  f->fRejectDist = static_cast<float>(PBNumEdit1->GetValue());
  f->OnlyRemoveOverlappingMesh = CheckOnlyRemove->isChecked();
}

// Starts from an empty list and adds at most one name, so calling it again after a new link
// replaces the entry instead of repeating it.
void TOTeethScanMergeFeatureBaseForm::FeatureFormShown() {
  ListBoxFeatureLinks->clear();
  TOTeethScanMergeFeature* f = Feature();
  if (!f || !f->GetDestinationFeature() || !FAssemblyForm) return;
  std::string name;
  FAssemblyForm->GetFeatureName(f->GetDestinationFeature(), name);
  ListBoxFeatureLinks->addItem(QString::fromStdString(name));
}

void TOTeethScanMergeFeatureBaseForm::BtnAddClick() {
  TOTeethScanMergeFeature* f = Feature();
  if (!f) return;
  // The linked model itself is fetched at every rebuild.
  if (auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm))) f->LinkFeature(candidate);
  FeatureFormShown();
}

void TOTeethScanMergeFeatureBaseForm::GroupSettingsCollapse() { SetFormHeight(this, GroupSettings->height() + 72); }

void TOTeethScanMergeFeatureBaseForm::BtnApplyClick() {
  TOFeatureBaseForm::BtnApplyClick();
  // Rereads the feature so that the error label shows the RegisterError it holds after the apply.
  GetSettingsFromFeature();
  SetApplyEnabled(false);
}

void RegisterTeethScanMergeEditor() {
  RegisterFeatureEditorClass("TOTeethScanMergeFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOTeethScanMergeFeatureBaseForm>(document);
                             });
}

namespace {
// The comma expression runs the registration while this unit's statics are initialised, then
// yields true as the constant's value.
const bool kOTeethScanMergeFeatureBaseFormRegistered = (RegisterTeethScanMergeEditor(), true);
}  // namespace
