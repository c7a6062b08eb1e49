/*
 * Builds the editors of the transformation and scale features in code and carries values between
 * their number edits and the feature being edited. Loading writes the feature's values into the
 * edits while FLoadingSettings is set, which keeps the change handlers from enabling Apply. A
 * change by the user does enable it, and CopySettingsToFeature then narrows the values to float
 * and hands them to the feature. The helpers for rows, change handlers and refitting are declared
 * in the header, so other editors can share them. Both forms are registered by a static constant
 * at the end.
 */
#include "editing/qt/OTransformationFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>

#include "editing/OTransformationFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "view/qt/ValueEdits.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

// The limits leave the edit practically unbounded, and the text shows three decimals. The edit is
// returned so that the call can be wrapped around AddNumEditRow while a member is assigned.
TPBNumEdit* WideEdit(TPBNumEdit* edit) {
  edit->SetMinValue(-1e100L);
  edit->SetMaxValue(1e100L);
  edit->SetFormatString("0.000");
  return edit;
}

}  // namespace

void FitEditorToGroups(QWidget* client, QWidget* form) {
  // Goes from the inside out: the client's layout is brought up to date first, so that the form's
  // layout and adjustSize work from the new heights, not from those before a group changed.
  client->layout()->activate();
  client->updateGeometry();
  if (QLayout* layout = form->layout()) layout->activate();
  form->adjustSize();
}

void EnableApplyOnChange(TFeatureEditorForm* form, std::initializer_list<TFloatEdit*> edits,
                         std::initializer_list<QCheckBox*> boxes) {
  // Assigning OnChangeValue replaces a handler set on the edit earlier, while the connect below
  // adds to the connections a box already has. Both lambdas hold the bare form pointer, so the
  // form must live as long as the edits can report changes.
  for (TFloatEdit* edit : edits)
    edit->OnChangeValue = [form](TObject*) {
      if (!form->LoadingSettings()) form->SetApplyEnabled(true);
    };
  // toggled is also emitted when code calls setChecked, hence the LoadingSettings test. With the
  // form as context object, Qt drops the connection when the form is destroyed.
  for (QCheckBox* box : boxes)
    QObject::connect(box, &QCheckBox::toggled, form, [form] {
      if (!form->LoadingSettings()) form->SetApplyEnabled(true);
    });
}

TPBNumEdit* AddNumEditRow(QWidget* parent, QGridLayout& grid, int row, const char* name, const char* caption,
                          const char* labelName) {
  grid.addWidget(NewLabel(parent, labelName, caption), row, 0);
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  grid.addWidget(edit, row, 1);
  return edit;
}

// ---- Transformation

TOTransformationFeatureBaseForm::TOTransformationFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Transformation"));
  // Takes the minimize, maximize and close buttons off the title bar and keeps the other window
  // flags as they were.
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  client->setSpacing(5);
  GroupTrans = NewGroup(ClientPanel, "GroupTrans", "Translation", nullptr);
  auto* trans = new QGridLayout(GroupTrans);
  EditTransX = WideEdit(AddNumEditRow(GroupTrans, *trans, 0, "EditTransX", "X", "lblTransX"));
  editTransY = WideEdit(AddNumEditRow(GroupTrans, *trans, 1, "editTransY", "Y", "lblTransY"));
  editTransZ = WideEdit(AddNumEditRow(GroupTrans, *trans, 2, "editTransZ", "Z", "lblTransZ"));
  ResetTransButton = NewButton(GroupTrans, "ResetTransButton", "Reset", nullptr);
  trans->addWidget(ResetTransButton, 3, 1, Qt::AlignRight);
  GroupRot = NewGroup(ClientPanel, "GroupRot", "Rotation", nullptr);
  auto* rot = new QGridLayout(GroupRot);
  editRotX = WideEdit(AddNumEditRow(GroupRot, *rot, 0, "editRotX", "X", "lblRotX"));
  editRotY = WideEdit(AddNumEditRow(GroupRot, *rot, 1, "editRotY", "Y", "lblRotY"));
  editRotZ = WideEdit(AddNumEditRow(GroupRot, *rot, 2, "editRotZ", "Z", "lblRotZ"));
  ResetRotButton = NewButton(GroupRot, "ResetRotButton", "Reset", nullptr);
  rot->addWidget(ResetRotButton, 3, 1, Qt::AlignRight);
  client->addWidget(GroupTrans);
  client->addWidget(GroupRot);
  // One callback serves both groups: it refits the whole client, whichever of them changed its
  // height.
  FitGroups({GroupTrans, GroupRot}, [this] { GroupTransCollapse(); });
  for (TPBNumEdit* edit : {EditTransX, editTransY, editTransZ, editRotX, editRotY, editRotZ})
    edit->OnChangeValue = [this](TObject*) {
      if (!FLoadingSettings) SetApplyEnabled(true);
    };
  connect(ResetTransButton, &QPushButton::clicked, this, [this] { ResetTransButtonClick(); });
  connect(ResetRotButton, &QPushButton::clicked, this, [this] { ResetRotButtonClick(); });
}

