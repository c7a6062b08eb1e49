/*
 * Shows a picture of the selected model beside the file list. A new selection becomes a request to
 * the loader, which calls TModelSteps to load the file and then to draw it, and hands the outcome
 * to PreviewReady for the caption and the paint box. The loader is made when the dialog shows and
 * dropped when it closes, while the model steps last as long as the dialog. Its callbacks hold
 * plain pointers to the dialog and the steps, so the loader must go before either of them.
 */
#include "features/qt/qeDialogUnitQt.h"

#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QShowEvent>
#include <QToolTip>
#include <QVBoxLayout>
#include <algorithm>

#include "features/qeDialogUnit.h"
#include "features/qt/niOpenGLBitmapRenderUnit.h"
#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"

namespace {

WB_RESOURCESTRING(qeDialogUnit, rsLoading, "Loading...");
WB_RESOURCESTRING(qeDialogUnit, rsNotAvailable, "Not available");

}  // namespace

// The picture, drawn at the top left.
class TOpenPictureDialogThread::TPaintBox : public QWidget {
 public:
  // Keeps a reference, not a copy: the dialog assigns a new picture to the same member and calls
  // update().
  TPaintBox(QWidget* Parent, const TPicture& Picture) : QWidget(Parent), picture_(Picture) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    // The image below reads three bytes per pixel, so another depth must not get there, and an
    // empty picture has no first row.
    if (picture_.Empty() || picture_.BitCount() != 24) return;
    // QImage uses the picture's rows in place without copying, so it must not outlive this call.
    // The row size is passed along because rows may be padded.
    const QImage image(picture_.ScanLine(0), picture_.Width(), picture_.Height(), picture_.RowBytes(),
                       QImage::Format_BGR888);
    QPainter(this).drawImage(0, 0, image);
  }

 private:
  const TPicture& picture_;
};

// The model of the preview, loaded on the loader's thread and drawn on the
// main thread while the loader waits; it has a texture handler of its own
// for the images a file brings.
struct TOpenPictureDialogThread::TModelSteps {
  // Declared before Model, so it is destroyed after the model that points to it.
  TTextureHandler Textures;
  TSysModel Model;
  TVector3f ViewDirection{1, -1, 1};
  // Points to the dialog's OnModelLoaded itself, so a handler assigned after construction is still
  // found.
  std::function<void(TSysModel&)>* Hook = nullptr;

  TModelSteps() { Model.TextureHandler = &Textures; }

  // One model serves all selections, so it is emptied first. A file that loads but brings neither
  // facets nor objects counts as a failure.
  void Load(const std::string& FileName, TAbortGauge& Gauge) {
    Model.Clear();
    Model.TextureHandler = &Textures;
    Model.LoadFromFile(FileName, &Gauge, 0, 100, /*Repair=*/false);
    if (Model.Facets.Count == 0 && Model.SysObjects->ObjectCount == 0)
      throw Exception(LoadTranslatedResString(rsNotAvailable));
    Model.Facets.MoveCenterToOrigin();
    // Sets bit 8, clears bit 0x20 and keeps the others: 0x21 becomes 0x09.
    Model.DisplayFlags = static_cast<uint8_t>((Model.DisplayFlags | 8) & ~0x20);
    Model.TransparencyLevel = 0;
    // Still on the loader's thread, so the handler must not touch widgets.
    if (Hook != nullptr && *Hook) (*Hook)(Model);
  }

  // The model keeps its own texture handler, which RenderModel borrows for the render and frees of
  // that context's names. A box of 157 pixels is drawn at 314 and shrunk.
  void Render(TPicture& Bitmap) {
    TniOpenGLBitmapRender render;
    render.Perspective = 1;
    render.Zoom = 0.5f;
    render.Oversampling = 2;
    render.ViewDirection = VectorNormalize3f(ViewDirection);
    render.BackgroundColor = 0xFFFFFF;
    render.AutoFit = true;
    render.RenderModel(Bitmap, &Model);
  }
};

