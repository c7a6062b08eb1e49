#pragma once
// The warning window of a feature's error slot: a header, a picture and a
// scrolling description, closed with its one button.

#include <QDialog>
#include <string>

#include "platform/ObjectRoot.h"

class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

class TErrorMessageForm : public QDialog, public TObject {
  Q_OBJECT
 public:
  explicit TErrorMessageForm(QWidget* parent = nullptr);

  QLabel* LabelHeader = nullptr;
  QGroupBox* PanelOuter = nullptr;
  QLabel* ImageHelp = nullptr;
  QGroupBox* Description = nullptr;
  QScrollArea* ScrollBoxDescription = nullptr;
  QLabel* LabelDescription = nullptr;
  QPushButton* BtnOk = nullptr;

  void SetHeader(const std::string& text);
  void SetDescription(const std::string& text);
  // The file itself, else the same name below the program folder; otherwise
  // the picture stays empty.
  void SetImageFile(const std::string& fileName);
};
