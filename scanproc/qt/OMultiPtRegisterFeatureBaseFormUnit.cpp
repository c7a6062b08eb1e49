/*
 * Lets the user pick three point pairs on the input and the reference model and passes them to the
 * feature for registration. A left click becomes a ray; PickAlong intersects both models with it
 * and hands the hits to the feature's ApplyPick under CurrentPair. The points live in the feature,
 * so OpenGLDraw and UpdateButtons read them back from there, while the form itself keeps just the
 * current pair. Picking, stepping and resetting call UpdateButtons to bring the buttons and the
 * colour swatch into line. Settings are copied between controls and feature by
 * GetSettingsFromFeature and CopySettingsToFeature, with FLoadingSettings guarding the way back.
 */
#include "scanproc/qt/OMultiPtRegisterFeatureBaseFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cmath>
#include <memory>

#include "features/FeatureEditor.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "scanproc/features/OMultiPtRegisterFeatureUnit.h"
#include "view/qt/ValueEdits.h"
#include "view/voOpenGLUtilUnit.h"

namespace {

TPBNumEdit* OMultiPtRegisterFeatureBaseFormAddEdit(QWidget* parent, QGridLayout* grid, const char* name,
                                                   const char* caption, int decimals) {
  // rowCount is one past the last row in use, so each call appends a row. With rows 0 and 1 filled
  // by the constructor, the first edit lands in row 2 and the next in row 3.
  const int row = grid->rowCount();
  grid->addWidget(NewLabel(parent, (std::string("lbl") + name).c_str(), caption), row, 0);
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimals(decimals);
  grid->addWidget(edit, row, 1);
  return edit;
}

}  // namespace

TOMultiPtRegisterFeatureBaseForm::TOMultiPtRegisterFeatureBaseForm(TComponent* owner, QWidget* window)
    : TOFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Register"));
  // The base form's OK button serves as the close button. Apply can be hidden because Register
  // runs BtnApplyClick itself.
  if (BtnOK) BtnOK->setText(QStringLiteral("&Close"));
  if (BtnCancel) BtnCancel->hide();
  if (BtnApply) BtnApply->hide();
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  auto* pair = new QHBoxLayout;
  LabelCurPair = NewLabel(ClientPanel, "LabelCurPair", "Current match pair");
  LabelCurColor = NewLabel(ClientPanel, "LabelCurColor", "");
  LabelCurColor->setFixedSize(24, 16);
  LabelCurColor->setAutoFillBackground(true);
  pair->addWidget(LabelCurPair);
  pair->addWidget(LabelCurColor);
  pair->addStretch(1);
  client->addLayout(pair);
  // The client panel has its layout already, so the picture is made here
  // rather than by NewPicture, which gives its parent a layout of its own.
  RegImage = new QLabel(ClientPanel);
  RegImage->setObjectName(QStringLiteral("RegImage"));
  RegImage->setAlignment(Qt::AlignCenter);
  RegImage->setMinimumSize(160, 120);
  RegImage->setAttribute(Qt::WA_TranslucentBackground);
  RegImage->hide();
  client->addWidget(RegImage);
  auto* buttons = new QHBoxLayout;
  BtnRegister = NewButton(ClientPanel, "BtnRegister", "&Register", "!Mordana_Common_&Apply");
  // No pair is complete yet; UpdateButtons enables the button once the picks allow it.
  BtnRegister->setEnabled(false);
  BtnNext = NewButton(ClientPanel, "BtnNext", "&Next", "!Mordana_Common_&Apply");
  BtnPrev = NewButton(ClientPanel, "BtnPrev", "&Prev", "!Mordana_Common_&Apply");
  BtnReset = NewButton(ClientPanel, "BtnReset", "Re&set", "!Mordana_Common_&Apply");
  for (QPushButton* b : {BtnRegister, BtnNext, BtnPrev, BtnReset}) buttons->addWidget(b);
  client->addLayout(buttons);

  GroupBoxSettings = new QGroupBox(QStringLiteral("Settings"), ClientPanel);
  GroupBoxSettings->setObjectName(QStringLiteral("GroupBoxSettings"));
  auto* grid = new QGridLayout(GroupBoxSettings);
  grid->addWidget(NewLabel(GroupBoxSettings, "lblRegisterType", "Registration method"), 0, 0);
  ComboRegisterType = new QComboBox(GroupBoxSettings);
  ComboRegisterType->setObjectName(QStringLiteral("ComboRegisterType"));
  // The order is part of the contract: index 0 and 1 are translated to rtYmRegister and
  // rtEwRegister when the settings are loaded and stored.
  ComboRegisterType->addItems({QStringLiteral("ymRegister"), QStringLiteral("ewRegister")});
  grid->addWidget(ComboRegisterType, 0, 1);
  grid->addWidget(NewLabel(GroupBoxSettings, "lblRefModel", "Reference Model"), 1, 0);
  EditRefModelFeature = new QLineEdit(GroupBoxSettings);
  EditRefModelFeature->setObjectName(QStringLiteral("EditRefModelFeature"));
  EditRefModelFeature->setReadOnly(true);
  grid->addWidget(EditRefModelFeature, 1, 1);
  PBEditOptIterations = OMultiPtRegisterFeatureBaseFormAddEdit(GroupBoxSettings, grid, "PBEditOptIterations",
                                                               "Optimization iterations", 0);
  PBEditNormalThresh =
      OMultiPtRegisterFeatureBaseFormAddEdit(GroupBoxSettings, grid, "PBEditNormalThresh", "Normal threshold", 3);
  PBEditSamplePercentage =
      OMultiPtRegisterFeatureBaseFormAddEdit(GroupBoxSettings, grid, "PBEditSamplePercentage", "Sample percentage", 0);
  CheckOnlySelected = NewCheckBox(GroupBoxSettings, "CheckOnlySelected", "Only selected facets", false);
  grid->addWidget(CheckOnlySelected, grid->rowCount(), 0, 1, 2);
  client->addWidget(GroupBoxSettings);
  client->addStretch(1);

  connect(BtnNext, &QPushButton::clicked, this, [this] { BtnNextClick(); });
  connect(BtnPrev, &QPushButton::clicked, this, [this] { BtnPrevClick(); });
  connect(BtnRegister, &QPushButton::clicked, this, [this] { BtnRegisterClick(); });
  connect(BtnReset, &QPushButton::clicked, this, [this] { BtnResetClick(); });
}

