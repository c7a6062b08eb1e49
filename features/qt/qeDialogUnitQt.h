#pragma once
// The model open dialog with a preview: Qt's own (non-native) file dialog
// with a square picture of the selected model beside its list. The model is
// loaded by a worker thread while the user keeps browsing and drawn off
// screen on the main thread; only the newest selection's picture shows.

#include <QFileDialog>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "platform/Picture.h"

class QLabel;
class QFrame;
class TImageLoader;
class TSysModel;

class TOpenPictureDialogThread : public QFileDialog {
 public:
  // Called with a preview before it shows; may set the caption above it.
  using TPreviewLoadedEvent =
      std::function<void(TOpenPictureDialogThread& Sender, const TPicture& Bitmap, std::string& Caption)>;

  explicit TOpenPictureDialogThread(QWidget* Parent = nullptr);
  ~TOpenPictureDialogThread() override;

  TPreviewLoadedEvent OnPreviewLoaded;
  // Runs on the loader's thread after each load, before the model is drawn.
  std::function<void(TSysModel& Model)> OnModelLoaded;

  // What the panel shows (for tests): the caption and the picture, empty
  // when cleared.
  QString Caption() const;
  const TPicture& Picture() const { return FPicture; }
  // The loader while the dialog is shown; null before the first show and
  // after closing.
  TImageLoader* Loader() const { return FLoader.get(); }
  QWidget* PreviewPanel() const { return FPreviewPanel; }

 protected:
  void showEvent(QShowEvent* Event) override;
  void done(int Result) override;

 private:
  class TPaintBox;
  struct TModelSteps;

  void SelectionChanged(const QString& Path);
  void PreviewReady(const TPicture& Bitmap, const std::string& ErrorText);
  void ClearPreview();
  void SizePreview();

  QWidget* FPreviewPanel;
  QLabel* FLabel;
  QFrame* FPicturePanel;
  TPaintBox* FPaintBox;
  TPicture FPicture;
  std::unique_ptr<TModelSteps> FSteps;
  std::unique_ptr<TImageLoader> FLoader;
};