TOpenPictureDialogThread::TOpenPictureDialogThread(QWidget* Parent) : QFileDialog(Parent) {
  // The preview sits in the dialog's own layout, which only Qt's dialog has.
  setOption(QFileDialog::DontUseNativeDialog, true);
  setFileMode(QFileDialog::ExistingFile);
  setAcceptMode(QFileDialog::AcceptOpen);

  FPreviewPanel = new QWidget(this);
  FPreviewPanel->setObjectName(QStringLiteral("PreviewPanel"));
  FPreviewPanel->setGeometry(204, 5, 169, 200);
  FPreviewPanel->setMinimumSize(169, 200);
  auto* column = new QVBoxLayout(FPreviewPanel);
  column->setContentsMargins(6, 6, 6, 6);
  column->setSpacing(3);
  FLabel = new QLabel(FPreviewPanel);
  FLabel->setObjectName(QStringLiteral("PreviewLabel"));
  FLabel->setFixedHeight(23);
  column->addWidget(FLabel);
  FPicturePanel = new QFrame(FPreviewPanel);
  FPicturePanel->setObjectName(QStringLiteral("PicturePanel"));
  FPicturePanel->setFrameShape(QFrame::Box);
  FPicturePanel->setLineWidth(1);
  FPicturePanel->setFixedSize(157, 145);
  auto* inside = new QVBoxLayout(FPicturePanel);
  inside->setContentsMargins(1, 1, 1, 1);
  FPaintBox = new TPaintBox(FPicturePanel, FPicture);
  inside->addWidget(FPaintBox);
  column->addWidget(FPicturePanel);
  column->addStretch(1);
  // The column count is the index of the first free column, so the panel lands to the right of the
  // existing ones and spans the rows.
  if (auto* grid = qobject_cast<QGridLayout*>(layout()))
    grid->addWidget(FPreviewPanel, 0, grid->columnCount(), grid->rowCount(), 1);

  FSteps = std::make_unique<TModelSteps>();
  FSteps->Hook = &OnModelLoaded;
  connect(this, &QFileDialog::currentChanged, this, [this](const QString& path) { SelectionChanged(path); });
}

// Ends the loader while the steps and widgets that its callbacks use still exist.
TOpenPictureDialogThread::~TOpenPictureDialogThread() { FLoader.reset(); }

QString TOpenPictureDialogThread::Caption() const { return FLabel->text(); }

void TOpenPictureDialogThread::ClearPreview() {
  FLabel->clear();
  FPicture = TPicture();
  FPaintBox->update();
}

void TOpenPictureDialogThread::SizePreview() {
  // The smaller side less the 6 pixel margins on both sides: 169 x 200 gives 157. A panel under 12
  // pixels gives 0, not a negative size.
  const int s = std::max(std::min(FPreviewPanel->width(), FPreviewPanel->height()) - 12, 0);
  FPicturePanel->setFixedSize(s, s);
  if (FLoader) FLoader->SetPreviewSize(s, s);
}

void TOpenPictureDialogThread::showEvent(QShowEvent* Event) {
  ClearPreview();
  // A dialog shown again after done() gets a new loader; one merely hidden and shown keeps its
  // own.
  if (!FLoader) {
    TModelSteps* steps = FSteps.get();
    FLoader = std::make_unique<TImageLoader>(
        [this](TImageLoader&, const TPicture& Bitmap, const std::string& ErrorText) {
          PreviewReady(Bitmap, ErrorText);
        },
        [steps](const std::string& FileName, TAbortGauge& Gauge) { steps->Load(FileName, Gauge); },
        [steps](TPicture& Bitmap) { steps->Render(Bitmap); });
  }
  // Must follow the loader's creation, or the new loader would not learn the preview size.
  SizePreview();
  QFileDialog::showEvent(Event);
}

void TOpenPictureDialogThread::SelectionChanged(const QString& Path) {
  const QFileInfo info(Path);
  if (FLoader && info.exists() && info.isFile() && info.isReadable()) {
    // The panel may have changed size with the dialog since the last selection.
    SizePreview();
    FLoader->Request(Path.toStdString());
    // Only the caption changes now; the previous picture stays until the new outcome arrives.
    FLabel->setText(QString::fromStdString(LoadTranslatedResString(rsLoading)));
    return;
  }
  // Nothing to show; a load still running for the selection before is of
  // no use now and must not show its picture later.
  if (FLoader) FLoader->Request(std::string());
  ClearPreview();
}

// Any error text shows as the same "not available" caption, without a picture. Without a handler
// the caption becomes empty, which also removes the loading text.
void TOpenPictureDialogThread::PreviewReady(const TPicture& Bitmap, const std::string& ErrorText) {
  if (!ErrorText.empty()) {
    FLabel->setText(QString::fromStdString(LoadTranslatedResString(rsNotAvailable)));
    FPicture = TPicture();
  } else {
    std::string caption;
    // Runs before FPicture is replaced, so a handler must use Bitmap; Picture() still returns the
    // previous one.
    if (OnPreviewLoaded) OnPreviewLoaded(*this, Bitmap, caption);
    FLabel->setText(QString::fromStdString(caption));
    FPicture = Bitmap;
  }
  FPaintBox->update();
}

void TOpenPictureDialogThread::done(int Result) {
  // The base class goes first, so slots connected to its closing signals still find the loader.
  QFileDialog::done(Result);
  QToolTip::hideText();
  FLoader.reset();
}
