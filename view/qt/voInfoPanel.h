#pragma once
// The self-arranging info panel and its rows and columns. Items are stacked
// by their own arithmetic (not Qt layouts): each answers the height it needs
// for a width (IInfoInterface), the panel places them top to bottom and
// scrolls when they do not fit. Adding items only marks the layout pending;
// the panel measures and places everything once, at its next paint.

#include <QFrame>
#include <QPointer>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/Color.h"
#include "platform/Component.h"
#include "view/voInfoUnit.h"

class QAction;
class QCheckBox;
class QScrollBar;
class TvoInfoButton;
class TvoInfoCaption;
class TvoInfoCheckBox;
class TvoInfoCheckListBox;
class TvoInfoColorPicker;
class TvoInfoColumn;
class TvoInfoCombobox;
class TvoInfoDateTimePicker;
class TvoInfoEdit;
class TvoInfoGroup;
class TvoInfoImage;
class TvoInfoImageAndText;
class TvoInfoLink;
class TvoInfoListBox;
class TvoInfoMemo;
class TvoInfoNumEdit;
class TvoInfoRadiobutton;
class TvoInfoRichEdit;
class TvoInfoRow;
class TvoInfoSeperatorLine;
class TvoInfoTntPanel;
class TvoInfoTrackBar;
class TvoPasswordInfoEdit;
enum class TDateTimeKind;

// The info interface of a control; null for a control of no info class.
IInfoInterface* InfoInterfaceOf(QWidget* control);

// A collapsible group that holds a panel. The info group's height follows
// the panel inside it, which then never scrolls.
class IvoCollapsibleGroup {
 public:
  virtual bool FitsItsPanel() const = 0;
  // The height its panel's items need, header included.
  virtual void FitHeight(int32_t height) = 0;
  static constexpr int32_t HeaderHeight = 32;

 protected:
  ~IvoCollapsibleGroup() = default;
};

// Info widgets whose size arithmetic runs in their resize handling. Qt sends
// no resize to a hidden widget, so the family calls it directly then.
class IvoInfoResizable {
 public:
  virtual void InfoResize() = 0;

 protected:
  ~IvoInfoResizable() = default;
};

// Sets an item's geometry and makes sure its resize handling ran.
void SetInfoGeometry(QWidget* item, int32_t left, int32_t top, int32_t width, int32_t height);

// The colour a control's background is drawn in: an info panel's own,
// through rows, columns and other controls that show their parent's, and
// the window colour of any other widget.
TColor InfoBrushColor(const QWidget* control);
// Asks the control's parent for a new layout when it is an info panel, row
// or column.
void RequestParentLayout(QWidget* control);

// The Size of the info controls: a positive value fixes the minimum and
// maximum width to it and sets the width; 0 leaves the width free. Reading
// gives the maximum width, 0 when free.
int32_t InfoSizeOf(const QWidget* control);
void SetInfoSize(QWidget* control, int32_t value);

// The Add... operations that panels, rows, columns and info groups share:
// each makes its control, sets it up, adds it with the container's
// AddControl and answers it. A picture file that does not exist leaves the
// picture empty; one that cannot be read raises EPictureError.
template <class TContainer>
class TvoInfoAddOperations {
 public:
  virtual ~TvoInfoAddOperations() = default;
  virtual TvoInfoCaption* AddTitleText(const std::string& text);
  virtual TvoInfoCaption* AddBodyText(const std::string& text);
  virtual TvoInfoSeperatorLine* AddSeparatorLine();
  virtual TvoInfoImageAndText* AddImageAndText(const std::string& caption, const std::string& text,
                                               const std::string& pictureFile, TNotifyEvent link, bool underline);
  virtual TvoInfoLink* AddLink(const std::string& caption, const std::string& pictureFile, TNotifyEvent link);
  virtual TvoInfoImage* AddImage(const std::string& fileName);
  virtual TvoInfoButton* AddButton(const std::string& caption, TNotifyEvent link);
  virtual TvoInfoEdit* AddEdit(const std::string& text, int32_t size, TNotifyEvent change);
  virtual TvoInfoListBox* AddListBox(int32_t height, TNotifyEvent click, TNotifyEvent doubleClick);
  virtual TvoInfoCheckListBox* AddCheckListBox(int32_t height, TNotifyEvent clickCheck, TNotifyEvent doubleClick);
  // All four margins and spacings are Margin.
  virtual TvoInfoRow* AddRow(int32_t margin, bool center);

 protected:
  template <class TControl>
  TControl* Added(TControl* control);
};

class TvoInfoPanel : public QFrame, public TObject, public TvoInfoAddOperations<TvoInfoPanel> {
  Q_OBJECT
 public:
  explicit TvoInfoPanel(QWidget* parent = nullptr);
  ~TvoInfoPanel() override;

