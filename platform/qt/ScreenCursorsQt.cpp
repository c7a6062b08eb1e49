/*
 * Holds loaded cursors in a map by number and shows one of them through Qt's application-wide
 * override cursor. The map and the shown number are function-level statics shared by all functions
 * here.
 */
#include "platform/qt/ScreenCursorsQt.h"

#include <QCursor>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPixmap>
#include <map>

namespace {

std::map<int32_t, QCursor>& Cursors() {
  static std::map<int32_t, QCursor> cursors;
  return cursors;
}

int32_t& Shown() {
  static int32_t shown = 0;
  return shown;
}

}  // namespace

bool LoadScreenCursor(int32_t index, const std::string& fileName) {
  QImageReader reader(QString::fromStdString(fileName));
  const QImage picture = reader.read();
  // A failed read leaves a cursor loaded earlier under this number in place.
  if (picture.isNull()) return false;
  Cursors()[index] = QCursor(QPixmap::fromImage(picture));
  return true;
}

bool HasScreenCursor(int32_t index) { return Cursors().count(index) != 0; }

QCursor ScreenCursorOf(int32_t index) {
  const auto it = Cursors().find(index);
  return it == Cursors().end() ? QCursor(Qt::ArrowCursor) : it->second;
}

void SetScreenCursor(int32_t index) {
  if (index == Shown()) return;
  // One override at a time, so the arrow is always one restore away.
  if (Shown() != 0) QGuiApplication::restoreOverrideCursor();
  // Going from 3 to 5 restores once and overrides once; from 3 to 0 only restores.
  Shown() = index;
  if (index != 0) QGuiApplication::setOverrideCursor(ScreenCursorOf(index));
}

int32_t GetScreenCursor() { return Shown(); }
