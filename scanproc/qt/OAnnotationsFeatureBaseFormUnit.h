#pragma once
// The editor of the annotations feature: a click on the model asks for a
// text and pins it there as a note; notes are dragged, edited and deleted
// with the mouse, and "C&lear" removes them all. While the editor is open
// it draws the notes itself, so the output model gets the input back on the
// first press and the notes again with the next rebuild.

#include <memory>

#include "features/qt/OFeatureBaseFormUnit.h"

class QLabel;
class QPushButton;
class TOAnnotationsFeature;
class TObject;
class TSysModel;
class TqeAnnotationForm;
class TvoGroup;

class TOAnnotationsFeatureBaseForm : public TOFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOAnnotationsFeatureBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
  ~TOAnnotationsFeatureBaseForm() override;

  void UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  bool UserMouseMove(TShiftState shift, int32_t x, int32_t y) override;
  void UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override;
  void OpenGLDraw(int32_t mode) override;

  // What a note's Edit and Delete ask for.
  void AnnotationEdit(TObject* sender);
  void AnnotationDelete(TObject* sender);
  void BtnClearClick();
  void GroupSettingsCollapse();

  TqeAnnotationForm& TextDialog() const { return *FTextDialog; }

  TvoGroup* GroupSettings = nullptr;
  QLabel* lblClear = nullptr;
  QPushButton* BtnClear = nullptr;

 protected:
  void FormShow() override;
  TOAnnotationsFeature* Feature() const;
  void Redraw();

 private:
  std::unique_ptr<TqeAnnotationForm> FTextDialog;
};

// The scanning edition's variant: OK alone.
class TOAnnotationsFeaturePelvaraBaseForm : public TOAnnotationsFeatureBaseForm {
  Q_OBJECT
 public:
  explicit TOAnnotationsFeaturePelvaraBaseForm(TComponent* owner = nullptr, QWidget* window = nullptr);
};

void RegisterAnnotationsFeatureEditors();
