/*
 * Builds the editor windows for offsetting, decimating and refining a mesh, and carries values
 * between their controls and the edited feature. Loading raises FLoadingSettings while it fills
 * the controls, so that their change handlers neither enable Apply nor overwrite each other, and
 * copying back does nothing while the flag is up. The decimate and refine editors take their
 * layout and wiring from a common base and supply their own rule for turning a facet count into a
 * percentage and back. The editors register themselves during static initialisation.
 */
#include "editing/qt/OMeshStepFeatureBaseFormsUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

#include "editing/OMeshStepFeaturesUnit.h"
#include "editing/ORefineFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

// ---- Offset surface

TOOffsetSurfaceFeatureBaseForm::TOOffsetSurfaceFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Offset surface"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  grid->addWidget(NewLabel(GroupSettings, "lblOffset", "Offset", "!Mordana_OOffsetSurfaceFeature_Offset"), 0, 0);
  PBSpinEditOffset = new TPBNumEdit(GroupSettings);
  PBSpinEditOffset->setObjectName(QStringLiteral("PBSpinEditOffset"));
  // Negative offsets are accepted as well as positive ones. The increment equals the last of the
  // two decimals, so one step always shows.
  PBSpinEditOffset->SetMinValue(-1e6L);
  PBSpinEditOffset->SetMaxValue(1e6L);
  PBSpinEditOffset->SetDecimals(2);
  PBSpinEditOffset->SetIncrement(0.01L);
  grid->addWidget(PBSpinEditOffset, 0, 1);
  grid->addWidget(NewLabel(GroupSettings, "lblOffsetUnit", "mm."), 0, 2);
  ChBoxCleanMesh = NewCheckBox(GroupSettings, "ChBoxCleanMesh", "Clean mesh", false,
                               "!Mordana_OOffsetSurfaceFeature_CleanBadTriangles");
  grid->addWidget(ChBoxCleanMesh, 1, 0, 1, 3);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { adjustSize(); });
  PBSpinEditOffset->OnChangeValue = [this](TObject*) {
    if (!FLoadingSettings) SetApplyEnabled(true);
  };
  // No loading check is needed here: clicked comes from the user, not from the setChecked call in
  // GetSettingsFromFeature.
  connect(ChBoxCleanMesh, &QCheckBox::clicked, this, [this] { SetApplyEnabled(true); });
}

// Null when no feature is attached or it is of another kind; the methods that copy settings test
// for that and then do nothing.
TOOffsetSurfaceFeature* TOOffsetSurfaceFeatureBaseForm::Feature() const {
  return dynamic_cast<TOOffsetSurfaceFeature*>(GetFeature());
}

void TOOffsetSurfaceFeatureBaseForm::CopySettingsToFeature() {
  TOOffsetSurfaceFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->Offset = static_cast<float>(PBSpinEditOffset->GetValue());
  f->CleanMesh = ChBoxCleanMesh->isChecked();
}

void TOOffsetSurfaceFeatureBaseForm::GetSettingsFromFeature() {
  TOOffsetSurfaceFeature* f = Feature();
  if (!f) return;
  // SetValue may run OnChangeValue, which would enable Apply although the user has changed
  // nothing; the flag holds that off until both controls are filled.
  FLoadingSettings = true;
  PBSpinEditOffset->SetValue(f->Offset);
  ChBoxCleanMesh->setChecked(f->CleanMesh);
  FLoadingSettings = false;
}

// ---- The shared layout of the decimate and refine editors

