/*
 * Lets the user tune and steer the trace of a centre line and shows its result in the 3D view.
 * Numbers travel between the edits and the feature through a pair of copy methods, and a loading
 * flag keeps the two directions apart. A left click turns the pixel into a ray, intersects it with
 * the feature's model, stores the hit as the guess and runs Apply. Drawing reads the feature's
 * results straight from its fields, so it shows whatever the last trace left there. A constant
 * initialised at load time registers the editor under its class name.
 */
#include "editing/qt/OExtractCenterLineFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QCheckBox>
#include <QGridLayout>
#include <QVBoxLayout>
#include <algorithm>

#include "editing/BallPickingUnit.h"
#include "editing/OExtractCenterLineFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

// The bytes run alpha, blue, green, red from the top, so 0xFFFF0000 is opaque blue and 0xFF0000FF
// opaque red.
constexpr TColor kGuessColour = static_cast<TColor>(0xFFFF0000u);
constexpr TColor kCentreColour = static_cast<TColor>(0xFF008000u);
constexpr TColor kAxisColour = static_cast<TColor>(0xFF0000FFu);
constexpr float kHeadAngle = 35.0f;
constexpr float kHeadLength = 0.5f;

// The nearest crossing of the ray with the model's facets; false for a
// miss.
bool PickOnModel(TSysModel& model, const TVector3f& origin, const TVector3f& direction, TVector3f& hit) {
  // The search also yields the facet it met, but the caller needs the point alone, so the facet is
  // dropped.
  TSysFacet* facet = nullptr;
  return FirstFacetOnRay(model, origin, direction, facet, hit);
}

}  // namespace

TOExtractCenterLineFeatureBaseForm::TOExtractCenterLineFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Center Line"));
  // Changing window flags hides a visible window in Qt, so this belongs in the constructor, before
  // the form is shown.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  CheckBoxAuto = NewCheckBox(GroupSettings, "CheckBoxAuto", "Auto find top", true);
  grid->addWidget(CheckBoxAuto, 0, 0, 1, 2);
  // The numbers after the name are minimum, maximum and starting value: this one runs from 0 to
  // 1000 and starts at 2.5. The step length below starts its range at 0.01 instead of 0, which
  // keeps a zero step out of the edit.
  SpinEditStopRadius = NewRangeEdit<TPBSuperSpin>(GroupSettings, "SpinEditStopRadius", 0, 1000, 2.5, 2, 0.05);
  PBNumEdit1 = NewRangeEdit<TPBNumEdit>(GroupSettings, "PBNumEdit1", 0.01, 1000, 2, 2);
  PBSuperSpin1 = NewRangeEdit<TPBSuperSpin>(GroupSettings, "PBSuperSpin1", 0, 100000, 30, 2, 0.05);
  AddRow(grid, "lblStopRadius", "Stop criteria", SpinEditStopRadius);
  AddRow(grid, "lblStepLength", "Step length", PBNumEdit1);
  AddRow(grid, "lblStopLength", "Stop length", PBSuperSpin1);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {SpinEditStopRadius, PBNumEdit1, PBSuperSpin1}, {CheckBoxAuto});
}

// Null both when no feature is attached and when the attached one is of another class, so the
// callers test the result before using it.
TOExtractCenterLineFeature* TOExtractCenterLineFeatureBaseForm::Feature() const {
  return dynamic_cast<TOExtractCenterLineFeature*>(GetFeature());
}

void TOExtractCenterLineFeatureBaseForm::CopySettingsToFeature() {
  TOExtractCenterLineFeature* f = Feature();
  // While GetSettingsFromFeature fills the controls, a copy back would mix old and new values.
  // With 4 in the feature and 2.5 still in the edit, a copy made right after the check box changed
  // would overwrite the 4 before it was read.
  if (FLoadingSettings || !f) return;
  f->bAuto = CheckBoxAuto->isChecked();
  f->fStopRadiusFactor = static_cast<float>(SpinEditStopRadius->GetValue());
  f->fStepLength = static_cast<float>(PBNumEdit1->GetValue());
  f->fStopLength = static_cast<float>(PBSuperSpin1->GetValue());
}

void TOExtractCenterLineFeatureBaseForm::GetSettingsFromFeature() {
  TOExtractCenterLineFeature* f = Feature();
  if (!f) return;
  // Stays set until the last control holds its new value; a return added between here and the
  // reset would block later copies to the feature.
  FLoadingSettings = true;
  CheckBoxAuto->setChecked(f->bAuto);
  SpinEditStopRadius->SetValue(f->fStopRadiusFactor);
  PBNumEdit1->SetValue(f->fStepLength);
  PBSuperSpin1->SetValue(f->fStopLength);
  FLoadingSettings = false;
}

void TOExtractCenterLineFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TOExtractCenterLineFeature* f = Feature();
  // The test looks at the held buttons in the shift state, not at the button that caused the
  // event.
  if (!f || !FAssemblyForm || !shift.Contains(ssLeft)) return;
  TSysModel* model = f->GetInputModel() ? f->GetInputModel() : f->OutputMesh();
  if (!model) return;
  TVector3f origin, direction;
  FAssemblyForm->WindowToWorld(origin, direction, x, y);
  TVector3f hit;
  if (!PickOnModel(*model, origin, direction, hit)) return;
  // The guess has to be stored before Apply, since the trace that Apply starts reads it from the
  // feature.
  f->ptEndGuess = hit;
  BtnApplyClick();
}

void TOExtractCenterLineFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOExtractCenterLineFeature* f = Feature();
  // Opaque shapes, drawn once per frame.
  if (!f || mode != 0) return;
  // Blending and lighting are set here explicitly, because the state left by earlier drawing is
  // not known.
  glDisable(GL_BLEND);
  glEnable(GL_LIGHTING);
  DrawSphere3D(f->ptEndGuess, kGuessColour, 10, 0.5f);
  // Each arrow points back up the line, from point i + 1 to point i.
  const int32_t n = std::min<int32_t>(f->CentreCount, static_cast<int32_t>(f->CentrePoints.size()));
  // The count is capped by the size of the array, so a larger CentreCount cannot index past its
  // end. Four points give three arrows; none or one gives no arrow.
  for (int32_t i = 0; i + 1 < n; ++i)
    DrawArrow3D(f->CentrePoints[i + 1], f->CentrePoints[i], kCentreColour, kCentreColour, kHeadAngle, kHeadLength,
                0.2f);
  DrawArrow3D(f->AxisStart, f->AxisEnd, kAxisColour, kAxisColour, kHeadAngle, kHeadLength, 0.05f);
}

void RegisterExtractCenterLineEditor() {
  RegisterEditingEditor<TOExtractCenterLineFeatureBaseForm>("TOExtractCenterLineFeatureBaseForm");
}

namespace {
// The comma operator runs the registration while this constant is initialised, normally before
// main, so the editor registry must already be usable during static initialisation. The value
// itself carries no information.
const bool kOExtractCenterLineFeatureBaseFormRegistered = (RegisterExtractCenterLineEditor(), true);
}  // namespace
