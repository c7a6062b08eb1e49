#pragma once
// The colour-scale window of distance maps: a small window above the main
// window that colours a model by its vertices' values and shows the scale
// with its value labels. The owner sets the public fields and calls
// UpdateModelColors. The scale can also dock into the document's 3-D view
// as a 2-D sub-window ("Color scale") that the owner draws and hands the
// view's mouse events; dragging its bar changes the range.

#include <QWidget>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>

#include "features/qt/ejStayOnTopForm.h"
#include "inspection/ColorMapUnit.h"
#include "platform/MouseInput.h"

class QLabel;
class TAssyForm;
class TSysModel;
class Tni2DWindow;
class TwyOpenGLWindowComponentA;

class TColorMapForm : public TStayOnTopForm {
  Q_OBJECT
 public:
  static constexpr int kLabels = 40;

  explicit TColorMapForm(QWidget* window = nullptr);
  ~TColorMapForm() override;

  // Recolours Model (which must be set) and repaints the scale.
  void UpdateModelColors();
  // The rows of the scale drawing.
  int32_t ValueToY(float value) const;
  float YToValue(int32_t y) const;
  // Every label's text, "" for a hidden one (for the tests).
  std::array<QLabel*, kLabels>& Labels() { return FLabels; }
  QWidget* PaintBox1 = nullptr;

  // ---- The in-view scale
  // Docks the scale at the right edge of the document's view (anchored to
  // its right, top and bottom) and shows it; nothing without an active
  // document or without a view.
  void ShowInView();
  // Hands the scale Tolerance, Range and the bands (8 for scheme 3, else
  // 0); redraws the view while the scale shows.
  void SyncViewWindow();
  void HideInView();
  // The owner's drawing pass (0 opaque, else transparent).
  void DrawInView(int32_t mode);
  // The view's mouse events; true when the scale took the event (the owner
  // then stops its own handling).
  bool ViewMouseMove(TShiftState shift, int32_t x, int32_t y);
  bool ViewMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  bool ViewMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  Tni2DWindow& ViewWindow() { return *FViewWindow; }

  bool AutoRange = false;
  float Tolerance = 0.1f;
  float Range = 0.1f;
  int32_t Scheme = 1;
  TSysModel* Model = nullptr;
  uint32_t ColorAbove = 79;
  uint32_t ColorBelow = 6225983;
  std::function<void()> OnChange;
  // The document whose view takes the in-view scale (the owner's); with a
  // shell only while it is the active one.
  TAssyForm* Document = nullptr;

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TColorMapScale Scale() const;
  void PaintBox1Paint();
  // The value labels at the scale's ticks, those off the scale hidden.
  void PlaceLabels();
  void PlaceLabel(QLabel* label, float value);
  // The active document's view; null without one.
  TwyOpenGLWindowComponentA* ActiveView() const;
  void RedrawActiveView();
  // The user moved the in-view scale's values.
  void ViewWindowColorScaleChange();

  // 0 .. 19 the positive side (the first also for 0), 20 .. 39 the
  // negative side.
  std::array<QLabel*, kLabels> FLabels{};
  std::unique_ptr<Tni2DWindow> FViewWindow;
};
