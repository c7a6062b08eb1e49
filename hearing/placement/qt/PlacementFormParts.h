#pragma once
// What the two placement editors share of their windows: the wait cursor
// of a push, the palette's row of flat buttons and a component's thumbnail
// as a button picture.

#include <QImage>
#include <array>

class QToolButton;
class QWidget;
class TPicture;

// The wait cursor while it lives, the default again however the work ends.
struct TPlacementWaitCursor {
  TPlacementWaitCursor();
  ~TPlacementWaitCursor();
  TPlacementWaitCursor(const TPlacementWaitCursor&) = delete;
  TPlacementWaitCursor& operator=(const TPlacementWaitCursor&) = delete;
};

// A flat button named Name.
QToolButton* PlacementSpeedButton(QWidget* parent, const char* name);
// A thumbnail of 24 or 32 bits, blue first; a null image for other depths.
QImage PlacementThumbnailImage(const TPicture& picture);

// The palette's row in Group: the cycle buttons "<" and ">" (hidden) about
// the five checkable buttons BtnComponent1 to BtnComponent5, whose Tag is
// their number.
struct TPlacementPaletteRow {
  QToolButton* Back = nullptr;
  std::array<QToolButton*, 5> Buttons{};
  QToolButton* Forth = nullptr;
};
TPlacementPaletteRow BuildPlacementPaletteRow(QWidget* group);
