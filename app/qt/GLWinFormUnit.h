#pragma once
// A second 3-D view of the active document in a tool window of its own. Its
// drag mode follows the main window's Pan / Rotate / Zoom buttons, and the
// document redraws it after a mouse-up in its own view.

#include <QWidget>
#include <functional>

#include "platform/ObjectRoot.h"

class TAssyForm;
class TwyOpenGLWidget;

class TGLWinForm : public QWidget, public TObject {
  Q_OBJECT
 public:
  explicit TGLWinForm(QWidget* parent = nullptr);
  ~TGLWinForm() override;

  TwyOpenGLWidget* GLWin = nullptr;
  // The document shown; null (or unset) shows the background alone. The
  // main window sets it.
  std::function<TAssyForm*()> ActiveDocument;

  // The view's frame: the active document's tree drawn into this view.
  void GLWinPaint();
  // Paints the view now.
  void Redraw();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool FLightsSet = false;
};

// The program's view window; null until the program entry makes it.
extern TGLWinForm* GLWinForm;
