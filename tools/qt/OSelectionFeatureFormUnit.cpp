/*
 * Puts the settings, item list and paint panels of the selection feature on a Qt form, while the
 * selecting itself is done by a core object the form owns. User input goes from the widgets to the
 * core; the core answers through OnChange, and Mirror then copies its lines and control states
 * back into the widgets. FMirroring marks that copying, so that signals raised by it are not taken
 * for user input. Rebuild runs the core's engine on the bound input and output models, which are
 * bound again on show, on hide and in each run. The end of the code stores the selection in a tree
 * file record and registers the form's class at start-up.
 */
#include "tools/qt/OSelectionFeatureFormUnit.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QWidget>
#include <algorithm>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/AssyFormWindowQt.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Gauge.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TOSelectionFeatureForm);

// The main window's selection toolbar as the core reads it.
class TOSelectionFeatureForm::TToolbarOfForm : public ISelectionFeatureToolbar {
 public:
  explicit TToolbarOfForm(const QWidget* form) : form_(form) {}
  // A missing toolbar, or a toolbar without a button of that name, counts as a tool that is not
  // down.
  bool IsToolDown(TSelectionTool tool) const override {
    TvoSelectionHandlerForm* bar = Form();
    const auto* button = bar ? bar->ToolButton(QString::fromLatin1(SelectionToolButtonName(tool).data())) : nullptr;
    return button && button->isChecked();
  }
  void ReleaseTools() override {
    if (TvoSelectionHandlerForm* bar = Form()) bar->ReleaseTools();
  }
  // The toolbar given through SetToolbarForm wins; otherwise it is looked up anew on each call, so
  // the result must be tested for null every time.
  TvoSelectionHandlerForm* Form() const { return chosen_ ? chosen_.data() : TvoSelectionHandlerForm::Find(form_); }

  // A QPointer turns null when its widget is destroyed, and Form() then falls back to the lookup
  // instead of using a dead toolbar.
  QPointer<TvoSelectionHandlerForm> chosen_;

 private:
  const QWidget* form_;
};

namespace {

const char* const kUnableToPerform = "Unable to perform selection (%s), try to replace balls";
constexpr TTextKey kPaintAreaSmooth{"Brenmark_OSelection_PaintAreaSmooth", "Paint the areas that should be smoothed"};
constexpr const char* kComponentName = "voSelectionComponentA1";
// The key code the core is given for Delete. Qt's Key_Delete has another value, so eventFilter
// translates between the two.
constexpr int32_t kOSelectionFeatureFormDeleteKey = 46;
constexpr int32_t kShellQAEdition = 6, kLastScanEdition = 7, kLastCompareEdition = 12;
constexpr int kPanelPlacementRight = 60, kPanelPlacementBelow = 30;
// The record's block: the operation count and the stream's size, then the
// stream from this offset on.
constexpr int64_t kStreamAt = 224;
constexpr uint16_t kRecordVersion = 1;
// Counted from the start of the record, not from its data. Read checks the 16-bit version here
// before it trusts the layout of anything that follows.
constexpr int64_t kRecordVersionAt = 10;

// The combo starts disabled; Mirror enables it once the core's controls allow it.
QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items) {
  auto* combo = new QComboBox(parent);
  combo->setObjectName(QString::fromLatin1(name));
  combo->addItems(items);
  combo->setCurrentIndex(0);
  combo->setEnabled(false);
  return combo;
}

