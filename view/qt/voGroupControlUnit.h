#pragma once
// The collapsible group box of the feature and skin forms: a titled box with
// a 32-pixel header that a left click folds down to the header and unfolds
// again. The group paints itself; as a QGroupBox its title is the caption
// that the translation walk and the form-component walk see.
//
// Heights: while the group is folded, a new height is only remembered and
// becomes the height on unfolding; folding itself sets 32 without
// remembering it. In a Qt layout the group asks for exactly its height.

#include <QGroupBox>
#include <QImage>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"

class QPainter;

// Whether the desktop's themed look is drawn (the default): the group's fold
// button and the themed check-box and radio glyphs. Off, the controls draw
// their plain look. Process-wide; tests switch it.
bool VisualStylesOn();
void SetVisualStylesOn(bool value);

// One pixel, and lines from point to point (horizontal or vertical), each
// without its last pixel, as a pen moved along them draws.
void DrawPixel(QPainter& painter, int32_t x, int32_t y, TColor color);
void DrawPolyLine(QPainter& painter, TColor color, std::initializer_list<QPoint> points);

// Two stacked chevrons set pixel by pixel left of Right, pointing up when
// Expanded (rows from HeaderTop + 8 down), else down (from HeaderTop + 15 up).
void DrawFoldChevrons(QPainter& painter, int32_t right, int32_t headerTop, bool expanded, TColor color);

class TvoCustomGroup : public QGroupBox, public TObject {
  Q_OBJECT
 public:
  explicit TvoCustomGroup(QWidget* parent = nullptr);

  static constexpr int32_t kHeaderHeight = 32;
  int32_t GetHeaderHeight() const { return kHeaderHeight; }

  std::string GetCaption() const;
  void SetCaption(const std::string& caption);
  std::string GetHint() const;
  void SetHint(const std::string& hint);

  int32_t GetHeight() const { return height(); }
  // The value becomes the expanded height; the control takes it only while
  // unfolded.
  void SetHeight(int32_t value);
  int32_t ExpandedHeight() const { return expandedHeight_; }

  bool GetCollapsed() const { return collapsed_; }
  virtual void SetCollapsed(bool value);
  bool GetCanCollapse() const { return canCollapse_; }
  // False on a folded group unfolds it first.
  void SetCanCollapse(bool value);
  // After every change of Collapsed.
  TNotifyEvent OnCollapse;

  const QImage& GetImageIcon() const { return imageIcon_; }
  void SetImageIcon(const QImage& picture);
  const QImage& GetImageBackground() const { return imageBackground_; }
  void SetImageBackground(const QImage& picture);

  TColor GetColor() const { return RGBColor(214, 223, 247); }
  // Always Verdana 8, regular, black: every read resets it.
  QFont GetFont();
  bool IsHot() const { return hot_; }

  QSize sizeHint() const override;
  QSize minimumSizeHint() const override;

 protected:
  // The header's caption and fold button.
  virtual void PaintHeader(QPainter& painter);
  // Header (L, T + 7, R, T + 32) of the client rectangle.
  QRect HeaderRect() const;
  // The colour of the caption: highlight when hot.
  TColor HeaderTextColor() const;
  // Draws the caption in Font from the header's text position.
  void DrawCaption(QPainter& painter, const QFont& font, TColor color);
  void DrawIcon(QPainter& painter);
  // The header and the unfolded body; the fold button only with visual
  // styles.
  void PaintGroupBox(QPainter& painter);

  void paintEvent(QPaintEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  bool event(QEvent* event) override;

 private:
  void SetHot(bool hot);
  void UpdateHot(const QPoint& at);
  // Children sit below the header, 1 pixel inside the other edges.
  void ApplyClientMargins();
  void ResizeSilently(int32_t height);

  int32_t expandedHeight_ = 200;
  bool collapsed_ = false;
  bool canCollapse_ = true;
  bool hot_ = false;
  QImage imageIcon_;
  QImage imageBackground_;
};

// The group as forms place it.
class TvoGroup : public TvoCustomGroup {
  Q_OBJECT
 public:
  using TvoCustomGroup::TvoCustomGroup;
};
