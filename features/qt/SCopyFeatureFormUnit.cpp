/*
 * Provides two editors for copying a model and one form for a new model. TSCopyFeatureBaseForm
 * keeps no link of its own: its buttons ask the TSCopyFeature to select a model and the label
 * reads the name back. TSCopyFeatureForm holds the link itself, registers its tree item as a
 * dependant of the linked node, and copies the geometry in Rebuild. Its link pointers can outlive
 * the node, so LinkedItem must confirm them against the tree before they are used.
 */
#include "features/qt/SCopyFeatureFormUnit.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

#include "features/FeatureTree.h"
#include "features/SCopyFeatureUnit.h"
#include "features/qt/FeatureWindowsQt.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "view/qt/voGroupControlUnit.h"

WB_REGISTER_CLASS(TSCopyFeatureForm);
WB_REGISTER_CLASS(TSNewModelFeatureForm);

// ---- The copy feature's editor

TSCopyFeatureBaseForm::TSCopyFeatureBaseForm(TComponent* owner, QWidget* window) : TSFeatureBaseForm(owner, window) {
  setWindowTitle(QStringLiteral("Copy"));
  auto* client = new QVBoxLayout(ClientPanel);
  client->setContentsMargins(0, 0, 0, 0);
  GroupSettings = NewGroup(ClientPanel, "GroupSettings", "Settings", "!Mordana_Common_GroupSettings");
  auto* group = new QVBoxLayout(GroupSettings);
  auto* row = new QHBoxLayout;
  row->addWidget(NewLabel(GroupSettings, "lblModelCaption", "Model:"));
  lblModel = NewLabel(GroupSettings, "lblModel", "---");
  row->addWidget(lblModel, 1);
  group->addLayout(row);
  auto* buttons = new QHBoxLayout;
  btnSetModel = NewButton(GroupSettings, "btnSetModel", "Set", nullptr);
  btnSetOriginalModel = NewButton(GroupSettings, "btnSetOriginalModel", "Set original", nullptr);
  buttons->addWidget(btnSetModel);
  buttons->addWidget(btnSetOriginalModel);
  buttons->addStretch(1);
  group->addLayout(buttons);
  client->addWidget(GroupSettings);
  FitGroups({GroupSettings}, [this] { GroupSettingsCollapse(); });
  connect(btnSetModel, &QPushButton::clicked, this, [this] { BtnSetModelClick(); });
  connect(btnSetOriginalModel, &QPushButton::clicked, this, [this] { BtnSetOriginalModelClick(); });
}

// Null when there is no feature or it is of another type; the callers test for that.
TSCopyFeature* TSCopyFeatureBaseForm::CopyFeature() const { return dynamic_cast<TSCopyFeature*>(GetFeature()); }

void TSCopyFeatureBaseForm::RefreshLabel() {
  TSCopyFeature* feature = CopyFeature();
  lblModel->setText(QString::fromStdString(feature ? feature->LinkedName() : std::string("None")));
}

void TSCopyFeatureBaseForm::GetSettingsFromFeature() {
  FLoadingSettings = true;
  RefreshLabel();
  FLoadingSettings = false;
}

// The label is refreshed even if the selection changed nothing, as it is read from the feature and
// not from the click. The two buttons differ only in the wholeBranch argument.
void TSCopyFeatureBaseForm::BtnSetModelClick() {
  if (TSCopyFeature* feature = CopyFeature()) feature->SelectModel(/*wholeBranch=*/false);
  RefreshLabel();
}

void TSCopyFeatureBaseForm::BtnSetOriginalModelClick() {
  if (TSCopyFeature* feature = CopyFeature()) feature->SelectModel(/*wholeBranch=*/true);
  RefreshLabel();
}

// Works from the inside out: the panel's layout is recalculated first, then the form's, and only
// then does adjustSize shrink or grow the window to the new size hints.
void TSCopyFeatureBaseForm::GroupSettingsCollapse() {
  ClientPanel->layout()->activate();
  ClientPanel->updateGeometry();
  if (QLayout* form = layout()) form->activate();
  adjustSize();
}

void TSCopyFeatureBaseForm::FormShow() {
  if (FirstShow() && FAssemblyForm) FAssemblyForm->ApplyTheme(AsObject());
  TSFeatureBaseForm::FormShow();
}

// ---- The older copy form

namespace {

constexpr const char* kClickToAdd = "< click to add base model >";

}  // namespace

TSCopyFeatureForm::TSCopyFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("SCopyFeatureForm"));
  BtnApply->hide();
  auto* settings = new QVBoxLayout(PanelSettings);
  ListBoxBaseModel = new QListWidget(PanelSettings);
  ListBoxBaseModel->setObjectName(QStringLiteral("ListBoxBaseModel"));
  ListBoxBaseModel->setSelectionMode(QAbstractItemView::ExtendedSelection);
  // The colour 10526975 of the list: blue A0, green A0, red FF.
  ListBoxBaseModel->setStyleSheet(QStringLiteral("QListWidget { background-color: #FFA0A0; }"));
  ListBoxBaseModel->addItem(QString::fromLatin1(kClickToAdd));
  ListBoxBaseModel->setMaximumHeight(60);
  settings->addWidget(ListBoxBaseModel);
  ChBoxCopyAttr = NewCheckBox(PanelSettings, "ChBoxCopyAttr", "Copy attributes", false);
  ChBoxLoadFromList = NewCheckBox(PanelSettings, "ChBoxLoadFromList", "Load from list procedure", false);
  // The copy record in PartSourceRecordsUnit refers to this check box by the same text, so
  // renaming one without the other breaks the stored setting.
  ChBoxClearRefModel = NewCheckBox(PanelSettings, "ChBoxClearRefModel", "Clear ref model", false);
  for (QCheckBox* box : {ChBoxCopyAttr, ChBoxLoadFromList, ChBoxClearRefModel}) settings->addWidget(box);
  settings->addStretch(1);
}

