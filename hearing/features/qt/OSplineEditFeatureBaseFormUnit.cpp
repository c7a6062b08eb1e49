/*
 * Edits the curves of a feature's output model through one window, with FCurrent, a row index,
 * naming the curve that the controls stand for. User changes run through ControlChanged and
 * CopySettingsToFeature into that curve, and GetSettingsFromFeature carries the curve back into
 * the controls while FLoadingSettings blocks the return path. Clicks in the view go to the
 * feature, after which FCurrent follows the curve selected there. Two snapshots guard the output:
 * FShownSplines, taken on show and restored by Cancel, and FBackup, held while a cut is previewed.
 * Controls must be saved before FCurrent moves, or one curve's values land in another.
 */
#include "hearing/features/qt/OSplineEditFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <functional>
#include <utility>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureUIService.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "hearing/features/OSplineEditFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "view/qt/ValueEdits.h"

namespace {

// Used both to build the name of a new curve and to read the numbers back from existing names, so
// the two must stay the same text.
constexpr const char* kUnknownName = "Unknown";
constexpr int32_t kDeleteKey = 46;
// How far the curves may lie from the restored surface after a previewed
// cut and still be put back onto it.
constexpr float kPreviewSnapDistance = 0.001f;

// Sets the flag for the length of a scope. The destructor restores the earlier value instead of
// false, so a guard nested inside another does not end the outer one's protection early.
struct TSplineEditLoadingGuard {
  explicit TSplineEditLoadingGuard(bool& flag) : Flag(flag), Saved(flag) { Flag = true; }
  ~TSplineEditLoadingGuard() { Flag = Saved; }
  TSplineEditLoadingGuard(const TSplineEditLoadingGuard&) = delete;
  TSplineEditLoadingGuard& operator=(const TSplineEditLoadingGuard&) = delete;
  bool& Flag;
  bool Saved;
};

// Walks the list, and gives null for a null list, a negative index or one past the end. An
// outdated FCurrent therefore reads as no curve.
TSysSpline* SplineEditSplineAt(TSysSplineList* list, int32_t index) {
  if (!list || index < 0) return nullptr;
  int32_t i = 0;
  for (TSysSpline* s : *list)
    if (i++ == index) return s;
  return nullptr;
}

// Gives -1 for a curve that is not in the list, which SplineEditSplineAt in turn answers with
// null. The list itself must not be null here.
int32_t SplineEditIndexOf(TSysSplineList* list, const TSysSpline* spline) {
  int32_t i = 0;
  for (TSysSpline* s : *list) {
    if (s == spline) return i;
    ++i;
  }
  return -1;
}

// The number N of a name "Unknown" followed by N; false for any other name.
bool UnknownNumber(const std::string& name, int64_t& number) {
  const std::string prefix = kUnknownName;
  // The size test also turns away the bare prefix, since at least one character has to follow it.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
  const char* first = name.data() + prefix.size();
  const char* last = name.data() + name.size();
  const auto [end, error] = std::from_chars(first, last, number);
  // The whole rest must be a number that fits: "Unknown12" gives 12, while "Unknown3b" stops
  // before the end, "Unknown-2" is negative and too many digits report an error. In the "3b" case
  // number has already been set to 3, so callers must look at the result before using it.
  return error == std::errc() && end == last && number >= 0;
}

// The count is padded to two places so that the names line up: 5 points and the name Rim give " 5
// Rim". Sixteen characters hold any 32-bit count.
QString SplineEditListRow(const TSysSpline& s) {
  char count[16];
  std::snprintf(count, sizeof count, "%2d", s.PointCount);
  return QString::fromLatin1(count) + QStringLiteral("  ") + QString::fromStdString(s.Name);
}

void ShowSplineEditSwatch(QPushButton* button, TColor color) {
  QPixmap swatch(14, 14);
  swatch.fill(QColor(ColorRed(color), ColorGreen(color), ColorBlue(color)));
  button->setIcon(QIcon(swatch));
}

// The list's key presses as the form's key handler.
class TSplineEditListKeys : public QObject {
 public:
  TSplineEditListKeys(QObject* parent, std::function<void(int32_t)> onKey) : QObject(parent), OnKey(std::move(onKey)) {}