  int32_t GetHMargin() const { return hMargin_; }
  void SetHMargin(int32_t value);
  int32_t GetVMargin() const { return vMargin_; }
  void SetVMargin(int32_t value);
  // Stored; the layout does not use it.
  int32_t GetHSpacing() const { return hSpacing_; }
  void SetHSpacing(int32_t value);
  int32_t GetVSpacing() const { return vSpacing_; }
  void SetVSpacing(int32_t value);
  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  // Null when empty.
  QWidget* Last() const;
  QWidget* Item(int32_t index) const;
  TColor GetColor() const { return color_; }
  void SetColor(TColor color);
  // The colour it paints: inside a collapsible group that sits in another
  // panel, that panel's.
  TColor BrushColor() const;
  bool GetActive() const { return active_; }
  // Switching on rebuilds.
  void SetActive(bool value);
  TNotifyEvent OnResize;

  virtual int32_t GetContentHeight();
  // Frees every item and rebuilds the empty panel.
  virtual void Clear();
  // When active: resizes, updates every item's size, then lays out.
  virtual void Rebuild();
  // Marks a layout pending (once) for the next paint.
  virtual void RequestLayout();
  // The panel owns the control from now on.
  virtual QWidget* AddControl(QWidget* control);
  // The shared Add... operations, and these.
  // A caption whose Size is set to 0 after adding.
  virtual TvoInfoCaption* AddCaption(const std::string& text);
  virtual TvoInfoCheckBox* AddCheckBox(const std::string& caption, int32_t size, TNotifyEvent click, bool checked);
  virtual TvoInfoColumn* AddColumn();
  // Folded as asked without firing Collapse, which is assigned afterwards.
  virtual TvoInfoGroup* AddGroup(const std::string& caption, bool collapsed, TNotifyEvent collapse);

  void Layout();
  // The height the present, visible items need, as the information dialog
  // sizes itself from it.
  int32_t GetVisibleContentHeight();
  bool LayoutPending() const { return pending_; }
  QScrollBar* ScrollBar() const { return scrollBar_; }
  // The scroll range as the panel computes it: the position runs from 0 to
  // ScrollMax - ScrollPage.
  int32_t ScrollMax() const { return scrollMax_; }
  int32_t ScrollPage() const { return scrollPage_; }
  int32_t ScrollPosition() const { return scrollPosition_; }
  // The scroll bar moved (by the user, or as a test moves it).
  void Scroll(int32_t position);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  int32_t MeasureWidth(QWidget* item) const;
  int32_t RequiredHeight(QWidget* item, int32_t width) const;
  void ApplyScrollBar();

  std::vector<QPointer<QWidget>> items_;
  QScrollBar* scrollBar_ = nullptr;
  int32_t hMargin_ = 7, vMargin_ = 21, hSpacing_ = 10, vSpacing_ = 10;
  TColor color_ = RGBColor(98, 117, 214);
  bool active_ = true;
  bool pending_ = false;
  bool destroying_ = false;
  int32_t scrollMax_ = 0, scrollPage_ = 0, scrollPosition_ = 0;
};

