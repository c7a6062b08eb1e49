/*
 * Turns a component's thumbnail into a picture for a button, builds the palette's row from one
 * flat-button helper, and ties the application's wait cursor to an object's lifetime.
 */
#include "hearing/placement/qt/PlacementFormParts.h"

#include <QApplication>
#include <QCursor>
#include <QToolButton>
#include <cstddef>

#include "platform/Picture.h"

// Qt stacks override cursors, so nested instances work as long as each push is matched by the one
// restore in the destructor.
TPlacementWaitCursor::TPlacementWaitCursor() { QApplication::setOverrideCursor(QCursor(Qt::WaitCursor)); }

TPlacementWaitCursor::~TPlacementWaitCursor() { QApplication::restoreOverrideCursor(); }

QToolButton* PlacementSpeedButton(QWidget* parent, const char* name) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QString::fromLatin1(name));
  b->setAutoRaise(true);
  return b;
}

QImage PlacementThumbnailImage(const TPicture& picture) {
  const int32_t bytes = picture.BytesPerPixel();
  // With fewer than three bytes a pixel, the px[2] read below would leave the pixel.
  if (bytes < 3 || picture.Width() <= 0 || picture.Height() <= 0) return {};
  QImage image(picture.Width(), picture.Height(), QImage::Format_RGB32);
  for (int32_t y = 0; y < picture.Height(); ++y) {
    const uint8_t* row = picture.ScanLine(y);
    for (int32_t x = 0; x < picture.Width(); ++x) {
      const uint8_t* px = row + static_cast<ptrdiff_t>(x) * bytes;
      // Red sits in the third byte and qRgb takes it first; a fourth byte is skipped through the
      // stride and otherwise ignored.
      image.setPixel(x, y, qRgb(px[2], px[1], px[0]));
    }
  }
  return image;
}

TPlacementPaletteRow BuildPlacementPaletteRow(QWidget* group) {
  TPlacementPaletteRow row;
  row.Back = PlacementSpeedButton(group, "BtnCycleBack");
  row.Back->setText(QStringLiteral("<"));
  row.Back->setGeometry(2, 36, 14, 30);
  static const char* const kPlacementButtonNames[5] = {"BtnComponent1", "BtnComponent2", "BtnComponent3",
                                                       "BtnComponent4", "BtnComponent5"};
  for (int32_t k = 0; k < 5; ++k) {
    QToolButton* b = PlacementSpeedButton(group, kPlacementButtonNames[k]);
    b->setCheckable(true);
    b->setProperty("Tag", k + 1);
    // Steps of 31 leave one pixel between buttons: the first spans 18 to 48, the fifth 142 to 172,
    // just short of the forward button at 174.
    b->setGeometry(18 + k * 31, 36, 30, 30);
    b->setIconSize(QSize(24, 24));
    row.Buttons[static_cast<size_t>(k)] = b;
  }
  row.Forth = PlacementSpeedButton(group, "BtnCycleForth");
  row.Forth->setText(QStringLiteral(">"));
  row.Forth->setGeometry(174, 36, 14, 30);
  // An explicitly hidden child stays hidden when its parent is shown, so these two need their own
  // show call.
  row.Back->hide();
  row.Forth->hide();
  return row;
}