 protected:
  // Runs before the list handles the key. Delete is swallowed here, while other keys go on to the
  // list afterwards, so an arrow key reaches OnKey while the old row is still chosen and the move
  // follows as a selection change.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      // Qt's own code for Delete is not 46, so it is translated to the code that
      // TntListBox1KeyDown compares with; other keys pass with their Qt codes.
      OnKey(key == Qt::Key_Delete ? kDeleteKey : key);
      if (key == Qt::Key_Delete) return true;
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  std::function<void(int32_t)> OnKey;
};

}  // namespace

// Builds the controls group by group and connects them last, so the starting values set during
// construction reach no handler of this form.
TOSplineEditFeatureBaseForm::TOSplineEditFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Spline Edit"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);

  GroupBoxSettings = new QGroupBox(QStringLiteral("Settings"), ClientPanel);
  GroupBoxSettings->setObjectName(QStringLiteral("GroupBoxSettings"));
  auto* settings = new QGridLayout(GroupBoxSettings);
  TntListBox1 = new QListWidget(GroupBoxSettings);
  TntListBox1->setObjectName(QStringLiteral("TntListBox1"));
  TntListBox1->setMinimumHeight(80);
  settings->addWidget(TntListBox1, 0, 0, 1, 2);
  TntLabelLength = NewLabel(GroupBoxSettings, "TntLabelLength", "Spline length: -");
  settings->addWidget(TntLabelLength, 1, 0, 1, 2);
  PBNumEdit1 = NewRangeEdit<TPBNumEdit>(GroupBoxSettings, "PBNumEdit1", 0, 1000, 0.1, 2);
  AddRow(settings, "TntLabelRadius", "Spline radius", PBNumEdit1);
  PBNumEdit2 = NewRangeEdit<TPBNumEdit>(GroupBoxSettings, "PBNumEdit2", 0, 1000, 0.01, 3);
  AddRow(settings, "TntLabelPrecision", "Spline precision", PBNumEdit2);
  // The limits lie within a 32-bit integer and match the clamp in CopySettingsToFeature, which
  // stores this value as SplineTag.
  PBNumEdit3 = NewRangeEdit<TPBNumEdit>(GroupBoxSettings, "PBNumEdit3", -2147483647.0, 2147483647.0, 0, 0);
  AddRow(settings, "TntLabelMisc1", "Misc1 value: ", PBNumEdit3);
  PBNumEditPointSize = NewRangeEdit<TPBNumEdit>(GroupBoxSettings, "PBNumEditPointSize", 0, 1000, 0.5, 2);
  AddRow(settings, "TntLabelPointSize", "Point size", PBNumEditPointSize);
  TntEdit1 = new QLineEdit(QStringLiteral("none"), GroupBoxSettings);
  TntEdit1->setObjectName(QStringLiteral("TntEdit1"));
  AddRow(settings, "TntLabelName", "Edit name", TntEdit1);
  // The position of an entry is the type number given to SetSplineType and read from
  // GetSplineType, so the order is part of the data. The last entry also stands for type numbers
  // outside the list.
  TntComboBox1 = NewComboBox(GroupBoxSettings, "TntComboBox1",
                             {QStringLiteral("Catmull-Rom"), QStringLiteral("UNB"), QStringLiteral("Bezier"),
                              QStringLiteral("Polyline"), QStringLiteral("Unknown")},
                             0);
  AddRow(settings, "TntLabelType", "Spline type", TntComboBox1);
  TntCheckBoxPointsVisible = NewCheckBox(GroupBoxSettings, "TntCheckBoxPointsVisible", "Points visible", true);
  TntCheckBoxRoundEnds = NewCheckBox(GroupBoxSettings, "TntCheckBoxRoundEnds", "Round ends", false);
  TntCheckBoxUseVertexColor = NewCheckBox(GroupBoxSettings, "TntCheckBoxUseVertexColor", "Use vertex color", false);
  TntCheckBoxHighlightFirst = NewCheckBox(GroupBoxSettings, "TntCheckBoxHighlightFirst", "Highlite first", false);
  TntCheckBoxSplineVisible = NewCheckBox(GroupBoxSettings, "TntCheckBoxSplineVisible", "Spline visible", true);
  // The row moves on only after the right-hand column is filled. From a first free row r the boxes
  // take r, r+1 and r+2, and the buttons land on r+3.
  int row = settings->rowCount();
  settings->addWidget(TntCheckBoxPointsVisible, row, 0);
  settings->addWidget(TntCheckBoxRoundEnds, row++, 1);
  settings->addWidget(TntCheckBoxUseVertexColor, row, 0);
  settings->addWidget(TntCheckBoxHighlightFirst, row++, 1);
  settings->addWidget(TntCheckBoxSplineVisible, row++, 0);
  auto* listButtons = new QHBoxLayout;
  TntButtonAdd = NewButton(GroupBoxSettings, "TntButtonAdd", "Add", nullptr);
  TntButtonDelete = NewButton(GroupBoxSettings, "TntButtonDelete", "Delete", nullptr);
  TntButtonCopy = NewButton(GroupBoxSettings, "TntButtonCopy", "Copy", nullptr);
  for (QPushButton* b : {TntButtonAdd, TntButtonDelete, TntButtonCopy}) listButtons->addWidget(b);
  settings->addLayout(listButtons, row, 0, 1, 2);
  client->addWidget(GroupBoxSettings);

  GroupBoxColor = new QGroupBox(QStringLiteral("Color"), ClientPanel);
  GroupBoxColor->setObjectName(QStringLiteral("GroupBoxColor"));
  auto* colors = new QGridLayout(GroupBoxColor);
  // The three colour buttons have no text; ShowColors gives them a filled square as icon.
  TntBitBtn1 = NewButton(GroupBoxColor, "TntBitBtn1", "", nullptr);
  TntBitBtn2 = NewButton(GroupBoxColor, "TntBitBtn2", "", nullptr);
  TntBitBtn3 = NewButton(GroupBoxColor, "TntBitBtn3", "", nullptr);
  colors->addWidget(NewLabel(GroupBoxColor, "TntLabelSplineColor", "Spline"), 0, 0);
  colors->addWidget(NewLabel(GroupBoxColor, "TntLabelPointColor", "Point"), 0, 1);
  colors->addWidget(NewLabel(GroupBoxColor, "TntLabelHighlightColor", "Highlight"), 0, 2);
  colors->addWidget(TntBitBtn1, 1, 0);
  colors->addWidget(TntBitBtn2, 1, 1);
  colors->addWidget(TntBitBtn3, 1, 2);
  client->addWidget(GroupBoxColor);

  GroupBoxGeneral = new QGroupBox(QStringLiteral("General"), ClientPanel);
  GroupBoxGeneral->setObjectName(QStringLiteral("GroupBoxGeneral"));
  auto* general = new QGridLayout(GroupBoxGeneral);
  PBNumEditDrag = NewRangeEdit<TPBNumEdit>(GroupBoxGeneral, "PBNumEditDrag", 0, 1, 0, 2);
  AddRow(general, "TntLabelDrag", "Drag", PBNumEditDrag);
  TntCheckBoxClosed = NewCheckBox(GroupBoxGeneral, "TntCheckBoxClosed", "Closed spline", false);
  general->addWidget(TntCheckBoxClosed, general->rowCount(), 0, 1, 2);
  client->addWidget(GroupBoxGeneral);

  auto* curveButtons = new QHBoxLayout;
  TntButtonSwap = NewButton(ClientPanel, "TntButtonSwap", "Swap direction", nullptr);
  TntButtonPreviewCut = NewButton(ClientPanel, "TntButtonPreviewCut", "Preview Cut", nullptr);
  curveButtons->addWidget(TntButtonSwap);
  curveButtons->addWidget(TntButtonPreviewCut);
  client->addLayout(curveButtons);

  // Refilling the list changes the selection as well. Without the flag test that would run the
  // handler halfway through GetSettingsFromFeature and write half-loaded controls into the curve.
  connect(TntListBox1, &QListWidget::itemSelectionChanged, this, [this] {
    if (!FLoadingSettings) TntListBox1MouseDown();
  });
  // A press on the row already chosen changes no selection and still ends
  // the entering of a curve.
  connect(TntListBox1, &QListWidget::itemPressed, this, [this] { TntListBox1MouseDown(); });
  // The filter object is a child of the form, so Qt deletes it together with the form.
  TntListBox1->installEventFilter(new TSplineEditListKeys(this, [this](int32_t key) { TntListBox1KeyDown(key); }));
  connect(TntButtonAdd, &QPushButton::clicked, this, [this] { TntButtonAddClick(); });
  connect(TntButtonDelete, &QPushButton::clicked, this, [this] { TntButtonDeleteClick(); });
  connect(TntButtonCopy, &QPushButton::clicked, this, [this] { TntButtonCopyClick(); });
  connect(TntButtonSwap, &QPushButton::clicked, this, [this] { TntButtonSwapClick(); });
  connect(TntBitBtn1, &QPushButton::clicked, this, [this] { TntBitBtn1Click(); });
  connect(TntBitBtn2, &QPushButton::clicked, this, [this] { TntBitBtn2Click(); });
  connect(TntBitBtn3, &QPushButton::clicked, this, [this] { TntBitBtn3Click(); });
  // Press and release are connected separately, not as one click, because the cut has to show from
  // the one to the other.
  connect(TntButtonPreviewCut, &QPushButton::pressed, this, [this] { TntButtonPreviewCutMouseDown(); });
  connect(TntButtonPreviewCut, &QPushButton::released, this, [this] { TntButtonPreviewCutMouseUp(); });
  for (TPBNumEdit* edit : {PBNumEdit1, PBNumEdit2, PBNumEdit3, PBNumEditPointSize, PBNumEditDrag})
    edit->OnChangeValue = [this](TObject*) { ControlChanged(); };
  // The signals chosen for the text, the type and the check boxes come from user actions; setText,
  // setCurrentIndex and setChecked do not send them.
  connect(TntEdit1, &QLineEdit::textEdited, this, [this] { ControlChanged(); });
  connect(TntComboBox1, qOverload<int>(&QComboBox::activated), this, [this] { ControlChanged(); });
  for (QCheckBox* box : {TntCheckBoxPointsVisible, TntCheckBoxRoundEnds, TntCheckBoxUseVertexColor,
                         TntCheckBoxHighlightFirst, TntCheckBoxSplineVisible, TntCheckBoxClosed})
    connect(box, &QCheckBox::clicked, this, [this] { ControlChanged(); });
  UpdateLanguage();
}

