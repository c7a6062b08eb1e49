/*
 * Builds the settings editors of the curvature and edge-mark features and registers both under
 * their class names at program start. Values travel in two directions: GetSettingsFromFeature
 * fills the controls from the feature, and CopySettingsToFeature writes them back. Both look the
 * feature up through Feature() and do nothing when it is null or of another class.
 * FLoadingSettings is raised during a fill and blocks the write-back until the controls hold their
 * new values. Apply runs the base class first and then fills the controls again.
 */
#include "editing/qt/OAnalysisFeatureBaseFormsUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <cmath>

#include "editing/OCurvatureFeatureUnit.h"
#include "editing/OEdgeMarkFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// A float holds 1e6 exactly, so the casts to float in the write-back do not shift this upper
// limit.
constexpr double kLargest = 1e6;

// The group "Settings" alone in the editor's client.
TvoGroup* SettingsGroup(QWidget* client) {
  // This becomes the client's own layout. A QWidget keeps the first layout it is given, so the
  // helper can serve a client only once.
  auto* layout = new QVBoxLayout(client);
  layout->setContentsMargins(0, 0, 0, 0);
  TvoGroup* group = NewGroup(client, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  layout->addWidget(group);
  return group;
}

// Rounds to the nearest whole number where a bare cast would cut: 5.9999 gives 6, not 5. In the
// default rounding mode a tie goes to the even neighbour, so 2.5 gives 2. The edits passed in end
// at 100000, so the result fits an int32_t.
int32_t Whole(const TPBNumEdit* edit) { return static_cast<int32_t>(std::nearbyint(edit->GetValue())); }

}  // namespace

// ---- Curvature

TOCurvatureFeatureBaseForm::TOCurvatureFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Curvature"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  GroupSettings = SettingsGroup(ClientPanel);
  auto* grid = new QGridLayout(GroupSettings);
  PBNumEditRadius = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditRadius", 0, kLargest, 4, 2);
  TntCheckBoxAuto = NewCheckBox(GroupSettings, "TntCheckBoxAuto", "Automatic radius", true);
  PBNumEditEdgeValue = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditEdgeValue", 0, kLargest, 0.02, 2);
  PBNumEditEdgeLength = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditEdgeLength", 0, 100000, 6, 0);
  PBNumEditGrayLevel = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditGrayLevel", 0, kLargest, 0.01, 4);
  AddRow(grid, "lblRadius", "Search radius", PBNumEditRadius, TntCheckBoxAuto);
  AddRow(grid, "lblEdgeValue", "Edge Threshold", PBNumEditEdgeValue);
  AddRow(grid, "lblEdgeLength", "Edge Test Length", PBNumEditEdgeLength);
  AddRow(grid, "lblGrayLevel", "Gray Color Level", PBNumEditGrayLevel);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {PBNumEditRadius, PBNumEditEdgeValue, PBNumEditEdgeLength, PBNumEditGrayLevel},
                      {TntCheckBoxAuto});
}

// A null feature and one of another class both come out as null, so callers need a single test.
TOCurvatureFeature* TOCurvatureFeatureBaseForm::Feature() const {
  return dynamic_cast<TOCurvatureFeature*>(GetFeature());
}

// Without the FLoadingSettings test, a write-back set off by the first control being filled would
// put the old contents of the remaining controls into the feature.
void TOCurvatureFeatureBaseForm::CopySettingsToFeature() {
  TOCurvatureFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->Radius = static_cast<float>(PBNumEditRadius->GetValue());
  f->Auto = TntCheckBoxAuto->isChecked();
  f->EdgeValue = static_cast<float>(PBNumEditEdgeValue->GetValue());
  f->EdgeLength = Whole(PBNumEditEdgeLength);
  f->GrayLevel = static_cast<float>(PBNumEditGrayLevel->GetValue());
}

void TOCurvatureFeatureBaseForm::GetSettingsFromFeature() {
  TOCurvatureFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  PBNumEditRadius->SetValue(f->Radius);
  TntCheckBoxAuto->setChecked(f->Auto);
  PBNumEditEdgeValue->SetValue(f->EdgeValue);
  PBNumEditEdgeLength->SetValue(f->EdgeLength);
  PBNumEditGrayLevel->SetValue(f->GrayLevel);
  FLoadingSettings = false;
}

// The refill has to come second: before the base call it would replace what the user typed with
// the feature's stored values.
void TOCurvatureFeatureBaseForm::BtnApplyClick() {
  TOFeatureBaseForm::BtnApplyClick();
  GetSettingsFromFeature();
}

// ---- Edge mark

TOEdgeMarkFeatureBaseForm::TOEdgeMarkFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("EdgeMark"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  GroupSettings = SettingsGroup(ClientPanel);
  auto* grid = new QGridLayout(GroupSettings);
  PBNumEditEdgeValue = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditEdgeValue", 0, kLargest, 0.05, 2);
  PBNumEditEdgeLength = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEditEdgeLength", 0, 100000, 4, 0);
  AddRow(grid, "lblEdgeValue", "Edge Threshold", PBNumEditEdgeValue);
  AddRow(grid, "lblEdgeLength", "Edge Length", PBNumEditEdgeLength);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {PBNumEditEdgeValue, PBNumEditEdgeLength});
}

TOEdgeMarkFeature* TOEdgeMarkFeatureBaseForm::Feature() const { return dynamic_cast<TOEdgeMarkFeature*>(GetFeature()); }

void TOEdgeMarkFeatureBaseForm::CopySettingsToFeature() {
  TOEdgeMarkFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  f->EdgeValue = static_cast<float>(PBNumEditEdgeValue->GetValue());
  f->EdgeLength = Whole(PBNumEditEdgeLength);
}

void TOEdgeMarkFeatureBaseForm::GetSettingsFromFeature() {
  TOEdgeMarkFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  PBNumEditEdgeValue->SetValue(f->EdgeValue);
  PBNumEditEdgeLength->SetValue(f->EdgeLength);
  FLoadingSettings = false;
}

// Same order as in the curvature editor, for the same reason.
void TOEdgeMarkFeatureBaseForm::BtnApplyClick() {
  TOFeatureBaseForm::BtnApplyClick();
  GetSettingsFromFeature();
}

// ---- Registration

void RegisterAnalysisFeatureEditors() {
  RegisterEditingEditor<TOCurvatureFeatureBaseForm>("TOCurvatureFeatureBaseForm");
  RegisterEditingEditor<TOEdgeMarkFeatureBaseForm>("TOEdgeMarkFeatureBaseForm");
}

namespace {
// The comma expression runs the registration and then yields true, so initialising this constant
// is what registers both editors.
const bool kOAnalysisFeatureBaseFormsRegistered = (RegisterAnalysisFeatureEditors(), true);
}  // namespace