TOTargetCountFeatureBaseForm::TOTargetCountFeatureBaseForm(TComponent* owner, QWidget* window, const char* caption)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QString::fromLatin1(caption));
  // Changing window flags hides a visible widget in Qt, so this belongs in the constructor, before
  // the form is shown.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);
  GroupMethod = NewGroup(ClientPanel, "GroupMethod", "Method", nullptr);
  auto* method = new QVBoxLayout(GroupMethod);
  rbTrianglesAfter = new QRadioButton(QStringLiteral("Triangles after"), GroupMethod);
  rbTrianglesAfter->setObjectName(QStringLiteral("rbTrianglesAfter"));
  rbPercentage = new QRadioButton(QStringLiteral("Percentage of original"), GroupMethod);
  rbPercentage->setObjectName(QStringLiteral("rbPercentage"));
  method->addWidget(rbTrianglesAfter);
  method->addWidget(rbPercentage);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  editTrianglesAfter =
      AddNumEditRow(GroupSettings, *grid, 0, "editTrianglesAfter", "Triangles after", "lblTrianglesAfter");
  editTrianglesAfter->SetFormatString("0");
  editTrianglesAfter->SetMinValue(0);
  // Stays under the int32_t limit of 2147483647, because CopySettingsToFeature casts the rounded
  // value to that type.
  editTrianglesAfter->SetMaxValue(2100000000.0L);
  editPercentage = AddNumEditRow(GroupSettings, *grid, 1, "editPercentage", "Percentage", "lblPercentage");
  editPercentage->SetFormatString("0.##");
  editPercentage->SetMinValue(0);
  editPercentage->SetMaxValue(1e9L);
  client->addWidget(GroupMethod);
  client->addWidget(GroupSettings);
  FitGroups({GroupMethod, GroupSettings}, [this] { GroupMethodCollapse(); });
  for (QRadioButton* b : {rbTrianglesAfter, rbPercentage})
    connect(b, &QRadioButton::clicked, this, [this] {
      rbTrianglesAfterClick();
      SetApplyEnabled(true);
    });
  // Assigned after the limits above, since the handler calls editTrianglesAfterChange, which is
  // pure virtual here and must not be reached before a derived constructor runs. That function
  // writes the partner edit with FLoadingSettings raised, so the partner's own handler returns at
  // once and the two edits don't chase each other.
  for (TPBNumEdit* e : {editTrianglesAfter, editPercentage})
    e->OnChangeValue = [this](TObject*) {
      if (FLoadingSettings) return;
      editTrianglesAfterChange();
      SetApplyEnabled(true);
    };
}

// Also called after loading, because setting a radio button from code emits no clicked signal and
// the edits would keep their old enabled state.
void TOTargetCountFeatureBaseForm::rbTrianglesAfterClick() {
  editTrianglesAfter->setEnabled(rbTrianglesAfter->isChecked());
  editPercentage->setEnabled(!rbTrianglesAfter->isChecked());
}

void TOTargetCountFeatureBaseForm::GroupMethodCollapse() { FitEditorToGroups(ClientPanel, this); }

void TOTargetCountFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
}

// The base for converting between count and percentage. The input comes first because the
// percentage refers to the mesh before the operation. The result can be 0 for a mesh without
// facets, so callers that divide by it must check.
int32_t TOTargetCountFeatureBaseForm::ReferenceCount() const {
  auto* f = dynamic_cast<TOFeature*>(GetFeature());
  if (!f) return 10000;
  if (f->GetInputModel()) return f->GetInputModel()->Facets.Count;
  if (auto* out = dynamic_cast<TSysModel*>(f->GetOutputModel())) return out->Facets.Count;
  return 10000;
}

// ---- Decimate

TODecimateFeatureBaseForm::TODecimateFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOTargetCountFeatureBaseForm(owner, window, "Decimate") {}

TODecimateFeature* TODecimateFeatureBaseForm::Feature() const { return dynamic_cast<TODecimateFeature*>(GetFeature()); }

void TODecimateFeatureBaseForm::CopySettingsToFeature() {
  TODecimateFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->DecimateType = rbTrianglesAfter->isChecked() ? dtTrianglesAfter : dtPercentage;
  // Both numbers are stored whichever method is chosen; DecimateType records which one the user
  // picked.
  f->TrianglesAfterCount = static_cast<int32_t>(std::nearbyint(editTrianglesAfter->GetValue()));
  f->PercentageOfOriginal = static_cast<int32_t>(std::nearbyint(editPercentage->GetValue()));
}

void TODecimateFeatureBaseForm::GetSettingsFromFeature() {
  TODecimateFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  const bool count = f->DecimateType == dtTrianglesAfter;
  rbTrianglesAfter->setChecked(count);
  rbPercentage->setChecked(!count);
  if (count)
    editTrianglesAfter->SetValue(f->TrianglesAfterCount);
  else
    editPercentage->SetValue(f->PercentageOfOriginal);
  rbTrianglesAfterClick();
  FLoadingSettings = false;
}

