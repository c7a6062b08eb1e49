#pragma once
// The paint-texture form: an operation feature of the older design whose
// form is the feature. Its rebuild gives the output model a blank texture
// through the append-texture component, every facet a patch of its own;
// while the form is open the user paints into that texture with the mouse
// in the 3-D view, in the colour of PanelColor. The paint stays as long as
// the input does not change; the texture on the graphics card is renewed
// when the mouse button is released.

#include <cstdint>
#include <memory>
#include <string>

#include "features/qt/OFeatureFormUnit.h"

class TvoAppendTextureComponentA;
class TvoInfoColorPicker;

class TOPaintTextureFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOPaintTextureFeatureForm, TOFeatureForm)

 public:
  explicit TOPaintTextureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                     QWidget* window = nullptr);
  ~TOPaintTextureFeatureForm() override;

  void Rebuild() override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void RegisterLanguageKeys(const std::string& filter) override;

  // Paints at the ray into the output model's texture; false on a miss.
  bool PaintAtRay(const TVector3f& origin, const TVector3f& direction);
  // Opens the colour dialog with the panel's colour.
  void PanelColorClick();
  TvoAppendTextureComponentA& AppendTexture() { return *voAppendTextureComponentA1; }

  TvoInfoColorPicker* PanelColor = nullptr;

 protected:
  void FormShow() override;

 private:
  bool PaintAtMouse(int32_t x, int32_t y);

  std::unique_ptr<TvoAppendTextureComponentA> voAppendTextureComponentA1;
};

// Makes the form known to the document's factory. The kind has no record
// in the feature-tree file: saving names it in its warning.
void RegisterPaintTextureForm();
