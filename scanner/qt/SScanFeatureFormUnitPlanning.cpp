// The scan form's motion-planning side: the "Motion Planning 2" page with
// the planned view of "Hole number:" and one of its configurations, the
// view cone and scan position of that configuration, the facet model over
// the document's view, "Save Facet Model", and the document's view kept as
// it was around a planner pass.

#include <GL/gl.h>

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QRadioButton>
#include <QTabWidget>
#include <cmath>
#include <numbers>

#include "features/AssyFormUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "scanner/planning/ibVisibilityCalculator.h"
#include "scanner/qt/SScanFeatureFormUnit.h"
#include "tools/qt/qeScanSelectionHandlerComponentA.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// The label code multiplies the planner's angles by this just before formatting them, so a
// rotation of pi / 2 reads as 90. The stored values stay in radians.
constexpr double kSScanFeatureFormUnitPlanningDegrees = 180 / std::numbers::pi;
constexpr int kPlanningPage = 3;
// The number of rays aimed at, not a limit: ShowEvaluation uses it to work out a whole-number step
// through the rim's vertices.
constexpr int32_t kConeRays = 16;

// A configuration holds a run along the linear axis, while the calibration matrices need one
// position, so the middle of the run stands for it: a run from 20 to 60 gives Linear 40. The cone
// and the object's placement both go through here, which keeps them in agreement.
TScanAxisPosition ScanPosition(const TkuEvalOcclusion& c) {
  TScanAxisPosition at;
  at.Rotation = static_cast<float>(c.BestAxisPosition[0]);
  at.Linear = static_cast<float>((c.BestLinearStart + c.BestLinearEnd) / 2);
  at.Swing = static_cast<float>(c.BestAxisPosition[2]);
  return at;
}

QString SScanFeatureFormUnitPlanningText(std::string_view pattern, std::initializer_list<TFormatArg> args) {
  return QString::fromStdString(Format(pattern, args));
}

}  // namespace

// Looked up from the number box at each call and not kept, so a planner pass that changes Motions
// leaves no stale pointer here. The result can be null, which callers must allow for.
TkuMotion* TSScanFeatureForm::ChosenView() const { return FSession->PlannedView(EditHoleNumber->GetValue()); }

// Null stands for "nothing to show": no view, a negative number or one past the end. With three
// configurations, 2 is the last valid number and 3 gives null. The pointer belongs to the view's
// Configurations and must not be deleted or kept.
const TkuEvalOcclusion* TSScanFeatureForm::ChosenConfiguration() const {
  const TkuMotion* view = ChosenView();
  if (view == nullptr) return nullptr;
  const int32_t k = editEval->GetValue();
  if (k < 0 || static_cast<size_t>(k) >= view->Configurations.size()) return nullptr;
  return view->Configurations[static_cast<size_t>(k)].get();
}