TOSplineEditFeatureBaseForm::~TOSplineEditFeatureBaseForm() = default;

// Null both when no feature is set and when it is of another class, so callers test the result
// before use.
TOSplineEditFeature* TOSplineEditFeatureBaseForm::Feature() const {
  return dynamic_cast<TOSplineEditFeature*>(GetFeature());
}

TSysModel* TOSplineEditFeatureBaseForm::Output() const {
  TOSplineEditFeature* f = Feature();
  return f ? f->OutputMesh() : nullptr;
}

TSysSplineList* TOSplineEditFeatureBaseForm::Splines() const {
  TSysModel* output = Output();
  return output ? output->Splines.get() : nullptr;
}

// Looked up from the index on each call and not kept as a pointer, so deleting or restoring curves
// leaves no dangling current curve behind.
TSysSpline* TOSplineEditFeatureBaseForm::CurrentSpline() const { return SplineEditSplineAt(Splines(), FCurrent); }

void TOSplineEditFeatureBaseForm::Redraw() {
  if (FAssemblyForm) FAssemblyForm->InvalidateView();
}

// Without a curve the three squares take colour 0 instead of keeping those of the curve shown
// before.
void TOSplineEditFeatureBaseForm::ShowColors(const TSysSpline* spline) {
  ShowSplineEditSwatch(TntBitBtn1, spline ? spline->Color : 0);
  ShowSplineEditSwatch(TntBitBtn2, spline ? spline->PointColor : 0);
  ShowSplineEditSwatch(TntBitBtn3, spline ? spline->PointColorHigh : 0);
}

