/*
 * Lets the user enter and adjust a cut curve in the view, and shows the resulting cut. Mouse
 * events are forwarded to the feature, and the click that completes the curve triggers a preview.
 * Showing the form must connect the feature's edit component to the document and input model, and
 * drawing then reads the curve and preview mesh back from the feature.
 */
#include "hearing/features/qt/OSplineCutFeatureBaseFormUnit.h"

#include <GL/gl.h>

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/features/OSplineCutFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "view/voOpenGLUtilUnit.h"

TOSplineCutFeatureBaseForm::TOSplineCutFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Spline cut"));
  // Derived editors cast this layout back to QVBoxLayout and insert their groups by index, so its
  // type and the order of buttons, then stretch, matter to them.
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  FButtons = new QWidget(ClientPanel);
  auto* row = new QHBoxLayout(FButtons);
  row->setContentsMargins(0, 0, 0, 0);
  btnClear = NewButton(FButtons, "btnClear", "Clear", nullptr);
  Button1 = NewButton(FButtons, "Button1", "Swap direction", nullptr);
  row->addWidget(btnClear);
  row->addWidget(Button1);
  client->addWidget(FButtons);
  client->addStretch(1);
  // The lambdas call virtual methods, so a click reaches a derived editor's override.
  connect(btnClear, &QPushButton::clicked, this, [this] { btnClearClick(); });
  connect(Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
}

TOSplineCutFeatureBaseForm::~TOSplineCutFeatureBaseForm() = default;

TOSplineCutFeature* TOSplineCutFeatureBaseForm::CutFeature() const {
  return dynamic_cast<TOSplineCutFeature*>(GetFeature());
}

void TOSplineCutFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

void TOSplineCutFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  TOSplineCutFeature* f = CutFeature();
  if (!f) return;
  if (f->OutputMesh()) f->RebuildPreview();
  TpuSplineEditComponentA& c = f->GetComponent();
  c.AssemblyForm = FAssemblyForm;
  c.Model = f->GetInputModel();
  // Called once the component has its document and model, both assigned just above.
  c.ShowAllPoints();
  if (f->GetCutSpline() && f->GetInputModel()) SetSplineSizesFromModel(*f->GetCutSpline(), *f->GetInputModel());
  Redraw();
}

void TOSplineCutFeatureBaseForm::OpenGLDraw(int32_t mode) {
  TOFeatureBaseForm::OpenGLDraw(mode);
  TOSplineCutFeature* f = CutFeature();
  if (mode != 0 || !f) return;
  TVector3f direction{1, 0, 0};
  if (FAssemblyForm) FAssemblyForm->GetViewDirection(direction);
  if (TSysSpline* s = f->GetCutSpline()) {
    if (GlobalBaseProperty().ShowSplines)
      s->Draw(direction, 0, false, 1, 0, nullptr);
    else
      s->DrawPoints();
  }
  // The part cut away lies on the part kept: it wins the depth test there.
  glDepthRange(0, 0.9999);
  if (TSysModel* preview = f->GetPreviewModel(); preview && preview->Facets.Count > 0)
    DrawSysModel(preview, direction, 0, false, 1, nullptr, true, 1);
  // Shifts later drawing slightly back instead of restoring 0 to 1. A depth of 0.5 maps to 0.49995
  // for the preview and to 0.50005 from here on.
  glDepthRange(0.0001, 1);
}

void TOSplineCutFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOSplineCutFeature* f = CutFeature();
  if (!f) return;
  TSysSpline* s = f->GetCutSpline();
  // Remembering the earlier state limits the preview to the click that completes the curve: false
  // to true cuts once, while a click on a finished curve does not cut again. The pointer s is used
  // again after MouseDown, so that call must keep the curve object alive.
  const bool wasSet = s && s->AllSet;
  f->MouseDown(button, shift, x, y);
  if (s && s->AllSet && !wasSet) {
    f->PreviewCut();
    Redraw();
  }
}

bool TOSplineCutFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (TOSplineCutFeature* f = CutFeature()) f->MouseMove(shift, x, y);
  return false;
}

void TOSplineCutFeatureBaseForm::UserMouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
  if (TOSplineCutFeature* f = CutFeature()) f->MouseUp();
}

void TOSplineCutFeatureBaseForm::BtnApplyClick() {
  if (TOSplineCutFeature* f = CutFeature()) f->PreviewCut();
  Redraw();
}

void TOSplineCutFeatureBaseForm::btnClearClick() {
  if (TOSplineCutFeature* f = CutFeature()) f->ClearCut();
  Redraw();
}

void TOSplineCutFeatureBaseForm::Button1Click() {
  TOSplineCutFeature* f = CutFeature();
  TSysSpline* s = f ? f->GetCutSpline() : nullptr;
  // Reversal needs a finished, closed curve; otherwise the click does nothing. A non-null s also
  // implies a non-null f, which the PreviewCut call relies on.
  if (!s || !s->AllSet || !s->GetClosed()) return;
  s->Reverse();
  f->PreviewCut();
  Redraw();
}
