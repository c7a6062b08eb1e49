/*
 * Edits the Boolean feature: the user links a second model, picks the operation and sets two
 * switches. The link is made on the feature at once by the Add button, whereas the operation and
 * the switches travel through CopySettingsToFeature and GetSettingsFromFeature. FLoadingSettings
 * keeps a fill from being written back or from enabling Apply. OK and Apply both pass through
 * HasWorkShape, which stops them while the feature has no second model.
 */
#include "editing/qt/OBooleanFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "editing/OBooleanFeatureUnit.h"
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"
#include "features/LinkCandidate.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "platform/MessageSink.h"
#include "view/qt/voGroupControlUnit.h"

TOBooleanFeatureBaseForm::TOBooleanFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Boolean"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  grid->addWidget(NewLabel(GroupSettings, "TntLabel1", "Work Shape"), 0, 0, 1, 2);
  ListBoxFeatureLinks = NewFeatureLinkList(GroupSettings);
  grid->addWidget(ListBoxFeatureLinks, 1, 0);
  BtnAddLink = NewButton(GroupSettings, "BtnAddLink", "Add", nullptr);
  grid->addWidget(BtnAddLink, 1, 1);
  grid->addWidget(NewLabel(GroupSettings, "TntLabel2", "Work Method"), 2, 0, 1, 2);
  // The position in this list is what the feature stores as ComboBoxIndex: 0 adds, 1 subtracts, 2
  // intersects. Reordering the entries would change the meaning of stored settings.
  TntComboBox = NewComboBox(GroupSettings, "TntComboBox", {"Add (same as Or)", "Sub", "And"}, 0);
  grid->addWidget(TntComboBox, 3, 0, 1, 2);
  TntCheckBoxWatertight =
      NewCheckBox(GroupSettings, "TntCheckBoxWatertight", "Check if input models are watertight", false);
  grid->addWidget(TntCheckBoxWatertight, 4, 0, 1, 2);
  TntCheckBoxCleanUp = NewCheckBox(GroupSettings, "TntCheckBoxCleanUp", "Clean up input model", true);
  grid->addWidget(TntCheckBoxCleanUp, 5, 0, 1, 2);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { FitEditorToGroups(ClientPanel, this); });
  EnableApplyOnChange(this, {}, {TntCheckBoxWatertight, TntCheckBoxCleanUp});
  // The signal also fires when GetSettingsFromFeature sets the index, and a mere fill must not
  // look like an edit by the user.
  connect(TntComboBox, &QComboBox::currentIndexChanged, this, [this] {
    if (!LoadingSettings()) SetApplyEnabled(true);
  });
  connect(BtnAddLink, &QPushButton::clicked, this, [this] { BtnAddLinkClick(); });
}

TOBooleanFeature* TOBooleanFeatureBaseForm::Feature() const { return dynamic_cast<TOBooleanFeature*>(GetFeature()); }

void TOBooleanFeatureBaseForm::FormShow() {
  // Always beside the view at the same place.
  move(4, 500);
  // Cleared before the base class runs, so that its FormShow no longer sees a first showing.
  FFirstShow = false;
  TOFeatureBaseForm::FormShow();
}

void TOBooleanFeatureBaseForm::CopySettingsToFeature() {
  TOBooleanFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->ComboBoxIndex = TntComboBox->currentIndex();
  f->Watertight = TntCheckBoxWatertight->isChecked();
  f->CleanUp = TntCheckBoxCleanUp->isChecked();
}

void TOBooleanFeatureBaseForm::GetSettingsFromFeature() {
  TOBooleanFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  TntComboBox->setCurrentIndex(f->ComboBoxIndex);
  TntCheckBoxWatertight->setChecked(f->Watertight);
  TntCheckBoxCleanUp->setChecked(f->CleanUp);
  FLoadingSettings = false;
}

void TOBooleanFeatureBaseForm::FeatureFormShown() { ShowModelLink(*ListBoxFeatureLinks, FAssemblyForm, Feature()); }

// The list is refreshed whether or not a link was made, so it shows the feature's actual state.
// With no usable candidate an earlier work shape stays linked, but the hint still appears and
// Apply is left as it was.
void TOBooleanFeatureBaseForm::BtnAddLinkClick() {
  TOBooleanFeature* f = Feature();
  if (!f) return;
  auto* candidate = dynamic_cast<TFeature*>(GetLinkCandidate(FAssemblyForm));
  if (candidate) f->LinkFeature(candidate);
  FeatureFormShown();
  if (!candidate || !f->WorkShape())
    ShowMessageWide("Select the model node of the second shape in the tree (a Model item), then press \"Add\".");
  else
    SetApplyEnabled(true);
}

// A missing feature also answers true: there is nothing to complain about here, and the base class
// handles the click. The log entry needs the document, while the message box appears without it
// too.
bool TOBooleanFeatureBaseForm::HasWorkShape() {
  TOBooleanFeature* f = Feature();
  if (!f || f->WorkShape()) return true;
  const std::string text =
      "Boolean: there is no second model to combine with. Select the model node of the second shape in the tree "
      "and press \"Add\".";
  if (FAssemblyForm) FAssemblyForm->LogError(text, "TOBooleanFeatureBaseForm");
  MessageDlgWide(text, TMsgDlgType::mtError, mbOK);
  return false;
}

// HasWorkShape has already told the user the reason when it answers false, so nothing more is said
// here.
void TOBooleanFeatureBaseForm::BtnOKClick() {
  if (HasWorkShape()) TOFeatureBaseForm::BtnOKClick();
}

void TOBooleanFeatureBaseForm::BtnApplyClick() {
  if (HasWorkShape()) TOFeatureBaseForm::BtnApplyClick();
}

void RegisterBooleanFeatureEditor() { RegisterEditingEditor<TOBooleanFeatureBaseForm>("TOBooleanFeatureBaseForm"); }

namespace {
// Initialising this constant performs the registration at start-up.
const bool kOBooleanFeatureBaseFormRegistered = (RegisterBooleanFeatureEditor(), true);
}  // namespace