// ---- Controls and the current curve

void TOSplineEditFeatureBaseForm::GetSettingsFromFeature() {
  TOFeatureBaseForm::GetSettingsFromFeature();
  // Holds until the method returns, by any of its exits, so nothing set below is written back to
  // the curve.
  TSplineEditLoadingGuard loading(FLoadingSettings);
  // The rows are cleared before the list is tested, so a feature without output shows an empty
  // list and not the rows of an earlier one.
  TntListBox1->clear();
  TSysSplineList* list = Splines();
  if (!list) return;
  for (TSysSpline* s : *list) TntListBox1->addItem(SplineEditListRow(*s));
  TSysSpline* s = CurrentSpline();
  ShowColors(s);
  if (!s) return;
  TntEdit1->setText(QString::fromStdString(s->Name));
  // A type number from 0 to 4 picks its own entry; any other, such as 7, shows entry 4, the last.
  TntComboBox1->setCurrentIndex(s->GetSplineType() >= 0 && s->GetSplineType() < TntComboBox1->count()
                                    ? s->GetSplineType()
                                    : TntComboBox1->count() - 1);
  TntCheckBoxClosed->setChecked(s->GetClosed());
  // The drag value belongs to the feature's component, not to the curve, so it stays the same when
  // another row is chosen.
  if (TOSplineEditFeature* f = Feature()) PBNumEditDrag->SetValue(f->GetComponent().GetDragParameter());
  TntCheckBoxPointsVisible->setChecked(s->PointsVisible);
  TntCheckBoxSplineVisible->setChecked(s->Visible);
  TntCheckBoxRoundEnds->setChecked(s->GetRoundEnds());
  TntCheckBoxUseVertexColor->setChecked(s->UseVertexColor);
  TntCheckBoxHighlightFirst->setChecked(s->HighlightFirstControlPoint);
  char length[48];
  // Two decimals in at least six places, so 12.5 shows as " 12.50". The size argument cuts off a
  // huge value instead of overrunning the buffer.
  std::snprintf(length, sizeof length, "Spline length: %6.2f", static_cast<double>(s->CurveLength));
  TntLabelLength->setText(QString::fromLatin1(length));
  PBNumEdit3->SetValue(s->SplineTag);
  PBNumEdit2->SetValue(s->GetPrecision());
  PBNumEdit1->SetValue(s->GetRadius());
  PBNumEditPointSize->SetValue(s->PointSize);
  // Clearing the list also removed its selection. Choosing the row again matters beyond the
  // display, because Delete works on the selected row.
  TntListBox1->setCurrentRow(FCurrent);
}