// Gives null when there is no feature or it is of another type, so callers test the result before
// use.
TOMultiPtRegisterFeature* TOMultiPtRegisterFeatureBaseForm::Feature() const {
  return dynamic_cast<TOMultiPtRegisterFeature*>(GetFeature());
}

// The low byte is red: pair 0 is red, pair 1 (0xFF0000) blue and pair 2 green. An index outside 0
// to 2 falls back to the first colour instead of reading past the table.
uint32_t TOMultiPtRegisterFeatureBaseForm::PairColour(int32_t Index) {
  static const uint32_t kColours[3] = {0x0000FF, 0xFF0000, 0x008000};
  return kColours[Index < 0 || Index > 2 ? 0 : Index];
}

void TOMultiPtRegisterFeatureBaseForm::GetSettingsFromFeature() {
  TOMultiPtRegisterFeature* f = Feature();
  if (!f) return;
  // While this is set CopySettingsToFeature returns at once, so a change reported by a half-filled
  // form cannot overwrite the feature with stale values.
  FLoadingSettings = true;
  ComboRegisterType->setCurrentIndex(f->RegisterType == rtEwRegister ? 1 : 0);
  PBEditOptIterations->SetValue(f->OptIterations);
  PBEditNormalThresh->SetValue(f->NormalThresh);
  PBEditSamplePercentage->SetValue(f->SamplePercentage);
  CheckOnlySelected->setChecked(f->OnlySelectedFacets);
  InfoImageFileName = f->InfoImageFileName;
  FLoadingSettings = false;
}

void TOMultiPtRegisterFeatureBaseForm::CopySettingsToFeature() {
  TOMultiPtRegisterFeature* f = Feature();
  if (!f || FLoadingSettings) return;
  f->RegisterType = ComboRegisterType->currentIndex() == 1 ? rtEwRegister : rtYmRegister;
  // The edit delivers a floating-point value; nearbyint rounds it to a whole count, by default
  // with halves going to the even neighbour, so 2.5 gives 2.
  f->OptIterations = static_cast<int32_t>(std::nearbyint(PBEditOptIterations->GetValue()));
  f->NormalThresh = PBEditNormalThresh->GetValue();
  f->SamplePercentage = PBEditSamplePercentage->GetValue();
  f->OnlySelectedFacets = CheckOnlySelected->isChecked();
}

void TOMultiPtRegisterFeatureBaseForm::FormShow() {
  TOFeatureBaseForm::FormShow();
  UpdateButtons();
  // The file name comes from GetSettingsFromFeature, so the settings must be loaded before this
  // test. A missing file leaves the settings box in view.
  if (!InfoImageFileName.empty() && FileExists(InfoImageFileName)) {
    ShowPictureFile(RegImage, InfoImageFileName);
    RegImage->show();
    GroupBoxSettings->hide();
  }
}

void TOMultiPtRegisterFeatureBaseForm::FeatureFormShown() {
  // Cleared before the checks, so that a feature without a destination shows an empty field and
  // not the name of an earlier one.
  EditRefModelFeature->clear();
  TOMultiPtRegisterFeature* f = Feature();
  if (!f || !f->GetDestinationFeature() || !FAssemblyForm) return;
  std::string name;
  FAssemblyForm->GetFeatureName(f->GetDestinationFeature(), name);
  EditRefModelFeature->setText(QString::fromStdString(name));
}

