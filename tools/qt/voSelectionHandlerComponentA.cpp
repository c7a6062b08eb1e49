/*
 * Connects the widgets of the selections box to a handler core that holds the state and does the
 * work. Mouse presses, toolbar clicks and list actions first bind a document if the core has none,
 * then go to the core. The core reports back through OnChange, on which Mirror writes its state
 * into the widgets. FMirroring is shared by both directions and keeps the signals the widgets send
 * while being filled from returning to the core as user input. Geometry takes a separate path, in
 * which ArrangeControls places the widgets by the rectangles Layout returns.
 */
#include "tools/qt/voSelectionHandlerComponentA.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voSelectionHandlerForm.h"
#include "view/qt/voToolbar97.h"

WB_REGISTER_CLASS(TvoSelectionHandlerComponentA);

// The main window's selection toolbar as the core reads it.
class TvoSelectionHandlerComponentA::TToolbarOfForm : public ISelectionToolbarState {
 public:
  explicit TToolbarOfForm(const QWidget* box) : box_(box) {}

  // With no toolbar form, or no button of the tool's name on it, the tool counts as up.
  bool IsToolDown(TSelectionTool tool) const override {
    TvoSelectionHandlerForm* form = Form();
    const auto* button = form ? form->ToolButton(QString::fromLatin1(SelectionToolButtonName(tool).data())) : nullptr;
    return button && button->isChecked();
  }

  // Until a form is chosen the lookup runs anew on each call. The chosen form is held by a
  // QPointer, so once it is destroyed the pointer reads null and the lookup takes over again.
  TvoSelectionHandlerForm* Form() const { return chosen_ ? chosen_.data() : TvoSelectionHandlerForm::Find(box_); }

  QPointer<TvoSelectionHandlerForm> chosen_;

 private:
  const QWidget* box_;
};

