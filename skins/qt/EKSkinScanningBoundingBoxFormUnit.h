#pragma once
// The object prompt of the scanning edition ("Information"): what is in the
// scanner, asked before a scan with a picture button per answer (for ear
// impressions the size of the scanning cylinder). The callers set the text,
// the buttons' labels and glyphs and the width for their question
// (TObjectPrompt) and read the pressed button's modal result.

#include <QDialog>
#include <array>

#include "platform/ObjectRoot.h"
#include "skins/SkinHostUnit.h"

class QLabel;
class QPushButton;
class QWidget;

class TEKSkinScanningBBInfoForm : public QDialog, public TObject {
  Q_OBJECT

 public:
  explicit TEKSkinScanningBBInfoForm(const TObjectPrompt& prompt, QWidget* parent = nullptr);
  ~TEKSkinScanningBBInfoForm() override;

  // The modal result of the button of Index (0 small ... 4 impression).
  static int32_t ButtonResult(int32_t index);
  // The button that is the default: none for a DefaultImage outside 0 to 4.
  void SetDefaultImage(int32_t index);
  int32_t GetDefaultImage() const { return FDefaultImage; }
  // The answer given; mrCancel until a button was pressed.
  int32_t Answer() const { return FAnswer; }
  // Presses the button of Index, as a click does.
  void Press(int32_t index);

  QWidget* Panel = nullptr;
  QLabel* LabelText = nullptr;
  std::array<QPushButton*, 5> Buttons{};
  std::array<QLabel*, 5> Labels{};

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  int32_t FDefaultImage = 0;
  int32_t FAnswer = 2;
};
