#pragma once
// The progress window of step-by-step building: two lines of text, a bar
// and a looping animation from "Images\progress.avi" in the program folder.
// The skins fill the texts and the bar, show the window and play the
// animation; hiding the window stops it.

#include <QDialog>
#include <QLabel>
#include <QPixmap>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/ObjectRoot.h"

class QFrame;
class QTimer;
class QProgressBar;

// A control that plays an animation file frame by frame. The frames are
// read once, when the file is set; a file the picture decoders cannot read
// leaves the control empty, and it then plays nothing.
class TAnimate : public QLabel {
  Q_OBJECT
 public:
  explicit TAnimate(QWidget* parent = nullptr);
  ~TAnimate() override;

  // Empty clears the animation. True when the file holds at least a frame.
  bool SetFileName(const std::string& fileName);
  const std::string& GetFileName() const { return fileName_; }
  bool HasAnimation() const { return !frames_.empty(); }
  int32_t FrameCount() const { return static_cast<int32_t>(frames_.size()); }
  // Plays frames FromFrame to ToFrame (1-based, clamped to the file's
  // frames), Repeat times, or without end when Repeat is -1.
  void Play(int32_t fromFrame, int32_t toFrame, int32_t repeat);
  void Stop();
  bool GetActive() const { return active_; }
  // The frame shown, 1-based; 0 without an animation.
  int32_t CurrentFrame() const { return current_; }

 private:
  void ShowFrame(int32_t frame);
  void NextFrame();

  std::string fileName_;
  std::vector<QPixmap> frames_;
  std::vector<int32_t> delays_;
  QTimer* timer_ = nullptr;
  bool active_ = false;
  int32_t from_ = 0, to_ = 0, repeatsLeft_ = 0, current_ = 0;
};

class TProgressForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TProgressForm(QWidget* parent = nullptr);
  ~TProgressForm() override;

  QLabel* Label1 = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* Image1 = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QFrame* Panel1 = nullptr;
  TAnimate* Animate1 = nullptr;

  // The animation from the program folder, when there is one.
  void FormCreate();
  void FormHide();

 protected:
  void hideEvent(QHideEvent* event) override;
};

// The program's progress window; null until the program entry makes it.
extern TProgressForm* ProgressForm;
