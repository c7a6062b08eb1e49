/*
 * Shows the result of a TI3DDistanceFeature as one line of text and keeps it in step with the
 * mouse. Mouse events go to the feature's marker handlers; when one of them returns true,
 * UpdateDistanceLabel composes the text again from the feature and redraws the document. The
 * points and the distance stay in the feature, while the form keeps only the three translated
 * texts. Without a document those remain the built-in English ones.
 */
#include "inspection/qt/I3DDistanceFeatureBaseFormUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "features/AssemblyFormUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "geometry/niUtilUnitMarker.h"
#include "inspection/I3DDistanceFeatureUnit.h"
#include "platform/FormatText.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// Each entry pairs a lookup key with its English text. The text is passed along with the key and
// also fills the members before any translation is fetched.
constexpr TTextKey kNoDistance{"Mordana_3DDistanceFeature_NoDistance", "Please define two points."};
constexpr TTextKey kDistance{"Mordana_3DDistanceFeature_Distance", "Distance"};
constexpr TTextKey kUnit{"Mordana_3DDistanceFeature_MM", "mm"};

}  // namespace

TI3DDistanceFeatureBaseForm::TI3DDistanceFeatureBaseForm(TComponent* owner, QWidget* window)
    : TIFeatureBaseForm(owner, window),
      FNoDistanceText(kNoDistance.Text),
      FDistanceText(kDistance.Text),
      FUnitText(kUnit.Text) {
  setWindowTitle(QStringLiteral("Distance"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_OFeatureBaseForm_TC1_Settings");
  auto* settings = new QVBoxLayout(GroupSettings);
  LabelDistance = NewLabel(GroupSettings, "LabelDistance", kNoDistance.Text);
  BtnClear = new QPushButton(QStringLiteral("Clear"), GroupSettings);
  BtnClear->setObjectName(QStringLiteral("BtnClear"));
  settings->addWidget(LabelDistance);
  auto* row = new QHBoxLayout();
  row->addStretch(1);
  row->addWidget(BtnClear);
  settings->addLayout(row);
  client->addWidget(GroupSettings);
  client->addStretch(1);
  FitGroups({GroupSettings}, [this] { GroupSettingsClick(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  resize(200, 126);
  // Must follow the setWindowTitle call above, whose English title it replaces when there is a
  // document. Called from a constructor, it runs this class's version, so an override in a derived
  // class is not reached here.
  UpdateLanguage();
}

TI3DDistanceFeature* TI3DDistanceFeatureBaseForm::DistanceFeature() const {
  return dynamic_cast<TI3DDistanceFeature*>(GetFeature());
}

// Fetches the texts that UpdateDistanceLabel puts together. Without a document there is nowhere to
// fetch them from, and the previous texts are kept.
void TI3DDistanceFeatureBaseForm::UpdateLanguage() {
  TIFeatureBaseForm::UpdateLanguage();
  if (!FAssemblyForm) return;
  FNoDistanceText = FAssemblyForm->Text(kNoDistance.Key, kNoDistance.Text);
  FDistanceText = FAssemblyForm->Text(kDistance.Key, kDistance.Text);
  FUnitText = FAssemblyForm->Text(kUnit.Key, kUnit.Text);
  setWindowTitle(QString::fromStdString(FDistanceText));
}

void TI3DDistanceFeatureBaseForm::RegisterLanguageKeys(const std::string& filter) {
  TIFeatureBaseForm::RegisterLanguageKeys(filter);
  if (!FAssemblyForm) return;
  // These are the same three entries that UpdateLanguage reads; a new text has to be added in both
  // places.
  for (const TTextKey& t : {kNoDistance, kDistance, kUnit}) FAssemblyForm->RegisterText(t.Key, t.Text, filter);
}

// The prompt is the starting value and stays when there is no feature or a point is still unset.
// DistanceText supplies just the number, for example 12.35, and the word and the unit are added
// around it here. Since the redraw is part of this method, its callers do not ask for one
// themselves.
void TI3DDistanceFeatureBaseForm::UpdateDistanceLabel() {
  TI3DDistanceFeature* f = DistanceFeature();
  std::string text = FNoDistanceText;
  if (f && f->BothSet()) text = FDistanceText + " " + f->DistanceText() + " " + FUnitText;
  LabelDistance->setText(QString::fromStdString(text));
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TI3DDistanceFeatureBaseForm::FormShow() {
  TIFeatureBaseForm::FormShow();
  if (FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  // Comes before the label update, which reads the feature and redraws the document.
  if (TI3DDistanceFeature* f = DistanceFeature()) f->GatherModels();
  UpdateDistanceLabel();
}

void TI3DDistanceFeatureBaseForm::BtnClearClick() {
  if (TI3DDistanceFeature* f = DistanceFeature()) f->ClearPoints();
  // Has to come after ClearPoints: the label is composed from the feature's current points, so in
  // the reverse order the old distance would stay on screen.
  UpdateDistanceLabel();
}

void TI3DDistanceFeatureBaseForm::GroupSettingsClick() {
  // The buttons stay below the groups, folded or not.
  FitToGroups();
}

void TI3DDistanceFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureBaseForm::UserMouseDown(button, shift, x, y);
  // The base class sees the press in any case; the label and the view are refreshed only if a
  // marker took it.
  if (TI3DDistanceFeature* f = DistanceFeature(); f && f->MarkerMouseDown(button, shift, x, y)) UpdateDistanceLabel();
}

// The label is composed anew on each move that the markers accept, so the distance follows a drag.
// Without a feature, or when the markers do not use the move, the result is false and nothing is
// redrawn.
bool TI3DDistanceFeatureBaseForm::UserMouseMove(TShiftState shift, int32_t x, int32_t y) {
  TI3DDistanceFeature* f = DistanceFeature();
  if (!f || !f->MarkerMouseMove(shift, x, y)) return false;
  UpdateDistanceLabel();
  return true;
}

void TI3DDistanceFeatureBaseForm::UserMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TIFeatureBaseForm::UserMouseUp(button, shift, x, y);
  if (TI3DDistanceFeature* f = DistanceFeature(); f && f->MarkerMouseUp(button, shift, x, y)) UpdateDistanceLabel();
}

void RegisterI3DDistanceFeatureEditor() {
  // The name given here is the string the editor is registered under. The factory hands over
  // ownership of a new form, with the document as its owner component.
  RegisterFeatureEditorClass("TI3DDistanceFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TI3DDistanceFeatureBaseForm>(document);
                             });
}

namespace {
// The comma expression exists for its side effect: initialising the constant performs the
// registration at program start.
const bool kI3DDistanceFeatureBaseFormRegistered = (RegisterI3DDistanceFeatureEditor(), true);
}  // namespace
