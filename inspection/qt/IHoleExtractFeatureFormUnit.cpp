/*
 * Extracts a hole from the selected vertices of the linked model and draws it. Rebuild copies the
 * selection model into WorkingModel and lends that copy to the extraction component for one
 * Execute. The component keeps the centre, axis and radius, and OpenGLDraw reads them from it at
 * each redraw. HasResult connects the two: the hole is not drawn while it is false.
 */
#include "inspection/qt/IHoleExtractFeatureFormUnit.h"

#include <GL/gl.h>

#include <QVBoxLayout>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/math/wyMath3DUnit.h"
#include "inspection/ecHoleExtractionComponentA.h"
#include "inspection/qt/InspectionFormRecordUnit.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "tools/qt/voSelectionHandlerComponentA.h"
#include "view/voOpenGLUtilUnit.h"

WB_REGISTER_CLASS(TIHoleExtractFeatureForm);

namespace {

// Colours as the drawing routines take them: 0xAABBGGRR. Opaque, as the
// glyphs are drawn with blending on (a zero alpha byte hid them).
constexpr TColor kOpaque = static_cast<TColor>(0xFF000000u);
constexpr TColor kCentreColour = RGBColor(128, 0, 128) | kOpaque;
constexpr TColor kRimColour = RGBColor(0, 128, 0) | kOpaque;
// Red is the low byte, so this value is 0xFF0000FF: full alpha, no blue, no green, full red.
constexpr TColor kAxisColour = RGBColor(255, 0, 0) | kOpaque;

}  // namespace

TIHoleExtractFeatureForm::TIHoleExtractFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TIFeatureExtractionFeatureForm(owner, creator, window),
      ecHoleExtractionComponentA1(std::make_unique<TecHoleExtractionComponentA>()) {
  setWindowTitle(QStringLiteral("IHoleExtractFeatureForm"));
  ecHoleExtractionComponentA1->ExtractionMethod = heFromSelected;
  auto* settings = new QVBoxLayout(TabSheetSettings);
  voSelectionHandlerComponentA1 = NewSelectionHandlerBox(TabSheetSettings);
  settings->addWidget(voSelectionHandlerComponentA1);
  settings->addStretch(1);
  KeyNewControls("IHoleExtractFeatureForm");
}

TIHoleExtractFeatureForm::~TIHoleExtractFeatureForm() = default;

void TIHoleExtractFeatureForm::Rebuild() {
  TIFeatureExtractionFeatureForm::Rebuild();
  if (AnInputNeedsRebuild()) return;
  try {
    // Binds only when there is no selection model yet. If there is still none afterwards, the test
    // below throws and the user sees the reason.
    if (!SelectionModel) BindSelectionHandler(/*showToolbar=*/false);
    BeginRebuild(1);
    WorkingModel = std::make_unique<TSysModel>();
    if (!SelectionModel) throw EExtraction("model is nil");
    WorkingModel->Assign(*SelectionModel);
    // The vertices the user selected are used as they are: the corners of
    // selected facets are not added.
    TecHoleExtractionComponentA& c = *ecHoleExtractionComponentA1;
    c.ExtractionMethod = heFromSelected;
    c.IModel = nullptr;
    // The component gets only the copy to work on, so the selection model is not handed to it.
    c.OModel = WorkingModel.get();
    c.ProgressGauge = FAssemblyForm ? FAssemblyForm->GetGauge() : nullptr;
    c.ProgressStart = 0;
    c.ProgressEnd = 100;
    // A result other than 0 means failure, and MessageText then becomes the reason in the message
    // shown below.
    if (c.Execute() != 0) throw EExtraction(c.MessageText);
    // Reached only after a successful Execute, since a throw above jumps past it.
    HasResult = true;
    MarkWorkingModelChanged();
    EndRebuild(1);
    SetRebuildSucceeded(true);
  } catch (const Exception& e) {
    SetRebuildSucceeded(false);
    ShowMessageWide(Format("Unable to extract hole (%s)", {e.Message()}));
  }
  // The component keeps no pointer to a model that may go.
  ecHoleExtractionComponentA1->OModel = nullptr;
}

void TIHoleExtractFeatureForm::OpenGLDraw(int32_t mode) {
  TIFeatureExtractionFeatureForm::OpenGLDraw(mode);
  // The selection is drawn only in mode 0 while the form is open; the hole below depends on
  // neither.
  if (isVisible() && mode == 0) {
    glDisable(GL_BLEND);
    DrawSelectionModel();
  }
  if (!HasResult) return;
  DrawInLinkedModelFrame([this] { DrawHoleResult(*ecHoleExtractionComponentA1); });
}

void DrawHoleResult(const TecHoleExtractionComponentA& c) {
  const TVector3f centre = c.HoleCenter, axis = c.HoleAxis;
  const float r = c.HoleRadius;
  DrawSphere3D(centre, kCentreColour, 10, 0.3f);
  // With the centre at the origin and the axis (0, 0, 1), the discs lie at z = 0, -0.1 and 0.1.
  // Each is drawn a second time with the opposite normal, so that it has a face towards either
  // side.
  for (const TVector3f& at :
       {centre, VectorSub3f(centre, VectorScale3f(axis, 0.1f)), VectorAdd3f(centre, VectorScale3f(axis, 0.1f))}) {
    DrawDisc3D(at, axis, kRimColour, r);
    DrawDisc3D(at, VectorNegate3f(axis), kRimColour, r);
  }
  // Runs one axis length to each side of the centre: from z = -1 to z = 1 in the same example.
  DrawCylinder3D(VectorSub3f(centre, axis), VectorAdd3f(centre, axis), kAxisColour, r);
}

void RegisterHoleExtractForm() {
  // Hole extractions are not stored in tree files.
  RegisterExtractionForm<TIHoleExtractFeatureForm>("TIHoleExtractFeatureForm", std::nullopt);
}
