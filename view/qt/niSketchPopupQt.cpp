#include "view/qt/niSketchPopupQt.h"

#include <QAction>
#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/vo2DPrimitiveUnit.h"

TniSketchPopup::TniSketchPopup(QWidget* Owner) : QMenu(Owner) {
  AddItem = addAction(QStringLiteral("Add"));
  AddItem->setObjectName(QStringLiteral("Add1"));
  AddItem->setEnabled(false);
  RemoveItem = addAction(QStringLiteral("Remove"));
  RemoveItem->setObjectName(QStringLiteral("Remove1"));
  RemoveItem->setEnabled(false);
  connect(RemoveItem, &QAction::triggered, this, [this] { RemovePoint(); });
}

void TniSketchPopup::ShowAt(int X, int Y, const TVector3f& R0, const TVector3f& D, const TSysSketch& Sketch) {
  TMatrix4x4f m;
  Sketch.GetPlaneMatrix(m);
  SelectedPolyLine = nullptr;
  SelectedPoint = -1;
  float best = 10000;
  if (Sketch.SketchPrimitives)
    for (T2DPrimitive* p : *Sketch.SketchPrimitives) {
      auto* polyLine = dynamic_cast<T2DPrimitivePolyLine*>(p);
      if (!polyLine) continue;
      for (int32_t i = 0; i < polyLine->PointCount(); ++i) {
        const TVector3f w = PointTransform4x4f(polyLine->GetPoint(i), m);
        const TVector3f c = VectorCross3f(D, VectorSub3f(w, R0));
        const float d = VectorDot3f(c, c);
        if (d < best) {
          best = d;
          SelectedPolyLine = polyLine;
          SelectedPoint = i;
        }
      }
    }
  RemoveItem->setEnabled(SelectedPolyLine != nullptr && std::sqrt(best) < 0.5f);
  if (AddItem->isEnabled() || RemoveItem->isEnabled()) popup(QPoint(X, Y));
}

void TniSketchPopup::RemovePoint() {
  if (!SelectedPolyLine || SelectedPoint < 0) return;
  SelectedPolyLine->DeletePoint(SelectedPoint);
  SelectedPolyLine = nullptr;
  SelectedPoint = -1;
  if (OnPointRemoved) OnPointRemoved();
}
