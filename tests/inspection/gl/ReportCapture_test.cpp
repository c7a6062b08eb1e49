// A 3-D capture of the template report keeps the view of its moment: taken,
// the view turned away, then written, the picture in the document is the
// render of the view turned back to the captured camera, pixel for pixel.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <memory>
#include <string>
#include <vector>

#include "inspection/gl/ReportDocumentPictures.h"
#include "inspection/qt/qeReportComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kReportCaptureSize = 160;

// A box longer in x than in y and z, so that turning it shows.
void Box(TSysModel& box) {
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = box.AddVertex({(i & 1) ? 6.0f : -6.0f, (i & 2) ? 3.0f : -3.0f, (i & 4) ? 2.0f : -2.0f});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    box.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
    box.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
  }
}

TEST(ReportCapture, TheWrittenCaptureIsTheRenderAtTheCapturedView) {
  QtTestApp();
  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TOffscreenGLView> off = OpenTestView(kReportCaptureSize, renderer);
  TwyOpenGLWindowComponentA& view = off->View();
  TSysModel box;
  Box(box);
  const auto render = [&](TPicture& bitmap) {
    RenderViewToBitmap(bitmap, *renderer, /*SuspendDisplaySwitch=*/false, [&] {
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      for (uint8_t pass : {0, 1}) DrawSysModel(&box, {0, 0, -1}, pass, false, 1, nullptr, /*Lighting=*/true, 1);
    });
  };

  QListWidget list;
  TqeReportComponentA report;
  report.ItemsListBox = &list;
  report.OpenGLwindow = &view;
  report.ScreenCapture3DWidth = kReportCaptureSize;
  report.ScreenCapture3DHeight = kReportCaptureSize;
  report.ScreenCapture3DCallback = [&](TPicture& bitmap, TReportItemPointer*) { render(bitmap); };

  // The picture's field of view is narrow: the box at its own size fits.
  view.ObjectTransform->Scale = {1, 1, 1};
  view.ObjectTransform->Rotation = TQuaternion{0.3f, 0.4f, 0.1f, 0.86f};
  report.Add3DCaptureItem()->Scale = 100;
  std::unique_ptr<TCamera> captured(view.Camera->Clone());
  std::unique_ptr<TObjectTransform> placed(view.ObjectTransform->Clone());
  // Turned away before the report is written.
  view.ObjectTransform->Rotation = TQuaternion{-0.5f, 0.1f, 0.3f, 0.8f};
  view.Camera->Eye.X += 5;
  std::unique_ptr<TCamera> turned(view.Camera->Clone());
  TPicture away(kReportCaptureSize, kReportCaptureSize, 24);
  render(away);

  TTempDir dir;
  report.OutputWordFilename = dir.File("capture.docx");
  ASSERT_TRUE(report.GenerateReport(/*Save=*/true, /*Close=*/true)) << report.GetErrorText();
  // The view is the user's again.
  EXPECT_EQ(view.Camera->Eye.X, turned->Eye.X);
  EXPECT_EQ(view.ObjectTransform->Rotation.X, -0.5f);

  const std::vector<TPicture> pictures = reportpictures::Pictures(report.OutputWordFilename);
  ASSERT_EQ(pictures.size(), 1u);
  report.SetView(*captured, *placed, /*Animate=*/false, /*Repaint=*/false);
  TPicture back(kReportCaptureSize, kReportCaptureSize, 24);
  render(back);
  EXPECT_TRUE(reportpictures::SamePixels(pictures[0], back));
  EXPECT_FALSE(reportpictures::SamePixels(pictures[0], away)) << "the turn shows in the picture";
  // Not a blank picture.
  int dark = 0;
  for (int32_t y = 0; y < back.Height(); ++y)
    for (int32_t i = 0; i < back.RowBytes(); ++i) dark += back.ScanLine(y)[i] < 200 ? 1 : 0;
  EXPECT_GT(dark, 100);
  renderer.reset();
}

}  // namespace
