// The Add... operations of info panels, rows and columns: each makes its
// control, sets it up in a fixed order, adds it with the container's
// AddControl and answers it. What a container sets after adding (a caption's
// Size, a combo box's index, a group's fold) comes after AddControl.

#include <QAction>

#include "view/qt/voInfoControls.h"
#include "view/qt/voInfoGroup.h"
#include "view/qt/voInfoPanel.h"
#include "view/qt/voInfoWrappedControls.h"

namespace {

// Builds the info controls and hands them to their container. The free helpers create a control
// without a parent and set it up; the Add... methods pass it to Added, which calls the container's
// own AddControl and gives the same pointer back, so a caller can go on adjusting the control.
// Operations common to the containers sit in a template over the container type, instantiated here
// for three of them, while panel, row or column and group add their own variants. A group forwards
// to its inner panel_, so what is added to it ends up there. Handlers are attached after a
// starting value wherever setting that value would fire them.
template <class TCaption>
TCaption* NewCaption(const std::string& text) {
  auto* caption = new TCaption();
  caption->SetCaption(text);
  return caption;
}

// The link comes by value and is moved on, so a temporary handler travels down without a copy. An
// empty one is still passed to SetLink, unlike in the group's own AddLink.
TvoInfoImageAndText* NewImageAndText(const std::string& caption, const std::string& text,
                                     const std::string& pictureFile, TNotifyEvent link, bool underline) {
  // A picture that cannot be read raises before anything is made.
  const QPixmap picture = LoadInfoPicture(pictureFile);
  auto* item = new TvoInfoImageAndText();
  item->SetCaption(caption);
  item->SetText(text);
  item->SetLink(std::move(link));
  item->SetPicture(picture);
  item->SetUnderline(underline);
  return item;
}

TvoInfoLink* NewLink(const std::string& caption, const std::string& pictureFile, TNotifyEvent link) {
  // Read first, as in NewImageAndText, so an unreadable file leaves no half-made link behind.
  const QPixmap picture = LoadInfoPicture(pictureFile);
  auto* control = new TvoInfoLink();
  control->SetCaption(caption);
  control->SetLink(std::move(link));
  control->SetPicture(picture);
  return control;
}

TvoInfoImage* NewImage(const std::string& fileName) {
  const QPixmap picture = LoadInfoPicture(fileName);
  auto* image = new TvoInfoImage();
  image->SetPicture(picture);
  return image;
}

TvoInfoButton* NewButton(const std::string& caption, TNotifyEvent link) {
  auto* button = new TvoInfoButton();
  button->SetCaption(caption);
  // Link is a plain member that the button calls on a press, so a caller can replace it later
  // through the answered pointer.
  button->Link = std::move(link);
  return button;
}

template <class TEdit>
TEdit* NewEdit(const std::string& text, int32_t size, TNotifyEvent change) {
  auto* edit = new TEdit();
  // The text goes in while OnChange is still empty. The edit fires on programmatic changes too, so
  // with the other order change would be called before the caller even has the control.
  edit->SetText(text);
  edit->OnChange = std::move(change);
  edit->SetSize(size);
  return edit;
}

template <class TMemo>
TMemo* NewMemo(const std::string& text, int32_t size, TNotifyEvent change, int32_t height) {
  auto* memo = new TMemo();
  // Plain text for the rich edit as well: tags in the text show up as literal characters. OnChange
  // is still empty, so the starting text fires nothing.
  memo->setPlainText(QString::fromStdString(text));
  memo->SetSize(size);
  memo->OnChange = std::move(change);
  // Keeps the width SetSize left and replaces the constructor's height of 100.
  memo->resize(memo->width(), height);
  return memo;
}

TvoInfoListBox* NewListBox(int32_t height, TNotifyEvent click, TNotifyEvent doubleClick) {
  auto* list = new TvoInfoListBox();
  // Only the height changes, from the constructor's 200 to the given one; the width stays.
  list->resize(list->width(), height);
  list->OnClick = std::move(click);
  list->OnDblClick = std::move(doubleClick);
  return list;
}

// The list starts empty. Callers fill it through AddItem, which keeps clickCheck quiet while they
// do.
TvoInfoCheckListBox* NewCheckListBox(int32_t height, TNotifyEvent clickCheck, TNotifyEvent doubleClick) {
  auto* list = new TvoInfoCheckListBox();
  list->resize(list->width(), height);
  list->OnClickCheck = std::move(clickCheck);
  list->OnDblClick = std::move(doubleClick);
  return list;
}

TvoInfoCheckBox* NewCheckBox(const std::string& caption, int32_t size, TNotifyEvent click, bool checked) {
  auto* box = new TvoInfoCheckBox();
  box->SetCaption(caption);
  box->SetSize(size);
  box->OnClick = std::move(click);
  box->SetChecked(checked);
  return box;
}

// A row whose margins and spacings are all Margin.
TvoInfoRow* NewRow(int32_t margin, bool center) {
  auto* row = new TvoInfoRow();
  row->SetHorizontalMargin(margin);
  row->SetHorizontalSpacing(margin);
  row->SetVerticalMargin(margin);
  row->SetVerticalSpacing(margin);
  row->SetCenter(center);
  return row;
}

}  // namespace

