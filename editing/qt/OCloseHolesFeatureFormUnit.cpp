/*
 * Lets the user close holes, connect boundaries or swap triangles and surfaces, with one operation
 * object serving both rebuilds and mouse clicks. The index of the type box is the mode; from mode
 * 2 up, clicks in the view go to the operation and act on the output model at once. RefreshMode()
 * is the common path after a change of mode or selection: it brings the models, the visible groups
 * and the list into line. The tree-file extension at the end saves the clicked items, so that a
 * rebuild from the tree can repeat them.
 */
#include "editing/qt/OCloseHolesFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>
#include <memory>
#include <optional>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Streams.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOCloseHolesFeatureForm);

TOCloseHolesFeatureForm::TOCloseHolesFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Close hole feature"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCloseHoles_Caption"));
  QWidget* p = PanelSettings;
  auto* settings = new QVBoxLayout(p);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(p, "LabelType", "Type:"));
  // The order of the entries is the mode number used in the tests below: 0 and 1 close all holes,
  // 2 and 3 work on selected items, 4 and 5 swap. A new entry in between would shift the modes.
  ComboBoxType = NewComboBox(p, "ComboBoxType",
                             {"Close all (best split)", "Close all (best local angle)", "Close selected",
                              "Connect selected", "Swap triangle", "Swap surfaces"},
                             1);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);

  GroupBoxAngles = new QGroupBox(QStringLiteral(" Local angular limits "), p);
  GroupBoxAngles->setObjectName(QStringLiteral("GroupBoxAngles"));
  auto* angles = new QGridLayout(GroupBoxAngles);
  EditAngle1 = NewRangeEdit<TPBNumEdit>(GroupBoxAngles, "EditAngle1", 0, 180, 89.9, 2);
  AddRow(angles, "LabelAngle1", "| Angle 1 | , <", EditAngle1, NewLabel(GroupBoxAngles, "LabelDegree1", "o"));
  EditAngle2 = NewRangeEdit<TPBNumEdit>(GroupBoxAngles, "EditAngle2", 0, 180, 120, 0);
  AddRow(angles, "LabelAngle2", "Angle 2 , <", EditAngle2, NewLabel(GroupBoxAngles, "LabelDegree2", "o"));
  ChBoxLinkToOthers = NewCheckBox(GroupBoxAngles, "ChBoxLinkToOthers", "Link to other boundaries", true);
  angles->addWidget(ChBoxLinkToOthers, angles->rowCount(), 0, 1, 3);
  EditMaxBoundarySize = NewSpinEdit(GroupBoxAngles, "EditMaxBoundarySize", 0, 100000000, 20);
  AddRow(angles, "LabelMaxBoundarySize", "Max boundary size", EditMaxBoundarySize);
  settings->addWidget(GroupBoxAngles);

  GroupBoxSelection = new QGroupBox(QStringLiteral(" Selection items "), p);
  GroupBoxSelection->setObjectName(QStringLiteral("GroupBoxSelection"));
  auto* selection = new QVBoxLayout(GroupBoxSelection);
  ListBoxSelectionItems = new QListWidget(GroupBoxSelection);
  ListBoxSelectionItems->setObjectName(QStringLiteral("ListBoxSelectionItems"));
  ListBoxSelectionItems->setFixedHeight(90);
  selection->addWidget(ListBoxSelectionItems);
  auto* buttons = new QHBoxLayout;
  BtnRemoveLast = NewButton(GroupBoxSelection, "BtnRemoveLast", "Remove last", "!Mordana_OCloseHoles_BtnRemoveLast");
  BtnClear = NewButton(GroupBoxSelection, "BtnClear", "Clear", "!Mordana_OCloseHoles_BtnClear");
  buttons->addWidget(BtnRemoveLast);
  buttons->addWidget(BtnClear);
  selection->addLayout(buttons);
  // Matches the starting mode 1, which shows the angles but no selection; RefreshMode() decides
  // from then on.
  GroupBoxSelection->hide();
  settings->addWidget(GroupBoxSelection);
  LabelBoundaryCount = NewLabel(p, "LabelBoundaryCount", "Boundary count: ");
  LabelBoundaryCount->hide();
  settings->addWidget(LabelBoundaryCount);
  settings->addStretch(1);

  // Connected after the controls are filled, so setting the starting entry does not call the
  // handler on a half-built form.
  connect(ComboBoxType, &QComboBox::currentIndexChanged, this, [this] { ComboBoxTypeChange(); });
  connect(BtnClear, &QPushButton::clicked, this, [this] { BtnClearClick(); });
  connect(BtnRemoveLast, &QPushButton::clicked, this, [this] { BtnRemoveLastClick(); });
}

