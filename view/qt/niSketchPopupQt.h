#pragma once
// The popup menu of the 2-D sketch view: "Add" (never enabled) and "Remove",
// which deletes the polyline point nearest to the pick ray.

#include <QMenu>
#include <functional>

#include "foundation/math/wyMath3DTypes.h"

class QAction;
class T2DPrimitivePolyLine;
class TSysSketch;

class TniSketchPopup : public QMenu {
 public:
  explicit TniSketchPopup(QWidget* Owner = nullptr);

  // Selects the point of the sketch's polylines nearest to the ray R0 + t D
  // (world coordinates, D a unit vector); "Remove" is enabled when it lies
  // within 0.5 of the ray. Pops up at the screen position (X, Y) when an
  // item is enabled.
  void ShowAt(int X, int Y, const TVector3f& R0, const TVector3f& D, const TSysSketch& Sketch);
  // Deletes the selected point, clears the selection and fires
  // OnPointRemoved.
  void RemovePoint();

  QAction* AddItem = nullptr;
  QAction* RemoveItem = nullptr;
  T2DPrimitivePolyLine* SelectedPolyLine = nullptr;
  int SelectedPoint = -1;
  std::function<void()> OnPointRemoved;
};