// ---- What the containers share

template <class TContainer>
template <class TControl>
TControl* TvoInfoAddOperations<TContainer>::Added(TControl* control) {
  // The cast needs TContainer to derive from this very instance of the template. It finds the
  // container's own AddControl, so for a group the control goes on to panel_.
  static_cast<TContainer*>(this)->AddControl(control);
  return control;
}

// The concrete title type is lost at the return: callers see only the TvoInfoCaption base, as with
// AddBodyText.
template <class TContainer>
TvoInfoCaption* TvoInfoAddOperations<TContainer>::AddTitleText(const std::string& text) {
  return Added(NewCaption<TvoInfoCaptionTitleText>(text));
}

template <class TContainer>
TvoInfoCaption* TvoInfoAddOperations<TContainer>::AddBodyText(const std::string& text) {
  return Added(NewCaption<TvoInfoCaptionBodyText>(text));
}

template <class TContainer>
TvoInfoSeperatorLine* TvoInfoAddOperations<TContainer>::AddSeparatorLine() {
  return Added(new TvoInfoSeperatorLine());
}

template <class TContainer>
TvoInfoImageAndText* TvoInfoAddOperations<TContainer>::AddImageAndText(const std::string& caption,
                                                                       const std::string& text,
                                                                       const std::string& pictureFile,
                                                                       TNotifyEvent link, bool underline) {
  return Added(NewImageAndText(caption, text, pictureFile, std::move(link), underline));
}

template <class TContainer>
TvoInfoLink* TvoInfoAddOperations<TContainer>::AddLink(const std::string& caption, const std::string& pictureFile,
                                                       TNotifyEvent link) {
  return Added(NewLink(caption, pictureFile, std::move(link)));
}

template <class TContainer>
TvoInfoImage* TvoInfoAddOperations<TContainer>::AddImage(const std::string& fileName) {
  return Added(NewImage(fileName));
}

template <class TContainer>
TvoInfoButton* TvoInfoAddOperations<TContainer>::AddButton(const std::string& caption, TNotifyEvent link) {
  return Added(NewButton(caption, std::move(link)));
}

template <class TContainer>
TvoInfoEdit* TvoInfoAddOperations<TContainer>::AddEdit(const std::string& text, int32_t size, TNotifyEvent change) {
  return Added(NewEdit<TvoInfoEdit>(text, size, std::move(change)));
}

template <class TContainer>
TvoInfoListBox* TvoInfoAddOperations<TContainer>::AddListBox(int32_t height, TNotifyEvent click,
                                                             TNotifyEvent doubleClick) {
  return Added(NewListBox(height, std::move(click), std::move(doubleClick)));
}

template <class TContainer>
TvoInfoCheckListBox* TvoInfoAddOperations<TContainer>::AddCheckListBox(int32_t height, TNotifyEvent clickCheck,
                                                                       TNotifyEvent doubleClick) {
  return Added(NewCheckListBox(height, std::move(clickCheck), std::move(doubleClick)));
}

template <class TContainer>
TvoInfoRow* TvoInfoAddOperations<TContainer>::AddRow(int32_t margin, bool center) {
  return Added(NewRow(margin, center));
}

// The template bodies live in this source file, so these lines emit them for other sources to link
// against. A further container type needs its own line here.
template class TvoInfoAddOperations<TvoInfoPanel>;
template class TvoInfoAddOperations<TejAbstractInfoRowColumn>;
template class TvoInfoAddOperations<TvoGroupInfo>;

// ---- The panel