TOCloseHolesFeatureForm::~TOCloseHolesFeatureForm() = default;

TCloseHolesSettings TOCloseHolesFeatureForm::Settings() const {
  TCloseHolesSettings s;
  s.Mode = ComboBoxType->currentIndex();
  s.Angle1 = static_cast<double>(EditAngle1->GetValue());
  s.Angle2 = static_cast<double>(EditAngle2->GetValue());
  s.LinkToOthers = ChBoxLinkToOthers->isChecked();
  s.MaxBoundarySize = static_cast<int32_t>(EditMaxBoundarySize->GetValue());
  return s;
}

void TOCloseHolesFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to close hole(s) (%s)", ""};
  // While the form shows, the rebuild works on the output as the clicks
  // left it; from the tree it starts from the input again.
  const bool hidden = !isVisible();
  cycle.RestoreInput = hidden;
  cycle.Operate = [this, hidden](TSysModel& output, TGauge* gauge) {
    FOperation.Settings = Settings();
    FOperation.Run(output, FInputModel, gauge, hidden);
  };
  RunRebuildCycle(cycle);
}

// The base class sees each click first. After that only the left button counts, and only with a
// document to find the ray and an output model to work on.
void TOCloseHolesFeatureForm::MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TOFeatureForm::MouseDown(button, shift, x, y);
  if (button != mbLeft || !FAssemblyForm || !FOutputModel) return;
  FOperation.Settings = Settings();
  // The two modes that close all holes take no clicks; they work through the rebuild.
  if (FOperation.Settings.Mode < 2) return;
  TVector3f origin{}, direction{};
  // Turns the window position into a ray, given by origin and direction, which the operation uses
  // to find the clicked item.
  FAssemblyForm->ModelPointAt(origin, direction, FOutputModel, x, y);
  // A click that Click() turns down ends here, without a redraw or a new list.
  if (!FOperation.Click(*FOutputModel, origin, direction, shift.Contains(ssCtrl))) return;
  // The output may have changed under the view, so it is marked for fresh rendering before the
  // redraw is asked for.
  FOutputModel->RenderInvalid = 1;
  FAssemblyForm->Redraw();
  RefreshSelectionList();
}

// Brings everything that depends on the mode up to date. It can be called without models; then
// only the controls are adjusted.
void TOCloseHolesFeatureForm::RefreshMode() {
  // Hidden first, so the count appears only in mode 1 with both models present and no old number
  // stays in the other modes.
  LabelBoundaryCount->hide();
  FOperation.Settings = Settings();
  const int32_t mode = FOperation.Settings.Mode;
  if (FInputModel && FOutputModel) {
    const int32_t loops = FOperation.RefreshMode(*FInputModel, *FOutputModel);
    if (mode == 1) {
      LabelBoundaryCount->setText(QStringLiteral("Boundary count: %1").arg(loops));
      LabelBoundaryCount->show();
    }
    FOutputModel->RenderInvalid = 1;
  }
  // Mode 0 hides both groups, 1 shows the angles, 2 shows both and 3 only the selection. Modes 4
  // and 5 leave the groups as they were: going from 2 to 4 keeps both in view.
  if (mode <= 3) {
    GroupBoxAngles->setVisible(mode == 1 || mode == 2);
    GroupBoxSelection->setVisible(mode == 2 || mode == 3);
  }
  if (mode == 2 || mode == 3) RefreshSelectionList();
  // The groups shown changed: the form takes the height they need.
  if (PanelSettings->layout()) PanelSettings->layout()->activate();
  // The inner layout is settled above before the tab control and then the form take their new
  // size; in another order adjustSize() could work with the old heights.
  TC1->updateGeometry();
  if (layout()) layout()->activate();
  adjustSize();
  if (FAssemblyForm) FAssemblyForm->Redraw();
}