// Null when the form has no feature or one of another type, so the callers test the result before
// use.
TOTransformationFeature* TOTransformationFeatureBaseForm::Feature() const {
  return dynamic_cast<TOTransformationFeature*>(GetFeature());
}

void TOTransformationFeatureBaseForm::CopySettingsToFeature() {
  TOTransformationFeature* f = Feature();
  // Copying during a load would write edits that are not filled yet back into the feature.
  if (FLoadingSettings || !f) return;
  f->SetTransX(static_cast<float>(EditTransX->GetValue()));
  f->SetTransY(static_cast<float>(editTransY->GetValue()));
  f->SetTransZ(static_cast<float>(editTransZ->GetValue()));
  // The three angles together: one by one, each would be read back through
  // the decomposition of the half-set rotation.
  f->SetRotationAngles(static_cast<float>(editRotX->GetValue()), static_cast<float>(editRotY->GetValue()),
                       static_cast<float>(editRotZ->GetValue()));
}

void TOTransformationFeatureBaseForm::GetSettingsFromFeature() {
  TOTransformationFeature* f = Feature();
  if (!f) return;
  // Must be set before the first SetValue and cleared after the last; otherwise showing a feature
  // would count as a change by the user and enable Apply.
  FLoadingSettings = true;
  EditTransX->SetValue(f->GetTransX());
  editTransY->SetValue(f->GetTransY());
  editTransZ->SetValue(f->GetTransZ());
  editRotX->SetValue(f->GetRotX());
  editRotY->SetValue(f->GetRotY());
  editRotZ->SetValue(f->GetRotZ());
  FLoadingSettings = false;
}

// The zeros are applied at once, without waiting for the user. CopySettingsToFeature writes all
// six values, so a rotation that was typed but not applied yet goes along with the translation's
// reset.
void TOTransformationFeatureBaseForm::ResetTransButtonClick() {
  for (TPBNumEdit* edit : {EditTransX, editTransY, editTransZ}) edit->SetValue(0);
  BtnApplyClick();
}

void TOTransformationFeatureBaseForm::ResetRotButtonClick() {
  for (TPBNumEdit* edit : {editRotX, editRotY, editRotZ}) edit->SetValue(0);
  BtnApplyClick();
}

void TOTransformationFeatureBaseForm::GroupTransCollapse() { FitEditorToGroups(ClientPanel, this); }

void TOTransformationFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
  if (Feature()) RebuildFeature();
}

// ---- Scale