TPBSuperSpin* NewEdit(QWidget* parent, const char* name, int32_t decimals, double increment, double value, double max) {
  auto* edit = new TPBSuperSpin(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimals(decimals);
  edit->SetMinValue(0);
  edit->SetMaxValue(max);
  edit->SetIncrement(increment);
  edit->SetValue(value);
  edit->setEnabled(false);
  return edit;
}

// Writes the low byte first whatever the machine's byte order: 258 becomes 02 01 00 00. The
// unsigned copy keeps the shifts well defined for negative values, so -1 becomes four bytes of FF.
void PutInt32(uint8_t* at, int32_t value) {
  const auto v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) at[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The reverse of PutInt32. The top byte is made unsigned before its shift, because a byte of 128
// or more moved up by 24 would not fit a signed int.
int32_t GetInt32(const uint8_t* at) {
  return static_cast<int32_t>(at[0] | at[1] << 8 | at[2] << 16 | static_cast<uint32_t>(at[3]) << 24);
}

// A picture's frame; a missing picture leaves it empty.
QLabel* NewImage(QWidget* parent, const char* name, int width, int height) {
  auto* image = new QLabel(parent);
  image->setObjectName(QString::fromLatin1(name));
  image->setMinimumSize(width, height);
  image->setAlignment(Qt::AlignCenter);
  image->setFrameShape(QFrame::Box);
  return image;
}

// An index past the last item clears the choice instead of keeping a stale one: with two items,
// index 2 shows nothing. Equal indexes are left alone, so no needless change signal is raised.
void SetComboIndex(QComboBox* combo, int32_t index) {
  if (combo->currentIndex() != index) combo->setCurrentIndex(index < combo->count() ? index : -1);
}

}  // namespace

// QRect's right() and bottom() name the last pixel inside, hence the + 1. With a tree of width 300
// at x 0, the form goes to x 300 + 60 = 360. With a document from y 0 to a height of 800 and a
// form 400 high, y is 800 + 30 - 400 = 430, so the form's lower edge ends 30 below the document's.
// An invalid tree rectangle makes the document's left edge the start.
QPoint SelectionPanelPlacement(const QRect& leftPanel, const QRect& document, const QSize& form) {
  const int left = leftPanel.isValid() ? leftPanel.right() + 1 : document.left();
  return {left + kPanelPlacementRight, document.bottom() + 1 + kPanelPlacementBelow - form.height()};
}

// The widgets are built before the core's callbacks are set, because Mirror writes to nearly all
// of them and would meet null pointers otherwise.
TOSelectionFeatureForm::TOSelectionFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window),
      FCore(std::make_unique<TOSelectionFeatureCore>()),
      FToolbar(std::make_unique<TToolbarOfForm>(this)) {
  setWindowTitle(QStringLiteral("Selection feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OSelection_Caption"));
  BuildSettings();
  PanelEKSkinVerifySelection = BuildPaintPanel("PanelEKSkinVerifySelection", /*sorvik=*/false);
  panelSorvikSkin = BuildPaintPanel("panelSorvikSkin", /*sorvik=*/true);
  for (QWidget* panel : {PanelEKSkinVerifySelection, panelSorvikSkin}) panel->hide();
  // The frame keeps the form at its layout's size: the last-scan panel goes
  // into it, so that the form takes the panel's size when it alone shows.
  if (auto* frame = qobject_cast<QBoxLayout*>(layout())) {
    // Kept for ShowPlainForm, since ArrangeEditionPanels sets the margins and spacing to 0 when
    // the last-scan panel shows alone.
    FPlainMargins = frame->contentsMargins();
    FPlainSpacing = frame->spacing();
    frame->insertWidget(0, panelSorvikSkin);
  }

  // The core is handed a plain pointer to an object the form owns; the destructor takes it back.
  FCore->SetToolbar(FToolbar.get());
  FCore->OnChange = [this] { Mirror(); };
  FCore->OnRebuildFeature = [this] { Rebuild(); };
  // The document is looked up at the time of the call, as FAssemblyForm may differ by then.
  // Without an assembly document or a view there is nothing to cancel.
  FCore->OnCancelAreaSelection = [this] {
    auto* document = dynamic_cast<TAssyForm*>(FAssemblyForm);
    if (TwyOpenGLWindowComponentA* view = document ? document->GetView() : nullptr) view->CancelAreaSelection();
  };
  // Brings the widgets from their build-time values to the core's initial state.
  Mirror();
}

// The callbacks capture this form and the toolbar pointer leads to one of its members. Both are
// cut first, so the core cannot call into a form that is being taken apart, whichever member is
// destroyed first.
TOSelectionFeatureForm::~TOSelectionFeatureForm() {
  FCore->OnChange = nullptr;
  FCore->OnRebuildFeature = nullptr;
  FCore->OnCancelAreaSelection = nullptr;
  FCore->SetToolbar(nullptr);
}