// Writes the full set of controls into the curve at FCurrent, whichever of them was touched.
// Callers that change the current row must call this first. While controls are being loaded, only
// the base class part runs.
void TOSplineEditFeatureBaseForm::CopySettingsToFeature() {
  TOFeatureBaseForm::CopySettingsToFeature();
  if (FLoadingSettings) return;
  TOSplineEditFeature* f = Feature();
  TSysSpline* s = CurrentSpline();
  if (!f || !s) return;
  s->Name = TntEdit1->text().toStdString();
  s->SetSplineType(TntComboBox1->currentIndex());
  s->SetClosed(TntCheckBoxClosed->isChecked());
  f->GetComponent().SetDragParameter(static_cast<float>(PBNumEditDrag->GetValue()));
  s->PointsVisible = TntCheckBoxPointsVisible->isChecked();
  s->Visible = TntCheckBoxSplineVisible->isChecked();
  s->SetRoundEnds(TntCheckBoxRoundEnds->isChecked());
  s->UseVertexColor = TntCheckBoxUseVertexColor->isChecked();
  s->HighlightFirstControlPoint = TntCheckBoxHighlightFirst->isChecked();
  // Rounded before the cast, which would otherwise cut 2.9 down to 2. The clamp comes first too,
  // as casting a value beyond the integer's range is undefined.
  const long double tag = std::nearbyint(PBNumEdit3->GetValue());
  s->SplineTag = static_cast<int32_t>(std::clamp<long double>(tag, -2147483647.0L, 2147483647.0L));
  s->SetPrecision(static_cast<float>(PBNumEdit2->GetValue()));
  s->SetRadius(static_cast<float>(PBNumEdit1->GetValue()));
  s->PointSize = static_cast<float>(PBNumEditPointSize->GetValue());
}

