/*
 * Builds a small dialog with two captions and two name labels stacked in one column. Each setter
 * stores the name, shows it, then calls FitWidth, so the text must be set before the width is
 * measured.
 */
#include "skins/qt/EKSkinQCModelInfoFormUnit.h"

#include <QGridLayout>
#include <QLabel>
#include <algorithm>

TEKSkinQCModelInfoForm::TEKSkinQCModelInfoForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EKSkinQCModelInfoForm"));
  setWindowTitle(QStringLiteral("Model information"));
  auto* grid = new QGridLayout(this);
  auto label = [this](const char* name, const char* text) {
    auto* l = new QLabel(QString::fromUtf8(text), this);
    l->setObjectName(QString::fromLatin1(name));
    return l;
  };
  Label1 = label("Label1", "Input model file name:");
  LabelInputModelName = label("LabelInputModelName", "-");
  Label2 = label("Label2", "Reference model file name:");
  LabelReferenceModelName = label("LabelReferenceModelName", "-");
  grid->addWidget(Label1, 0, 0);
  grid->addWidget(LabelInputModelName, 1, 0);
  grid->addWidget(Label2, 2, 0);
  grid->addWidget(LabelReferenceModelName, 3, 0);
  setMinimumWidth(220);
  setMaximumWidth(900);
  // The height is settled here from the layout; FitWidth later changes the width only.
  resize(minimumWidth(), sizeHint().height());
}

void TEKSkinQCModelInfoForm::SetInputModelName(const std::string& name) {
  FInputModelName = name;
  LabelInputModelName->setText(QString::fromStdString(name));
  FitWidth();
}

void TEKSkinQCModelInfoForm::SetReferenceModelName(const std::string& name) {
  FReferenceModelName = name;
  LabelReferenceModelName->setText(QString::fromStdString(name));
  FitWidth();
}

// Starts from the minimum each time, so the window also shrinks again after a long name. Both
// labels count: hints of 150 and 400 give 430, and a hint of 1000 is held at 900.
void TEKSkinQCModelInfoForm::FitWidth() {
  int width = minimumWidth();
  for (QLabel* l : {LabelInputModelName, LabelReferenceModelName}) width = std::max(width, l->sizeHint().width() + 30);
  resize(std::min(maximumWidth(), width), height());
}