void TOSelectionFeatureForm::BuildSettings() {
  QWidget* p = PanelSettings;
  auto* column = new QVBoxLayout(p);
  auto* grid = new QGridLayout;
  grid->addWidget(NewLabel(p, "LabelPrimitives", "Primitives:"), 0, 0);
  ComboBoxPrimitives = NewCombo(p, "ComboBoxPrimitives", {"Triangles", "Vertices"});
  grid->addWidget(ComboBoxPrimitives, 0, 1);
  grid->addWidget(NewLabel(p, "LabelEffect", "Type:"), 1, 0);
  ComboBoxEffect = NewCombo(p, "ComboBoxEffect", {});
  // An item's position in the combo is its index in kEffectTexts. UpdateLanguage relies on that
  // order when it replaces the texts.
  for (const auto& [key, english] : TvoSelectionHandlerCore::kEffectTexts) ComboBoxEffect->addItem(english);
  ComboBoxEffect->setCurrentIndex(0);
  grid->addWidget(ComboBoxEffect, 1, 1);
  column->addLayout(grid);

  GroupBoxRadiusSelection = new QGroupBox(QString::fromLatin1(TSelectionFeatureControls::kDesignCaption), p);
  GroupBoxRadiusSelection->setObjectName(QStringLiteral("GroupBoxRadiusSelection"));
  auto* radius = new QGridLayout(GroupBoxRadiusSelection);
  QWidget* g = GroupBoxRadiusSelection;
  PBSpinEditRadius = NewEdit(g, "PBSpinEditRadius", 2, 0.01, 0, 1000);
  PBSpinEditLength = NewEdit(g, "PBSpinEditLength", 2, 0.01, 0, 10000);
  ComboBoxOnOff = NewCombo(g, "ComboBoxOnOff", {"Select On", "Select Off"});
  CheckBoxAuto = NewCheckBox(g, "CheckBoxAuto", "A&uto", /*checked=*/false);
  CheckBoxAlongSurface = NewCheckBox(g, "CheckBoxAlongSurface", "Sur&face", /*checked=*/false);
  LabelFlatness = NewLabel(g, "LabelFlatness", "Flatness factor:");
  PBSpinEditFlatness = NewEdit(g, "PBSpinEditFlatness", 3, 0.005, TSelectionFeatureControls::kDefaultFlatness, 1.0);
  TrackBarLastPaint = NewTrackBar(g, "TrackBarLastPaint", 0, 2, 1, 1);
  int row = 0;
  // The first tuple fixes the element type of the list, which is why its edit is cast to QWidget*;
  // the other edits then convert to it. An empty unit, as for the On/Off row, adds no third
  // column.
  for (auto [label, edit, unit] : {std::tuple{"Radius:", static_cast<QWidget*>(PBSpinEditRadius), "mm"},
                                   {"Length:", PBSpinEditLength, "mm"},
                                   {"On/Off:", ComboBoxOnOff, ""}}) {
    radius->addWidget(new QLabel(QString::fromLatin1(label), g), row, 0);
    radius->addWidget(edit, row, 1);
    if (*unit) radius->addWidget(new QLabel(QString::fromLatin1(unit), g), row, 2);
    ++row;
  }
  radius->addWidget(CheckBoxAuto, row, 0);
  radius->addWidget(CheckBoxAlongSurface, row++, 1);
  radius->addWidget(LabelFlatness, row, 0);
  radius->addWidget(PBSpinEditFlatness, row++, 1);
  radius->addWidget(TrackBarLastPaint, row++, 0, 1, 3);
  // Mirror brings the flatness pair and the two check boxes back when the core's visibility flags
  // ask for them.
  for (QWidget* hidden : std::initializer_list<QWidget*>{CheckBoxAuto, CheckBoxAlongSurface, LabelFlatness,
                                                         PBSpinEditFlatness, TrackBarLastPaint})
    hidden->hide();
  column->addWidget(GroupBoxRadiusSelection);

  auto* items = new QGroupBox(QStringLiteral(" Selection items "), p);
  items->setObjectName(QStringLiteral("GroupBoxSelectionItems"));
  auto* list = new QVBoxLayout(items);
  ListBoxSelectionItems = new QListWidget(items);
  ListBoxSelectionItems->setObjectName(QStringLiteral("ListBoxSelectionItems"));
  ListBoxSelectionItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // Lets eventFilter see the Delete key before the list widget does.
  ListBoxSelectionItems->installEventFilter(this);
  list->addWidget(ListBoxSelectionItems);
  BtnClear = NewButton(items, "BtnClear", "C&lear", "!Mordana_OSelection_BtnClear");
  BtnClear->setEnabled(false);
  list->addWidget(BtnClear, 0, Qt::AlignRight);
  column->addWidget(items, 1);
  PanelLastSmoothSelection = NewLabel(p, "PanelLastSmoothSelection", "Select areas to smooth");
  PanelLastSmoothSelection->hide();
  column->addWidget(PanelLastSmoothSelection);

  // True only for a change that comes from the user. Without this test, a value set by Mirror or
  // during loading would go back to the core as a new command. Each handler below holds its own
  // copy of the lambda, so it may outlive this method.
  auto user = [this] { return !FMirroring && !FLoading; };
  // QComboBox emits activated only for a choice made by the user, not for setCurrentIndex, so
  // Mirror's updates do not arrive here.
  connect(ComboBoxPrimitives, &QComboBox::activated, this, [this, user](int i) {
    if (user()) FCore->PrimitivesChange(i);
  });
  connect(ComboBoxEffect, &QComboBox::activated, this, [this, user](int i) {
    if (!user()) return;
    // The core must know the new effect before the rebuild runs its engine. This is the one
    // settings handler here that starts a rebuild itself; the others leave that to the core's
    // OnRebuildFeature.
    FCore->EffectClick(i);
    Rebuild();
  });
  connect(ComboBoxOnOff, &QComboBox::activated, this, [this, user](int i) {
    if (user()) FCore->OnOffChange(i);
  });
  PBSpinEditRadius->OnChangeValue = [this, user](TObject*) {
    if (user()) FCore->RadiusChange(static_cast<float>(PBSpinEditRadius->GetValue()));
  };
  PBSpinEditLength->OnChangeValue = [this, user](TObject*) {
    if (user()) FCore->LengthChange(static_cast<float>(PBSpinEditLength->GetValue()));
  };
  PBSpinEditFlatness->OnChangeValue = [this, user](TObject*) {
    if (user()) FCore->FlatnessChange(static_cast<float>(PBSpinEditFlatness->GetValue()));
  };
  connect(CheckBoxAuto, &QCheckBox::clicked, this, [this, user](bool on) {
    if (user()) FCore->AutoClick(on);
  });
  connect(CheckBoxAlongSurface, &QCheckBox::clicked, this, [this, user](bool on) {
    if (user()) FCore->SurfaceClick(on);
  });
  // Unlike the combos' activated, valueChanged is also emitted when Mirror calls setValue, so here
  // the guard is what stops the echo.
  connect(TrackBarLastPaint, &QSlider::valueChanged, this, [this, user](int position) {
    if (user()) FCore->TrackBarChange(position);
  });
  connect(ListBoxSelectionItems, &QListWidget::itemSelectionChanged, this, [this] { ListSelectionChanged(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
}

// Builds either of the two paint panels. They share the undo and clear buttons and the four
// brushes, but differ in object names, help keywords, description and pictures. The members for
// the description label and pictures are filled only by the call that builds their panel.
QWidget* TOSelectionFeatureForm::BuildPaintPanel(const char* name, bool sorvik) {
  auto* panel = new QWidget(this);
  panel->setObjectName(QString::fromLatin1(name));
  panel->setAutoFillBackground(true);
  auto* column = new QVBoxLayout(panel);
  if (sorvik) {
    LabelSorvikSkinDescription =
        NewLabel(panel, "LabelSorvikSkinDescription",
                 "Paint the areas that should be used for automatic model alignment.", "!Brenmark_PaintAreasAutoAlign");
    LabelSorvikSkinDescription->setWordWrap(true);
    column->addWidget(LabelSorvikSkinDescription);
  } else {
    for (const char* line :
         {"Paint the areas used for automatic model", "alignment. If no areas are painted the entire",
          "model is used in the alignment operation."})
      column->addWidget(new QLabel(QString::fromLatin1(line), panel));
    ImageEKSkinVerify = NewImage(panel, "ImageEKSkinVerify", 160, 120);
    column->addWidget(ImageEKSkinVerify);
  }
  auto* buttons = new QHBoxLayout;
  QPushButton* undo = NewButton(panel, sorvik ? "ButtonSorvikUndo" : "Button1", "Undo", sorvik ? "!Brenmark_Undo" : "");
  QPushButton* clear = NewButton(panel, sorvik ? "btnSorvikSkinClear" : "btnEKSkinVerifyClear", "Clear",
                                 sorvik ? "!Brenmark_Clear" : "");
  buttons->addWidget(undo);
  buttons->addWidget(clear);
  column->addLayout(buttons);
  connect(undo, &QPushButton::clicked, this, [this] { Button1Click(); });
  connect(clear, &QPushButton::clicked, this, [this] { btnEKSkinVerifyClearClick(); });

  auto* tools = new QGroupBox(QStringLiteral("Paint tool"), panel);
  tools->setObjectName(QString::fromLatin1(sorvik ? "GroupBoxSorvikPaintTool" : "GroupBoxPaintTool"));
  if (sorvik) SetHelpKeyword(tools, QStringLiteral("!Brenmark_PaintTool"));
  auto* brushes = new QHBoxLayout(tools);
  // Gives the two panels distinct object names for the same brush: "LargeBrush" becomes
  // BitBtnSorvikLargeBrush in one and BitBtnLargeBrush in the other.
  const std::string prefix = sorvik ? "BitBtnSorvik" : "BitBtn";
  struct TBrush {
    const char* Name;
    const char* Caption;
    void (TOSelectionFeatureForm::*Click)();
  };
  for (const TBrush& b : {TBrush{"LargeBrush", "Large", &TOSelectionFeatureForm::BitBtnLargeBrushClick},
                          TBrush{"SmallBrush", "Small", &TOSelectionFeatureForm::BitBtnSmallBrushClick},
                          TBrush{"MediumBrush", "Medium", &TOSelectionFeatureForm::BitBtnMediumBrushClick},
                          TBrush{"Square", "Square", &TOSelectionFeatureForm::BitBtnSquareClick}}) {
    QPushButton* button = NewButton(tools, (prefix + b.Name).c_str(), b.Caption, "");
    brushes->addWidget(button);
    // The method pointer is copied into the lambda, because b refers to a temporary list that is
    // gone when the loop ends, long before a click.
    connect(button, &QPushButton::clicked, this, [this, click = b.Click] { (this->*click)(); });
  }
  column->addWidget(tools);

  if (sorvik) {
    PanelSorvikImage = new QWidget(panel);
    PanelSorvikImage->setObjectName(QStringLiteral("PanelSorvikImage"));
    auto* images = new QVBoxLayout(PanelSorvikImage);
    images->setContentsMargins(0, 0, 0, 0);
    ImageSorvikSmooth = NewImage(PanelSorvikImage, "ImageSorvikSmooth", 200, 150);
    ImageSorvikCompare = NewImage(PanelSorvikImage, "ImageSorvikCompare", 200, 150);
    for (QLabel* image : {ImageSorvikSmooth, ImageSorvikCompare}) images->addWidget(image);
    column->addWidget(PanelSorvikImage);
  }
  column->addStretch(1);
  panel->adjustSize();
  return panel;
}

// ---- The toolbar

void TOSelectionFeatureForm::SetToolbarForm(TvoSelectionHandlerForm* form) { FToolbar->chosen_ = form; }

// May be null, when no toolbar was set and the lookup finds none.
TvoSelectionHandlerForm* TOSelectionFeatureForm::ToolbarForm() const { return FToolbar->Form(); }

void TOSelectionFeatureForm::SelectionToolbarClick(const std::string& buttonName) {
  ToolbarButtonClick(SelectionToolOfButton(buttonName));
}

void TOSelectionFeatureForm::DeselectSelectionList() { FCore->Lines().DeselectAll(); }

// Gives the core the present document before the click, since the tool acts on it. An empty tool
// means that none is chosen, which is how FormShow starts.
void TOSelectionFeatureForm::ToolbarButtonClick(std::optional<TSelectionTool> tool) {
  FCore->SetDocument(FAssemblyForm);
  FCore->ToolbarButtonClick(tool);
}

// Does in code what a user's click on the toolbar does. The button is checked first, because the
// core asks for the pressed tool through IsToolDown, which reads that state. Checking it does not
// tell the core about a click, so that call follows. Without a toolbar the core still gets the
// click, but IsToolDown answers false.
void TOSelectionFeatureForm::PressTool(TSelectionTool tool) {
  TvoSelectionHandlerForm* bar = ToolbarForm();
  TvoToolbarButton97* button =
      bar ? bar->ToolButton(QString::fromLatin1(SelectionToolButtonName(tool).data())) : nullptr;
  if (button) button->setChecked(true);
  // What the main window does with a click on the button while this form
  // is open.
  DeselectSelectionList();
  ToolbarButtonClick(tool);
}

// Starts painting with a fixed radius. The radius is set after the tool, so it is the last word on
// the size. The direct call to RadiusChange gives the core the value even if the edit already
// showed it and reports no change.
void TOSelectionFeatureForm::Brush(float radius) {
  PressTool(TSelectionTool::Paint);
  PBSpinEditRadius->SetValue(radius);
  FCore->RadiusChange(radius);
}

void TOSelectionFeatureForm::BitBtnSmallBrushClick() { Brush(kSmallBrushRadius); }
void TOSelectionFeatureForm::BitBtnMediumBrushClick() { Brush(kMediumBrushRadius); }
void TOSelectionFeatureForm::BitBtnLargeBrushClick() { Brush(kLargeBrushRadius); }
void TOSelectionFeatureForm::BitBtnSquareClick() { PressTool(TSelectionTool::Square); }
// Undo is a single action and not a mode, so it goes straight to the core without checking a
// toolbar button or deselecting the list's lines.
void TOSelectionFeatureForm::Button1Click() { ToolbarButtonClick(TSelectionTool::Undo); }
void TOSelectionFeatureForm::btnEKSkinVerifyClearClick() { BtnClearClick(); }

// ---- The list and the buttons

void TOSelectionFeatureForm::ListSelectionChanged() {
  // Mirror also selects items in the list, and those changes must not be copied back to the core.
  if (FMirroring) return;
  // Holds Mirror off while the lines are copied one by one. A change reported halfway would
  // otherwise overwrite the user's selection with the lines not yet updated.
  FMirroring = true;
  TSelectionLines& lines = FCore->Lines();
  // Stops at the shorter of the two, as the widget may still show an older list than the core
  // holds.
  for (int i = 0; i < ListBoxSelectionItems->count() && i < lines.LineCount(); ++i)
    lines.SetLineSelected(i, ListBoxSelectionItems->item(i)->isSelected());
  // Lowered before the core is told of the click, so that the change it reports can reach the
  // widgets.
  FMirroring = false;
  FCore->SetDocument(FAssemblyForm);
  FCore->ListBoxClick();
}

void TOSelectionFeatureForm::BtnClearClick() {
  FCore->SetDocument(FAssemblyForm);
  FCore->ClearClick();
}

// The core's follow-up runs only after the base form has applied the settings; if that throws, it
// is skipped.
void TOSelectionFeatureForm::BtnApplyClick() {
  TOFeatureForm::BtnApplyClick();
  FCore->AfterApply();
}

// Points that were picked but not yet used are dropped before the base form ends the edit.
void TOSelectionFeatureForm::BtnCancelClick() {
  FCore->FreePendingPoints();
  TOFeatureForm::BtnCancelClick();
}

// ---- Showing the state

void TOSelectionFeatureForm::Mirror() {
  // Setting a widget can raise a signal that ends in OnChange and so back here. The nested call
  // returns at once, which prevents endless recursion.
  if (FMirroring) return;
  FMirroring = true;
  const TSelectionLines& lines = FCore->Lines();
  // The list is refilled only if the number of lines or a text differs, so a mere change of
  // selection keeps the items and the scroll position. Three equal lines leave it alone; a fourth
  // one refills it.
  bool same = ListBoxSelectionItems->count() == lines.LineCount();
  for (int i = 0; same && i < lines.LineCount(); ++i)
    same = ListBoxSelectionItems->item(i)->text().toStdString() == lines.LineText(i);
  if (!same) {
    ListBoxSelectionItems->clear();
    for (int i = 0; i < lines.LineCount(); ++i)
      ListBoxSelectionItems->addItem(QString::fromStdString(lines.LineText(i)));
  }
  // Runs after a refill too, since new items start unselected. The list has as many items as the
  // core has lines by now, so item(i) is never null.
  for (int i = 0; i < lines.LineCount(); ++i) ListBoxSelectionItems->item(i)->setSelected(lines.IsLineSelected(i));

  // A reference into the core: the values are read while the widgets are set, and FMirroring keeps
  // the handlers from changing them meanwhile.
  const TSelectionFeatureControls& c = FCore->Controls();
  SetComboIndex(ComboBoxPrimitives, c.Primitives);
  ComboBoxPrimitives->setEnabled(c.PrimitivesEnabled);
  SetComboIndex(ComboBoxEffect, c.Effect);
  ComboBoxEffect->setEnabled(c.EffectEnabled);
  SetComboIndex(ComboBoxOnOff, c.OnOff);
  ComboBoxOnOff->setEnabled(c.OnOffEnabled);
  PBSpinEditRadius->SetValue(c.Radius);
  PBSpinEditRadius->setEnabled(c.RadiusEnabled);
  PBSpinEditLength->SetValue(c.Length);
  PBSpinEditLength->setEnabled(c.LengthEnabled);
  PBSpinEditFlatness->SetValue(c.Flatness);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelFlatness, PBSpinEditFlatness})
    w->setVisible(c.FlatnessVisible);
  CheckBoxAuto->setChecked(c.Auto);
  CheckBoxAuto->setVisible(c.AutoVisible);
  CheckBoxAlongSurface->setChecked(c.Surface);
  CheckBoxAlongSurface->setVisible(c.SurfaceVisible);
  TrackBarLastPaint->setValue(c.TrackBar);
  TrackBarLastPaint->setEnabled(c.TrackBarEnabled);
  GroupBoxRadiusSelection->setTitle(QString::fromStdString(c.Caption));
  BtnClear->setEnabled(c.ClearEnabled);
  BtnApply->setEnabled(c.ApplyEnabled);
  FMirroring = false;
}

// ---- Show and hide

void TOSelectionFeatureForm::FormShow() {
  const uint8_t edition = GlobalMordanaProperty().Edition;
  // The base form goes first, so that the document and the models handed to the core below are
  // those it leaves in place.
  TOFeatureForm::FormShow();
  FCore->Edition = edition;
  FCore->SetDocument(FAssemblyForm);
  FCore->Bind(FInputModel, FOutputModel);
  // The previous setting is kept in FSavedRendererEnabled, from which FormHide restores it. The
  // two calls must stay paired.
  SuspendCachedRendering(FSavedRendererEnabled);
  FCore->SetApplyEnabled(false);
  // A tool left pressed from earlier use would still count as down, so the buttons are released
  // before the core is told that no tool is chosen.
  if (TvoSelectionHandlerForm* bar = ToolbarForm()) bar->ReleaseTools();
  ToolbarButtonClick(std::nullopt);
  FCore->Lines().DeselectAll();
  Rebuild();
  SetSelectionToolbarVisible(/*visible=*/true);
  // Must come after the toolbar is shown and the tools are released: some editions hide the
  // toolbar again and press the paint tool.
  ArrangeEditionPanels();
  // The rebuild above may have moved the progress bar.
  if (GetShowGauge() && FAssemblyForm)
    if (TGauge* gauge = FAssemblyForm->GetGauge()) gauge->SetProgress(0);
  Mirror();
}

// The core drops its points, area selection, rim controls and curve tubes before the base form's
// hide, while the models they belong to are still bound. The saved rendering state is put back as
// well.
void TOSelectionFeatureForm::FormHide() {
  FCore->FreePendingPoints();
  if (FCore->OnCancelAreaSelection) FCore->OnCancelAreaSelection();
  FCore->HideRimControls();
  SetSelectionToolbarVisible(/*visible=*/false);
  FCore->FreeCurveTubes();
  RestoreCachedRendering(FSavedRendererEnabled);
  TOFeatureForm::FormHide();
  // The form's private input is gone with the hide.
  FCore->Bind(FInputModel, FOutputModel);
}

// Undoes whatever ArrangeEditionPanels did at an earlier show. It runs first each time, so a
// changed edition or user level starts from the full form.
void TOSelectionFeatureForm::ShowPlainForm() {
  for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->show();
  PanelEKSkinVerifySelection->hide();
  panelSorvikSkin->hide();
  if (QLayout* frame = layout()) {
    frame->setContentsMargins(FPlainMargins);
    frame->setSpacing(FPlainSpacing);
    frame->activate();
  }
}

void TOSelectionFeatureForm::ArrangeEditionPanels() {
  const uint8_t edition = GlobalMordanaProperty().Edition;
  const bool normalUser = GlobalMordanaProperty().UserLevel == 0;
  ShowPlainForm();
  // Only user level 0 gets the reduced panels; the others keep the full form in each edition.
  if (!normalUser) return;
  if (edition == kShellQAEdition) {
    SetSelectionToolbarVisible(/*visible=*/false);
    ShowPictureFile(ImageEKSkinVerify, NativePath(GetApplicationDir() + "images\\EKSkinVerify\\RegisterSelection.bmp"));
    // In front of the settings, above the form's buttons.
    PanelEKSkinVerifySelection->setGeometry(TC1->geometry());
    // The panel is in no layout, so it is given the tab control's place by hand and has to be
    // raised to cover it.
    PanelEKSkinVerifySelection->show();
    PanelEKSkinVerifySelection->raise();
    // The panel opens ready to paint: the paint tool is pressed and the medium radius set, with no
    // click on the hidden toolbar.
    BitBtnMediumBrushClick();
  } else if (edition == kLastScanEdition || edition == kLastCompareEdition) {
    SetSelectionToolbarVisible(/*visible=*/false);
    const bool compare = edition == kLastCompareEdition;
    // A picture that is not there leaves its frame out rather than empty.
    ImageSorvikCompare->setVisible(
        compare && ShowPictureFile(ImageSorvikCompare,
                                   NativePath(GetApplicationDir() + "images\\BrenmarkCompare\\CompareSelection.bmp")));
    ImageSorvikSmooth->setVisible(
        !compare &&
        ShowPictureFile(ImageSorvikSmooth,
                        NativePath(GetApplicationDir() + "images\\BrenmarkScanHandling\\SmoothSelection.bmp")));
    // The compare edition leaves the label's alignment text as it is. Without a document, the
    // English text is used.
    if (!compare)
      LabelSorvikSkinDescription->setText(QString::fromStdString(
          FAssemblyForm ? FAssemblyForm->Text(kPaintAreaSmooth.Key, kPaintAreaSmooth.Text) : kPaintAreaSmooth.Text));
    for (QWidget* w : std::initializer_list<QWidget*>{TC1, BtnOK, BtnCancel, BtnApply}) w->hide();
    panelSorvikSkin->show();
    // With margins and spacing at 0 the panel fills the form. activate() lays it out at once, so
    // the size read for the placement below is already the reduced one.
    if (QLayout* frame = layout()) {
      frame->setContentsMargins(0, 0, 0, 0);
      frame->setSpacing(0);
      frame->activate();
    }
    BitBtnMediumBrushClick();
    // Looks through the application's top-level windows for the one that shows this form's
    // document. If there is none, the form stays where it is.
    if (auto* window = [this]() -> TAssyFormWindow* {
          for (QWidget* top : QApplication::topLevelWidgets())
            for (auto* w : top->findChildren<TAssyFormWindow*>())
              if (&w->Document() == FAssemblyForm) return w;
          return nullptr;
        }()) {
      // A missing or hidden tree gives an invalid rectangle, and SelectionPanelPlacement then
      // starts at the document's left edge. Both rectangles are in screen coordinates, as move()
      // expects for a window.
      const QRect tree = window->TreePanel && window->TreePanel->isVisible()
                             ? QRect(window->TreePanel->mapToGlobal(QPoint(0, 0)), window->TreePanel->size())
                             : QRect();
      const QRect document(window->mapToGlobal(QPoint(0, 0)), window->size());
      move(SelectionPanelPlacement(tree, document, frameGeometry().size()));
    }
  }
}

// ---- The view

void TOSelectionFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  // Names TFeatureForm and not the direct base, so any handling TOFeatureForm adds to the click is
  // passed over. MouseUp does the same, and the two should stay alike.
  TFeatureForm::MouseDown(button, shift, x, y);
  FCore->SetDocument(FAssemblyForm);
  FCore->MouseDown(button, shift, x, y);
}