// Rewrites just the one row instead of calling GetSettingsFromFeature. A full reload would set the
// name field's text again and throw the text cursor to its end while the user is typing.
void TOSplineEditFeatureBaseForm::ControlChanged() {
  if (FLoadingSettings) return;
  CopySettingsToFeature();
  // The row shows the new name.
  if (TSysSpline* s = CurrentSpline(); s && FCurrent < TntListBox1->count()) {
    TSplineEditLoadingGuard loading(FLoadingSettings);
    TntListBox1->item(FCurrent)->setText(SplineEditListRow(*s));
  }
  Redraw();
}

// ---- Show, Apply and Cancel

void TOSplineEditFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  // Both snapshots go before the early return below, so that a visit without output cannot restore
  // the state of an earlier one.
  FBackup.reset();
  FShownSplines.reset();
  TOSplineEditFeature* f = Feature();
  TSysModel* output = Output();
  if (!f || !output) return;
  // Rebuilt before the snapshot is taken, so Cancel returns to the curves as they stand after this
  // rebuild.
  f->Rebuild();
  TpuSplineEditComponentA& c = f->GetComponent();
  c.AssemblyForm = FAssemblyForm;
  c.SplineList = output->Splines.get();
  c.Model = output;
  c.ShowAllPoints();
  FShownSplines = std::make_unique<TSysSplineList>();
  FShownSplines->Assign(*output->Splines, /*CopyModels=*/false);
  // The row of an earlier visit is kept as long as it still names a curve. On an empty list 0
  // names none, and CurrentSpline stays null.
  if (!CurrentSpline()) FCurrent = 0;
  GetSettingsFromFeature();
  Redraw();
}

// The release handler returns at once when there is no backup, so it can be called here whether or
// not the button is held.
void TOSplineEditFeatureBaseForm::FormHide() {
  // A cut still previewed when the editor goes is not left in the output.
  TntButtonPreviewCutMouseUp();
  TOFeatureBaseForm::FormHide();
}

// The controls are read back after the base class has applied, so the rows and the length label
// show what the curves hold by then.
void TOSplineEditFeatureBaseForm::BtnApplyClick() {
  TOFeatureBaseForm::BtnApplyClick();
  GetSettingsFromFeature();
}

void TOSplineEditFeatureBaseForm::BtnCancelClick() {
  // Only what changed since the editor was shown goes: curves accepted on
  // earlier visits stay (a reset from the input would drop them all).
  TSysModel* output = Output();
  if (FShownSplines && output) {
    // The saved curves are copied into the existing list object, whose address the component
    // received in FormShow. Replacing the object would leave that pointer dangling.
    output->Splines->Assign(*FShownSplines, /*CopyModels=*/false);
    output->Splines->UpdateLengths(output);
    output->RenderInvalid = 1;
    // The old index may belong to a curve added since the editor was shown, which has just gone.
    FCurrent = 0;
  }
  // A second Cancel without a new FormShow finds no snapshot and leaves the curves alone.
  FShownSplines.reset();
  TOFeatureBaseForm::BtnCancelClick();
  Redraw();
}

