/*
 * Shows the active document a second time in a small tool window. The view's paint callback leads
 * to GLWinPaint, which asks ActiveDocument for the document at each frame, draws it or clears to
 * the background colour, and swaps the buffers.
 */
#include "app/qt/GLWinFormUnit.h"

#include <GL/gl.h>

#include <QResizeEvent>
#include <algorithm>

#include "features/AssyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "view/qt/wyOpenGLWidget.h"

TGLWinForm* GLWinForm = nullptr;

TGLWinForm::TGLWinForm(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("GLWinForm"));
  setWindowTitle(QStringLiteral("Alt window"));
  GLWin = new TwyOpenGLWidget(this);
  GLWin->setObjectName(QStringLiteral("GLWin"));
  TwyOpenGLWindowComponentA& view = GLWin->View();
  view.NavigationMode = 2;
  view.OnPaint = [this](TObject*) { GLWinPaint(); };
  resize(320, 240);
}

TGLWinForm::~TGLWinForm() {
  // The callback holds this form's pointer, and the child view outlives the destructor's body, so
  // it is cut off first.
  GLWin->View().OnPaint = nullptr;
  if (GLWinForm == this) GLWinForm = nullptr;
}

void TGLWinForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Leaves a margin of 2 pixels: 320 by 240 gives a view of 316 by 236. The maximum keeps tiny
  // windows from giving negative sizes.
  GLWin->setGeometry(2, 2, std::max(0, width() - 4), std::max(0, height() - 4));
  GLWin->update();
}

void TGLWinForm::Redraw() { GLWin->View().Repaint(); }

void TGLWinForm::GLWinPaint() {
  TwyOpenGLWindowComponentA& view = GLWin->View();
  if (!view.MakeCurrent()) return;
  // The context comes with the window's first show: its lights are set on
  // the first frame.
  if (!FLightsSet) {
    view.SetupLighting(0, /*DoRepaint=*/false);
    FLightsSet = true;
    view.MakeCurrent();
  }
  TAssyForm* document = ActiveDocument ? ActiveDocument() : nullptr;
  if (document != nullptr) {
    document->DrawIntoOtherView(view);
  } else {
    const TColor c = GlobalBaseProperty().BackgroundColour;
    glClearColor(ColorRed(c) / 255.0f, ColorGreen(c) / 255.0f, ColorBlue(c) / 255.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  view.SwapGLBuffers();
  view.ReleaseCurrent();
}
