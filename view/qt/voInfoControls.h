#pragma once
// The info controls that draw themselves: the word-wrapping caption with its
// title and body styles, the check box and radio button, the clickable link
// (picture and caption), the picture beside a caption and a text, the
// gradient separator line and the picture. They take their background from
// their parent and choose a readable text colour against it, so that they
// blend into the coloured info panel.

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QRadioButton>
#include <QWidget>
#include <cstdint>
#include <string>

#include "platform/Color.h"
#include "platform/Component.h"
#include "view/qt/voInfoPanel.h"

// The picture of a file: empty when the file does not exist; EPictureError
// when it exists and cannot be read.
QPixmap LoadInfoPicture(const std::string& fileName);

// The text colour rule: against a dark parent a dark font colour becomes
// white, against a light one a light colour black; disabled, the 50 % mix
// with the parent's colour (a fixed grey without a parent).
TColor InfoTextColor(const QWidget* control, TColor fontColor);

class TvoInfoCaption : public QWidget, public TObject, public IInfoInterface, public IvoInfoResizable {
  Q_OBJECT
 public:
  explicit TvoInfoCaption(QWidget* parent = nullptr);

  std::string GetCaption() const { return caption_; }
  // Repaints and asks a parent panel, row or column for a new layout.
  void SetCaption(const std::string& caption);
  std::string GetHint() const;
  void SetHint(const std::string& hint);
  // 0 leaves the width free; a positive value fixes it. Reads the maximum
  // width (0 when free).
  int32_t GetSize() const { return InfoSizeOf(this); }
  void SetSize(int32_t value) { SetInfoSize(this, value); }
  // Name, size, style; the colour is FontColor.
  QFont GetFont() const { return font(); }
  void SetFont(const QFont& value);
  TColor GetFontColor() const { return fontColor_; }
  void SetFontColor(TColor color);
  TColor GetColor() const { return color_; }
  // The colour the text is drawn in now.
  TColor TextColor() const { return InfoTextColor(this, fontColor_); }

  // The wrapped text's height for Width (within the width and height limits).
  int32_t GetRequiredHeight(int32_t width) override;
  void UpdateSize() override { InfoResize(); }
  // The height follows the text.
  void InfoResize() override;
  TNotifyEvent OnResize;

 protected:
  // The height of the text measured for Width - Reserve, at least AtLeast.
  int32_t MeasuredHeight(int32_t width, int32_t reserve, int32_t atLeast) const;
  // The background (with a parent) and the wrapped text in Text.
  void PaintCaption(QPainter& painter, const QRect& text);
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string caption_;
  TColor fontColor_ = RGBColor(0, 0, 0);
  TColor color_ = RGBColor(98, 117, 214);
  int32_t silent_ = 0;
};

class TvoInfoCaptionTitleText : public TvoInfoCaption {
  Q_OBJECT
 public:
  explicit TvoInfoCaptionTitleText(QWidget* parent = nullptr);
};

class TvoInfoCaptionBodyText : public TvoInfoCaption {
  Q_OBJECT
 public:
  explicit TvoInfoCaptionBodyText(QWidget* parent = nullptr);
};

// The box stands at the right edge, the text to its left. A mouse button
// or Space toggles it and fires OnClick.
class TvoInfoCheckBox : public TvoInfoCaption {
  Q_OBJECT
 public:
  explicit TvoInfoCheckBox(QWidget* parent = nullptr);
  bool GetChecked() const { return checked_; }
  void SetChecked(bool value);
  TNotifyEvent OnClick;
  bool IsHot() const { return hot_; }
  bool IsPressed() const { return pressed_; }

  // The text measured 19 pixels narrower, at least 17.
  int32_t GetRequiredHeight(int32_t width) override;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void keyReleaseEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void focusOutEvent(QFocusEvent* event) override;

 private:
  void Toggle();
  void SetHot(bool hot);
  void SetPressed(bool pressed);
  void PaintPlainBox(QPainter& painter);

  bool checked_ = false;
  bool hot_ = false;
  bool pressed_ = false;
};

