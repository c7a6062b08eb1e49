#pragma once
// The scale node: a ruler below the document's view whose ticks and numbers
// follow the zoom, with the unit in use from "nm." to "km.". The ticks and
// labels are the form's but sit on the document window's scale panel.

#include <array>
#include <cstdint>
#include <string>

#include "features/qt/PFeatureFormUnit.h"

class QLabel;

// The ruler for a view in which 377 pixels cover Length model units.
struct TScaleRulerLayout {
  static constexpr int kTicks = 15;
  std::string Unit;
  double Factor = 1;
  double Step = 0;
  // The tick count NiceScaleStep gave.
  int32_t Count = 0;
  std::array<bool, kTicks> Visible{};
  // Left edges of the ticks, in panel pixels.
  std::array<int32_t, kTicks> TickLeft{};
  std::array<std::string, kTicks> Label{};
};
TScaleRulerLayout ComputeScaleRuler(double length);

class TPScaleFeatureForm : public TPFeatureForm {
  Q_OBJECT
  WB_CLASS(TPScaleFeatureForm, TPFeatureForm)

 public:
  explicit TPScaleFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);

  // Puts the 15 ticks and labels on Panel (the document window's scale
  // panel, whose unit label and tick picture they use).
  void AttachToPanel(QWidget* panel);
  QWidget* ScalePanel() const { return FPanel; }
  // Lays the ruler out for 377 pixels covering Length units.
  void LayOutRuler(double length);

  void Rebuild() override {}
  void OpenGLDraw(int32_t mode) override;
  void SetVisible(bool value) override;
  void BtnApplyClick();
  void BtnOKClick();

  std::array<QLabel*, TScaleRulerLayout::kTicks> Ticks{};
  std::array<QLabel*, TScaleRulerLayout::kTicks> Labels{};

 private:
  void Redraw();
  QWidget* FPanel = nullptr;
};

// The class and its creator (registered at start); the node has no file code.
void RegisterScaleNodeForm();
