/*
 * Moves a model file name, and for STL files an import mode and a picture name, between Qt
 * controls and a TSFileKVXFeature. The editor looks its feature up through GetFeature at each use,
 * while the import dialog works on the one handed to Bind, which therefore has to be called before
 * the dialog is shown. The dialog fills its controls on show and writes them back on hide, so its
 * two buttons differ only in the result code. Both windows shrink or grow to their groups through
 * one shared helper.
 */
#include "features/qt/SFileKVXFeatureFormsUnit.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "features/SFileKVXFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/SFileFeatureBaseFormUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "foundation/util/FileUtils.h"
#include "view/qt/voGroupControlUnit.h"

namespace {

constexpr const char* kPictureFilter = "Bitmap|*.bmp|JPeg|*.jpg";

// The form takes its groups' heights.
void FitToContents(QWidget& form, QWidget* client) {
  // The order runs from the inside out: the client's layout has to settle its new height before
  // the form's own layout reads it, and adjustSize then resizes the window to that result. Calling
  // adjustSize first would use the heights from before the group folded.
  client->layout()->activate();
  client->updateGeometry();
  if (QLayout* layout = form.layout()) layout->activate();
  form.adjustSize();
}

}  // namespace

// ---- The editor

TSFileKVXFeatureBaseForm::TSFileKVXFeatureBaseForm(TComponent* owner, QWidget* window)
    : TSFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Open model file"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_SFileKVXFBF_Caption"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupFileName = NewGroup(ClientPanel, "GroupFileName", "File name", "!Mordana_SFileFBF_GroupFileName");
  auto* group = new QVBoxLayout(GroupFileName);
  // EditSFile and BtnBrowse are null until this call creates them, so it has to come before the
  // connect below.
  group->addLayout(NewFileNameRow(GroupFileName, EditSFile, BtnBrowse));
  client->addWidget(GroupFileName);
  FitGroups({GroupFileName}, [this] { GroupCollapse(); });
  connect(BtnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
}

// Gives null both when no feature is set and when the feature is of another class, so callers test
// the result before using it.
TSFileKVXFeature* TSFileKVXFeatureBaseForm::KVXFeature() const { return dynamic_cast<TSFileKVXFeature*>(GetFeature()); }

void TSFileKVXFeatureBaseForm::CopySettingsToFeature() {
  TSFileKVXFeature* feature = KVXFeature();
  // While GetSettingsFromFeature fills the edit, a copy triggered by that change must not write
  // back to the feature.
  if (FLoadingSettings || !feature) return;
  feature->SetFileName(EditSFile->text().toStdString());
}

void TSFileKVXFeatureBaseForm::GetSettingsFromFeature() {
  FLoadingSettings = true;
  // Without a matching feature the edit keeps the text it had.
  if (TSFileKVXFeature* feature = KVXFeature()) EditSFile->setText(QString::fromStdString(feature->GetFileName()));
  FLoadingSettings = false;
}

void TSFileKVXFeatureBaseForm::BtnBrowseClick() {
  TSFileKVXFeature* feature = KVXFeature();
  std::string chosen;
  // A form without a feature still browses, just without the preview. Cancelling returns before
  // the edit or the folder setting is touched.
  if (!RunModelOpenDialog(GlobalBaseProperty().BrowseDirOpenModel, EditSFile->text().toStdString(), chosen,
                          feature != nullptr && feature->ModelPreview))
    return;
  // The edit has to hold the new name before OK is clicked, because CopySettingsToFeature takes
  // the name from the edit and not from the dialog.
  EditSFile->setText(QString::fromStdString(chosen));
  if (feature && feature->ChangeOpenModelDir) GlobalBaseProperty().BrowseDirOpenModel = FolderSetting(chosen);
  BtnOK->click();
}

void TSFileKVXFeatureBaseForm::GroupCollapse() { FitToContents(*this, ClientPanel); }

void TSFileKVXFeatureBaseForm::FormShow() {
  // The theme is applied on the first show only, ahead of the base class's own show work, and is
  // skipped when there is no assembly form.
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TSFeatureBaseForm::FormShow();
}

// ---- The STL import dialog

