/*
 * Lays a compact panel over the base thickness editor, whose edits remain the store of the values.
 * The bars write to EditAmplitude and EditRadius, the check box passes its state to the base's
 * switch, and RefreshLabels reads the edits back for display. FOstravaFilling is up while code
 * moves the amplitude bar, so that such a move is not taken for input. The constructor builds and
 * connects the controls before it asks for the first layout and texts.
 */
#include "hearing/shell/qt/OShellFeatureOstravaFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSlider>
#include <QToolButton>
#include <QVBoxLayout>
#include <cmath>

#include "features/AssemblyFormUnit.h"
#include "features/FeatureEditor.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "platform/FormatText.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr TTextKey kShellOstravaMm{"Ostrava_mm", "mm"};
constexpr int kShellOstravaWidth = 200;
constexpr int kShellOstravaGap = 5;
constexpr int kShellOstravaInfoHeight = 80;
constexpr int kShellOstravaSettingsHeight = 180;

QLabel* ShellOstravaLabel(QWidget* parent, const char* name, const char* text, int x, int y, int w) {
  QLabel* label = NewLabel(parent, name, text);
  label->setGeometry(x, y, w, 18);
  return label;
}

// The range is set before the position because a slider clamps its value to the range in force:
// with the default range of 0 to 99 a negative amplitude would become 0.
QSlider* ShellOstravaBar(QWidget* parent, const char* name, int y, int min, int max, int frequency, int position) {
  auto* bar = new QSlider(Qt::Horizontal, parent);
  bar->setObjectName(QString::fromLatin1(name));
  bar->setGeometry(4, y, 192, 22);
  bar->setTickPosition(QSlider::TicksBelow);
  bar->setRange(min, max);
  bar->setTickInterval(frequency);
  bar->setValue(position);
  return bar;
}

// Rounding matters here: 0.29 * 100 is slightly below 29 in binary, and a plain cast would give
// 28.
int ShellOstravaRound(double value) { return static_cast<int>(std::lround(value)); }

}  // namespace