void TOSelectionFeatureForm::MouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TFeatureForm::MouseUp(button, shift, x, y);
  FCore->MouseUp(button, shift, x, y);
}

bool TOSelectionFeatureForm::FreeMouseMove(TShiftState shift, int32_t x, int32_t y) {
  return FCore->MouseMove(shift, x, y);
}

// Any mode other than 0 reaches the core as true.
void TOSelectionFeatureForm::OpenGLDraw(int32_t mode) { FCore->Draw(mode != 0); }

// Turns a press of Delete in the item list into the core's key code and consumes it, so the list
// widget does not handle it as well. All other events go on to the base form.
bool TOSelectionFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBoxSelectionItems && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    FCore->ListBoxKeyDown(kOSelectionFeatureFormDeleteKey);
    return true;
  }
  return TOFeatureForm::eventFilter(watched, event);
}

// ---- Rebuild

void TOSelectionFeatureForm::Rebuild() {
  // Describes one run to RunRebuildCycle: the messages, the work and what follows it. The work is
  // handed over as a lambda and reads the form's members when it is called.
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, kUnableToPerform, kUnableToPerform};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    if (gauge) gauge->SetProgress(0);
    // A feature that is rebuilt while its form is hidden skips the interactive preparation.
    if (isVisible()) FCore->PrepareRebuild();
    // Bound for each run, because the models may have been replaced since the last one.
    FCore->Bind(FInputModel, FOutputModel);
    TvoSelectionComponentA& engine = FCore->EngineForRun(output, gauge);
    struct TRebind {
      TOSelectionFeatureCore& core;
      // A destructor makes sure AfterRun is called however the block is left, even if
      // ExecuteComponent throws.
      ~TRebind() { core.AfterRun(); }
    } rebind{*FCore};
    ExecuteComponent(engine, kComponentName, output, gauge, /*useComponentMessage=*/false);
  };
  cycle.AfterFinish = [this] {
    // The view is redrawn only after the cycle has finished, so it shows the final output.
    if (FAssemblyForm) FAssemblyForm->Redraw();
  };
  RunRebuildCycle(cycle);
}