// ---- The view

void TOSplineEditFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOSplineEditFeature* f = Feature();
  TSysSplineList* list = Splines();
  if (!f || !list) return;
  f->MouseDown(button, shift, x, y);
  // The click may have chosen another curve, so the index follows the list's selection. With
  // nothing selected FCurrent stays as it was, and the controls are reloaded in either case.
  if (TSysSpline* selected = list->GetSelectedSpline()) FCurrent = SplineEditIndexOf(list, selected);
  GetSettingsFromFeature();
}

bool TOSplineEditFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  if (TOSplineEditFeature* f = Feature()) f->MouseMove(shift, x, y);
  // The view keeps its own handling of the move.
  return false;
}

void TOSplineEditFeatureBaseForm::UserMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/,
                                              int32_t /*y*/) {
  TOSplineEditFeature* f = Feature();
  if (!f) return;
  // The length label shows the dragged curve's new length.
  if (f->MouseUp()) GetSettingsFromFeature();
}

// ---- The list and its buttons

void TOSplineEditFeatureBaseForm::TntListBox1MouseDown() {
  TOSplineEditFeature* f = Feature();
  if (!f) return;
  f->GetComponent().FinishLastSpline();
  // Saved while FCurrent still names the old row. Going from row 0 to row 2 stores the controls in
  // curve 0, then loads curve 2. One press can bring both the selection signal and the press
  // signal; the second pass then merely writes back to curve 2 what was just loaded from it.
  CopySettingsToFeature();
  // A press beside the rows leaves no row selected, and Delete then has
  // nothing to take.
  const QList<QListWidgetItem*> selected = TntListBox1->selectedItems();
  if (selected.isEmpty()) return;
  FCurrent = TntListBox1->row(selected.first());
  GetSettingsFromFeature();
}

void TOSplineEditFeatureBaseForm::TntListBox1KeyDown(int32_t key) {
  TOSplineEditFeature* f = Feature();
  if (!f) return;
  f->GetComponent().FinishLastSpline();
  // Delete skips the saving of the controls, as the selected curve is about to go.
  if (key == kDeleteKey) {
    TntButtonDeleteClick();
    return;
  }
  CopySettingsToFeature();
  GetSettingsFromFeature();
}

void TOSplineEditFeatureBaseForm::TntButtonAddClick() {
  TOSplineEditFeature* f = Feature();
  TSysSplineList* list = Splines();
  if (!f || !list) return;
  // The names of the rows (what follows the count column) decide the next
  // number; a row whose rest is no number is passed over.
  int64_t largest = 0;
  // Takes the largest number, not the count of curves, so a gap left by a deletion cannot lead to
  // a name already in use. Unknown2, Rim and Unknown7 give Unknown8; a list without such names
  // gives Unknown1.
  for (TSysSpline* s : *list) {
    int64_t n = 0;
    if (UnknownNumber(s->Name, n) && n > largest) largest = n;
  }
  f->GetComponent().NewSpline(kUnknownName + std::to_string(largest + 1));
  // The new curve is taken to be the last in the list, so this depends on NewSpline adding at the
  // end.
  FCurrent = list->SplineCount - 1;
  GetSettingsFromFeature();
  Redraw();
}

// Works on the selected row and not on FCurrent, so nothing is deleted when no row is selected.
// The curve leaves the output at once, and Cancel can still bring it back from FShownSplines.
void TOSplineEditFeatureBaseForm::TntButtonDeleteClick() {
  TSysSplineList* list = Splines();
  const QList<QListWidgetItem*> selected = TntListBox1->selectedItems();
  if (!list || selected.isEmpty()) return;
  TSysSpline* s = SplineEditSplineAt(list, TntListBox1->row(selected.first()));
  if (!s) return;
  // Taken out before it is freed, so the list never holds a pointer to a deleted curve.
  list->Remove(s);
  delete s;
  // The rows behind the deleted one have moved up, so the choice returns to the first. If that was
  // the last curve, index 0 names none.
  FCurrent = 0;
  GetSettingsFromFeature();
  Redraw();
}