TOShellFeatureOstravaForm::TOShellFeatureOstravaForm(TComponent* owner, QWidget* window)
    : TOShellFeatureBaseForm(owner, window) {
  setObjectName(QStringLiteral("OShellFeatureOstravaForm"));
  setWindowTitle(QStringLiteral("Shell Thickness"));
  SetHelpKeyword(this, QStringLiteral("!Ostrava_ShellThickness_Caption"));
  // Hidden and not deleted, since the base's code may still reach them through these pointers.
  for (QWidget* w : std::initializer_list<QWidget*>{BtnOK, BtnCancel, BtnApply, GroupSettings})
    if (w) w->hide();

  PanelOstrava = new TOShellFeatureOstravaPanel(ClientPanel);
  PanelOstrava->setObjectName(QStringLiteral("PanelOstrava"));
  GroupOstravaInfo = NewGroup(PanelOstrava, "GroupOstravaInfo", "Info", "!Ostrava_ShellThickness_GroupOstravaInfo");
  GroupOstravaInfo->setGeometry(0, 0, kShellOstravaWidth, kShellOstravaInfoHeight);
  GroupOstravaInfo->SetHeight(kShellOstravaInfoHeight);
  ShellOstravaLabel(GroupOstravaInfo, "LabelOstravaGlobal", "Global Shell Thickness", 6, 36, 130);
  LabelOstravaGlobalShellThickness =
      ShellOstravaLabel(GroupOstravaInfo, "LabelOstravaGlobalShellThickness", "0.60 mm", 140, 36, 56);
  ShellOstravaLabel(GroupOstravaInfo, "LabelOstravaMinimum", "Minimum Shell Thickness", 6, 56, 130);
  LabelOstravaMinimumShellThickness =
      ShellOstravaLabel(GroupOstravaInfo, "LabelOstravaMinimumShellThickness", "0.40 mm", 140, 56, 56);

  GroupOstrava = NewGroup(PanelOstrava, "GroupOstrava", "Settings", "!Ostrava_ShellThickness_GroupOstrava");
  // The top edge is 80 + 5 = 85, directly below the unfolded info group; GroupOstravaCollapse
  // later derives it from the group's real height.
  GroupOstrava->setGeometry(0, kShellOstravaInfoHeight + kShellOstravaGap, kShellOstravaWidth,
                            kShellOstravaSettingsHeight);
  GroupOstrava->SetHeight(kShellOstravaSettingsHeight);
  QWidget* s = GroupOstrava;
  ShellOstravaLabel(s, "LabelOstravaAmplitudeCaption", "Amplitude", 6, 36, 100);
  LabelOstravaAmplitude = ShellOstravaLabel(s, "LabelOstravaAmplitude", "0.01 mm", 140, 36, 56);
  // Steps of a hundredth: -5 to 5 means -0.05 to 0.05 mm, starting at 0.01 mm. This is the range
  // for a relative amplitude, matching the check box that starts checked.
  TrackBarOstravaAmplitude = ShellOstravaBar(s, "TrackBarOstravaAmplitude", 54, -5, 5, 1, 1);
  ShellOstravaLabel(s, "LabelOstravaRadiusCaption", "Radius", 6, 80, 100);
  LabelOstravaRadius = ShellOstravaLabel(s, "LabelOstravaRadius", "1.5 mm", 140, 80, 56);
  // Steps of a tenth: 1 to 50 means 0.1 to 5.0 mm, and position 15 is the 1.5 mm shown above it.
  TrackBarOstravaRadius = ShellOstravaBar(s, "TrackBarOstravaRadius", 98, 1, 50, 5, 15);
  ChBoxOstravaRelativeAmplitude = NewCheckBox(s, "ChBoxOstravaRelativeAmplitude", "Relative amplitude", true,
                                              "!Ostrava_ShellThickness_ChBoxOstravaRelativeAmplitude");
  ChBoxOstravaRelativeAmplitude->setGeometry(6, 124, 150, 20);
  BtnOstravaUndo = new QToolButton(s);
  BtnOstravaUndo->setObjectName(QStringLiteral("BtnOstravaUndo"));
  BtnOstravaUndo->setText(QString(QChar(0x21B6)));
  BtnOstravaUndo->setToolTip(QStringLiteral("Undo!"));
  BtnOstravaUndo->setGeometry(6, 150, 24, 24);
  BtnOstravaClear = NewButton(s, "BtnOstravaClear", "Clear", "!Ostrava_ShellThickness_BtnOstravaClear");
  BtnOstravaClear->setGeometry(120, 150, 76, 24);
  // Folding either group changes the total height, so both run the same layout.
  GroupOstravaInfo->OnCollapse = [this](TObject*) { GroupOstravaCollapse(); };
  GroupOstrava->OnCollapse = [this](TObject*) { GroupOstravaCollapse(); };
  if (auto* client = qobject_cast<QBoxLayout*>(ClientPanel->layout())) client->insertWidget(0, PanelOstrava);

  // Connected to clicked, which setChecked does not emit. Filling the box from the feature
  // therefore does not convert the amplitude a second time.
  connect(ChBoxOstravaRelativeAmplitude, &QCheckBox::clicked, this, [this] { ChBoxOstravaRelativeAmplitudeClick(); });
  connect(TrackBarOstravaAmplitude, &QSlider::valueChanged, this, [this] {
    if (!FOstravaFilling) TrackBarOstravaAmplitudeChange();
  });
  connect(TrackBarOstravaRadius, &QSlider::valueChanged, this, [this] {
    if (!FOstravaFilling) TrackBarOstravaRadiusChange();
  });
  connect(BtnOstravaUndo, &QToolButton::clicked, this, [this] { BtnUndoClick(); });
  connect(BtnOstravaClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  // Both calls need the groups and labels to exist, so they stay at the end of the constructor.
  GroupOstravaCollapse();
  UpdateLanguage();
}

// The base goes first, because the check box and the edits read here are filled by it.
void TOShellFeatureOstravaForm::GetSettingsFromFeature() {
  TOShellFeatureBaseForm::GetSettingsFromFeature();
  ChBoxOstravaRelativeAmplitude->setChecked(ChBoxRelativeAmplitude->isChecked());
  RefreshLabels();
}

// The order counts: the base's switch is set, its handler converts the amplitude, and only then is
// the amplitude read for the bar.
void TOShellFeatureOstravaForm::ChBoxOstravaRelativeAmplitudeClick() {
  const bool relative = ChBoxOstravaRelativeAmplitude->isChecked();
  ChBoxRelativeAmplitude->setChecked(relative);
  // The base converts the amplitude so that the painted thickness stays.
  ChBoxRelativeAmplitudeClick();
  const double amplitude = EditAmplitude->GetValue();
  {
    // setRange can itself move the value and emit valueChanged. Going from position 1 to a range
    // starting at 40 would put 0.40 mm into EditAmplitude without this flag.
    FOstravaFilling = true;
    QSlider& bar = *TrackBarOstravaAmplitude;
    if (relative) {
      bar.setTickInterval(1);
      bar.setRange(-5, 5);
    } else {
      bar.setTickInterval(10);
      // An absolute amplitude is bounded below by the minimum thickness: 0.40 mm gives a range of
      // 40 to 250, that is 0.40 to 2.50 mm.
      bar.setRange(ShellOstravaRound(EditMinimumThickness->GetValue() * 100), 250);
    }
    // A value outside the range is clamped on the bar only; the edit keeps the converted
    // amplitude.
    bar.setValue(ShellOstravaRound(amplitude * 100));
    FOstravaFilling = false;
  }
  RefreshLabels();
}

void TOShellFeatureOstravaForm::TrackBarOstravaAmplitudeChange() {
  // The divisor is a double on purpose: position 3 gives 0.03, while integer division would give
  // 0.
  EditAmplitude->SetValue(TrackBarOstravaAmplitude->value() / 100.0);
  RefreshLabels();
}

void TOShellFeatureOstravaForm::TrackBarOstravaRadiusChange() {
  EditRadius->SetValue(TrackBarOstravaRadius->value() / 10.0);
  RefreshLabels();
}

void TOShellFeatureOstravaForm::RefreshLabels() {
  // This label is the last of the four to be created, so once it is set the others are too.
  // Earlier calls do nothing.
  if (!LabelOstravaRadius) return;
  const auto show = [this](QLabel* label, double value) {
    label->setText(QString::fromStdString(Format("%2.2f", {value}) + FmmSuffix));
  };
  show(LabelOstravaGlobalShellThickness, EditGlobalThickness->GetValue());
  show(LabelOstravaMinimumShellThickness, EditMinimumThickness->GetValue());
  show(LabelOstravaAmplitude, EditAmplitude->GetValue());
  show(LabelOstravaRadius, EditRadius->GetValue());
}

void TOShellFeatureOstravaForm::UpdateLanguage() {
  TOShellFeatureBaseForm::UpdateLanguage();
  // The suffix carries its own leading space, and the labels contain it, so they are rewritten
  // after each language change.
  FmmSuffix = FAssemblyForm ? " " + FAssemblyForm->Text(kShellOstravaMm.Key, kShellOstravaMm.Text) : " mm";
  RefreshLabels();
}

void TOShellFeatureOstravaForm::RegisterLanguageKeys(const std::string& filter) {
  TOShellFeatureBaseForm::RegisterLanguageKeys(filter);
  if (FAssemblyForm) FAssemblyForm->RegisterText(kShellOstravaMm.Key, kShellOstravaMm.Text, filter);
}

void TOShellFeatureOstravaForm::UpdateUndoButton() {
  TOShellFeatureBaseForm::UpdateUndoButton();
  // The copy is taken after the base has updated its own button. The pointer is null until the
  // constructor has made the button.
  if (BtnOstravaUndo) BtnOstravaUndo->setEnabled(BtnUndo->isEnabled());
}

// Stacks from the actual heights. With the info group at 0 and 80 high, the settings start at 85,
// end at 85 + 180 = 265, and the panel becomes 270 high.
void TOShellFeatureOstravaForm::GroupOstravaCollapse() {
  GroupOstrava->move(GroupOstrava->x(), GroupOstravaInfo->y() + GroupOstravaInfo->height() + kShellOstravaGap);
  const int bottom = GroupOstrava->y() + GroupOstrava->height();
  PanelOstrava->setFixedSize(kShellOstravaWidth, bottom + kShellOstravaGap);
  const int frame = frameGeometry().height() - geometry().height();
  const int top = PanelOstrava->mapTo(this, QPoint(0, 0)).y();
  resize(width(), top + bottom + frame + kShellOstravaGap);
}

void TOShellFeatureOstravaForm::FormShow() {
  // Theme and folding are applied on the first show only, so this code does not fold the group
  // again after the user has opened it.
  if (FirstShow()) {
    if (FAssemblyForm) FAssemblyForm->ApplyTheme(PanelOstrava);
    GroupOstravaInfo->SetCollapsed(true);
  }
  TOShellFeatureBaseForm::FormShow();
  RefreshLabels();
}

void RegisterShellOstravaEditor() {
  RegisterFeatureEditorClass("TOShellFeatureOstravaForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOShellFeatureOstravaForm>(document);
                             });
}

namespace {
// The comma expression runs the registration during static initialisation; the constant only gives
// it a place to happen.
const bool kOShellFeatureOstravaFormRegistered = (RegisterShellOstravaEditor(), true);
}  // namespace
