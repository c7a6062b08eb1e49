#pragma once
// The info controls that wrap one of Qt's editors or pickers: text edits
// (one masked for passwords), a numeric edit, combo and list boxes, memo and
// rich edit, date-time picker, slider, colour picker, button and a
// ratio-sized panel. Each gives its Qt control the family's font (Tahoma 9),
// a Size (a positive value fixes the width) and the info interface.

#include <QComboBox>
#include <QDateTimeEdit>
#include <QFrame>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTextEdit>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/Alignment.h"
#include "platform/Color.h"
#include "platform/Component.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voInfoPanel.h"

class QAction;

// A Qt control with the family's font, Size and the info interface: the
// current height whatever the width, and nothing to re-arrange.
template <class TBase>
class TvoInfoWrapped : public TBase, public TObject, public IInfoInterface {
 public:
  explicit TvoInfoWrapped(QWidget* parent = nullptr) : TBase(parent) {
    TBase::setFont(QFont(QStringLiteral("Tahoma"), 9));
    // The panel keeps an item's height: start at the one the control wants.
    TBase::resize(TBase::sizeHint());
  }
  int32_t GetSize() const { return InfoSizeOf(this); }
  void SetSize(int32_t value) { SetInfoSize(this, value); }
  int32_t GetRequiredHeight(int32_t) override { return TBase::height(); }
  void UpdateSize() override {}
};

class TvoInfoEdit : public TvoInfoWrapped<QLineEdit> {
 public:
  explicit TvoInfoEdit(QWidget* parent = nullptr);
  TAlignment GetAlignment() const { return alignment_; }
  // The selection stays as it was.
  void SetAlignment(TAlignment value);
  std::string GetText() const { return text().toStdString(); }
  void SetText(const std::string& value) { setText(QString::fromStdString(value)); }
  // Every change of the text.
  TNotifyEvent OnChange;

 private:
  TAlignment alignment_ = TAlignment::taLeftJustify;
};

// What is typed shows as bullets; the text reads back as typed.
class TvoPasswordInfoEdit : public TvoInfoEdit {
 public:
  explicit TvoPasswordInfoEdit(QWidget* parent = nullptr);
};

// The numeric edit is the program's value edit, so a typed expression
// counts as in every other numeric field.
class TvoInfoNumEdit : public TPBNumEdit, public IInfoInterface {
 public:
  explicit TvoInfoNumEdit(QWidget* parent = nullptr);
  float GetValue() const { return static_cast<float>(TPBNumEdit::GetValue()); }
  void SetValue(float v) { TPBNumEdit::SetValue(v); }
  int32_t GetSize() const { return InfoSizeOf(this); }
  void SetSize(int32_t value) { SetInfoSize(this, value); }
  int32_t GetRequiredHeight(int32_t) override { return height(); }
  void UpdateSize() override {}
  TNotifyEvent OnChange;
};

// A list to choose from; no free text. Filling an empty box selects
// nothing: the index is the caller's to set.
class TvoInfoCombobox : public TvoInfoWrapped<QComboBox> {
 public:
  explicit TvoInfoCombobox(QWidget* parent = nullptr);
  int32_t GetItemIndex() const { return currentIndex(); }
  void SetItemIndex(int32_t index) { setCurrentIndex(index); }
  // The user chose an item.
  TNotifyEvent OnChange;

 private:
  bool noSelection_ = true;
};

class TvoInfoListBox : public TvoInfoWrapped<QListWidget> {
 public:
  explicit TvoInfoListBox(QWidget* parent = nullptr);
  TNotifyEvent OnClick;
  TNotifyEvent OnDblClick;
};

// A list whose items carry check marks.
class TvoInfoCheckListBox : public TvoInfoWrapped<QListWidget> {
 public:
  explicit TvoInfoCheckListBox(QWidget* parent = nullptr);
  // A checked item, added at the end.
  QListWidgetItem* AddItem(const std::string& text, bool checked);
  bool GetChecked(int32_t index) const;
  void SetChecked(int32_t index, bool checked);
  // The user changed an item's check mark.
  TNotifyEvent OnClickCheck;
  TNotifyEvent OnDblClick;
};

