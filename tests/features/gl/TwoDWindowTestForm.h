#pragma once
// A feature form for the document-window tests of the 2-D windows: it owns a
// 2-D drawing window that shows a sketch model and a colour-scale window
// over a model of the document, draws both in the document's passes and
// hands them the view's mouse input, as the presentation forms do.

#include <memory>
#include <string>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/FeatureTree.h"
#include "features/PFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/ni2DWindowUnit.h"
#include "view/niColorMapUnit.h"

namespace twod_test {

class TTwoDFeature : public TPFeature {
 public:
  using TPFeature::TPFeature;
  void Rebuild() override {}
};

class TTwoDTestForm : public IFeatureEditor {
 public:
  explicit TTwoDTestForm(TAssemblyForm* document) : document_(document) {
    Window.Model = &Sketches;
    Map.OnColorScaleChange = [this] {
      ++scaleChanges;
      Map.UpdateColors();
    };
  }

  TAssemblyForm* GetAssemblyForm() const override { return document_; }
  void SetAssemblyForm(TAssemblyForm* value) override { document_ = value; }
  TFeatureTreeItem* GetTreeItem() const override { return item_; }
  void SetTreeItem(TFeatureTreeItem* value) override { item_ = value; }
  TObject* GetFeature() const override { return item_ ? item_->GetData() : nullptr; }
  void SetFeature(TObject*) override {}
  void Show() override { visible_ = true; }
  void Hide() override { visible_ = false; }
  bool GetVisible() const override { return visible_; }
  void UpdateLanguage() override {}
  void RegisterLanguageKeys(const std::string&) override {}
  void AcceptForm() override {}
  void CancelForm() override {}

  void OpenGLDraw(int32_t mode) override {
    Window.Draw(mode == 1);
    Map.Draw(mode == 1);
  }
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override {
    const bool used = Window.MouseMove(shift, x, y) || Map.MouseMove(shift, x, y);
    if (used) document_->Redraw();
    return used;
  }
  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    if (Window.MouseDown(button, shift, x, y) || Map.MouseDown(button, shift, x, y)) document_->Redraw();
  }
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    if (Window.MouseUp(button, shift, x, y) || Map.MouseUp(button, shift, x, y)) document_->Redraw();
  }

  TSysModel Sketches;
  Tni2DWindow Window;
  TniColorMap Map;
  int scaleChanges = 0;

 private:
  TAssemblyForm* document_;
  TFeatureTreeItem* item_ = nullptr;
  bool visible_ = true;
};

}  // namespace twod_test