// Rows and columns own their items (freed when cleared or destroyed).
class TejAbstractInfoRowColumn : public QWidget,
                                 public TObject,
                                 public IInfoInterface,
                                 public IvoInfoResizable,
                                 public TvoInfoAddOperations<TejAbstractInfoRowColumn> {
  Q_OBJECT
 public:
  explicit TejAbstractInfoRowColumn(QWidget* parent = nullptr);
  ~TejAbstractInfoRowColumn() override;

  // Each stores max(0, value) and updates the size.
  int32_t GetHorizontalMargin() const { return horizontalMargin_; }
  virtual void SetHorizontalMargin(int32_t value);
  int32_t GetHorizontalSpacing() const { return horizontalSpacing_; }
  virtual void SetHorizontalSpacing(int32_t value);
  int32_t GetVerticalMargin() const { return verticalMargin_; }
  virtual void SetVerticalMargin(int32_t value);
  int32_t GetVerticalSpacing() const { return verticalSpacing_; }
  virtual void SetVerticalSpacing(int32_t value);

  virtual void Clear();
  // Passed to a parent panel, row or column.
  virtual void RequestLayout();
  virtual QWidget* AddControl(QWidget* control) = 0;
  // Every item's UpdateSize, then its own resize.
  void UpdateSize() override;
  void InfoResize() override;
  // The shared Add... operations, and more kinds.
  // Size is set after adding.
  virtual TvoInfoCaption* AddCaption(const std::string& text, int32_t size);
  // A button that triggers the action and shows its text.
  virtual TvoInfoButton* AddActionButton(QAction* action);
  virtual TvoInfoMemo* AddMemo(const std::string& text, int32_t size, TNotifyEvent change, int32_t height);
  virtual TvoInfoRichEdit* AddRichEdit(const std::string& text, int32_t size, TNotifyEvent change, int32_t height);
  virtual TvoPasswordInfoEdit* AddPasswordEdit(const std::string& text, int32_t size, TNotifyEvent change);
  virtual TvoInfoCheckBox* AddCheckBox(const std::string& caption, int32_t size, TNotifyEvent click, bool checked);
  // The index is set after adding, before the caller fills the items.
  virtual TvoInfoCombobox* AddComboBox(int32_t size, int32_t itemIndex, TNotifyEvent change);
  virtual TvoInfoRadiobutton* AddRadioButton(const std::string& caption, int32_t width, TNotifyEvent click,
                                             bool checked);
  virtual TvoInfoTrackBar* AddTrackBar(int32_t position, int32_t minimum, int32_t maximum, TNotifyEvent change,
                                       int32_t size);
  virtual TvoInfoColorPicker* AddColorPicker(TColor color, int32_t size, TNotifyEvent change);
  virtual TvoInfoNumEdit* AddNumEdit(float value, int32_t size, TNotifyEvent change);
  // The height is set before the ratio.
  virtual TvoInfoTntPanel* AddPanel(int32_t height, int32_t size, float ratio);
  // DateTime counts days since 30 December 1899.
  virtual TvoInfoDateTimePicker* AddDateTimePicker(TDateTimeKind kind, double dateTime);
  // The new column's horizontal and vertical margin; its spacings stay 5.
  virtual TvoInfoColumn* AddColumn(int32_t margin);

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  QWidget* Item(int32_t index) const;
  QWidget* Last() const { return items_.empty() ? nullptr : items_.back().get(); }
  // Sets Enabled on every item as well.
  void SetEnabled(bool enabled);
  TNotifyEvent OnResize;

 protected:
  // Places the items; false when the control changed its own width, which
  // asks for another pass.
  virtual bool Arrange() = 0;
  void resizeEvent(QResizeEvent* event) override;
  void Append(QWidget* control);
  // Changes the own width without starting a resize of its own.
  void SetOwnWidth(int32_t width);
  void SetOwnHeight(int32_t height);
  void StoreAndUpdate(int32_t& field, int32_t value);

  std::vector<std::unique_ptr<QWidget>> items_;
  int32_t horizontalMargin_ = 5, horizontalSpacing_ = 5, verticalMargin_ = 5, verticalSpacing_ = 5;

 private:
  int32_t silent_ = 0;
};

extern template class TvoInfoAddOperations<TvoInfoPanel>;
extern template class TvoInfoAddOperations<TejAbstractInfoRowColumn>;

enum class TvoInfoAlign { iaAlignLeft, iaAlignCenter, iaAlignRight };

class TvoInfoRow : public TejAbstractInfoRowColumn {
  Q_OBJECT
 public:
  explicit TvoInfoRow(QWidget* parent = nullptr);
  // Moves every item's top to the margin without arranging.
  void SetVerticalMargin(int32_t value) override;
  QWidget* AddControl(QWidget* control) override;
  int32_t GetRequiredHeight(int32_t width) override;

  bool GetCenter() const { return center_; }
  void SetCenter(bool value);
  TvoInfoAlign GetAlign() const { return align_; }
  void SetAlign(TvoInfoAlign value);

 protected:
  bool Arrange() override;

 private:
  bool center_ = false;
  TvoInfoAlign align_ = TvoInfoAlign::iaAlignLeft;
};

class TvoInfoColumn : public TejAbstractInfoRowColumn {
  Q_OBJECT
 public:
  explicit TvoInfoColumn(QWidget* parent = nullptr);
  QWidget* AddControl(QWidget* control) override;
  int32_t GetRequiredHeight(int32_t width) override;

  int32_t GetSize() const { return size_; }
  // 0 leaves the width free; a positive value fixes it.
  void SetSize(int32_t value);

 protected:
  bool Arrange() override;

 private:
  int32_t size_ = 0;
};

// A window for a ratio-sized control (TvoInfoCustomControl): the control
// decides the height from the width the panel gives, and the widget follows.
class TvoInfoCustomWidget : public QWidget, public IInfoInterface, public IvoInfoResizable {
  Q_OBJECT
 public:
  explicit TvoInfoCustomWidget(QWidget* parent = nullptr);
  TvoInfoCustomControl Control;
  int32_t GetRequiredHeight(int32_t width) override { return Control.GetRequiredHeight(width); }
  void UpdateSize() override { InfoResize(); }
  void InfoResize() override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int32_t silent_ = 0;
};