TvoInfoCaption* TvoInfoPanel::AddCaption(const std::string& text) {
  TvoInfoCaption* caption = Added(NewCaption<TvoInfoCaption>(text));
  // Size 0 is set when the caption is already in the panel. Rows and columns take the size from
  // their caller instead.
  caption->SetSize(0);
  return caption;
}

TvoInfoCheckBox* TvoInfoPanel::AddCheckBox(const std::string& caption, int32_t size, TNotifyEvent click, bool checked) {
  return Added(NewCheckBox(caption, size, std::move(click), checked));
}

// Takes no margin, so the column keeps its own, unlike one added to a row or column.
TvoInfoColumn* TvoInfoPanel::AddColumn() { return Added(new TvoInfoColumn()); }

TvoInfoGroup* TvoInfoPanel::AddGroup(const std::string& caption, bool collapsed, TNotifyEvent collapse) {
  auto* group = new TvoInfoGroup();
  group->SetCaption(caption);
  AddControl(group);
  // The fold is applied once the group is in the panel, and before collapse is attached, so this
  // first SetCollapsed runs without the handler and only later folds can reach it.
  group->SetCollapsed(collapsed);
  group->OnCollapse = std::move(collapse);
  return group;
}

// ---- Rows and columns

TvoInfoCaption* TejAbstractInfoRowColumn::AddCaption(const std::string& text, int32_t size) {
  TvoInfoCaption* caption = Added(NewCaption<TvoInfoCaption>(text));
  caption->SetSize(size);
  return caption;
}

TvoInfoButton* TejAbstractInfoRowColumn::AddActionButton(QAction* action) {
  auto* button = new TvoInfoButton();
  // Fills caption, tool tip and Link before the button is added. Link keeps the raw pointer, so
  // the action must not be null and must live as long as the button can be pressed.
  button->BindAction(action);
  return Added(button);
}

TvoInfoMemo* TejAbstractInfoRowColumn::AddMemo(const std::string& text, int32_t size, TNotifyEvent change,
                                               int32_t height) {
  return Added(NewMemo<TvoInfoMemo>(text, size, std::move(change), height));
}

// Shares NewMemo with AddMemo; the template relies only on members both editors have, such as
// setPlainText, resize and OnChange.
TvoInfoRichEdit* TejAbstractInfoRowColumn::AddRichEdit(const std::string& text, int32_t size, TNotifyEvent change,
                                                       int32_t height) {
  return Added(NewMemo<TvoInfoRichEdit>(text, size, std::move(change), height));
}

TvoPasswordInfoEdit* TejAbstractInfoRowColumn::AddPasswordEdit(const std::string& text, int32_t size,
                                                               TNotifyEvent change) {
  return Added(NewEdit<TvoPasswordInfoEdit>(text, size, std::move(change)));
}

TvoInfoCheckBox* TejAbstractInfoRowColumn::AddCheckBox(const std::string& caption, int32_t size, TNotifyEvent click,
                                                       bool checked) {
  return Added(NewCheckBox(caption, size, std::move(click), checked));
}

TvoInfoCombobox* TejAbstractInfoRowColumn::AddComboBox(int32_t size, int32_t itemIndex, TNotifyEvent change) {
  auto* box = new TvoInfoCombobox();
  box->SetSize(size);
  box->OnChange = std::move(change);
  AddControl(box);
  // Does not call change: the box fires on Qt's activated signal, which comes from a user's choice
  // and not from setCurrentIndex.
  box->SetItemIndex(itemIndex);
  return box;
}

TvoInfoRadiobutton* TejAbstractInfoRowColumn::AddRadioButton(const std::string& caption, int32_t width,
                                                             TNotifyEvent click, bool checked) {
  auto* button = new TvoInfoRadiobutton();
  button->SetCaption(caption);
  // The width is set by a plain resize instead of a Size, and the button keeps the height it came
  // with.
  button->resize(width, button->height());
  button->OnClick = std::move(click);
  button->setChecked(checked);
  return Added(button);
}

TvoInfoTrackBar* TejAbstractInfoRowColumn::AddTrackBar(int32_t position, int32_t minimum, int32_t maximum,
                                                       TNotifyEvent change, int32_t size) {
  auto* bar = new TvoInfoTrackBar();
  // The range must come before the value, because Qt clamps a value to the current range. A fresh
  // slider runs from 0 to 99, so position 150 of 0 to 200 would end up as 99 if it were set first.
  bar->setRange(minimum, maximum);
  bar->setValue(position);
  // Attached after range and value, since the slider fires on every value change, programmatic
  // ones included.
  bar->OnChange = std::move(change);
  bar->SetSize(size);
  return Added(bar);
}