// Builds the list anew from the number of selected items, so line i always stands for item i,
// counted from 1. The number is padded to two places: the third line reads "Item ( 3)".
void TOCloseHolesFeatureForm::RefreshSelectionList() {
  ListBoxSelectionItems->clear();
  for (int32_t i = 1; i <= FOperation.voSelectionComponentA1.Count; ++i) {
    char line[32];
    std::snprintf(line, sizeof line, "Item (%2d)", static_cast<int>(i));
    ListBoxSelectionItems->addItem(QString::fromLatin1(line));
  }
}

// Reading a tree file fills the selection without touching the list box, so the controls are
// brought into line when the form is shown.
void TOCloseHolesFeatureForm::FormShow() {
  TOFeatureForm::FormShow();
  RefreshMode();
}

void TOCloseHolesFeatureForm::ComboBoxTypeChange() {
  // While the form is loading, a change of the type box comes from the stored state and not from
  // the user, so it must not clear the selection.
  if (FLoading) return;
  // Items clicked in one mode are not carried over into another.
  FOperation.voSelectionComponentA1.ClearSelections();
  RefreshMode();
}

void TOCloseHolesFeatureForm::BtnClearClick() {
  FOperation.voSelectionComponentA1.ClearSelections();
  RefreshMode();
}

void TOCloseHolesFeatureForm::BtnRemoveLastClick() {
  // On an empty selection nothing is deleted, but the display is still refreshed.
  if (FOperation.voSelectionComponentA1.Count > 0) FOperation.voSelectionComponentA1.DeleteLast();
  RefreshMode();
}

namespace {

// Gives null when the item holds no form or one of another class; both hooks below rely on that.
TOCloseHolesFeatureForm* OCloseHolesFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOCloseHolesFeatureForm*>(item.GetData());
}

// Behind the controls, the clicked boundaries or vertices as their rays,
// which the next rebuild from the tree replays on its output.
TTreeFileExtensionHooks ClickedItemsExtension() {
  TTreeFileExtensionHooks hooks;
  // For an item without this form no extension is written; an empty selection still gives one,
  // holding whatever SaveToStream() writes for it.
  hooks.Write = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) -> std::optional<TTreeFileRecordExtension> {
    TOCloseHolesFeatureForm* form = OCloseHolesFeatureFormFormOf(item);
    if (!form) return std::nullopt;
    TMemoryStream clicks;
    form->Operation().voSelectionComponentA1.SaveToStream(clicks);
    return TTreeFileRecordExtension{1, clicks.TakeBytes()};
  };
  hooks.Read = [](TFeatureTreeItem& item, const TTreeFileRecordExtension& extension) {
    TOCloseHolesFeatureForm* form = OCloseHolesFeatureFormFormOf(item);
    // An extension without data leaves the present selection alone instead of clearing it.
    if (!form || extension.Data.empty()) return;
    TvoSelectionComponentA& clicks = form->Operation().voSelectionComponentA1;
    // The old items and model pointers go before the loading, so the stored rays are not mixed
    // with earlier clicks or tied to the models of an earlier run.
    clicks.ClearSelections();
    clicks.IModel = nullptr;
    clicks.OModel = nullptr;
    TReadOnlyMemoryStream stream(extension.Data);
    clicks.LoadFromStream(stream);
  };
  return hooks;
}

}  // namespace

// Registers the class name for creation by the document, and a record that holds the form's own
// component state followed by the clicked items.
void RegisterCloseHolesForm() {
  RegisterFeatureClass("TOCloseHolesFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCloseHolesFeatureForm>(document); });
  RegisterTreeFileKind(afOCloseHoles, OwnComponentStateRecord(ClickedItemsExtension()));
}

namespace {
// Runs the registration during static initialisation; the value itself carries no information.
const bool kOCloseHolesFeatureFormRegistered = (RegisterCloseHolesForm(), true);
}  // namespace