// ---- Language

void TOSelectionFeatureForm::UpdateLanguage() {
  // The walk may give a combo new items; each keeps the one it showed.
  const int primitives = ComboBoxPrimitives->currentIndex(), effect = ComboBoxEffect->currentIndex(),
            onOff = ComboBoxOnOff->currentIndex();
  TOFeatureForm::UpdateLanguage();
  // Without a document there is no translation, and the effects keep the texts they have.
  if (FAssemblyForm) {
    for (size_t i = 0; i < TvoSelectionHandlerCore::kEffectTexts.size(); ++i) {
      const auto& [key, english] = TvoSelectionHandlerCore::kEffectTexts[i];
      ComboBoxEffect->setItemText(static_cast<int>(i), QString::fromStdString(FAssemblyForm->Text(key, english)));
    }
  }
  FMirroring = true;
  // An index of -1, a combo with nothing chosen, becomes 0, so the first item shows.
  ComboBoxPrimitives->setCurrentIndex(std::max(primitives, 0));
  ComboBoxEffect->setCurrentIndex(std::max(effect, 0));
  ComboBoxOnOff->setCurrentIndex(std::max(onOff, 0));
  FMirroring = false;
}

void TOSelectionFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
  // This text is set by ArrangeEditionPanels and is not a control's initial caption, so it is
  // registered here by its own key.
  if (FAssemblyForm) FAssemblyForm->RegisterText(kPaintAreaSmooth.Key, kPaintAreaSmooth.Text, filter);
}