class TvoInfoRadiobutton : public QRadioButton, public TObject, public IInfoInterface {
  Q_OBJECT
 public:
  explicit TvoInfoRadiobutton(QWidget* parent = nullptr);
  std::string GetCaption() const { return caption_; }
  void SetCaption(const std::string& caption);
  int32_t GetRequiredHeight(int32_t) override { return height(); }
  void UpdateSize() override {}
  // The user clicked it.
  TNotifyEvent OnClick;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string caption_;
};

// Pointer and key tests of the clickable info controls.
bool InfoPointInside(const QWidget* control, const QPoint& at);
// Strictly inside, from the cursor, as the pointer leaves.
bool InfoCursorStrictlyInside(const QWidget* control);
bool IsInfoLinkKey(const QKeyEvent* event);
// Where a mouse event that Watched (a part of Owner) reports happened, in
// Owner's coordinates.
QPoint InfoPointInOwner(QObject* watched, QWidget* owner, const QMouseEvent* event);

// What the link and the picture-and-text item share: the pointer over the
// control or one of its parts makes it hot, and a press while hot, Enter
// or Space calls Link.
template <class TBase>
class TvoInfoLinkBehaviour : public TBase {
 public:
  using TBase::TBase;
  const TNotifyEvent& GetLink() const { return link_; }
  bool IsHot() const { return hot_; }

 protected:
  // Whether the pointer makes the control hot.
  virtual bool TracksPointer() const { return true; }
  virtual void HotChanged() {}
  virtual void FocusChanged() { this->update(); }
  // The part passes its pointer events to the control.
  void WatchPart(QWidget* part) {
    part->setMouseTracking(true);
    part->installEventFilter(this);
  }
  void SetHot(bool hot) {
    if (hot == hot_) return;
    hot_ = hot;
    HotChanged();
  }
  void PointerAt(const QPoint& at) {
    if (TracksPointer() && this->isEnabled()) SetHot(InfoPointInside(this, at));
  }
  void Pressed(const QPoint& at) {
    // The pointer stands where its last move put it.
    PointerAt(at);
    FireLink(hot_);
  }
  void FireLink(bool when) {
    if (link_ && when) link_(dynamic_cast<TObject*>(static_cast<QObject*>(this)));
  }
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::MouseMove)
      PointerAt(InfoPointInOwner(watched, this, static_cast<QMouseEvent*>(event)));
    // A press on a part is the control's, and goes no further.
    if (event->type() == QEvent::MouseButtonPress) {
      Pressed(InfoPointInOwner(watched, this, static_cast<QMouseEvent*>(event)));
      return true;
    }
    return TBase::eventFilter(watched, event);
  }
  void mousePressEvent(QMouseEvent* event) override {
    TBase::mousePressEvent(event);
    Pressed(event->position().toPoint());
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    TBase::mouseMoveEvent(event);
    PointerAt(event->position().toPoint());
  }
  void leaveEvent(QEvent* event) override {
    TBase::leaveEvent(event);
    if (link_ && hot_) SetHot(InfoCursorStrictlyInside(this));
  }
  void keyPressEvent(QKeyEvent* event) override {
    TBase::keyPressEvent(event);
    FireLink(IsInfoLinkKey(event));
  }
  void focusInEvent(QFocusEvent* event) override {
    TBase::focusInEvent(event);
    FocusChanged();
  }
  void focusOutEvent(QFocusEvent* event) override {
    TBase::focusOutEvent(event);
    FocusChanged();
  }

  TNotifyEvent link_;

 private:
  bool hot_ = false;
};

