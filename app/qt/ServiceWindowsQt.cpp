/*
 * Defines the maker's texts and the helpers for the version text and for centring a window.
 */
#include "app/qt/ServiceWindowsQt.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "foundation/settings/GlobalPropertyUnit.h"

const char* const kMakerWebAddress = "www.quorin.example";
const char* const kMakerNotice = "Copyright \xC2\xA9 Quorin 3-D Systems. All rights reserved.";
const char* const kMakerName = "Quorin 3-D Systems";
const char* const kMakerAddress = "12 Workbench Lane, 1000 Sampleton";
const char* const kMakerPhone = "Phone +00 100 200 300";

QString ProgramVersionText() { return QString::fromStdString(GlobalMordanaProperty().VersionText); }

void CenterOnScreen(QWidget* window) {
  QScreen* screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  const QRect area = screen->availableGeometry();
  const QSize frame = window->frameGeometry().size();
  // The area's origin counts too: at x 1920 and width 1000, a 400 wide frame lands at 2220.
  window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}
