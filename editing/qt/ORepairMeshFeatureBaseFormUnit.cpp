/*
 * Lets the user choose how many mesh repair steps to run and shows, per step, how many defects
 * were found and removed. The steps are cumulative: the ticks form an unbroken run from the first
 * row, so the feature stores just their number. Showing the form counts defects in the input mesh,
 * and Apply counts again in the output mesh and compares the two. The found labels hold the
 * earlier counts between those moments.
 */
#include "editing/qt/ORepairMeshFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "editing/ORepairMeshFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/voGroupControlUnit.h"

TORepairMeshFeatureBaseForm::TORepairMeshFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Repair mesh"));
  // Qt hides a visible window when its flags change, so this is done here, before the form is
  // first shown.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  grid->setHorizontalSpacing(12);
  grid->addWidget(NewLabel(GroupSettings, "lblTryToRemove", "Try to remove"), 0, 0, 1, 2);
  grid->addWidget(NewLabel(GroupSettings, "lblFound", "Found"), 0, 2);
  grid->addWidget(NewLabel(GroupSettings, "lblRemoved", "Removed"), 0, 3);
  // Rows count from 0 but steps, widget names and grid rows from 1, as grid row 0 holds the
  // headings: i = 0 gives chbox1, step 1, grid row 1.
  for (int i = 0; i < kRows; ++i) {
    const QByteArray n = QByteArray::number(i + 1);
    chbox[i] = NewCheckBox(GroupSettings, ("chbox" + n).constData(), "", true);
    grid->addWidget(chbox[i], i + 1, 0);
    grid->addWidget(NewLabel(GroupSettings, ("lblStep" + n).constData(), TORepairMeshFeature::StepLabel(i + 1)), i + 1,
                    1);
    lblFound[i] = NewLabel(GroupSettings, ("lblFound" + n).constData(), "---");
    lblRemoved[i] = NewLabel(GroupSettings, ("lblRemoved" + n).constData(), "---");
    grid->addWidget(lblFound[i], i + 1, 2, Qt::AlignRight);
    grid->addWidget(lblRemoved[i], i + 1, 3, Qt::AlignRight);
    // Connected after the box was created ticked, so that first tick triggers nothing. The flag
    // keeps ticks set by GetSettingsFromFeature from cascading.
    connect(chbox[i], &QCheckBox::toggled, this, [this, i] {
      if (!FLoadingSettings) CheckBoxClick(i);
    });
  }
  grid->setColumnStretch(1, 1);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
}

// Gives null when there is no feature or it is of another type, so callers test the result.
TORepairMeshFeature* TORepairMeshFeatureBaseForm::Feature() const {
  return dynamic_cast<TORepairMeshFeature*>(GetFeature());
}

// Ticking a row ticks all rows before it, and clearing one clears all after it: with rows 0 to 3
// ticked, clearing row 1 leaves only row 0. Each setChecked may re-enter this method through
// toggled, but Qt emits that only on a real change, so the calls die out.
void TORepairMeshFeatureBaseForm::CheckBoxClick(int index) {
  if (chbox[index]->isChecked()) {
    for (int i = 0; i < index; ++i) chbox[i]->setChecked(true);
  } else {
    for (int i = index + 1; i < kRows; ++i) chbox[i]->setChecked(false);
  }
  SetApplyEnabled(true);
}

void TORepairMeshFeatureBaseForm::CopySettingsToFeature() {
  TORepairMeshFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  int ticked = 0;
  // The sum equals the last step to run only because the ticks have no gaps: rows 0 to 2 ticked
  // gives 3.
  for (QCheckBox* box : chbox) ticked += box->isChecked();
  f->RepairSteps = ticked;
}

void TORepairMeshFeatureBaseForm::GetSettingsFromFeature() {
  TORepairMeshFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  SetApplyEnabled(true);
  for (int i = 0; i < kRows; ++i) {
    // RepairSteps of 2 ticks rows 0 and 1 and clears the rest.
    chbox[i]->setChecked(f->RepairSteps >= i + 1);
    lblFound[i]->setText(QStringLiteral("-"));
    lblRemoved[i]->setText(QStringLiteral("-"));
  }
  FLoadingSettings = false;
}

void TORepairMeshFeatureBaseForm::FormShow() {
  // Themed on the first show only, before the base class shows the form.
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
  TORepairMeshFeature* f = Feature();
  // Without an input mesh the labels keep their dashes, which BtnApplyClick reads as zero.
  if (!f || !f->GetInputModel()) return;
  for (int i = 0; i < kRows; ++i)
    lblFound[i]->setText(QString::number(TORepairMeshFeature::CountRepairStep(i + 1, *f->GetInputModel())));
}

void TORepairMeshFeatureBaseForm::BtnApplyClick() {
  // The base class handles the click first, since the counts below come from the output mesh it
  // leaves.
  TOFeatureBaseForm::BtnApplyClick();
  TORepairMeshFeature* f = Feature();
  if (f && f->OutputMesh()) {
    for (int i = 0; i < kRows; ++i) {
      const int32_t after = TORepairMeshFeature::CountRepairStep(i + 1, *f->OutputMesh());
      bool whole = false;
      int32_t before = lblFound[i]->text().toInt(&whole);
      if (!whole) before = 0;
      QString text;
      // With 12 found, 5 left shows 7, none left shows All, and 12 or more left shows None.
      if (after == 0)
        text = QStringLiteral("All");
      else if (after < before)
        text = QString::number(before - after);
      else
        text = QStringLiteral("None");
      lblRemoved[i]->setText(text);
    }
  }
  // Apply stays off until a tick changes or settings are loaded again.
  SetApplyEnabled(false);
}

void TORepairMeshFeatureBaseForm::GroupSettingsCollapse() { FitEditorToGroups(ClientPanel, this); }

void RegisterRepairMeshEditor() { RegisterEditingEditor<TORepairMeshFeatureBaseForm>("TORepairMeshFeatureBaseForm"); }

namespace {
const bool kORepairMeshFeatureBaseFormRegistered = (RegisterRepairMeshEditor(), true);
}  // namespace