TOScaleFeatureBaseForm::TOScaleFeatureBaseForm(TComponent* owner, QWidget* window) : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Scale"));
  setWindowFlags(windowFlags() & ~(Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* grid = new QGridLayout(GroupSettings);
  PBNumEditScaleX = AddNumEditRow(GroupSettings, *grid, 0, "PBNumEditScaleX", "X", "lblScaleX");
  PBNumEditScaleY = AddNumEditRow(GroupSettings, *grid, 1, "PBNumEditScaleY", "Y", "lblScaleY");
  PBNumEditScaleZ = AddNumEditRow(GroupSettings, *grid, 2, "PBNumEditScaleZ", "Z", "lblScaleZ");
  // The factor 1, which leaves the size as it is, is set before OnChangeValue is assigned, so
  // filling the new edits does not enable Apply.
  for (TPBNumEdit* edit : {PBNumEditScaleX, PBNumEditScaleY, PBNumEditScaleZ}) {
    edit->SetMinValue(-1e100L);
    edit->SetMaxValue(1e100L);
    edit->SetDecimals(4);
    edit->SetValue(1.0L);
    edit->OnChangeValue = [this](TObject*) {
      if (!FLoadingSettings) SetApplyEnabled(true);
    };
  }
  // Not stored: the box belongs to the editor, not to the feature.
  TntCheckBoxGroup = NewCheckBox(GroupSettings, "TntCheckBoxGroup", "Group", false);
  grid->addWidget(TntCheckBoxGroup, 3, 1);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  // clicked, unlike toggled, is not emitted by setChecked, so ticking the box from code does not
  // copy X over Y and Z.
  connect(TntCheckBoxGroup, &QCheckBox::clicked, this, [this] { TntCheckBoxGroupClick(); });
}

TOScaleFeature* TOScaleFeatureBaseForm::Feature() const { return dynamic_cast<TOScaleFeature*>(GetFeature()); }

// Grouping overwrites Y and Z, and ungrouping does not bring them back. With X 2, Y 1 and Z 3,
// ticking the box shows 2, 2, 2, and clearing it leaves 2, 2, 2, now editable one by one.
void TOScaleFeatureBaseForm::TntCheckBoxGroupClick() {
  const bool grouped = TntCheckBoxGroup->isChecked();
  PBNumEditScaleY->setEnabled(!grouped);
  PBNumEditScaleZ->setEnabled(!grouped);
  if (grouped) {
    PBNumEditScaleY->SetValue(PBNumEditScaleX->GetValue());
    PBNumEditScaleZ->SetValue(PBNumEditScaleX->GetValue());
  }
  SetApplyEnabled(true);
}

void TOScaleFeatureBaseForm::CopySettingsToFeature() {
  TOScaleFeature* f = Feature();
  if (FLoadingSettings || !f) return;
  // While grouped, typing in X does not move Y and Z; they catch up here. If X was changed from 2
  // to 0.5, both are set to 0.5 and the feature receives 0.5 three times.
  const bool grouped = TntCheckBoxGroup->isChecked();
  const float x = static_cast<float>(PBNumEditScaleX->GetValue());
  // The disabled edits show what they stand for.
  if (grouped) {
    PBNumEditScaleY->SetValue(PBNumEditScaleX->GetValue());
    PBNumEditScaleZ->SetValue(PBNumEditScaleX->GetValue());
  }
  f->SetScaleX(x);
  f->SetScaleY(grouped ? x : static_cast<float>(PBNumEditScaleY->GetValue()));
  f->SetScaleZ(grouped ? x : static_cast<float>(PBNumEditScaleZ->GetValue()));
}

void TOScaleFeatureBaseForm::GetSettingsFromFeature() {
  TOScaleFeature* f = Feature();
  if (!f) return;
  FLoadingSettings = true;
  // The box keeps its state across features. A feature scaled 1, 2, 3 that is loaded while the box
  // is ticked shows 1, 1, 1; its own factors change when the settings are next copied to it.
  const bool grouped = TntCheckBoxGroup->isChecked();
  PBNumEditScaleX->SetValue(f->GetScaleX());
  PBNumEditScaleY->SetValue(grouped ? f->GetScaleX() : f->GetScaleY());
  PBNumEditScaleZ->SetValue(grouped ? f->GetScaleX() : f->GetScaleZ());
  FLoadingSettings = false;
}

void TOScaleFeatureBaseForm::GroupSettingsCollapse() { FitEditorToGroups(ClientPanel, this); }

void TOScaleFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TOFeatureBaseForm::FormShow();
}

// ---- Registration

void RegisterTransformationEditors() {
  RegisterEditingEditor<TOTransformationFeatureBaseForm>("TOTransformationFeatureBaseForm");
  RegisterEditingEditor<TOScaleFeatureBaseForm>("TOScaleFeatureBaseForm");
}

namespace {
// The comma operator runs the registration and yields true, so initialising this constant is what
// registers the two editors.
const bool kOTransformationFeatureBaseFormRegistered = (RegisterTransformationEditors(), true);
}  // namespace
