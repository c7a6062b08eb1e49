/*
 * Lets the user paint into the output model's texture with the mouse, and rebuilds that texture
 * when the model no longer matches its input. Rebuild lends the models to the append-texture
 * component, runs it and takes them back. A press or a left-button drag turns the window point
 * into a ray in model space, and PaintAtRay paints where it lands with the picked colour. Strokes
 * change the image in memory; MouseUp then hands it to the texture handler and redraws. The form
 * class is registered during static initialization, at the end.
 */
#include "production/qt/OPaintTextureFeatureFormUnit.h"

#include <QGridLayout>
#include <QLabel>

#include "features/AssyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "meshops/voAppendTextureComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "production/PaintTextureUnit.h"
#include "view/ibRenderer.h"
#include "view/qt/voInfoWrappedControls.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOPaintTextureFeatureForm);

namespace {

constexpr TTextKey kPaintTextureUnable{"Mordana_OPaintTexture_UnableToPaintTexture", "Unable to paint texture (%s)"};
constexpr TTextKey kPaintTextureModelIsNil{"Mordana_Common_ModelIsNil", "model is nil"};

}  // namespace

TOPaintTextureFeatureForm::TOPaintTextureFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      voAppendTextureComponentA1(std::make_unique<TvoAppendTextureComponentA>()) {
  setWindowTitle(QStringLiteral("Paint Texture"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OPaintTexture_Caption"));
  TvoAppendTextureComponentA& c = *voAppendTextureComponentA1;
  c.Selection = false;
  // PaintAtRay reads this resolution back from the component, so strokes are placed with the same
  // value the texture was laid out with.
  c.SetResolution(25.0f);
  c.SetTextureWidth(2048);
  c.SetTextureHeight(2048);

  auto* settings = new QGridLayout(PanelSettings);
  PanelColor = new TvoInfoColorPicker(PanelSettings);
  PanelColor->setObjectName(QStringLiteral("PanelColor"));
  PanelColor->SetColor(0);
  PanelColor->setFixedSize(48, 24);
  settings->addWidget(NewLabel(PanelSettings, "LabelColor", "Color"), 0, 0);
  settings->addWidget(PanelColor, 0, 1, Qt::AlignLeft);
  // The empty second row takes the spare height, which keeps the colour row at the top of the
  // panel.
  settings->setRowStretch(1, 1);
  settings->setColumnStretch(1, 1);
}

TOPaintTextureFeatureForm::~TOPaintTextureFeatureForm() = default;

void TOPaintTextureFeatureForm::PanelColorClick() { PanelColor->Pick(); }

void TOPaintTextureFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  // The base class goes first; the rebuild then gives the output its texture before the first
  // stroke.
  Rebuild();
}

bool TOPaintTextureFeatureForm::PaintAtRay(const TVector3f& origin, const TVector3f& direction) {
  if (!FOutputModel) return false;
  return PaintTextureAtRay(*FOutputModel, origin, direction, voAppendTextureComponentA1->GetResolution(),
                           static_cast<uint32_t>(PanelColor->GetColor()));
}

bool TOPaintTextureFeatureForm::PaintAtMouse(int32_t x, int32_t y) {
  if (!FAssemblyForm || !FOutputModel) return false;
  TVector3f origin{}, direction{};
  FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
  // The direction is brought to unit length here, so callers of PaintAtRay from elsewhere should
  // pass a unit vector as well.
  return PaintAtRay(origin, VectorNormalize3f(direction));
}

void TOPaintTextureFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  // A press paints at once, so a click without any drag still leaves its mark.
  PaintAtMouse(x, y);
}

bool TOPaintTextureFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  // Plain hovering does not paint; the left button has to be held down during the move.
  if (shift.Contains(ssLeft)) PaintAtMouse(x, y);
  return false;
}

void TOPaintTextureFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseUp(button, shift, x, y);
  // Texture calls act on the current OpenGL context, so the view's context is selected before
  // ReplaceImage. The cast gives null when there is no document or it is of another type, and the
  // step is then skipped.
  if (auto* assy = dynamic_cast<TAssyForm*>(FAssemblyForm); assy && assy->GetView()) assy->GetView()->MakeCurrent();
  // The painted texels reach the graphics card only now.
  if (FOutputModel && FOutputModel->TextureHandler && !FOutputModel->Textures.empty() && FOutputModel->Textures[0])
    FOutputModel->TextureHandler->ReplaceImage(FOutputModel->Textures[0]);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOPaintTextureFeatureForm::Rebuild() {
  if (auto* assy = dynamic_cast<TAssyForm*>(FAssemblyForm); assy && assy->GetView()) assy->GetView()->MakeCurrent();
  TRebuildCycle cycle;
  // The English text serves as the report when there is no document; with one, the next line puts
  // the translated text in its place.
  cycle.Report = {TRebuildReportStyle::rsPlain, kPaintTextureUnable.Text, kPaintTextureUnable.Text};
  if (FAssemblyForm) cycle.Report.Text = FAssemblyForm->Text(kPaintTextureUnable.Key, kPaintTextureUnable.Text);
  // The output keeps its paint while the input stays as it was: it is
  // copied from the input only when that changed, and a failure leaves it.
  cycle.RestoreInput = false;
  cycle.RestoreOnFailure = false;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // When input and output are the same object the input counts as absent, so the model is not
    // assigned to itself below.
    TSysModel* input = FInputModel && FInputModel != &output ? FInputModel : nullptr;
    const bool textured = !output.Textures.empty() && output.Textures[0];
    // An input counts as unchanged when both counts agree and the output has a texture. With 1200
    // facets and 602 vertices on both sides and a texture, the paint is kept; with 1201 facets in
    // the input, the output is copied and textured anew.
    const bool unchanged = !input || (output.Facets.Count == input->Facets.Count &&
                                      output.Vertices.Count == input->Vertices.Count && textured);
    TvoAppendTextureComponentA& c = *voAppendTextureComponentA1;
    TRenderer* renderer = FAssemblyForm ? FAssemblyForm->GetRenderer() : nullptr;
    c.TextureHandler = renderer ? renderer->TextureHandler : nullptr;
    c.ProgressGauge = gauge;
    int32_t result = 0;
    if (unchanged) {
      // Past this return the output has no texture, which within this branch can happen only
      // without a separate input. The component then works on the output alone.
      if (textured) return;
      c.IModel = nullptr;
      c.OModel = &output;
      result = c.Execute();
    } else {
      output.Assign(*input);
      c.IModel = input;
      c.OModel = &output;
      result = c.Execute();
    }
    // The borrowed pointers are cleared before the result is looked at, so a failing result does
    // not leave them in the component either.
    c.IModel = c.OModel = nullptr;
    c.ProgressGauge = nullptr;
    if (result != 0) throw Exception(Format("cannot append texture (%s)", {c.MessageText}));
  };
  cycle.AfterFinish = [this] {
    if (FAssemblyForm) FAssemblyForm->Redraw();
    // The redraw comes first, so the view is refreshed even when the missing output model is then
    // reported.
    if (!FOutputModel) throw Exception(FormText(FAssemblyForm, kPaintTextureModelIsNil));
  };
  RunRebuildCycle(cycle);
}

void TOPaintTextureFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  for (const TTextKey& text : {kPaintTextureUnable, kPaintTextureModelIsNil})
    FAssemblyForm->RegisterText(text.Key, text.Text, filter);
}

void RegisterPaintTextureForm() {
  RegisterFeatureClass("TOPaintTextureFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOPaintTextureFeatureForm>(document); });
}

namespace {
// The comma expression runs the registration and yields true; the constant exists just to have
// that call made during static initialization.
const bool kPaintTextureFormRegistered = (RegisterPaintTextureForm(), true);
}  // namespace
