/*
 * The editor works on the annotations feature it fetches anew in each handler, and the feature,
 * not the list box, holds the annotations and the selection. User actions change the feature
 * first, then FillList rebuilds the list from it and Redraw repaints the assembly view. Selection
 * also runs the other way, through SyncSelection, when the user clicks in the list. Mouse input
 * goes to one of three uses: placing a new annotation, dragging a label, or moving an anchor
 * through the marker calls. The editor registers itself during static initialisation.
 */
#include "inspection/qt/IAnnotationsFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "geometry/niUtilUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/IAnnotationsFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr int kGap = 5;

// Puts a multi-line annotation on one list row: "Top" and "edge" become "Top edge". No space is
// added while the text is still empty, so leading empty lines leave no blank in front.
std::string JoinLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += (text.empty() ? "" : " ") + line;
  return text;
}

std::vector<std::string> SplitLines(const QString& text) {
  std::vector<std::string> lines;
  // Splitting an empty QString would yield one empty entry; this return makes an empty memo an
  // annotation with no lines at all.
  if (text.isEmpty()) return lines;
  for (const QString& line : text.split(QLatin1Char('\n'))) lines.push_back(line.toStdString());
  return lines;
}

}  // namespace

TIAnnotationsFeatureBaseForm::TIAnnotationsFeatureBaseForm(TComponent* owner, QWidget* window)
    : TIFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Annotations"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(kGap);

  GroupAnnotation = NewGroup(ClientPanel, "GroupAnnotation", "Annotation", "");
  auto* annotation = new QVBoxLayout(GroupAnnotation);
  BtnAdd = new QToolButton(GroupAnnotation);
  BtnAdd->setObjectName(QStringLiteral("BtnAdd"));
  BtnAdd->setText(QStringLiteral("A&dd"));
  // Being checkable makes the button a mode: it stays down until the next click in the view, where
  // UserMouseDown uses it and releases it.
  BtnAdd->setCheckable(true);
  BtnAdd->setToolTip(QStringLiteral("Auto place plane"));
  SetHelpKeyword(BtnAdd, QStringLiteral("!Pelvara_IAnnotations_Add"));
  MemoAnnotationText = new QPlainTextEdit(GroupAnnotation);
  MemoAnnotationText->setObjectName(QStringLiteral("MemoAnnotationText"));
  MemoAnnotationText->setMaximumHeight(60);
  annotation->addWidget(BtnAdd);
  annotation->addWidget(MemoAnnotationText);
  client->addWidget(GroupAnnotation);

  GroupList = NewGroup(ClientPanel, "GroupList", "List", "");
  auto* list = new QVBoxLayout(GroupList);
  ListBoxAnnotationItems = new QListWidget(GroupList);
  ListBoxAnnotationItems->setObjectName(QStringLiteral("ListBoxAnnotationItems"));
  // Several rows can be highlighted although the feature holds a single selected index;
  // SyncSelection reduces them to one.
  ListBoxAnnotationItems->setSelectionMode(QAbstractItemView::ExtendedSelection);
  ListBoxAnnotationItems->setMaximumHeight(90);
  btnDelete = NewButton(GroupList, "btnDelete", "&Delete", "!Pelvara_IAnnotations_Delete");
  btnClear = NewButton(GroupList, "btnClear", "C&lear", "!Pelvara_IAnnotations_Clear");
  btnDelete->setEnabled(false);
  btnClear->setEnabled(false);
  list->addWidget(ListBoxAnnotationItems);
  auto* row = new QHBoxLayout();
  row->addWidget(btnDelete);
  row->addWidget(btnClear);
  list->addLayout(row);
  client->addWidget(GroupList);

  GroupAdvanced = NewGroup(ClientPanel, "GroupAdvanced", "Advanced", "");
  auto* advanced = new QVBoxLayout(GroupAdvanced);
  ChBoxAlwaysDisplay = NewCheckBox(GroupAdvanced, "ChBoxAlwaysDisplay", "Display annotations", true);
  advanced->addWidget(ChBoxAlwaysDisplay);
  client->addWidget(GroupAdvanced);
  client->addStretch(1);
  FitGroups({GroupAnnotation, GroupList, GroupAdvanced}, [this] { GroupAnnotationCollapse(); });

  // This signal also fires when code changes the selection, which is why FillList has to block it.
  connect(ListBoxAnnotationItems, &QListWidget::itemSelectionChanged, this, [this] { ListBoxAnnotationItemsClick(); });
  connect(btnDelete, &QPushButton::clicked, this, [this] { btnDeleteClick(); });
  connect(btnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // clicked comes only from the user, not from setChecked, so FormShow has to call the handler
  // itself to apply the initial state.
  connect(ChBoxAlwaysDisplay, &QCheckBox::clicked, this, [this] { ChBoxAlwaysDisplayClick(); });
  resize(199, 347);
}

