/*
 * Lets the user enter an ID and choose which files to save, and keeps the nine check boxes in the
 * registry. The constructor builds four groups and two buttons, then leaves their vertical
 * placement to GroupSettingsCollapse. Showing the form loads the boxes; OK stores them and closes,
 * while Cancel stores nothing. One table drives both loading and storing, so the two use the same
 * value names.
 */
#include "hearing/shell/qt/EKSkinModellingSaveFormUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "features/qt/FeatureWindowsQt.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "platform/MessageSink.h"
#include "platform/Registry.h"
#include "view/qt/voGroupControlUnit.h"

// The path is relative to a root: it is opened under the current user and, for reading, also under
// the local machine.
const char* const kOstravaSaveSettingsKey = "SOFTWARE\\Quorin\\Ostrava\\SaveSettings";

// Member pointers let one static table serve any instance of the form. The names are the stored
// format, so renaming one loses the choice saved under it; "Electronics" belongs to the Components
// box. EditID has no entry, so the ID is not kept.
const TEKSkinModellingSaveForm::TStoredBox TEKSkinModellingSaveForm::kStoredBoxes[9] = {
    {"MillingModel", &TEKSkinModellingSaveForm::ChBoxMillingModel},
    {"SLS", &TEKSkinModellingSaveForm::ChBoxSLS},
    {"SLA", &TEKSkinModellingSaveForm::ChBoxSLA},
    {"ModelingTree", &TEKSkinModellingSaveForm::ChBoxModelingTree},
    {"MaterialList", &TEKSkinModellingSaveForm::ChBoxMaterialList},
    {"OutputModel", &TEKSkinModellingSaveForm::ChBoxOutputModel},
    {"Faceplate", &TEKSkinModellingSaveForm::ChBoxFaceplate},
    {"Electronics", &TEKSkinModellingSaveForm::ChBoxComponents},
    {"AutoSave", &TEKSkinModellingSaveForm::ChBoxAutoSave},
};

namespace {

constexpr int kMargin = 8;
constexpr int kGap = 5;
constexpr int kColumnWidth = 230;

// A group at its left edge and width, its controls in a column.
TvoGroup* ColumnGroup(QWidget* form, const char* name, const char* caption, const char* keyword, int left, int width) {
  TvoGroup* group = NewGroup(form, name, caption, keyword);
  auto* column = new QVBoxLayout(group);
  column->setContentsMargins(8, 4, 8, 6);
  column->setSpacing(4);
  // The top is provisional: GroupSettingsCollapse later moves the groups that belong below the
  // first one.
  group->move(left, kMargin);
  group->resize(width, group->GetHeight());
  return group;
}

// The checked argument is the default the user sees when the registry has no value for the box.
QCheckBox* AddBox(TvoGroup* group, const char* name, const char* caption, bool checked, const char* keyword) {
  QCheckBox* box = NewCheckBox(group, name, caption, checked, keyword);
  group->layout()->addWidget(box);
  return box;
}

}  // namespace

TEKSkinModellingSaveForm::TEKSkinModellingSaveForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("EKSkinModellingSaveForm"));
  setWindowTitle(QStringLiteral("Save"));
  setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                 Qt::WindowCloseButtonHint);
  SetHelpKeyword(this, QStringLiteral("!Ostrava_Save_Caption"));
  setModal(true);
  // Two columns and the gap between them: 2 * 230 + 5 = 465. With a margin of 8 on each side the
  // form becomes 481 wide, and the right column starts at 8 + 230 + 5 = 243.
  const int fullWidth = 2 * kColumnWidth + kGap;

  GroupSettings = ColumnGroup(this, "GroupSettings", "Settings", "!Ostrava_Save_GroupSettings", kMargin, fullWidth);
  auto* idRow = new QHBoxLayout;
  LabelID = NewLabel(GroupSettings, "LabelID", "ID/Name", "!Ostrava_Save_LabelID");
  EditID = new QLineEdit(QStringLiteral("xxxx"), GroupSettings);
  EditID->setObjectName(QStringLiteral("EditID"));
  SetHelpKeyword(EditID, QStringLiteral("!Ostrava_Save_EditID"));
  idRow->addWidget(LabelID);
  idRow->addWidget(EditID, 1);
  // The cast relies on ColumnGroup having installed a QVBoxLayout; QLayout itself offers no
  // addLayout.
  static_cast<QVBoxLayout*>(GroupSettings->layout())->addLayout(idRow);
  ChBoxAutoSave = AddBox(GroupSettings, "ChBoxAutoSave", "Auto Save", false, "!Ostrava_Save_ChkBoxAutoSave");

  GroupStorageFiles =
      ColumnGroup(this, "GroupStorageFiles", "Storage Files", "!Ostrava_Save_GroupStorageFiles", kMargin, kColumnWidth);
  ChBoxModelingTree =
      AddBox(GroupStorageFiles, "ChBoxModelingTree", "Modeling Tree (qvm)", true, "!Ostrava_Save_ChkBoxModelingTree");
  ChBoxMaterialList =
      AddBox(GroupStorageFiles, "ChBoxMaterialList", "Material List (xml)", true, "!Ostrava_Save_ChkBoxMaterialList");

  GroupProductionModels = ColumnGroup(this, "GroupProductionModels", "Production Models",
                                      "!Ostrava_Save_GroupProductionModels", kMargin, kColumnWidth);
  ChBoxMillingModel = AddBox(GroupProductionModels, "ChBoxMillingModel", "Output milling model", false,
                             "!Ostrava_Save_ChkBoxMillingModel");
  ChBoxSLS = AddBox(GroupProductionModels, "ChBoxSLS", "Output model for SLS printers", false,
                    "!Ostrava_Save_ChkBoxOutputModelSLS");
  ChBoxSLA = AddBox(GroupProductionModels, "ChBoxSLA", "Output model for SLA printers", true,
                    "!Ostrava_Save_ChkBoxOutputModelSLA");

  GroupVisualizationModels =
      ColumnGroup(this, "GroupVisualizationModels", "Visualization Models", "!Ostrava_Save_GroupVisualizationModels",
                  kMargin + kColumnWidth + kGap, kColumnWidth);
  ChBoxOutputModel =
      AddBox(GroupVisualizationModels, "ChBoxOutputModel", "Shell", false, "!Ostrava_Save_ChkBoxOutputModel");
  ChBoxFaceplate =
      AddBox(GroupVisualizationModels, "ChBoxFaceplate", "Faceplate", false, "!Ostrava_Save_ChkBoxFaceplate");
  ChBoxComponents =
      AddBox(GroupVisualizationModels, "ChBoxComponents", "Components", false, "!Ostrava_Save_ChkBoxComponents");

  BtnOK = NewButton(this, "BtnOK", "&OK", "!Ostrava_Save_BtnOK");
  BtnOK->setDefault(true);
  BtnCancel = NewButton(this, "BtnCancel", "&Cancel", "!Ostrava_Save_BtnCancel");
  for (QPushButton* button : {BtnOK, BtnCancel}) button->resize(75, 25);
  // OK goes through BtnOKClick instead of straight to accept, so that the boxes are stored before
  // the form closes.
  connect(BtnOK, &QPushButton::clicked, this, [this] { BtnOKClick(); });
  connect(BtnCancel, &QPushButton::clicked, this, &QDialog::reject);

  FitGroups({GroupSettings, GroupStorageFiles, GroupProductionModels, GroupVisualizationModels},
            [this] { GroupSettingsCollapse(); });
  // ColumnGroup sized the groups while they were empty. Their heights are taken again now that
  // they hold their controls, before the layout step reads them.
  for (TvoGroup* group : {GroupSettings, GroupStorageFiles, GroupProductionModels, GroupVisualizationModels})
    group->resize(group->width(), group->GetHeight());
  // The width has to be set before the layout step, which places the buttons from the right edge:
  // Cancel at 481 - 8 - 75 = 398 and OK at 398 - 5 - 75 = 318.
  setFixedWidth(fullWidth + 2 * kMargin);
  GroupSettingsCollapse();
}

