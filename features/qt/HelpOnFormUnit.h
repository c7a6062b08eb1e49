#pragma once
// The help window: a feature's help slot with its header, picture and
// description, and a button for its movie when it has one.

#include <QDialog>
#include <string>

#include "platform/ObjectRoot.h"

class QGroupBox;
class QLabel;
class QPushButton;
class THelpForm;

class THelpOnForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  // Movie plays the movies (not owned; may be null).
  explicit THelpOnForm(THelpForm* movie, QWidget* parent = nullptr);

  QLabel* LabelTop = nullptr;
  QGroupBox* PanelImageOuter = nullptr;
  QLabel* ImageHelp = nullptr;
  QPushButton* BtnOK = nullptr;
  QGroupBox* GroupBox1 = nullptr;
  QLabel* LabelDescription = nullptr;
  QPushButton* BtnAVI = nullptr;
  std::string FAviFileName;

  // Fills the window from a slot; the picture is decoded from its bytes (an
  // unreadable one leaves the picture empty).
  void SetContent(const std::string& header, const std::string& description, const uint8_t* picture, size_t pictureSize,
                  const std::string& movie);

  void BtnOKClick();
  void BtnAVIClick();

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  THelpForm* movie_;
};