// Null when no feature is set or it is of another type; the handlers test for that before they use
// it.
TIAnnotationsFeature* TIAnnotationsFeatureBaseForm::AnnotationsFeature() const {
  return dynamic_cast<TIAnnotationsFeature*>(GetFeature());
}

void TIAnnotationsFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Rebuilds all rows, so it has to follow each change in the number of annotations; otherwise row
// numbers and annotation indexes would drift apart.
void TIAnnotationsFeatureBaseForm::FillList() {
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return;
  // The list follows the feature; its own signals would select again.
  const QSignalBlocker quiet(ListBoxAnnotationItems);
  ListBoxAnnotationItems->clear();
  for (int32_t i = 0; i < f->Count(); ++i)
    ListBoxAnnotationItems->addItem(QString::fromStdString(JoinLines(f->GetAnnotation(i)->Lines)));
  // item() returns null for an index outside the list, so a selection of -1 simply leaves no row
  // selected.
  if (QListWidgetItem* item = ListBoxAnnotationItems->item(f->SelectedIndex)) item->setSelected(true);
  btnDelete->setEnabled(f->Count() > 0);
  btnClear->setEnabled(f->Count() > 0);
}

int32_t TIAnnotationsFeatureBaseForm::SyncSelection() {
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return -1;
  // Clearing first matters when no row is selected: the loop then selects nothing and the former
  // selection must not survive. With rows 1 and 3 highlighted the calls are -1, 1 and 3, and the
  // answer is 3.
  f->SelectAnnotation(-1);
  for (int i = 0; i < ListBoxAnnotationItems->count(); ++i)
    if (ListBoxAnnotationItems->item(i)->isSelected()) f->SelectAnnotation(i);
  return f->SelectedIndex;
}

void TIAnnotationsFeatureBaseForm::ListBoxAnnotationItemsClick() {
  if (!AnnotationsFeature()) return;
  SyncSelection();
  Redraw();
}

void TIAnnotationsFeatureBaseForm::btnDeleteClick() {
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return;
  // One call removes a single annotation even with several rows highlighted, namely the one
  // SyncSelection settles on. The list is refilled at once because the indexes behind it shift.
  f->DeleteAnnotation(SyncSelection());
  FillList();
  Redraw();
}

void TIAnnotationsFeatureBaseForm::BtnClearClick() {
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return;
  f->ClearAnnotations();
  FillList();
  Redraw();
}

void TIAnnotationsFeatureBaseForm::ChBoxAlwaysDisplayClick() {
  // Shows or hides the feature as a whole, without touching the single annotations.
  if (TIAnnotationsFeature* f = AnnotationsFeature()) f->SetVisible(ChBoxAlwaysDisplay->isChecked());
}

void TIAnnotationsFeatureBaseForm::GroupAnnotationCollapse() {
  // The buttons stay below the groups, folded or not.
  FitToGroups();
}

void TIAnnotationsFeatureBaseForm::FormShow() {
  TIAnnotationsFeature* f = AnnotationsFeature();
  // These steps run once per form, so a group the user unfolds later is not folded again on the
  // next show.
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
    GroupAdvanced->SetCollapsed(true);
    // Carries the check box's initial state, which is checked, over to the feature, so the first
    // show makes it visible.
    ChBoxAlwaysDisplayClick();
  }
  TIFeatureBaseForm::FormShow();
  // The models are gathered before the list is filled; FillList copes with a missing feature
  // itself.
  if (f) f->GatherModels();
  FillList();
}