namespace {

// The key code the list's Delete key is handed on as.
constexpr int32_t kSelectionHandlerComponentADeleteKey = 46;

// The change handler is attached only after this returns, so the start value set here is not
// reported to the core.
TPBSuperSpin* SelectionHandlerComponentANewEdit(QWidget* parent, const char* name, int32_t decimals, double increment,
                                                double value, double min, double max) {
  auto* edit = new TPBSuperSpin(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimals(decimals);
  edit->SetMinValue(min);
  edit->SetMaxValue(max);
  edit->SetIncrement(increment);
  edit->SetValue(value);
  edit->resize(68, 21);
  return edit;
}

// A label right-aligned a few pixels left of its edit, at the edit's top.
void PlaceLabel(QLabel* label, const QWidget* edit) {
  // The width follows the text, so a longer translation grows leftwards, away from the edit. An
  // edit at x = 100 with a label 40 wide puts the label at 60 less the gap.
  const int width = label->sizeHint().width();
  label->setGeometry(edit->x() - TSelectionHandlerLayout::kLabelGap - width, edit->y(), width, edit->height());
}

}  // namespace

TvoSelectionHandlerComponentA::TvoSelectionHandlerComponentA(QWidget* parent)
    : TvoMultiLanguageGroupBox(parent),
      FCore(std::make_unique<TvoSelectionHandlerCore>()),
      FToolbar(std::make_unique<TToolbarOfForm>(this)) {
  setTitle(QStringLiteral("Selections"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_SelectionHandler_Caption"));
  setMinimumSize(kSelectionHandlerMinWidth, kSelectionHandlerMinHeight);

  ListBox = new QListWidget(this);
  ListBox->setObjectName(QStringLiteral("ListBox"));
  ListBox->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBox->move(10, 20);
  // The filter sees the list's key presses before the list does, which lets the box take over
  // Delete.
  ListBox->installEventFilter(this);
  BtnClear = NewButton(this, "BtnClear", "&Clear", "!Mordana_SelectionHandler_BtnClear");
  BtnApply = NewButton(this, "BtnApply", "&Apply", "!Mordana_SelectionHandler_BtnApply");
  for (QPushButton* button : {BtnClear, BtnApply}) button->resize(41, 24);
  EditFlatness = SelectionHandlerComponentANewEdit(this, "EditFlatness", 3, 0.005, 0.995, -1, 1);
  EditRadius = SelectionHandlerComponentANewEdit(this, "EditRadius", 2, 0.1, 0, 0, 10000);
  EditLength = SelectionHandlerComponentANewEdit(this, "EditLength", 2, 1.0, 0, 0, 10000);
  ComboEffect = new QComboBox(this);
  ComboEffect->setObjectName(QStringLiteral("ComboEffect"));
  ComboEffect->setEditable(false);
  ComboEffect->resize(116, 21);
  LabelFlatness = NewLabel(this, "LabelFlatness", "Flatness", "!Mordana_SelectionHandler_Flatness");
  LabelLength = NewLabel(this, "LabelLength", "Length", "!Mordana_SelectionHandler_Length");
  LabelRadius = NewLabel(this, "LabelRadius", "Radius", "!Mordana_SelectionHandler_Radius");
  for (QLabel* label : {LabelFlatness, LabelLength, LabelRadius})
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

  connect(ListBox, &QListWidget::itemSelectionChanged, this, [this] { ListSelectionChanged(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { ClearClick(); });
  connect(BtnApply, &QPushButton::clicked, this, [this] {
    FindDocument();
    FCore->ApplyClick();
  });
  EditFlatness->OnChangeValue = [this](TObject*) {
    if (!FMirroring) FCore->FlatnessChange(static_cast<float>(EditFlatness->GetValue()));
  };
  EditRadius->OnChangeValue = [this](TObject*) {
    if (!FMirroring) FCore->RadiusChange(static_cast<float>(EditRadius->GetValue()));
  };
  EditLength->OnChangeValue = [this](TObject*) {
    if (!FMirroring) FCore->LengthChange(static_cast<float>(EditLength->GetValue()));
  };
  connect(ComboEffect, &QComboBox::currentIndexChanged, this, [this](int index) {
    if (!FMirroring) FCore->EffectChange(index);
  });

  FCore->SetToolbar(FToolbar.get());
  // Connected only now because Mirror writes to the list, edits, combo box and buttons, which must
  // exist by then. The call that follows shows the core's initial state, for which no change is
  // reported.
  FCore->OnChange = [this] { Mirror(); };
  Mirror();
  resize(kSelectionHandlerMinWidth, kSelectionHandlerMinHeight);
  // Qt holds back the resize event of a widget that is not visible yet, so the first arrangement
  // is called directly.
  ArrangeControls();
}

// FToolbar is declared after FCore and is therefore destroyed before it. The core is detached from
// it first, and from Mirror, so that it keeps no pointer to either while the members go.
TvoSelectionHandlerComponentA::~TvoSelectionHandlerComponentA() {
  FCore->OnChange = nullptr;
  FCore->SetToolbar(nullptr);
}

// Null gives up the choice and returns to the automatic lookup.
void TvoSelectionHandlerComponentA::SetToolbarForm(TvoSelectionHandlerForm* form) { FToolbar->chosen_ = form; }

TvoSelectionHandlerForm* TvoSelectionHandlerComponentA::ToolbarForm() const { return FToolbar->Form(); }

// The walk starts at the box itself and stops at the first widget that is also a feature editor. A
// document once bound is kept; with no such parent the core stays unbound and the next input
// searches again.
void TvoSelectionHandlerComponentA::FindDocument() {
  if (FCore->GetDocument()) return;
  for (QWidget* w = this; w; w = w->parentWidget())
    if (auto* editor = dynamic_cast<IFeatureEditor*>(w)) {
      FCore->SetDocument(editor->GetAssemblyForm());
      return;
    }
}

void TvoSelectionHandlerComponentA::SetShowEffectBox(bool value) {
  FCore->SetShowEffectBox(value);
  ArrangeControls();
}

void TvoSelectionHandlerComponentA::SetShowLength(bool value) {
  FCore->SetShowLength(value);
  ArrangeControls();
}

// ---- Input

void TvoSelectionHandlerComponentA::HandleMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  FindDocument();
  FCore->HandleMouseDown(button, shift, x, y);
}

void TvoSelectionHandlerComponentA::HandleMouseMove(TShiftState shift, int32_t x, int32_t y) {
  FindDocument();
  FCore->HandleMouseMove(shift, x, y);
}

void TvoSelectionHandlerComponentA::HandleMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  FCore->HandleMouseUp(button, shift, x, y);
}

void TvoSelectionHandlerComponentA::ToolbarButtonClick(TvoToolbarButton97* button) {
  FindDocument();
  // The core knows the buttons by object name, and a null button is passed on as an empty one. The
  // local string must outlive the call, since the view only points into it.
  const std::string name = button ? button->objectName().toStdString() : std::string();
  FCore->ToolbarButtonClick(std::string_view(name));
}

void TvoSelectionHandlerComponentA::ToolbarButtonClick(std::optional<TSelectionTool> tool) {
  FindDocument();
  FCore->ToolbarButtonClick(tool);
}

void TvoSelectionHandlerComponentA::SelectionToolbarClick(const std::string& buttonName) {
  FindDocument();
  FCore->ToolbarButtonClick(std::string_view(buttonName));
}

void TvoSelectionHandlerComponentA::ClearClick() {
  FindDocument();
  FCore->ClearClick();
}

bool TvoSelectionHandlerComponentA::eventFilter(QObject* watched, QEvent* event) {
  if (watched == ListBox && event->type() == QEvent::KeyPress &&
      static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
    FindDocument();
    FCore->ListBoxKeyDown(kSelectionHandlerComponentADeleteKey);
    // Returning true ends the key press here, so the list widget does not act on it as well.
    return true;
  }
  return TvoMultiLanguageGroupBox::eventFilter(watched, event);
}

void TvoSelectionHandlerComponentA::ListSelectionChanged() {
  if (FMirroring) return;
  // Held while the rows are copied: if the core reported a change halfway, Mirror would overwrite
  // the rows not yet copied with the core's old selection.
  FMirroring = true;
  TSelectionLines& lines = FCore->Lines();
  for (int i = 0; i < ListBox->count() && i < lines.LineCount(); ++i)
    lines.SetLineSelected(i, ListBox->item(i)->isSelected());
  // Released before the core handles the click, so that the changes it reports can reach the edits
  // through Mirror.
  FMirroring = false;
  FindDocument();
  FCore->ListBoxClick();
}

// ---- Showing the state

void TvoSelectionHandlerComponentA::Mirror() {
  if (FMirroring) return;
  FMirroring = true;
  const TSelectionLines& lines = FCore->Lines();
  // The rows are rebuilt only when their number or a text differs. A mere change of selection or
  // edit value thus leaves the items, and with them the scroll position, as they are.
  bool same = ListBox->count() == lines.LineCount();
  for (int i = 0; same && i < lines.LineCount(); ++i)
    same = ListBox->item(i)->text().toStdString() == lines.LineText(i);
  if (!same) {
    ListBox->clear();
    for (int i = 0; i < lines.LineCount(); ++i) ListBox->addItem(QString::fromStdString(lines.LineText(i)));
  }
  // The list now has one row per core line, so item(i) exists for every i in this loop.
  for (int i = 0; i < lines.LineCount(); ++i) ListBox->item(i)->setSelected(lines.IsLineSelected(i));

  const TSelectionHandlerControls& c = FCore->Controls();
  EditFlatness->setVisible(c.FlatnessVisible);
  LabelFlatness->setVisible(c.FlatnessVisible);
  EditFlatness->SetValue(c.Flatness);
  EditRadius->setEnabled(c.RadiusEnabled);
  LabelRadius->setEnabled(c.RadiusEnabled);
  EditRadius->SetValue(c.Radius);
  // The length shows only if both the core's controls and the box's ShowLength property allow it.
  const bool lengthShown = c.LengthVisible && FCore->GetShowLength();
  EditLength->setVisible(lengthShown);
  LabelLength->setVisible(lengthShown);
  EditLength->setEnabled(c.LengthEnabled);
  LabelLength->setEnabled(c.LengthEnabled);
  EditLength->SetValue(c.Length);
  bool sameItems = ComboEffect->count() == static_cast<int>(c.EffectItems.size());
  for (int i = 0; sameItems && i < ComboEffect->count(); ++i)
    sameItems = ComboEffect->itemText(i).toStdString() == c.EffectItems[static_cast<size_t>(i)];
  if (!sameItems) {
    ComboEffect->clear();
    for (const std::string& item : c.EffectItems) ComboEffect->addItem(QString::fromStdString(item));
  }
  // An index past the end is shown as no choice. With three items, index 2 selects the last one
  // and index 3 becomes -1.
  ComboEffect->setCurrentIndex(c.EffectIndex < ComboEffect->count() ? c.EffectIndex : -1);
  ComboEffect->setEnabled(c.EffectEnabled);
  ComboEffect->setVisible(FCore->GetShowEffectBox());
  BtnClear->setEnabled(c.ClearEnabled);
  BtnApply->setEnabled(c.ApplyEnabled);
  FMirroring = false;
}

// ---- Layout

void TvoSelectionHandlerComponentA::resizeEvent(QResizeEvent* event) {
  TvoMultiLanguageGroupBox::resizeEvent(event);
  ArrangeControls();
}

TSelectionHandlerLayout TvoSelectionHandlerComponentA::Layout() const {
  return ArrangeSelectionHandler(width(), height(), FCore->GetShowEffectBox(), FCore->GetShowLength(),
                                 /*withFinish=*/false);
}

void TvoSelectionHandlerComponentA::Place(QWidget* widget, const TSelectionHandlerRect& r) {
  widget->setGeometry(r.Left, r.Top, r.Width, r.Height);
}

void TvoSelectionHandlerComponentA::ArrangeControls() {
  const TSelectionHandlerLayout l = Layout();
  // A snapped layout is used for its heights alone; the box takes them over and no widget is
  // placed in this pass.
  if (l.Snapped) {
    // The resize comes back through this again.
    setMinimumHeight(l.MinHeight);
    resize(width(), l.Height);
    return;
  }
  ComboEffect->setVisible(FCore->GetShowEffectBox());
  EditLength->setVisible(FCore->GetShowLength());
  LabelLength->setVisible(FCore->GetShowLength());
  Place(ListBox, l.ListBox);
  Place(BtnClear, l.Clear);
  Place(BtnApply, l.Apply);
  Place(ComboEffect, l.Effect);
  Place(EditRadius, l.Radius);
  Place(EditFlatness, l.Flatness);
  Place(EditLength, l.Length);
  // Labels take their position from the edits, so they come after the edits have moved.
  PlaceLabel(LabelRadius, EditRadius);
  PlaceLabel(LabelFlatness, EditFlatness);
  PlaceLabel(LabelLength, EditLength);
  FCore->FillEffectItems();
}

// ---- Language

void TvoSelectionHandlerComponentA::MultiLanguageSupport(TvoMultiLanguageSupport& support) {
  FCore->UpdateLanguage(support);
}

void TvoSelectionHandlerComponentA::ExtractMultiLanguageSupport(TvoMultiLanguageSupport& support,
                                                                const std::string& filter) {
  FCore->RegisterLanguageKeys(support, filter);
}
