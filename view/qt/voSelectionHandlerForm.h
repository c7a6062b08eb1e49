#pragma once
// The base form of the main window and of the document-host form: it carries
// the selection toolbar, whose handlers the selection tools bind at run time.

#include <QMainWindow>

#include "platform/ObjectRoot.h"

class TvoToolbar97;
class TvoToolbarButton97;

class TvoSelectionHandlerForm : public QMainWindow, public TObject {
  Q_OBJECT
 public:
  explicit TvoSelectionHandlerForm(QWidget* parent = nullptr);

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
