#pragma once
// The teeth slice node: a placeholder that takes a link to a teeth setup
// node and shows its name; it draws nothing into the view.

#include <QPointer>
#include <QWidget>

#include "features/qt/PFeatureFormUnit.h"

class QListWidget;
class TPTeethSetupFeatureForm;

// The white drawing area of the form, crossed by the line the form shows.
class TTeethSlicePaintBox : public QWidget {
  Q_OBJECT
 public:
  explicit TTeethSlicePaintBox(QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

class TPTeethSliceFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPTeethSliceFeatureForm, TPFeatureForm)

 public:
  explicit TPTeethSliceFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                   QWidget* window = nullptr);

  void Rebuild() override {}
  void OpenGLDraw(int32_t /*mode*/) override {}
  void MouseDown(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) override {}
  bool FreeMouseMove(TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) override { return false; }
  void MouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) override {}
  // Only a teeth setup item is taken.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void BtnOKClick();

  // Guarded: deleting the setup item empties it.
  TPTeethSetupFeatureForm* LinkedTeethSetup() const;

  TTeethSlicePaintBox* PaintBox = nullptr;
  QListWidget* ListBoxOuterTeethSetup = nullptr;

 protected:
  void FormShow() override;

 private:
  QPointer<TPTeethSetupFeatureForm> FLinkedTeethSetup;
};

// The class (registered at start).
void RegisterTeethSliceForm();
