#include "view/qt/voInternetLinkLabel.h"

#include "platform/ShellOpen.h"

TvoInternetLinkLabelComponentA::TvoInternetLinkLabelComponentA(QWidget* parent) : QLabel(parent) {
  QFont underlined = font();
  underlined.setUnderline(true);
  setFont(underlined);
  QPalette blue = palette();
  blue.setColor(QPalette::WindowText, QColor(0, 0, 255));
  setPalette(blue);
  setCursor(Qt::PointingHandCursor);
}

void TvoInternetLinkLabelComponentA::mousePressEvent(QMouseEvent* event) {
  QLabel::mousePressEvent(event);
  ShellOpen(Link);
}