TSFileKVX_STLimportForm::TSFileKVX_STLimportForm(TComponent* owner, QWidget* window) : TBaseFeatureForm(owner, window) {
  setWindowTitle(QStringLiteral("STL import settings"));
  setObjectName(QStringLiteral("TSFileKVX_STLimportForm"));
  auto* client = new QVBoxLayout(this);
  GroupSTLType = NewGroup(this, "GroupSTLType", "STL file type", nullptr);
  auto* types = new QVBoxLayout(GroupSTLType);
  rbNormal = new QRadioButton(QStringLiteral("Normal STL file"), GroupSTLType);
  rbNormal->setObjectName(QStringLiteral("rbNormal"));
  rbTavor = new QRadioButton(QStringLiteral("Tavor body scanner file"), GroupSTLType);
  rbTavor->setObjectName(QStringLiteral("rbTavor"));
  // The two radio buttons share a parent, so Qt makes them exclusive: checking one clears the
  // other, and exactly one stays checked from here on.
  rbNormal->setChecked(true);
  types->addWidget(rbNormal);
  types->addWidget(rbTavor);
  client->addWidget(GroupSTLType);

  GroupTavor = NewGroup(this, "GroupTavor", "Tavor body scanner settings", nullptr);
  auto* tavor = new QVBoxLayout(GroupTavor);
  lblBitmapFilename = NewLabel(GroupTavor, "lblBitmapFilename", "Texture bitmap file name");
  auto* row = new QHBoxLayout;
  editBitmapFilename = new QLineEdit(GroupTavor);
  editBitmapFilename->setObjectName(QStringLiteral("editBitmapFilename"));
  editBitmapFilename->setMinimumWidth(260);
  btnBrowse = NewButton(GroupTavor, "btnBrowse", "Browse", nullptr);
  row->addWidget(editBitmapFilename, 1);
  row->addWidget(btnBrowse);
  tavor->addWidget(lblBitmapFilename);
  tavor->addLayout(row);
  client->addWidget(GroupTavor);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  btnOk = NewButton(this, "btnOk", "Ok", nullptr);
  btnCancel = NewButton(this, "btnCancel", "Cancel", nullptr);
  btnOk->setDefault(true);
  buttons->addWidget(btnOk);
  buttons->addWidget(btnCancel);
  client->addLayout(buttons);
  FitGroups({GroupSTLType, GroupTavor}, [this] { GroupCollapse(); });

  connect(btnOk, &QPushButton::clicked, this, [this] { AcceptForm(); });
  connect(btnCancel, &QPushButton::clicked, this, [this] { CancelForm(); });
  connect(btnBrowse, &QPushButton::clicked, this, [this] { BtnBrowseClick(); });
  // The clicked signal does not fire for setChecked in code, so the constructor and
  // GetSettingsFromFeature call RadioClick themselves after setting a button.
  for (QRadioButton* rb : {rbNormal, rbTavor}) connect(rb, &QRadioButton::clicked, this, [this] { RadioClick(); });
  RadioClick();
}

// Keeps a plain pointer without owning the feature, which must stay alive until the dialog has
// been hidden, as FormHide still writes to it. The file name is copied.
void TSFileKVX_STLimportForm::Bind(TSFileKVXFeature* feature, const std::string& modelFile) {
  FBound = feature;
  FModelFile = modelFile;
}

void TSFileKVX_STLimportForm::GetSettingsFromFeature() {
  FLoadingSettings = true;
  if (FBound) {
    (FBound->STLImportMode == sim_TavorBody ? rbTavor : rbNormal)->setChecked(true);
    std::string picture = FBound->TextureBitmapFilename;
    // With no picture stored, one named after the model is proposed: "body.stl" gives "body.bmp".
    // Hiding the dialog stores that proposal, so later shows find a non-empty name and display it
    // instead of deriving one.
    if (picture.empty()) picture = ChangeFileExt(FModelFile, ".bmp");
    editBitmapFilename->setText(QString::fromStdString(picture));
  }
  RadioClick();
  FLoadingSettings = false;
}

void TSFileKVX_STLimportForm::CopySettingsToFeature() {
  if (!FBound) return;
  // Testing rbNormal alone is enough because the buttons exclude each other. The picture name is
  // stored in either mode, so switching to the normal type does not lose it.
  FBound->STLImportMode = rbNormal->isChecked() ? sim_Normal : sim_TavorBody;
  FBound->TextureBitmapFilename = editBitmapFilename->text().toStdString();
}

void TSFileKVX_STLimportForm::RadioClick() {
  const bool tavor = rbTavor->isChecked();
  for (QWidget* w : std::initializer_list<QWidget*>{lblBitmapFilename, editBitmapFilename, btnBrowse})
    w->setEnabled(tavor);
}

void TSFileKVX_STLimportForm::BtnBrowseClick() {
  // The picture lies beside the model file.
  std::string chosen;
  if (!RunOpenDialog(ExtractFilePath(FModelFile), editBitmapFilename->text().toStdString(), kPictureFilter, chosen))
    return;
  editBitmapFilename->setText(QString::fromStdString(chosen));
}

void TSFileKVX_STLimportForm::GroupCollapse() { FitToContents(*this, this); }

void TSFileKVX_STLimportForm::FormShow() {
  TBaseFeatureForm::FormShow();
  // Runs on every show, so a dialog that is bound again displays the new feature's values and not
  // those left in the controls.
  GetSettingsFromFeature();
}

void TSFileKVX_STLimportForm::FormHide() {
  TBaseFeatureForm::FormHide();
  // Cancel stores the choice too: the next rebuild proposes it again.
  CopySettingsToFeature();
}
