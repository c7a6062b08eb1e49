/*
 * Decodes an animation file into pixmaps up front and steps through them with a single-shot timer
 * that is started again after each frame, so that every frame can have its own delay. The window
 * looks for its animation file while it is being constructed and hides the framed panel when no
 * frame could be read. It never starts playing by itself: a caller uses Play on the control, and
 * hiding the window stops it. Frame numbers are 1-based throughout, while the two parallel vectors
 * behind them are 0-based.
 */
#include "app/qt/ProgressFormUnit.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QImageReader>
#include <QProgressBar>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/niPictureComponents.h"

TProgressForm* ProgressForm = nullptr;

namespace {

// Bounds on what an animation file may make the window hold.
constexpr int32_t kMaxFrames = 1000;
// The limit is on the sum over all frames, not on one: 16,777,216 pixels hold 218 frames of 320 x
// 240.
constexpr qint64 kMaxFramePixels = 16 * 1024 * 1024;

}  // namespace

TAnimate::TAnimate(QWidget* parent) : QLabel(parent), timer_(new QTimer(this)) {
  setAlignment(Qt::AlignCenter);
  timer_->setSingleShot(true);
  connect(timer_, &QTimer::timeout, this, &TAnimate::NextFrame);
}

TAnimate::~TAnimate() { Stop(); }

bool TAnimate::SetFileName(const std::string& fileName) {
  // The timer has to be stopped before the vectors are emptied, since NextFrame indexes them
  // without a check of its own.
  Stop();
  frames_.clear();
  delays_.clear();
  current_ = 0;
  clear();
  fileName_ = fileName;
  if (fileName.empty()) return false;
  QImageReader reader(QString::fromStdString(fileName));
  // The decoders look at the content, so the extension does not decide.
  reader.setDecideFormatFromContent(true);
  qint64 pixels = 0;
  while (static_cast<int32_t>(frames_.size()) < kMaxFrames) {
    QImage frame = reader.read();
    // A null image means the end or a decoding error; the frames read before it are kept.
    if (frame.isNull()) break;
    pixels += static_cast<qint64>(frame.width()) * frame.height();
    // The frame that crosses the limit is dropped and the animation ends with the one before it.
    if (pixels > kMaxFramePixels) break;
    frames_.push_back(QPixmap::fromImage(frame));
    // Milliseconds. The floor of 10 keeps a file that states no delay from firing the timer
    // without a pause.
    delays_.push_back(std::max(10, reader.nextImageDelay()));
    if (!reader.canRead()) break;
  }
  if (frames_.empty()) return false;
  ShowFrame(1);
  return true;
}

// Frame must lie in 1 to FrameCount; nothing is checked here.
void TAnimate::ShowFrame(int32_t frame) {
  current_ = frame;
  setPixmap(frames_[static_cast<size_t>(frame - 1)]);
}

void TAnimate::Play(int32_t fromFrame, int32_t toFrame, int32_t repeat) {
  Stop();
  if (frames_.empty() || repeat == 0) return;
  from_ = std::clamp(fromFrame, 1, FrameCount());
  // The lower bound is the clamped from_, so the range cannot be reversed: Play(5, 2, 1) on 10
  // frames plays frame 5 alone.
  to_ = std::clamp(toFrame, from_, FrameCount());
  repeatsLeft_ = repeat;
  active_ = true;
  ShowFrame(from_);
  timer_->start(delays_[static_cast<size_t>(from_ - 1)]);
}

void TAnimate::Stop() {
  active_ = false;
  timer_->stop();
}

void TAnimate::NextFrame() {
  if (!active_) return;
  int32_t next = current_ + 1;
  if (next > to_) {
    // With Play(1, 3, 2) the first pass ends with 2 going to 1 and starts over, the second with 1
    // going to 0 and stops. A negative count is never lowered, so it loops without end.
    if (repeatsLeft_ > 0 && --repeatsLeft_ == 0) {
      // Played out: it rests on the range's last frame.
      Stop();
      return;
    }
    next = from_;
  }
  ShowFrame(next);
  timer_->start(delays_[static_cast<size_t>(next - 1)]);
}

TProgressForm::TProgressForm(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
  setObjectName(QStringLiteral("ProgressForm"));
  setWindowTitle(QStringLiteral("Progress"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_ProgressForm_Caption"));

  Label1 = new QLabel(QStringLiteral("Building, please wait..."), this);
  Label1->setObjectName(QStringLiteral("Label1"));
  QFont bold = Label1->font();
  bold.setBold(true);
  Label1->setFont(bold);
  Label2 = new QLabel(QStringLiteral("Info"), this);
  Label2->setObjectName(QStringLiteral("Label2"));
  Image1 = new QLabel(this);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setPixmap(style()->standardIcon(QStyle::SP_BrowserReload).pixmap(32, 32));
  ProgressBar = new QProgressBar(this);
  ProgressBar->setObjectName(QStringLiteral("ProgressBar"));
  ProgressBar->setTextVisible(false);
  Panel1 = new QFrame(this);
  Panel1->setObjectName(QStringLiteral("Panel1"));
  Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  Animate1 = new TAnimate(Panel1);
  Animate1->setObjectName(QStringLiteral("Animate1"));
  auto* animation = new QVBoxLayout(Panel1);
  animation->setContentsMargins(2, 2, 2, 2);
  animation->addWidget(Animate1);

  auto* texts = new QVBoxLayout();
  texts->addWidget(Label1);
  texts->addWidget(Label2);
  auto* top = new QHBoxLayout();
  top->addWidget(Image1, 0, Qt::AlignTop);
  top->addLayout(texts, 1);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(top);
  layout->addWidget(Panel1);
  layout->addWidget(ProgressBar);
  setMinimumWidth(340);
  // Needs Animate1 to exist, and has to come before the panel's visibility is decided from it.
  FormCreate();
  // Without an animation the framed panel would only show an empty box.
  Panel1->setVisible(Animate1->HasAnimation());
}

TProgressForm::~TProgressForm() {
  // The constructor does not set the global, so only the instance it refers to may clear it.
  if (ProgressForm == this) ProgressForm = nullptr;
}

void TProgressForm::FormCreate() {
  const std::string file = ProgramFolderFile("Images\\progress.avi");
  if (!file.empty()) Animate1->SetFileName(file);
}

void TProgressForm::FormHide() { Animate1->Stop(); }

// Showing the window again does not resume the animation; Play has to be called anew.
void TProgressForm::hideEvent(QHideEvent* event) {
  FormHide();
  QDialog::hideEvent(event);
}
