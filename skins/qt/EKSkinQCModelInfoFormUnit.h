#pragma once
// The shell QA edition's "Model information": the names of the reference
// model and of the model compared with it.

#include <QDialog>
#include <string>

class QLabel;

class TEKSkinQCModelInfoForm : public QDialog {
  Q_OBJECT
 public:
  explicit TEKSkinQCModelInfoForm(QWidget* parent = nullptr);

  // Each shows the name in its label and fits the window's width to it.
  void SetInputModelName(const std::string& name);
  void SetReferenceModelName(const std::string& name);
  const std::string& InputModelName() const { return FInputModelName; }
  const std::string& ReferenceModelName() const { return FReferenceModelName; }
  // The smaller of the maximum width and the largest of the minimum width
  // and each name label's width + 30.
  void FitWidth();

  QLabel* Label1 = nullptr;
  QLabel* LabelInputModelName = nullptr;
  QLabel* Label2 = nullptr;
  QLabel* LabelReferenceModelName = nullptr;

 private:
  std::string FInputModelName = "-";
  std::string FReferenceModelName = "-";
};
