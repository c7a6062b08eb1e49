/*
 * Renders a component's model file off screen and copies the result into its thumbnail bitmap; the
 * install function hands this routine to the component unit as a function pointer.
 */
#include "hearing/placement/qt/dovComponentThumbnailQt.h"

#include <QGuiApplication>
#include <QPalette>
#include <string>

#include "features/qt/niOpenGLBitmapRenderUnit.h"
#include "hearing/placement/dovComponentUnit.h"
#include "platform/Color.h"
#include "platform/Picture.h"
#include "view/niRenderingContext.h"

namespace {

TColor ButtonFace() {
  const QColor c = QGuiApplication::palette().color(QPalette::Button);
  return RGBColor(c.red(), c.green(), c.blue());
}

void RenderThumbnail(TPicture& Bitmap, const std::string& FileName, const TVector3f& ViewDirection) {
  TniOpenGLBitmapRender render;
  render.Oversampling = 2;
  render.AutoFit = true;
  render.Zoom = 0.5f;
  render.ViewDirection = ViewDirection;
  render.BackgroundColor = ButtonFace();
  // Rendered into a picture of its own, so that Bitmap is replaced only after success and keeps
  // its content on an EOpenGLError; other exceptions go on to the caller.
  TPicture picture(Bitmap.Width(), Bitmap.Height(), 24);
  try {
    render.RenderFile(picture, FileName, /*ACenterModel=*/false, nullptr);
  } catch (const EOpenGLError&) {
    // Without an off-screen context the thumbnail stays blank.
    return;
  }
  Bitmap = std::move(picture);
}

}  // namespace

void InstallComponentThumbnailRenderer() { SetComponentThumbnailRenderer(&RenderThumbnail); }