// Called in pairs around a planner pass: with true it copies the camera and object transform, with
// false it puts them back, drops the copies and refreshes the page for the new plan. Without a
// document view nothing is saved, and the closing call then skips the restore but still does the
// rest.
void TSScanFeatureForm::AdaptiveCalculation(bool starting) {
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (starting) {
    if (view == nullptr) return;
    // Clones are needed because the view goes on changing its own camera and transform objects
    // during the pass.
    FSavedCamera.reset(view->Camera->Clone());
    FSavedTransform.reset(view->ObjectTransform->Clone());
    return;
  }
  if (view != nullptr && FSavedCamera && FSavedTransform) {
    view->AnimateTransformTo(*FSavedTransform, /*Aligned=*/false, 0.3f);
    view->Camera->Assign(*FSavedCamera);
  }
  // Dropped even if they could not be restored, so that a later closing call cannot bring back the
  // view of an earlier pass.
  FSavedCamera.reset();
  FSavedTransform.reset();
  const int32_t views = static_cast<int32_t>(FSession->Planner().Motions.size());
  // Numbers count from 0: five motions allow 0 to 4. An empty plan gives 0 and not -1.
  EditHoleNumber->SetMaxValue(std::max(0, views - 1));
  if (TC1->currentIndex() == kPlanningPage) EditHoleNumberChange();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// The former hole number is not remembered, so the highlight is taken off every motion's loop
// before the chosen one gets it. Loops can be null.
void TSScanFeatureForm::EditHoleNumberChange() {
  for (const auto& m : FSession->Planner().Motions)
    if (m->Loop != nullptr) m->Loop->Highlighted = 0;
  ShowPlannedView(EditHoleNumber->GetValue());
  if (TkuMotion* view = ChosenView()) {
    if (view->Loop != nullptr) view->Loop->Highlighted = 1;
    // The limit follows the chosen view, as each view has its own number of configurations. It
    // must be set before ShowEvaluation, which reads editEval again through ChosenConfiguration.
    editEval->SetMaxValue(std::max(0, static_cast<int32_t>(view->Configurations.size()) - 1));
  }
  ShowEvaluation();
}

void TSScanFeatureForm::RadioButtonCamViewClick() { ShowEvaluation(); }

void TSScanFeatureForm::TC1Change(int index) {
  if (index == kPlanningPage) EditHoleNumberChange();
}

// Fills the labels from the view at index and the configuration in editEval. Without a
// configuration it clears them and leaves the two radio buttons with their bare captions, so no
// figures of another view stay on the page.
void TSScanFeatureForm::ShowPlannedView(int32_t index) {
  QLabel* labels[] = {LabelMPCriterion, LabelMPRotation, LabelMPLinear, LabelMPSwing, LabelMPVisibility, LabelMPLength};
  const TkuMotion* view = FSession->PlannedView(index);
  const TkuEvalOcclusion* c = nullptr;
  if (view != nullptr && !view->Configurations.empty()) {
    const size_t k = static_cast<size_t>(std::max(0, editEval->GetValue()));
    // editEval may still hold a number from a view with more configurations, so it is held to the
    // last one here: 4 in a view with two configurations shows number 1.
    c = view->Configurations[std::min(k, view->Configurations.size() - 1)].get();
  }
  if (c == nullptr) {
    for (QLabel* label : labels) label->clear();
    RadioButtonCamView->setText(QStringLiteral("Active Cameras: "));
    RadioButtonLaserView->setText(QStringLiteral("Active Lasers: "));
    return;
  }
  // The planned run and where the server really ran it, both in the
  // server's sign, the planned end nearer to the actual start first.
  const double a = view->ActualLinearStart, e = view->ActualLinearEnd;
  // The arrow tells whether the server ran the planned direction. Planned 10 to 50 and run from 48
  // to 12, the distances are 38 and 2, so the text pairs 50 (48) <- 10 (12).
  if (std::fabs(c->BestLinearStart - a) < std::fabs(c->BestLinearEnd - a))
    LabelMPLinear->setText(
        SScanFeatureFormUnitPlanningText("Linear : %f (%f) -> %f (%f)", {c->BestLinearStart, a, c->BestLinearEnd, e}));
  else
    LabelMPLinear->setText(
        SScanFeatureFormUnitPlanningText("Linear : %f (%f) <- %f (%f)", {c->BestLinearEnd, a, c->BestLinearStart, e}));
  LabelMPCriterion->setText(SScanFeatureFormUnitPlanningText(
      "Opt. criterion : %f (%d)", {c->BestCriterion, static_cast<int32_t>(view->EvaluationMethod)}));
  LabelMPRotation->setText(SScanFeatureFormUnitPlanningText(
      "Rotation : %f (%f)", {view->PathRotation * kSScanFeatureFormUnitPlanningDegrees,
                             view->ActualRotation * kSScanFeatureFormUnitPlanningDegrees}));
  LabelMPSwing->setText(
      SScanFeatureFormUnitPlanningText("Swing : %f", {c->BestAxisPosition[2] * kSScanFeatureFormUnitPlanningDegrees}));
  LabelMPVisibility->setText(SScanFeatureFormUnitPlanningText("Visibility : %f ", {c->BestVisibility * 100}));
  LabelMPLength->setText(SScanFeatureFormUnitPlanningText("Length : %f ", {view->Length}));
  std::string cameras = "Active Cameras: ", lasers = "Active Lasers: ";
  for (int32_t i = 0; i < kMotionCameraCount; ++i)
    if (c->UsesCamera(i)) cameras += Format("%d ", {i});
  for (int32_t i = 0; i < kMotionLaserCount; ++i)
    if (c->UsesLaser(i)) lasers += Format("%d ", {i});
  RadioButtonCamView->setText(QString::fromStdString(cameras + Format("(%f)", {c->BestCameraArea})));
  RadioButtonLaserView->setText(QString::fromStdString(lasers + Format("(%f)", {c->BestLaserArea})));
}

// Rebuilds FCone for the chosen configuration and then turns the document to its scan position.
// FCone[0] is the eye and the entries after it are rim points, the layout OpenGLDraw relies on. It
// is cleared first so that an early return leaves no old cone to draw.
void TSScanFeatureForm::ShowEvaluation() {
  FCone.clear();
  const TkuEvalOcclusion* c = ChosenConfiguration();
  if (!CheckBoxShowFacetModel->isChecked() || c == nullptr) {
    if (FAssemblyForm) FAssemblyForm->Redraw();
    return;
  }
  TkuCalibrationComponentA& calibration = FSession->Planner().Calibration();
  const bool camera = RadioButtonCamView->isChecked();
  const int32_t i = camera ? c->FirstCamera() : c->FirstLaser();
  const auto& cameras = calibration.CameraModels;
  const auto& lasers = calibration.LaserModels;
  // The range tests must stand before the indexing, and the null test before Valid: a
  // configuration may name no camera or laser, or one that the calibration does not hold.
  const bool valid =
      camera ? i >= 0 && static_cast<size_t>(i) < cameras.size() && cameras[size_t(i)] && cameras[size_t(i)]->Valid
             : i >= 0 && static_cast<size_t>(i) < lasers.size() && lasers[size_t(i)] && lasers[size_t(i)]->Valid;
  // A configuration without such a camera or laser has no cone to show.
  if (valid) {
    TCamera cone;
    if (camera)
      SetCameraView(i, calibration, cone);
    else
      SetLaserView(i, calibration, cone);
    // The rays by which the camera sees (or the laser lights) the hole:
    // from its eye, carried to the object where the scanner holds it for
    // this configuration, to points round the hole's rim.
    TMatrix4x4d m;
    calibration.ScannerToObjectMatrix4x4d(ScanPosition(*c), m);
    FCone.push_back(Vector3dTo3f(PointTransform4x4d(Vector3fTo3d(cone.Eye), m)));
    const TkuMotion* view = ChosenView();
    if (view->Loop != nullptr && view->Loop->Count > 0) {
      // A rim of 100 vertices gives step 6 and 17 rays, one of 31 gives step 1 and 31 rays. The
      // max keeps the step from being 0 for rims under 16 vertices, which would divide by zero in
      // the loop below.
      const int32_t step = std::max(1, view->Loop->Count / kConeRays);
      int32_t k = 0;
      for (const TSysVertex* v : *view->Loop)
        if (k++ % step == 0) FCone.push_back(v->Position());
    }
    // An eye without rim points makes no ray.
    if (FCone.size() < 2) FCone.clear();
  }
  ShowScanPosition();
}

// Uses the object-to-scanner matrix, the opposite direction of the one that carries the cone's
// eye, so the document shows the object as it stands in the scanner. Without a configuration or
// view the transform is left alone, but the redraw still comes.
void TSScanFeatureForm::ShowScanPosition() {
  const TkuEvalOcclusion* c = ChosenConfiguration();
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr;
  if (c != nullptr && view != nullptr) {
    TMatrix4x4f m;
    FSession->Planner().Calibration().ObjectToScannerMatrix(ScanPosition(*c), m);
    view->ObjectTransform->SetFromMatrix(m, /*Transpose=*/true);
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// The facet model and cone belong to pass 0 alone; in other passes only the base class may draw.
// Without a document the direction stays at its preset along negative Z.
void TSScanFeatureForm::OpenGLDraw(int32_t pass) {
  if (qeScanSelectionHandlerComponentA1->isVisible()) TSFeatureForm::OpenGLDraw(pass);
  if (pass != 0 || !CheckBoxShowFacetModel->isChecked()) return;
  auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
  TSysModel& facets = FSession->FacetModel();
  facets.DisplayFlags = 17;
  TVector3f direction{0, 0, -1};
  if (document) document->GetViewDirection(direction);
  DrawSysModel(&facets, direction, static_cast<uint8_t>(pass), /*Wireframe=*/false, 1,
               document ? document->GetRenderer() : nullptr, /*Lighting=*/true, 1.0f);
  if (FCone.size() < 2) return;
  // With lighting on, glColor3f would not set the lines' colour. Lighting and the depth range are
  // put back after glEnd, since OpenGL keeps them for whatever is drawn next.
  glDisable(GL_LIGHTING);
  glLineWidth(2);
  glColor3f(1.0f, 0.85f, 0.1f);
  // In front of the rim the rays end on.
  glDepthRange(0.0, 0.9999);
  glBegin(GL_LINES);
  // Starts at 1 because entry 0 is the shared eye: 17 entries make 16 lines.
  for (size_t k = 1; k < FCone.size(); ++k) {
    glVertex3f(FCone[0].X, FCone[0].Y, FCone[0].Z);
    glVertex3f(FCone[k].X, FCone[k].Y, FCone[k].Z);
  }
  glEnd();
  glDepthRange(0.0, 1.0);
  glEnable(GL_LIGHTING);
}

void TSScanFeatureForm::ButtonSaveMPClick() {
  const QString chosen = QFileDialog::getSaveFileName(this, QString(), QString::fromStdString(GetDataRootDir()),
                                                      QStringLiteral("STL (*.stl)"));
  // The name is empty when the dialog was cancelled.
  if (!chosen.isEmpty()) SaveFacetModel(chosen.toStdString());
}

// The extension is tested here as well as offered in the dialog, since a typed name may carry
// another. Failures end in a message and do not leave the method as exceptions. The gauge is
// optional and null without an assembly form.
void TSScanFeatureForm::SaveFacetModel(const std::string& fileName) {
  if (ExtractFileExtUpper(fileName) != "STL") {
    ShowMessageWide("File format not supported");
    return;
  }
  try {
    FSession->FacetModel().SaveToSTLFile(fileName, FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr);
  } catch (const std::exception& e) {
    ShowMessageWide(e.what());
  }
}