class TvoInfoMemo : public TvoInfoWrapped<QPlainTextEdit> {
 public:
  explicit TvoInfoMemo(QWidget* parent = nullptr);
  TNotifyEvent OnChange;
};

class TvoInfoRichEdit : public TvoInfoWrapped<QTextEdit> {
 public:
  explicit TvoInfoRichEdit(QWidget* parent = nullptr);
  TNotifyEvent OnChange;
};

enum class TDateTimeKind { dtkDate, dtkTime };

class TvoInfoDateTimePicker : public TvoInfoWrapped<QDateTimeEdit> {
 public:
  explicit TvoInfoDateTimePicker(QWidget* parent = nullptr);
  TDateTimeKind GetKind() const { return kind_; }
  void SetKind(TDateTimeKind kind);
  // Days since 30 December 1899, the time of day as the fraction.
  double GetDateTime() const;
  void SetDateTime(double value);

 private:
  TDateTimeKind kind_ = TDateTimeKind::dtkDate;
};

class TvoInfoTrackBar : public TvoInfoWrapped<QSlider> {
 public:
  explicit TvoInfoTrackBar(QWidget* parent = nullptr);
  TNotifyEvent OnChange;
};

// Asks for a colour: Color starts as the current one, Custom holds the
// dialog's custom colours; false when cancelled. Tests install their own.
using TColorDialogRunner = std::function<bool(TColor& color, std::vector<TColor>& custom)>;
// Answers the previous runner; an empty one means Qt's colour dialog.
TColorDialogRunner SetColorDialogRunner(TColorDialogRunner runner);
// Asks through the installed runner (else Qt's dialog) for a colour
// starting from Color; false, with Color unchanged, when cancelled.
bool RunColorDialog(TColor& color, std::vector<TColor>& custom);

// A square of its colour; a click asks for another.
class TvoInfoColorPicker : public TvoInfoWrapped<QFrame> {
 public:
  explicit TvoInfoColorPicker(QWidget* parent = nullptr);
  TColor GetColor() const { return color_; }
  void SetColor(TColor color);
  // Fixes width and height: a square.
  int32_t GetSize() const { return InfoSizeOf(this); }
  void SetSize(int32_t value);
  const std::vector<TColor>& CustomColors() const { return custom_; }
  // Opens the dialog; a confirmed colour fires OnChange.
  void Pick();
  TNotifyEvent OnChange;

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  TColor color_ = RGBColor(255, 255, 255);
  std::vector<TColor> custom_;
};

// A button that calls Link when a mouse button goes down on it or Enter or
// Space is pressed; with Size 0 it is as wide as its caption + 20.
class TvoInfoButton : public TvoInfoWrapped<QPushButton> {
 public:
  explicit TvoInfoButton(QWidget* parent = nullptr);
  std::string GetCaption() const { return text().toStdString(); }
  void SetCaption(const std::string& caption);
  TNotifyEvent Link;
  // The automatic width, then the height.
  int32_t GetRequiredHeight(int32_t width) override;
  // The automatic width (with a parent and Size 0).
  void UpdateSize() override;
  // Caption and Link follow the action.
  void BindAction(QAction* action);

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};

// A panel sized like a ratio-sized control.
class TvoInfoTntPanel : public TvoInfoCustomWidget {
  Q_OBJECT
 public:
  explicit TvoInfoTntPanel(QWidget* parent = nullptr);
  float GetRatio() const { return Control.GetRatio(); }
  void SetRatio(float value);
  int32_t GetHeight() const { return Control.GetHeight(); }
  void SetHeight(int32_t value);
  int32_t GetSize() const { return Control.GetSize(); }
  void SetSize(int32_t value);
};