TEKSkinModellingSaveForm::~TEKSkinModellingSaveForm() = default;

void TEKSkinModellingSaveForm::showEvent(QShowEvent* event) {
  // Loading happens at each show event, before the base class handles it, so stored values replace
  // ticks left from an earlier, cancelled showing.
  FormShow();
  QDialog::showEvent(event);
}

void TEKSkinModellingSaveForm::FormShow() {
  TRegistry user(TRegistryRoot::rrCurrentUser);
  TRegistry machine(TRegistryRoot::rrLocalMachine);
  TRegistry* source = nullptr;
  // The two keys are never merged: once the user's key opens, the machine-wide one is not
  // consulted, even for values the user's key lacks.
  if (user.OpenKeyReadOnly(kOstravaSaveSettingsKey))
    source = &user;
  else if (machine.OpenKeyReadOnly(kOstravaSaveSettingsKey))
    source = &machine;
  if (!source) return;
  for (const TStoredBox& stored : kStoredBoxes) {
    // The store is outside input: a value that is missing or no number
    // leaves its box as it is and the rest are still read.
    if (!source->ValueExists(stored.Value)) continue;
    try {
      (this->*stored.Box)->setChecked(source->ReadBool(stored.Value));
    } catch (const ERegistryException&) {
    }
  }
}

void TEKSkinModellingSaveForm::BtnOKClick() {
  TRegistry user(TRegistryRoot::rrCurrentUser);
  // The try block spans the whole loop, so the first failing write ends the storing; values
  // written before it stay.
  try {
    if (user.OpenKey(kOstravaSaveSettingsKey, /*canCreate=*/true))
      for (const TStoredBox& stored : kStoredBoxes) user.WriteBool(stored.Value, (this->*stored.Box)->isChecked());
  } catch (const ERegistryException& e) {
    // The save goes on with the choices shown; only keeping them failed.
    ShowMessageWide(e.what());
  }
  // This stands outside the try block, so the form closes with mrOk whether or not the choices
  // were stored.
  done(mrOk);
}

void TEKSkinModellingSaveForm::GroupSettingsCollapse() {
  // This is the first row below the widget, y plus height, one more than QRect::bottom() would
  // give.
  auto bottom = [](const QWidget* w) { return w->y() + w->height(); };
  // The order matters, as each move reads positions set by the ones before: the second row hangs
  // on Settings, and Production Models on Storage Files.
  GroupStorageFiles->move(GroupStorageFiles->x(), bottom(GroupSettings) + kGap);
  GroupVisualizationModels->move(GroupVisualizationModels->x(), GroupStorageFiles->y());
  GroupProductionModels->move(GroupProductionModels->x(), bottom(GroupStorageFiles) + kGap);
  // Either column may be the taller one, depending on what is folded. If the lower edge is 200,
  // the buttons start at 205 and the form is 200 + 25 + 10 = 235 high, which leaves 5 pixels under
  // them.
  const int lower = std::max(bottom(GroupProductionModels), bottom(GroupVisualizationModels));
  BtnCancel->move(width() - kMargin - BtnCancel->width(), lower + kGap);
  BtnOK->move(BtnCancel->x() - kGap - BtnOK->width(), lower + kGap);
  // The client area: the window frame is the window system's, outside it.
  setFixedHeight(lower + BtnOK->height() + 10);
}
