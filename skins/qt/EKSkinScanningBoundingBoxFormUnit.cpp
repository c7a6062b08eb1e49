/*
 * Builds a modal prompt from a TObjectPrompt and turns the pressed button into a modal result. One
 * index from 0 to 4 ties together the prompt's buttons, the name and result tables and the Buttons
 * and Labels arrays. A click goes through Press, which records the answer and closes the dialog
 * with it. Placement and focus are redone at each show.
 */
#include "skins/qt/EKSkinScanningBoundingBoxFormUnit.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <string>

#include "foundation/util/FileUtils.h"
#include "platform/MessageSink.h"

namespace {

constexpr const char* kButtonNames[5] = {"BtnBBSmall", "BtnBBMedium", "BtnBBLarge", "BtnBBBite", "BtnBBImpression"};
constexpr const char* kLabelNames[5] = {"LabelBBSmall", "LabelBBMedium", "LabelBBLarge", "LabelBBBite",
                                        "LabelBBImpression"};
constexpr int32_t kResults[5] = {mrOk, mrYes, mrRetry, mrIgnore, mrYesToAll};

// A picture the program names in its stored form ("images\\Pelvara\\...")
// below the program folder, each part of the name matched regardless of
// letter case; empty when there is none.
std::string ProgramPicture(const std::string& stored) {
  std::filesystem::path at = GetApplicationDir();
  std::string rest = NativePath(stored);
  for (size_t from = 0; from <= rest.size();) {
    // Without a further slash the part runs to the end, and from then passes the size and ends the
    // loop: "a/b" gives "a", then "b", then from is 4.
    const size_t slash = std::min(rest.find('/', from), rest.size());
    const std::string part = rest.substr(from, slash - from);
    from = slash + 1;
    if (part.empty()) continue;
    std::error_code error;
    std::filesystem::path found;
    // With the error code, a folder that can't be opened yields no entries instead of throwing, so
    // found stays empty and the search ends below.
    for (const auto& entry : std::filesystem::directory_iterator(at, error))
      if (QString::fromStdString(entry.path().filename().string())
              .compare(QString::fromStdString(part), Qt::CaseInsensitive) == 0)
        found = entry.path();
    if (found.empty()) return std::string();
    at = found;
  }
  return FileExists(at.string()) ? at.string() : std::string();
}

QMainWindow* MainWindow() {
  for (QWidget* top : QApplication::topLevelWidgets())
    if (auto* main = qobject_cast<QMainWindow*>(top)) return main;
  return nullptr;
}

}  // namespace

TEKSkinScanningBBInfoForm::TEKSkinScanningBBInfoForm(const TObjectPrompt& prompt, QWidget* parent)
    : QDialog(parent ? parent : MainWindow()) {
  setObjectName(QStringLiteral("EKSkinScanningBBInfoForm"));
  setWindowTitle(QStringLiteral("Information"));
  setModal(true);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  Panel = new QWidget(this);
  Panel->setObjectName(QStringLiteral("Panel1"));
  Panel->setAutoFillBackground(true);
  outer->addWidget(Panel);
  auto* grid = new QGridLayout(Panel);
  LabelText = new QLabel(QString::fromStdString(prompt.Text), Panel);
  LabelText->setObjectName(QStringLiteral("LabelText"));
  LabelText->setWordWrap(true);
  grid->addWidget(LabelText, 0, 0, 1, 5);
  int column = 0;
  for (int32_t i = 0; i < 5; ++i) {
    const TObjectPromptButton& b = prompt.Buttons[i];
    auto* button = new QPushButton(Panel);
    button->setObjectName(QString::fromLatin1(kButtonNames[i]));
    // A button with a picture gets no text, so the caption is kept here for assistive tools.
    button->setAccessibleName(QString::fromStdString(b.Caption));
    const std::string glyph = ProgramPicture(b.Glyph);
    if (!glyph.empty()) {
      const QPixmap picture(QString::fromStdString(glyph));
      button->setIcon(QIcon(picture));
      button->setIconSize(picture.size());
    } else {
      button->setText(QString::fromStdString(b.Caption));
    }
    button->setMinimumSize(72, 72);
    auto* label = new QLabel(QString::fromStdString(b.Caption), Panel);
    label->setObjectName(QString::fromLatin1(kLabelNames[i]));
    label->setAlignment(Qt::AlignCenter);
    Buttons[static_cast<size_t>(i)] = button;
    Labels[static_cast<size_t>(i)] = label;
    connect(button, &QPushButton::clicked, this, [this, i] { Press(i); });
    // Hidden buttons still fill their array slots, so indexes stay valid, but take no column: with
    // 1 and 3 hidden, buttons 0, 2 and 4 stand in columns 0, 1 and 2.
    if (!b.Visible) {
      button->hide();
      label->hide();
      continue;
    }
    grid->addWidget(button, 1, column, Qt::AlignCenter);
    grid->addWidget(label, 2, column, Qt::AlignCenter);
    ++column;
  }
  SetDefaultImage(prompt.DefaultImage);
  // The width is fixed before the height is taken from the size hint; zero or less leaves the
  // width to the layout.
  if (prompt.ClientWidth > 0) setFixedWidth(prompt.ClientWidth);
  adjustSize();
  setFixedHeight(sizeHint().height());
}

TEKSkinScanningBBInfoForm::~TEKSkinScanningBBInfoForm() = default;

int32_t TEKSkinScanningBBInfoForm::ButtonResult(int32_t index) {
  return index >= 0 && index < 5 ? kResults[index] : mrCancel;
}

void TEKSkinScanningBBInfoForm::SetDefaultImage(int32_t index) {
  FDefaultImage = index;
  for (int32_t i = 0; i < 5; ++i) {
    QPushButton* button = Buttons[static_cast<size_t>(i)];
    button->setDefault(i == index);
    // Qt makes push buttons in a dialog auto-default, which would let whichever has the focus take
    // over as default.
    button->setAutoDefault(false);
  }
}

// An index outside 0 to 4 answers mrCancel; index 2 answers mrRetry.
void TEKSkinScanningBBInfoForm::Press(int32_t index) {
  FAnswer = ButtonResult(index);
  done(FAnswer);
}

void TEKSkinScanningBBInfoForm::showEvent(QShowEvent* event) {
  // Moving before the base handler runs keeps QDialog from choosing its own position. A main
  // window at (100, 50) puts the prompt at (165, 115); without one, Qt places it.
  if (QMainWindow* main = MainWindow()) move(main->geometry().left() + 65, main->geometry().top() + 65);
  // The default button is set again each time the prompt shows.
  SetDefaultImage(FDefaultImage);
  if (FDefaultImage >= 0 && FDefaultImage < 5) Buttons[static_cast<size_t>(FDefaultImage)]->setFocus();
  QDialog::showEvent(event);
}