// ---- The tree file's record

namespace {

// Pairs the writer and reader of one record: the header, a block of 224 bytes with the count at 0
// and the stream's size at 4, then the stream. Any change to this layout needs a new
// kRecordVersion, as the reader tells layouts apart by that number alone.
TTreeFileKindHandler SelectionRecord() {
  TTreeFileKindHandler h;
  h.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    std::optional<TTreeFileCode> code = GetTreeFileCode(afOSelection);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TOSelectionFeatureForm*>(item.GetData());
    TMemoryStream selection;
    int32_t count = 0;
    // An item without a selection form still gets a full record, with a count and size of 0, so
    // the file's structure stays whole.
    if (form) {
      form->Core().SaveToStream(selection);
      count = form->Core().Engine().Count;
    }
    // Bytes 8 to 223 stay zero. The reader uses only the size at 4 and passes over the count.
    std::vector<uint8_t> block(static_cast<size_t>(kStreamAt), 0);
    PutInt32(block.data(), count);
    PutInt32(block.data() + 4, static_cast<int32_t>(selection.GetSize()));
    // The length covers everything from the record's start: a stream of 100 bytes gives
    // kTreeFileDataOffset + 324.
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + kStreamAt + selection.GetSize()),
                      kRecordVersion, code ? code->KindCode : 0, code ? code->Group : 0);
    // Counted from the record's start, so the data lands in its place wherever the header's writer
    // left the stream.
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(block.data(), block.size());
    if (selection.GetSize() > 0) stream.WriteBuffer(selection.Memory(), selection.Bytes().size());
  };
  h.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TOSelectionFeatureForm*>(item.GetData());
    // A record too short to hold the two version bytes, under 12 bytes in all, is left unread
    // without an error, and so is an item of another form class.
    if (!form || record.GetSize() < kRecordVersionAt + 2) return;
    uint8_t v[4];
    record.SetPosition(kRecordVersionAt);
    record.ReadBuffer(v, 2);
    // Another version's list is not this one's: it is passed over.
    if (static_cast<uint16_t>(v[0] | (v[1] << 8)) != kRecordVersion) return;
    const int64_t at = context.DataOffset();
    // From here on the version is known, so a short record is damage and raises an error instead
    // of being skipped.
    if (record.GetSize() < at + kStreamAt)
      throw EReadError("the selection record of \"" + item.GetText() + "\" is cut off");
    record.SetPosition(at + 4);
    record.ReadBuffer(v, 4);
    const int32_t size = GetInt32(v);
    // Checked before the buffer is allocated, so a damaged size can neither ask for a huge block
    // nor read past the end. If 100 bytes follow the block, 100 is accepted, while 101 and -1 are
    // refused.
    if (size < 0 || size > record.GetSize() - (at + kStreamAt))
      throw EReadError(Format("the selection stream of %d bytes does not fit its record", {size}));
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    record.SetPosition(at + kStreamAt);
    // A size of 0 skips the read, but the core still loads from the empty stream.
    if (size > 0) record.ReadBuffer(bytes.data(), bytes.size());
    TMemoryStream selection(std::move(bytes));
    form->Core().LoadFromStream(selection);
  };
  return h;
}

}  // namespace

void RegisterSelectionFeatureForm() {
  RegisterFeatureClass("TOSelectionFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOSelectionFeatureForm>(document); });
  // The kind must be the one Write looks up with GetTreeFileCode, so that a saved record finds its
  // way back to this reader.
  RegisterTreeFileKind(afOSelection, SelectionRecord());
}

namespace {
// Initialising this constant registers the form before it is needed, with no call from elsewhere.
// The comma operator drops the void result and yields true. If this code goes into a static
// library, the linker must be made to keep it, as nothing refers to the constant.
const bool kOSelectionFeatureFormRegistered = (RegisterSelectionFeatureForm(), true);
}  // namespace