// A picture and a bold caption that react as one control: hot (underlined)
// under the pointer, and a press or Enter or Space calls Link.
class TvoInfoLink : public TvoInfoLinkBehaviour<QWidget>,
                    public TObject,
                    public IInfoInterface,
                    public IvoInfoResizable {
  Q_OBJECT
 public:
  explicit TvoInfoLink(QWidget* parent = nullptr);

  QPixmap GetPicture() const { return picture_; }
  void SetPicture(const QPixmap& picture);
  std::string GetCaption() const;
  void SetCaption(const std::string& caption);
  int32_t GetMargin() const { return margin_; }
  void SetMargin(int32_t value);
  const TNotifyEvent& GetLink() const { return link_; }
  // An assigned link also makes the control a tab stop.
  void SetLink(TNotifyEvent link);
  bool GetCenter() const { return center_; }
  void SetCenter(bool value);
  QFont GetFont() const;
  void SetFont(const QFont& value);
  TColor GetFontColor() const;
  void SetFontColor(TColor color);
  // Off, the picture's area is filled with the background first.
  bool GetTransparent() const { return transparent_; }
  void SetTransparent(bool value);
  TvoInfoCaption* CaptionControl() const { return caption_; }
  QWidget* ImageControl() const { return image_; }

  int32_t GetRequiredHeight(int32_t width) override;
  void UpdateSize() override;
  void InfoResize() override;
  TNotifyEvent OnResize;

 protected:
  // Only with a link assigned.
  bool TracksPointer() const override { return static_cast<bool>(link_); }
  // Hot underlines the caption.
  void HotChanged() override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* image_ = nullptr;
  TvoInfoCaption* caption_ = nullptr;
  QPixmap picture_;
  int32_t margin_ = 5;
  bool center_ = false;
  bool transparent_ = true;
  int32_t silent_ = 0;
};

// A picture: sized by its picture (Size < 0), by the container (Size 0) or
// to a fixed width with the picture's proportions (Size > 0).
class TvoInfoImage : public QWidget, public TObject, public IInfoInterface, public IvoInfoResizable {
  Q_OBJECT
 public:
  explicit TvoInfoImage(QWidget* parent = nullptr);
  QPixmap GetPicture() const { return picture_; }
  void SetPicture(const QPixmap& picture);
  int32_t GetMargin() const { return margin_; }
  void SetMargin(int32_t value);
  int32_t GetSize() const { return size_; }
  void SetSize(int32_t value);
  bool Proportional = false;
  bool Stretch = false;
  bool Transparent = true;

  int32_t GetRequiredHeight(int32_t) override { return height(); }
  void UpdateSize() override { InfoResize(); }
  void InfoResize() override;
  TNotifyEvent OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  QPixmap picture_;
  int32_t margin_ = 0;
  int32_t size_ = -1;
  int32_t silent_ = 0;
};

// A picture beside a bold caption and a plain text, built once: Clear and
// AddControl leave its parts alone.
class TvoInfoImageAndText : public TvoInfoLinkBehaviour<TvoInfoRow> {
  Q_OBJECT
 public:
  explicit TvoInfoImageAndText(QWidget* parent = nullptr);

  virtual std::string GetCaption() const;
  virtual std::string GetText() const;
  virtual void SetCaption(const std::string& caption);
  virtual void SetText(const std::string& text);
  virtual QPixmap GetPicture() const;
  void SetPicture(const QPixmap& picture);
  TvoInfoImage* Image() const { return image_; }
  TvoInfoCaption* TextCaption() const { return text_; }
  TvoInfoCaption* CaptionControl() const { return caption_; }
  // The item is a tab stop exactly when a link is assigned.
  void SetLink(TNotifyEvent link);
  bool GetUnderline() const { return underline_; }
  void SetUnderline(bool value);

  void Clear() override {}
  QWidget* AddControl(QWidget* control) override { return control; }

 protected:
  void HotChanged() override;
  void FocusChanged() override;
  void paintEvent(QPaintEvent* event) override;

 private:
  // The caption's style for the current hot, focus and underline state.
  void UpdateCaptionStyle();

  TvoInfoImage* image_ = nullptr;
  TvoInfoColumn* column_ = nullptr;
  TvoInfoCaption* caption_ = nullptr;
  TvoInfoCaption* text_ = nullptr;
  bool underline_ = false;
};

// A one-pixel gradient line from the parent's colour.
class TvoInfoSeperatorLine : public QWidget, public TObject, public IInfoInterface, public IvoInfoResizable {
  Q_OBJECT
 public:
  explicit TvoInfoSeperatorLine(QWidget* parent = nullptr);
  int32_t GetRequiredHeight(int32_t) override { return height(); }
  void UpdateSize() override { InfoResize(); }
  void InfoResize() override {
    if (OnResize) OnResize(this);
  }
  TNotifyEvent OnResize;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