void TOMultiPtRegisterFeatureBaseForm::PickAlong(const TVector3f& Origin, const TVector3f& Direction) {
  TOMultiPtRegisterFeature* f = Feature();
  if (!f) return;
  // Without an input model the pick falls back to the feature's output mesh.
  TSysModel* input = f->GetInputModel() ? f->GetInputModel() : f->OutputMesh();
  TVector3f inHit{}, refHit{};
  // Both models are tested with the same ray, so one click can supply both points of the pair
  // where the models overlap on screen.
  const float in = ModelHitAlong(input, Origin, Direction, inHit);
  const float ref = ModelHitAlong(f->LinkedModel(), Origin, Direction, refHit);
  f->ApplyPick(CurrentPair, inHit, in, refHit, ref);
  UpdateButtons();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOMultiPtRegisterFeatureBaseForm::UserMouseDown(TMouseButton button, TShiftState /*shift*/, int32_t x, int32_t y) {
  if (button != mbLeft || !FAssemblyForm) return;
  TVector3f origin{}, direction{};
  FAssemblyForm->WindowToWorld(origin, direction, x, y);
  PickAlong(origin, direction);
}

// Register needs the current pair complete, and it is switched on when that pair is the last or
// the last is complete too. With pair 0 complete and pair 2 open neither branch applies and
// Register keeps its state, while Next becomes available. The second test may use f because
// complete is true just for a non-null feature.
void TOMultiPtRegisterFeatureBaseForm::UpdateButtons() {
  TOMultiPtRegisterFeature* f = Feature();
  const bool complete = f && f->PairComplete(CurrentPair);
  BtnNext->setEnabled(CurrentPair < 2 && complete);
  BtnPrev->setEnabled(CurrentPair > 0);
  if (!complete)
    BtnRegister->setEnabled(false);
  else if (CurrentPair == 2 || f->PairComplete(2))
    BtnRegister->setEnabled(true);
  const uint32_t c = PairColour(CurrentPair);
  QPalette palette = LabelCurColor->palette();
  // Unpacks the colour from its low byte upwards: 0x0000FF becomes QColor(255, 0, 0).
  palette.setColor(QPalette::Window, QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF));
  LabelCurColor->setPalette(palette);
}

void TOMultiPtRegisterFeatureBaseForm::BtnNextClick() {
  // The bounds here and in BtnPrevClick keep CurrentPair within 0 to 2, the range of the feature's
  // three pairs.
  if (CurrentPair < 2) ++CurrentPair;
  UpdateButtons();
}

void TOMultiPtRegisterFeatureBaseForm::BtnPrevClick() {
  if (CurrentPair > 0) --CurrentPair;
  UpdateButtons();
}

void TOMultiPtRegisterFeatureBaseForm::BtnRegisterClick() {
  BtnApplyClick();
  // The points must still be there during BtnApplyClick, so they are cleared afterwards.
  // CurrentPair stays as it is, unlike in BtnResetClick.
  if (TOMultiPtRegisterFeature* f = Feature()) f->ClearPoints();
  BtnRegister->setEnabled(false);
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOMultiPtRegisterFeatureBaseForm::BtnResetClick() {
  TOMultiPtRegisterFeature* f = Feature();
  if (!f) return;
  f->ClearPoints();
  CurrentPair = 0;
  UpdateButtons();
  // Copies the input back over the output, which undoes a registration already applied. The copy
  // is skipped when both are the same object, as there is then no separate original to take it
  // from.
  if (TSysModel* output = f->OutputMesh(); output && f->GetInputModel() && f->GetInputModel() != output) {
    output->Assign(*f->GetInputModel());
    output->RenderInvalid = 1;
  }
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

void TOMultiPtRegisterFeatureBaseForm::OpenGLDraw(int32_t /*mode*/) {
  TOMultiPtRegisterFeature* f = Feature();
  if (!f) return;
  // A point of zero length counts as not picked and is skipped. Both points of a pair get the same
  // colour, which shows what belongs together.
  for (int32_t k = 0; k < 3; ++k)
    for (const TVector3f& p : {f->InputPoints[static_cast<size_t>(k)], f->DestPoints[static_cast<size_t>(k)]})
      if (VectorLength3f(p) > 0) DrawSphere3D(p, PairColour(k), 10, 0.5f);
}

void RegisterMultiPtRegisterEditor() {
  // The name is the key under which the editor is found; the lambda builds a new form with the
  // document as its owner.
  RegisterFeatureEditorClass("TOMultiPtRegisterFeatureBaseForm",
                             [](TAssemblyForm* document) -> std::unique_ptr<IFeatureEditor> {
                               return std::make_unique<TOMultiPtRegisterFeatureBaseForm>(document);
                             });
}

namespace {
// Initialising this constant runs the registration during static initialisation, so no other code
// has to call it; the comma expression merely supplies a value.
const bool kOMultiPtRegisterFeatureBaseFormRegistered = (RegisterMultiPtRegisterEditor(), true);
}  // namespace