// Withdraws the dependant entry, so the linked node is not left with one for a form that is gone.
TSCopyFeatureForm::~TSCopyFeatureForm() { DropLink(); }

// Walks the tree by index until it meets the remembered item or runs out. FLinkedItem is only
// compared, not dereferenced, because it may point to a deleted item. The check of GetData catches
// a new item that happens to sit at the old address.
TFeatureTreeItem* TSCopyFeatureForm::LinkedItem() const {
  TObject* linked = FLinkedForm ? FLinkedForm : FLinkedObject;
  if (!linked || !FLinkedItem || !FAssemblyForm) return nullptr;
  // The node may have been deleted since: the link holds only while its
  // item is still in the tree with the same feature.
  for (int32_t i = 0;; ++i) {
    TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i);
    if (!item) return nullptr;
    if (item == FLinkedItem) return item->GetData() == linked ? item : nullptr;
  }
}

// The node is told only if it is still in the tree, but the pointers are cleared in either case.
// They are cleared last because LinkedItem needs them.
void TSCopyFeatureForm::DropLink() {
  if (TFeatureTreeItem* item = LinkedItem(); item && FTreeItem)
    if (IFeatureInterface* node = GetItemFeatureInterface(item)) node->RemoveDependant(FTreeItem);
  FLinkedForm = nullptr;
  FLinkedObject = nullptr;
  FLinkedItem = nullptr;
}

void TSCopyFeatureForm::ReleaseLink() {
  DropLink();
  ListBoxBaseModel->clear();
}

// Accepts only model nodes and model objects, and ignores null, which a stored reference may
// resolve to. All checks come before DropLink, so a refused item leaves the present link intact.
// Just one of FLinkedForm and FLinkedObject is set afterwards.
void TSCopyFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item) return;
  const auto kind = static_cast<TAssyFeature>(item->GetImageIndex());
  if (kind != afPModel && kind != afPModelFeature) return;
  IFeatureInterface* node = GetItemFeatureInterface(item);
  if (!node) return;
  DropLink();
  if (kind == afPModel)
    FLinkedForm = item->GetData();
  else
    FLinkedObject = item->GetData();
  FLinkedItem = item;
  ListBoxBaseModel->clear();
  ListBoxBaseModel->addItem(QString::fromStdString(item->GetText()));
  // A form without a tree item has nothing to register; DropLink makes the same test before
  // removing.
  if (FTreeItem) node->AddDependant(FTreeItem);
}

// Copies the linked node's model into the model of the tree item that follows this form's own.
// With no link nothing is copied, yet the rebuild still counts as successful. Success is set to
// false up front and to true only after EndRebuild.
void TSCopyFeatureForm::Rebuild() {
  if (AnInputNeedsRebuild()) return;
  SetRebuildSucceeded(/*value=*/false);
  try {
    BeginRebuild(1);
    if (TFeatureTreeItem* linked = LinkedItem(); linked && FAssemblyForm) {
      TSysModel* source = FAssemblyForm->GetItemModel(linked);
      TSysModel* destination = FTreeItem ? FAssemblyForm->GetItemModel(FTreeItem->GetNext()) : nullptr;
      FOutputModel = destination;
      // A model must not be copied onto itself: with the clear option on, the shared model would
      // then be emptied.
      if (source && destination && source != destination) {
        if (ChBoxLoadFromList->isChecked())
          destination->AssignWelded(*source, FAssemblyForm->GetGauge());
        else
          destination->Assign(*source);
        // Clearing has to follow the copy, as it empties the model just read. The effect is to
        // move the geometry instead of duplicating it.
        if (ChBoxClearRefModel->isChecked()) source->Clear();
        // Marks the changed model for redrawing; it is reached only when a copy was made.
        destination->RenderInvalid = 1;
      }
    }
    EndRebuild(1);
    SetRebuildSucceeded(/*value=*/true);
  } catch (const std::exception& e) {
    SetRebuildSucceeded(/*value=*/false);
    // An exception skips EndRebuild, so the state is set here by hand before the message is shown.
    SetState(rsRebuilding);
    ShowMessageWide(Format("Unable to copy model (%s), try to change input", {std::string(e.what())}));
  }
}

// ---- The new-model form

TSNewModelFeatureForm::TSNewModelFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TSFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("New Model"));
}

// Runs the rebuild steps without making any geometry itself. The handler need not reset the
// success flag, which has been false since before the try block.
void TSNewModelFeatureForm::Rebuild() {
  if (AnInputNeedsRebuild()) return;
  SetRebuildSucceeded(/*value=*/false);
  try {
    BeginRebuild(1);
    EndRebuild(1);
    SetRebuildSucceeded(/*value=*/true);
  } catch (const std::exception& e) {
    SetState(rsRebuilding);
    ShowMessageWide(Format("Unable to create new model (%s)", {std::string(e.what())}));
  }
}
