// The quick report's image capture on a real OpenGL view: rendered
// off-screen at the item's view, whatever covers or turns the view
// meanwhile; the page's picture (read back from the PDF by PyMuPDF) is that
// render, and the view is the user's again afterwards.

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <QListWidget>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "inspection/qt/niReportComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/RunCommand.h"
#include "support/TempDir.h"
#include "support/TestPaths.h"
#include "view/gl/OffscreenRender.h"
#include "view/ibCamera.h"
#include "view/ibRenderer.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

constexpr int kQuickCaptureSize = 160;

void QuickCaptureBox(TSysModel& box) {
  TSysVertex* v[8];
  for (int i = 0; i < 8; ++i)
    v[i] = box.AddVertex({(i & 1) ? 6.0f : -6.0f, (i & 2) ? 3.0f : -3.0f, (i & 4) ? 2.0f : -2.0f});
  const int quads[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  for (const auto& q : quads) {
    box.AddFacet(v[q[0]], v[q[1]], v[q[2]]);
    box.AddFacet(v[q[0]], v[q[2]], v[q[3]]);
  }
}

// The share of dark pixels of a picture, in per cent.
int QuickCaptureDark(const TPicture& p) {
  int dark = 0;
  for (int32_t y = 0; y < p.Height(); ++y)
    for (int32_t x = 0; x < p.Width(); ++x) dark += p.ScanLine(y)[3 * x + 1] < 200 ? 1 : 0;
  return 100 * dark / (p.Width() * p.Height());
}

TEST(QuickReportCapture, ThePagesPictureIsTheRenderAtTheCapturedView) {
  QtTestApp();
  std::unique_ptr<TRenderer> renderer;
  std::unique_ptr<TOffscreenGLView> off = OpenTestView(kQuickCaptureSize, renderer);
  TwyOpenGLWindowComponentA& view = off->View();
  TSysModel box;
  QuickCaptureBox(box);
  QListWidget list;
  TniReportComponentA report;
  report.ItemsListBox = &list;
  report.OpenGLwindow = &view;
  TPicture rendered;
  float renderedAtX = 0;
  report.RenderViewCallback = [&](TPicture& bitmap) {
    renderedAtX = view.ObjectTransform->Rotation.X;
    RenderViewToBitmap(bitmap, *renderer, /*SuspendDisplaySwitch=*/false, [&] {
      glClearColor(1, 1, 1, 1);
      glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
      glEnable(GL_DEPTH_TEST);
      for (uint8_t pass : {0, 1}) DrawSysModel(&box, {0, 0, -1}, pass, false, 1, nullptr, /*Lighting=*/true, 1);
    });
    rendered = bitmap;
  };
  view.ObjectTransform->Scale = {1, 1, 1};
  view.ObjectTransform->Rotation = TQuaternion{0.3f, 0.4f, 0.1f, 0.86f};
  report.AddImageCaptureItem();
  // Turned away before the report is made.
  view.ObjectTransform->Rotation = TQuaternion{-0.5f, 0.1f, 0.3f, 0.8f};

  TTempDir dir;
  const std::string pdf = dir.File("capture.pdf");
  ASSERT_TRUE(report.PrintReportToPdf(100, "Capture", pdf));
  EXPECT_EQ(view.ObjectTransform->Rotation.X, -0.5f);
  EXPECT_EQ(renderedAtX, 0.3f) << "rendered at the item's view";
  ASSERT_EQ(rendered.Width(), view.GetViewWidth());
  EXPECT_GT(QuickCaptureDark(rendered), 5) << "the box shows in the render";

  // The page's picture, as PyMuPDF extracts it, is the render.
  const std::string script = dir.File("image.py");
  std::ofstream(script) << R"(import sys, fitz
d = fitz.open(sys.argv[1])
x = d[0].get_images()[0][0]
p = fitz.Pixmap(d, x)
print(p.width, p.height)
s = p.samples
diff = 0
ref = open(sys.argv[2], 'rb').read()
for i in range(p.width * p.height):
    diff = max(diff, abs(s[3 * i + 1] - ref[i]))
# Qt's PDF writer may store the picture as a JPEG: a few levels of noise.
print('same' if diff <= 16 else 'differs by %d' % diff)
)";
  // The render's green channel, row by row, for the comparison.
  std::string green;
  for (int32_t y = 0; y < rendered.Height(); ++y)
    for (int32_t x = 0; x < rendered.Width(); ++x) green += static_cast<char>(rendered.ScanLine(y)[3 * x + 1]);
  std::ofstream(dir.File("green.bin"), std::ios::binary) << green;
  const std::string out =
      testsupport::RunCommand("/usr/bin/python3 '" + script + "' '" + pdf + "' '" + dir.File("green.bin") + "'");
  EXPECT_EQ(out, std::to_string(rendered.Width()) + " " + std::to_string(rendered.Height()) + "\nsame\n");
  // The page kept among the test output to be looked at.
  std::filesystem::create_directories(testsupport::TestOutputDir());
  testsupport::RunCommand("pdftoppm -png -r 50 -singlefile '" + pdf + "' '" + testsupport::TestOutputDir() +
                          "/quick-report-capture'");
  renderer.reset();
}

}  // namespace