TvoInfoColorPicker* TejAbstractInfoRowColumn::AddColorPicker(TColor color, int32_t size, TNotifyEvent change) {
  auto* picker = new TvoInfoColorPicker();
  picker->SetColor(color);
  // The picker's own SetSize, which fixes the height too: size 30 gives a square of 30 by 30.
  picker->SetSize(size);
  picker->OnChange = std::move(change);
  return Added(picker);
}

TvoInfoNumEdit* TejAbstractInfoRowColumn::AddNumEdit(float value, int32_t size, TNotifyEvent change) {
  auto* edit = new TvoInfoNumEdit();
  // Set while OnChange is empty, so the starting value cannot reach the caller's handler.
  edit->SetValue(value);
  edit->SetSize(size);
  edit->OnChange = std::move(change);
  return Added(edit);
}

TvoInfoTntPanel* TejAbstractInfoRowColumn::AddPanel(int32_t height, int32_t size, float ratio) {
  auto* panel = new TvoInfoTntPanel();
  // Each of these three setters resizes the panel to what its Control then holds, so the panel has
  // its final size before it is added.
  panel->SetHeight(height);
  panel->SetSize(size);
  panel->SetRatio(ratio);
  return Added(panel);
}

// The kind picks the display format and dateTime counts days: 2.5 is noon on 1 January 1900.
TvoInfoDateTimePicker* TejAbstractInfoRowColumn::AddDateTimePicker(TDateTimeKind kind, double dateTime) {
  auto* picker = new TvoInfoDateTimePicker();
  picker->SetKind(kind);
  picker->SetDateTime(dateTime);
  return Added(picker);
}

TvoInfoColumn* TejAbstractInfoRowColumn::AddColumn(int32_t margin) {
  auto* column = new TvoInfoColumn();
  // Only the margins are set. The spacings keep the column's own values, whereas NewRow sets both.
  column->SetHorizontalMargin(margin);
  column->SetVerticalMargin(margin);
  return Added(column);
}

// ---- Groups that hold a panel

TvoInfoLink* TvoGroupInfo::AddLink(const std::string& caption, const std::string& pictureFile, TNotifyEvent link) {
  const QPixmap picture = LoadInfoPicture(pictureFile);
  auto* control = new TvoInfoLink();
  control->SetCaption(caption);
  control->SetPicture(picture);
  // Without a handler SetLink is not called at all, so the control keeps its initial state.
  if (link) control->SetLink(std::move(link));
  QFont font = control->GetFont();
  font.setBold(false);
  control->SetFont(font);
  control->SetFontColor(RGBColor(33, 93, 198));
  // Still the local copy made above, so the normal weight is kept when the font is set again with
  // its new size.
  font.setPointSize(8);
  control->SetFont(font);
  control->SetMargin(7);
  return Added(control);
}

// Added calls this for each control a group makes, which is how they all reach the inner panel.
QWidget* TvoGroupInfo::AddControl(QWidget* control) { return panel_->AddControl(control); }

TvoInfoCaption* TvoGroupInfo::AddHeading(const std::string& text) {
  TvoInfoCaption* caption = NewCaption<TvoInfoCaption>(text);
  QFont font = caption->GetFont();
  // Changes a copy of the caption's own font, so the family stays. The font is set before adding,
  // so the panel receives the caption in its final look.
  font.setBold(true);
  font.setPointSize(8);
  caption->SetFont(font);
  return Added(caption);
}

// Like AddHeading but with the weight left alone, and without the SetSize(0) of the panel's
// version.
TvoInfoCaption* TvoGroupInfo::AddCaption(const std::string& text) {
  TvoInfoCaption* caption = NewCaption<TvoInfoCaption>(text);
  QFont font = caption->GetFont();
  font.setPointSize(8);
  caption->SetFont(font);
  return Added(caption);
}

// Bypasses the group's AddLink and its styling; the panel both makes and adds the link.
TvoInfoLink* TvoGroupInfo::AddPanelLink(const std::string& caption, const std::string& pictureFile, TNotifyEvent link) {
  return panel_->AddLink(caption, pictureFile, std::move(link));
}

TvoInfoColumn* TvoGroupInfo::AddColumn() { return panel_->AddColumn(); }
void TvoGroupInfo::Rebuild() { panel_->Rebuild(); }
void TvoGroupInfo::Clear() { panel_->Clear(); }