// Converts the active edit into the other one, never going beyond the input itself. With 20000
// facets, a count of 5000 gives 25 percent, a count of 50000 would give 250 and is cut to 100, and
// 30 percent gives 6000 facets. An input without facets counts as 100 percent, which avoids a
// division by zero. Percentages are rounded to whole numbers, so 3333 of 10000 shows as 33.
void TODecimateFeatureBaseForm::editTrianglesAfterChange() {
  const long double n = ReferenceCount();
  FLoadingSettings = true;
  if (rbTrianglesAfter->isChecked())
    editPercentage->SetValue(n == 0 ? 100.0L
                                    : std::min(100.0L, std::nearbyint(editTrianglesAfter->GetValue() / n * 100)));
  else
    editTrianglesAfter->SetValue(std::min(n, std::nearbyint(n * editPercentage->GetValue() / 100)));
  FLoadingSettings = false;
}

// ---- Refine mesh

TORefineFeatureBaseForm::TORefineFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOTargetCountFeatureBaseForm(owner, window, "Refine") {
  // Replaces the shared lower limits of zero, which the decimate editor keeps.
  editTrianglesAfter->SetMinValue(1);
  editPercentage->SetMinValue(0.0001L);
}

TORefineFeature* TORefineFeatureBaseForm::Feature() const { return dynamic_cast<TORefineFeature*>(GetFeature()); }

void TORefineFeatureBaseForm::CopySettingsToFeature() {
  TORefineFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->bTrianglesAfter = rbTrianglesAfter->isChecked();
  f->TrianglesAfterCount = static_cast<int32_t>(std::nearbyint(editTrianglesAfter->GetValue()));
  f->PercentageOfOriginal = static_cast<int32_t>(std::nearbyint(editPercentage->GetValue()));
}

void TORefineFeatureBaseForm::GetSettingsFromFeature() {
  TORefineFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  rbTrianglesAfter->setChecked(f->bTrianglesAfter);
  rbPercentage->setChecked(!f->bTrianglesAfter);
  if (f->bTrianglesAfter)
    editTrianglesAfter->SetValue(f->TrianglesAfterCount);
  else
    editPercentage->SetValue(f->PercentageOfOriginal);
  rbTrianglesAfterClick();
  FLoadingSettings = false;
  // Fills in the edit of the method not chosen, which the branch above left alone. It must come
  // after the flag is lowered, because the call raises and lowers the same flag itself; made
  // earlier, it would end the protection before loading was done.
  editTrianglesAfterChange();
}

// Like the decimate conversion but without an upper cap, since refining adds facets: 50000 wanted
// from 20000 gives 250 percent, and 250 percent gives 50000 back. With no facets to compare with,
// the percentage keeps its former value.
void TORefineFeatureBaseForm::editTrianglesAfterChange() {
  const long double n = ReferenceCount();
  FLoadingSettings = true;
  if (rbTrianglesAfter->isChecked()) {
    if (n > 0) editPercentage->SetValue(std::nearbyint(editTrianglesAfter->GetValue() / n * 100));
  } else {
    editTrianglesAfter->SetValue(std::nearbyint(n * editPercentage->GetValue() / 100));
  }
  FLoadingSettings = false;
}

void TORefineFeatureBaseForm::BtnApplyClick() {
  TOTargetCountFeatureBaseForm::BtnApplyClick();
  // Asked after the base handler, so that the answer reflects the rebuild this click may have
  // caused.
  if (TORefineFeature* f = Feature(); f && f->GetRebuildSucceeded()) SetApplyEnabled(false);
}

void TORefineFeatureBaseForm::FormShow() {
  // Refining can be applied with the settings as they stand, without touching a control first.
  SetApplyEnabled(true);
  TOTargetCountFeatureBaseForm::FormShow();
}

// ---- Registration

void RegisterMeshStepEditors() {
  RegisterEditingEditor<TOOffsetSurfaceFeatureBaseForm>("TOOffsetSurfaceFeatureBaseForm");
  RegisterEditingEditor<TODecimateFeatureBaseForm>("TODecimateFeatureBaseForm");
  RegisterEditingEditor<TORefineFeatureBaseForm>("TORefineFeatureBaseForm");
}

namespace {
// The comma expression exists for its side effect: initialising the constant runs the
// registration, and the value true is not used.
const bool kOMeshStepFeatureBaseFormsRegistered = (RegisterMeshStepEditors(), true);
}  // namespace