// Creates nothing until the ray is known to hit the work model, so a click beside it leaves the
// list and the memo text as they were.
void TIAnnotationsFeatureBaseForm::AddAt(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIAnnotationsFeature* f = AnnotationsFeature();
  TSysModel* work = f ? f->WorkModel() : nullptr;
  if (!FAssemblyForm || !work || work->Facets.Count == 0) return;
  TVector3f origin, direction, hit;
  FAssemblyForm->ModelPointAt(origin, direction, work, x, y);
  if (!IntersectRayWithModel(*work, origin, direction, hit)) return;
  TqeAnnotation* a = f->AddAnnotation();
  // The new annotation is taken to be the last one. It is selected before FillList, which copies
  // the feature's selection into the list.
  f->SelectAnnotation(f->Count() - 1);
  // The text has to be set before FillList, which builds the row from it. The memo is emptied
  // afterwards, so the next annotation starts blank.
  a->Lines = SplitLines(MemoAnnotationText->toPlainText());
  MemoAnnotationText->clear();
  FillList();
  // The press goes on to the new anchor with the same ray that was just tested, so it lands where
  // the user clicked.
  a->Point->DoMouseDown(button, shift, origin, direction, work);
  Redraw();
}

void TIAnnotationsFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureBaseForm::UserMouseDown(button, shift, x, y);
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return;
  if (BtnAdd->isChecked()) {
    AddAt(button, shift, x, y);
    // Released even if AddAt found no surface, so each press of Add covers exactly one click, and
    // that click reaches neither the label nor the marker handling.
    BtnAdd->setChecked(false);
    return;
  }
  // The comparison is exact: with Ctrl held as well, the click goes to the markers instead. A
  // Shift-click with no annotation selected still ends here and does not reach them.
  if (button == mbLeft && shift == TShiftState{ssLeft, ssShift}) {
    if (TqeAnnotation* a = f->GetSelectedAnnotation()) {
      a->Dragging = true;
      a->LastMouseX = x;
      a->LastMouseY = y;
    }
    return;
  }
  if (f->MarkerMouseDown(button, shift, x, y)) Redraw();
}

bool TIAnnotationsFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  const bool inherited = TIFeatureBaseForm::UserMouseMove(shift, x, y);
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return inherited;
  bool handled = false;
  if (shift == TShiftState{ssLeft, ssShift}) {
    TqeAnnotation* a = f->GetSelectedAnnotation();
    // Dragging is set only by the press in UserMouseDown, so a Shift-move that began elsewhere
    // leaves the label in place.
    if (a && a->Dragging && (x != a->LastMouseX || y != a->LastMouseY)) {
      a->LabelOffsetX += x - a->LastMouseX;
      // Mouse y grows downwards while the label offset grows upwards, hence the reversed
      // difference. From (100,80) to (110,70) both offsets rise by 10. Storing the new position
      // afterwards makes each move add only its own step.
      a->LabelOffsetY += a->LastMouseY - y;
      a->LastMouseX = x;
      a->LastMouseY = y;
    }
    handled = true;
  } else {
    handled = f->MarkerMouseMove(shift, x, y);
  }
  Redraw();
  // Either side may claim the move; a left drag with Shift counts as handled even when no label
  // moved.
  return inherited || handled;
}

void TIAnnotationsFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureBaseForm::UserMouseUp(button, shift, x, y);
  TIAnnotationsFeature* f = AnnotationsFeature();
  if (!f) return;
  // Ends the drag whatever button or keys are reported, so letting go of Shift before the mouse
  // button does not leave the label attached to the pointer.
  if (TqeAnnotation* a = f->GetSelectedAnnotation()) a->Dragging = false;
  if (f->MarkerMouseUp(button, shift, x, y)) Redraw();
}

void RegisterIAnnotationsFeatureEditor() {
  // The editor is registered under its class name, with a factory that makes the given document
  // its owner and hands the caller sole ownership of the new object.
  RegisterFeatureEditorClass("TIAnnotationsFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TIAnnotationsFeatureBaseForm>(document);
                             });
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised
// and then yields true; the constant exists only to trigger that call.
const bool kIAnnotationsFeatureBaseFormRegistered = (RegisterIAnnotationsFeatureEditor(), true);
}  // namespace