void TOSplineEditFeatureBaseForm::TntButtonCopyClick() {
  TOSplineEditFeature* f = Feature();
  TSysSplineList* list = Splines();
  TSysSpline* s = CurrentSpline();
  if (!f || !list || !s) return;
  f->GetComponent().CopySpline(*s);
  // As with a new curve, the copy is expected at the end of the list and becomes the current one.
  FCurrent = list->SplineCount - 1;
  GetSettingsFromFeature();
  Redraw();
}

// No control shows the direction, so redrawing the view is enough and the controls are not
// reloaded.
void TOSplineEditFeatureBaseForm::TntButtonSwapClick() {
  TSysSpline* s = CurrentSpline();
  if (!s) return;
  s->Reverse();
  s->Invalidate();
  Redraw();
}

// ---- Colours

void TOSplineEditFeatureBaseForm::TntBitBtn1Click() {
  TSysSpline* s = CurrentSpline();
  if (!s) return;
  TColor color = s->Color;
  // The choice is made on a local copy, so a picker that returns false leaves the curve as it was.
  if (!GetFeatureUIService().PickColor(color)) return;
  s->Color = color;
  s->Invalidate();
  ShowColors(s);
  Redraw();
}

void TOSplineEditFeatureBaseForm::TntBitBtn2Click() {
  TSysSpline* s = CurrentSpline();
  if (!s) return;
  TColor color = s->PointColor;
  if (!GetFeatureUIService().PickColor(color)) return;
  // With vertex colours ticked the chosen colour goes to each point of the curve; otherwise it
  // becomes the one point colour of the whole curve.
  if (TntCheckBoxUseVertexColor->isChecked()) {
    for (TSysVertex* v : s->Points()) v->VertexColor = color;
  } else {
    s->PointColor = color;
  }
  s->UseVertexColor = TntCheckBoxUseVertexColor->isChecked();
  s->Invalidate();
  ShowColors(s);
  Redraw();
}

void TOSplineEditFeatureBaseForm::TntBitBtn3Click() {
  TSysSpline* s = CurrentSpline();
  if (!s) return;
  TColor color = s->PointColorHigh;
  if (!GetFeatureUIService().PickColor(color)) return;
  s->PointColorHigh = color;
  ShowColors(s);
  Redraw();
}

// ---- Preview of the cut

void TOSplineEditFeatureBaseForm::TntButtonPreviewCutMouseDown() {
  TSysModel* output = Output();
  TSysSpline* s = CurrentSpline();
  // An existing backup means that a cut is already showing. Taking another now would save the cut
  // model and lose the uncut one.
  if (!output || !s || FBackup) return;
  FBackup = std::make_unique<TSysModel>();
  // Must come before CutModel, which works directly on the output.
  FBackup->Assign(*output);
  s->CutModel(output);
  output->RenderInvalid = 1;
  Redraw();
}

void TOSplineEditFeatureBaseForm::TntButtonPreviewCutMouseUp() {
  TSysModel* output = Output();
  if (!output || !FBackup) return;
  // Copied back into the same model object, because the component keeps its address from FormShow.
  output->Assign(*FBackup);
  // Needs the restored surface, so it comes after the copy.
  output->Splines->SnapToModel(output, kPreviewSnapDistance);
  // An empty backup is what allows the next press to preview again.
  FBackup.reset();
  output->RenderInvalid = 1;
  Redraw();
}

// Enters a factory under the class name, so that an editor can be made for a document by that text
// alone.
void RegisterSplineEditEditor() {
  RegisterFeatureEditorClass("TOSplineEditFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOSplineEditFeatureBaseForm>(document);
                             });
}

namespace {
// Initialising this constant runs the registration when the program loads. The comma expression
// discards the call, which returns nothing, and yields true.
const bool kSplineEditEditorRegistered = (RegisterSplineEditEditor(), true);
}  // namespace
