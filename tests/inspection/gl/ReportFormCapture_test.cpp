// The report node in a document window on the X server: a 3-D capture added
// by the form, the view moved away, then OK with an output document: the
// document's picture is the render of the document's own view at the
// captured place, at the form's capture size, and the form's preview shows
// the model.

#include <gtest/gtest.h>

#include <QComboBox>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/gl/DocumentWindowFixture.h"
#include "features/qt/AssyFormWindowQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "inspection/gl/ReportDocumentPictures.h"
#include "inspection/qt/PGenerateReportFeatureFormUnit.h"
#include "inspection/qt/qeReportComponentA.h"
#include "model/core/ibObjectTransform.h"
#include "platform/Picture.h"
#include "support/QtTestApp.h"
#include "support/TempDir.h"
#include "view/ibRenderer.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/ViewRenderingQt.h"
#include "view/wyOpenGLWindowComponentA.h"

namespace {

// Pixels clearly blue (the ball's colour), BGR order.
int BluePixels(const TPicture& p) {
  int n = 0;
  for (int32_t y = 0; y < p.Height(); ++y)
    for (int32_t x = 0; x < p.Width(); ++x) {
      const uint8_t* c = p.ScanLine(y) + 3 * x;
      n += c[0] > c[2] + 60 && c[0] > c[1] + 30 ? 1 : 0;
    }
  return n;
}

int BluePixels(const QImage& image) {
  const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
  int n = 0;
  for (int y = 0; y < rgb.height(); ++y)
    for (int x = 0; x < rgb.width(); ++x) {
      const QRgb c = rgb.pixel(x, y);
      n += qBlue(c) > qRed(c) + 60 && qBlue(c) > qGreen(c) + 30 ? 1 : 0;
    }
  return n;
}

TEST(ReportFormCapture, TheWrittenCaptureIsTheDocumentsViewAtTheCapturedPlace) {
  QtTestApp();
  RegisterGenerateReportForm();
  const TGlobalMordanaProperty savedApp = GlobalMordanaProperty();
  GlobalMordanaProperty().AutoRebuild = false;
  GlobalMordanaProperty().AutoLoad = false;
  TTempDir tmp;
  auto window = std::make_unique<TAssyFormWindow>();
  window->move(0, 0);
  ShowDocumentWindow(*window, 900, 650);
  TAssyForm& doc = window->Document();
  ASSERT_NE(doc.GetView(), nullptr) << window->GLWin->ContextError();
  TwyOpenGLWindowComponentA& view = *doc.GetView();
  LoadBallFeature(doc, tmp.File("ball.stl"));
  TObjectTransform all;
  doc.GetZoomAllTransform(all, nullptr);
  view.ObjectTransform->Assign(all);

  auto* form = dynamic_cast<TPGenerateReportFeatureForm*>(doc.InsertGenerateReportFeature(doc.FeatureTree.GetLast()));
  ASSERT_NE(form, nullptr);
  form->FormShow();
  form->ComboBoxReportItemType->setCurrentIndex(0);
  form->PBSpinEditScaleScreenCapture3D->SetValue(100);
  form->BtnAddReportItemClick();
  ASSERT_EQ(form->Report().GetCount(), 1);
  std::unique_ptr<TObjectTransform> captured(view.ObjectTransform->Clone());

  // The preview is a picture of the ball as well.
  form->ListBoxReportItems->setCurrentRow(0);
  form->ListBoxReportItemsClick();
  ASSERT_FALSE(form->Image1->pixmap().isNull());
  EXPECT_GT(BluePixels(form->Image1->pixmap().toImage()), 200);

  // Moved aside before the report is written.
  view.ObjectTransform->Translation.X += 12 * view.ObjectTransform->Scale.X;
  std::unique_ptr<TObjectTransform> moved(view.ObjectTransform->Clone());
  const auto render = [&] {
    TPicture p(1024, 650, 24);
    RenderViewToBitmap(p, *doc.GetRenderer(), /*SuspendDisplaySwitch=*/false, [&] { doc.Redraw(); });
    return p;
  };
  const TPicture away = render();

  form->EditOutputDocumentPath->setText(QString::fromStdString(tmp.File("report.docx")));
  form->BtnOKClick();
  ASSERT_TRUE(form->ReportUpToDate);
  EXPECT_FLOAT_EQ(view.ObjectTransform->Translation.X, moved->Translation.X) << "the user's view comes back";
  const std::vector<TPicture> pictures = reportpictures::Pictures(tmp.File("report.docx"));
  ASSERT_EQ(pictures.size(), 1u);
  EXPECT_EQ(pictures[0].Width(), 1024);
  EXPECT_EQ(pictures[0].Height(), 650);

  view.ObjectTransform->Assign(*captured);
  const TPicture back = render();
  EXPECT_TRUE(reportpictures::SamePixels(pictures[0], back));
  EXPECT_FALSE(reportpictures::SamePixels(pictures[0], away)) << "the move shows in the picture";
  EXPECT_GT(BluePixels(back), 5000);
  if (const char* keep = std::getenv("REPORT_CAPTURE_SHOT")) pictures[0].SaveToFile(keep);

  form->hide();
  doc.SetActiveFeatureForm(nullptr);
  window.reset();
  GlobalMordanaProperty() = savedApp;
}

}  // namespace
