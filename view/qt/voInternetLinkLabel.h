#pragma once
// A label that reads as a web link and opens it in the desktop's browser
// when pressed.

#include <QLabel>
#include <string>

#include "platform/ObjectRoot.h"

class TvoInternetLinkLabelComponentA : public QLabel, public TObject {
  Q_OBJECT
 public:
  explicit TvoInternetLinkLabelComponentA(QWidget* parent = nullptr);
  std::string Link = "http://www.quorin.com";

 protected:
  void mousePressEvent(QMouseEvent* event) override;
};
