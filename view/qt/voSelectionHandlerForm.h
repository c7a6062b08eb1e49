#pragma once
// The base form of the main window and of the document-host form: it carries
// the selection toolbar, whose handlers the selection tools bind at run time.
// The drawing tools (closest, spline, circle, square, tube, paint, object,
// rim, plane) stay down once clicked, one at a time, and come up when clicked
// again; the other buttons act once.

#include <QMainWindow>

#include "platform/ObjectRoot.h"

class QAbstractButton;
class TvoToolbar97;
class TvoToolbarButton97;

class TvoSelectionHandlerForm : public QMainWindow, public TObject {
  Q_OBJECT
 public:
  explicit TvoSelectionHandlerForm(QWidget* parent = nullptr);

  // The button that switches the views between perspective and parallel
  // projection; none in the base.
  virtual QAbstractButton* PerspectiveButton() const { return nullptr; }

  // The selection form above Widget (a feature form is a tool window of the
  // main window), else the program's first one; null without one.
  static TvoSelectionHandlerForm* Find(const QWidget* widget);
  // The drawing tool's button by its name ("BtnOSelectionPaint"); null for
  // another name.
  TvoToolbarButton97* ToolButton(const QString& name) const;
  // Every drawing tool up.
  void ReleaseTools();

  TvoToolbar97* ToolbarOSelection = nullptr;
  TvoToolbarButton97* BtnOSelectionClosest = nullptr;
  TvoToolbarButton97* BtnOSelectionSpline = nullptr;
  TvoToolbarButton97* BtnOSelectionCircle = nullptr;
  TvoToolbarButton97* BtnOSelectionSquare = nullptr;
  TvoToolbarButton97* BtnOSelectionInvert = nullptr;
  TvoToolbarButton97* BtnOSelectionExtend = nullptr;
  TvoToolbarButton97* BtnOSelectionUndo = nullptr;
  TvoToolbarButton97* BtnOSelectionUnselectAll = nullptr;
  TvoToolbarButton97* BtnOSelectionSelectAll = nullptr;
  TvoToolbarButton97* BtnOSelectionTupe = nullptr;
  TvoToolbarButton97* BtnOSelectionPaint = nullptr;
  TvoToolbarButton97* BtnOSelectionObject = nullptr;
  TvoToolbarButton97* BtnOSelectionRim = nullptr;
  TvoToolbarButton97* BtnOSelectionPlane = nullptr;
  TvoToolbarButton97* BtnOSelectionReduce = nullptr;
};
