/*
 * Cuts or joins the incoming model with linked cavity models and can place a top model through a
 * linked transform. Nodes dropped on the form go through AddFeatureLink, which uses the node's
 * kind and the current tab to choose between the cavity slots and the transform reference. Rebuild
 * gathers the live links and the control values and hands them to FOperation. The tree-file record
 * parks its references on reading, and ResolveParkedReferences replays them as drops, switching
 * tabs so that each is accepted.
 */
#include "editing/qt/OCavityFeatureFormUnit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "editing/FeatureMatrixUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/OFeatureUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "meshops/puCavityComponentB.h"
#include "platform/Gauge.h"
#include "view/qt/ValueEdits.h"

WB_REGISTER_CLASS(TOCavityFeatureForm);

namespace {

constexpr const char* kOCavityFeatureFormUnableToPerform =
    "Unable to perform cavity (%s), try to reposition/replace objects";
// The code ListBoxCavityModelsKeyDown expects. Qt::Key_Delete has another value, so eventFilter
// translates before calling it.
constexpr int32_t kDeleteKey = 46;

}  // namespace

TOCavityFeatureForm::TOCavityFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Cavity"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCavity_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(NewLabel(PanelSettings, "LabelType", "Type:"));
  // The index is used as the operation type, both in Settings() and in the tree file, so the order
  // must stay. It differs from the Boolean editor's list: 0 is "And" here but "Add" there.
  ComboBoxType = NewComboBox(PanelSettings, "ComboBoxType", {"And", "Or", "Sub"}, 0);
  typeRow->addWidget(ComboBoxType, 1);
  settings->addLayout(typeRow);
  auto* models = new QGroupBox(QStringLiteral(" Cavity model(s) "), PanelSettings);
  models->setObjectName(QStringLiteral("GroupBoxCavityModels"));
  auto* modelRows = new QVBoxLayout(models);
  ListBoxCavityModels = NewLinkListBox(models, "ListBoxCavityModels", 90);
  modelRows->addWidget(ListBoxCavityModels);
  settings->addWidget(models);
  ChBoxCleanAfterCavity = NewCheckBox(PanelSettings, "ChBoxCleanAfterCavity", "Clean model after cavity", false);
  settings->addWidget(ChBoxCleanAfterCavity);
  settings->addStretch(1);

  // General: "Check watertight" in place of "Only selected".
  ChBoxOnlySelected->hide();
  CheckBox_watertight = NewCheckBox(GroupGeneral, "CheckBox_watertight", "Check watertight", false);
  GroupGeneral->layout()->addWidget(CheckBox_watertight);

  PanelHA1 = new QWidget(TC1);
  PanelHA1->setObjectName(QStringLiteral("PanelHA1"));
  TC1->addTab(PanelHA1, QStringLiteral("HA1"));
  auto* ha1 = new QVBoxLayout(PanelHA1);
  ChBoxEnableCuttingLimits = NewCheckBox(PanelHA1, "ChBoxEnableCuttingLimits", "Enable cutting limits", false);
  ha1->addWidget(ChBoxEnableCuttingLimits);
  auto* transform = new QGroupBox(QStringLiteral(" Top model transform"), PanelHA1);
  transform->setObjectName(QStringLiteral("GroupBoxTopModelTransform"));
  auto* transformRows = new QVBoxLayout(transform);
  ListBoxTopModelTransformRef = NewLinkListBox(transform, "ListBoxTopModelTransformRef", 24);
  transformRows->addWidget(ListBoxTopModelTransformRef);
  ha1->addWidget(transform);
  auto* margin = new QGridLayout;
  // Negative margins are allowed, down to -1000.
  EditExtraMargin = NewRangeEdit<TPBNumEdit>(PanelHA1, "EditExtraMargin", -1000, 1000, 0.05, 2, 0.01);
  AddRow(margin, "LabelExtraMargin", "Extra margin", EditExtraMargin, NewLabel(PanelHA1, "LabelExtraMarginUnit", "mm"));
  ha1->addLayout(margin);
  ha1->addStretch(1);

  // The lists receive their own key presses, so the form has to filter their events to see Delete.
  for (QListWidget* list : {ListBoxCavityModels, ListBoxTopModelTransformRef}) list->installEventFilter(this);
  connect(TC1, &QTabWidget::currentChanged, this, [this](int index) { TC1Change(index); });
  // The signal reports only later changes of tab, so the starting state is set by a direct call.
  TC1Change(TC1->currentIndex());
}

TOCavityFeatureForm::~TOCavityFeatureForm() = default;

// The combo box itself holds the type; there is no second copy that could drift from it.
int32_t TOCavityFeatureForm::GetTypeIndex() const { return ComboBoxType->currentIndex(); }
void TOCavityFeatureForm::SetTypeIndex(int32_t index) { ComboBoxType->setCurrentIndex(index); }

// Takes a snapshot of the controls, so the operation works on plain values and does not touch
// widgets for its settings.
TCavitySettings TOCavityFeatureForm::Settings() const {
  TCavitySettings s;
  s.TypeIndex = GetTypeIndex();
  s.CheckWatertight = CheckBox_watertight->isChecked();
  s.CleanAfterCavity = ChBoxCleanAfterCavity->isChecked();
  s.EnableCuttingLimits = ChBoxEnableCuttingLimits->isChecked();
  s.ExtraMargin = static_cast<float>(EditExtraMargin->GetValue());
  return s;
}

void TOCavityFeatureForm::TC1Change(int index) { PanelHA1->setVisible(index == tabHA1); }

// Returning true consumes the key, so the list does not handle it as well. All other events go on
// to the base class.
bool TOCavityFeatureForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete &&
      (watched == ListBoxCavityModels || watched == ListBoxTopModelTransformRef)) {
    ListBoxCavityModelsKeyDown(kDeleteKey);
    return true;
  }
  return TOFeatureForm::eventFilter(watched, event);
}

// A slot out of range, an empty slot and a node that has left the tree all give null.
TFeatureTreeItem* TOCavityFeatureForm::CavityModelItem(int32_t slot) const {
  return slot >= 0 && slot < kSlots ? LiveLinkItem(FAssemblyForm, FCavityModels[static_cast<size_t>(slot)]) : nullptr;
}
TFeatureTreeItem* TOCavityFeatureForm::TopModelTransformItem() const {
  return LiveLinkItem(FAssemblyForm, FTopModelTransform);
}
TFeatureTreeItem* TOCavityFeatureForm::TopModelTransformationItem() const {
  return LiveLinkItem(FAssemblyForm, FTopModelTransformation);
}

// The list holds at most this one line, since each call clears it first. The item must not be
// null, because its text is read directly.
void TOCavityFeatureForm::ShowTopModelTransform(TFeatureTreeItem* item) {
  ListBoxTopModelTransformRef->clear();
  ListBoxTopModelTransformRef->addItem(QString::fromStdString(item->GetText()));
}

// An afOTransform node is taken only on the HA1 tab, an afOTransformation node on any tab, and
// model nodes only on the Settings tab. Other combinations are ignored, as is a model node when
// every slot is taken.
void TOCavityFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData()) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  const int tab = TC1->currentIndex();
  // Either kind of model node: a file opened into the tree is a model feature.
  if (IsModelNodeKind(kind) && tab == tabSettings) {
    // All slots are searched for the node before a free one is chosen; otherwise a node in slot 2
    // could be linked a second time into an emptied slot 0.
    for (int32_t slot = 0; slot < kSlots; ++slot)
      if (CavityModelItem(slot) == item) return;
    for (int32_t slot = 0; slot < kSlots; ++slot) {
      if (CavityModelItem(slot)) continue;
      SetFormLink(FCavityModels[static_cast<size_t>(slot)], item, FTreeItem);
      ListBoxCavityModels->addItem(QString::fromStdString(item->GetText()));
      return;
    }
  } else if ((kind == afOTransform && tab == tabHA1) || kind == afOTransformation) {
    // The earlier reference goes, so that the form stops waiting for a
    // transform it no longer reads.
    UnlinkTopModelTransform();
    // Both references were dropped just above, so at most one of the two is set at a time.
    SetFormLink(kind == afOTransform ? FTopModelTransform : FTopModelTransformation, item, FTreeItem);
    ShowTopModelTransform(item);
  }
}

void TOCavityFeatureForm::ListBoxCavityModelsKeyDown(int32_t key) {
  if (key == kDeleteKey) RemoveSelectedCavityModels();
}

void TOCavityFeatureForm::RemoveSelectedCavityModels() {
  std::vector<std::string> captions;
  // Rows are visited from the bottom because removing one shifts those below it: taking row 1
  // first would turn row 2 into row 1 and the loop would miss it. takeItem hands the row to the
  // caller, hence the delete.
  for (int row = ListBoxCavityModels->count() - 1; row >= 0; --row) {
    if (!ListBoxCavityModels->item(row)->isSelected()) continue;
    captions.push_back(ListBoxCavityModels->item(row)->text().toStdString());
    delete ListBoxCavityModels->takeItem(row);
  }
  // Each line takes the first slot, in slot order, that shows its caption.
  for (const std::string& caption : captions)
    for (TFormLink& link : FCavityModels)
      if (TFeatureTreeItem* linked = LiveLinkItem(FAssemblyForm, link); linked && linked->GetText() == caption) {
        DropFormLink(FAssemblyForm, link, FTreeItem);
        // One selected line drops one link. Two selected lines with the same caption drop two,
        // because the first slot no longer has a live link when the second line is matched.
        break;
      }
}

// Discards the intersections and small collision items held by the component inside FOperation;
// links and settings are untouched.
void TOCavityFeatureForm::ClearCutCaches() {
  FOperation.Component().ClearIntersections();
  FOperation.Component().ClearSmallCollisionItems();
}

// Visits every slot, live or not, so a gap left by a removed model does not end the clearing
// early.
void TOCavityFeatureForm::UnlinkAllCavityModels() {
  for (TFormLink& link : FCavityModels) DropFormLink(FAssemblyForm, link, FTreeItem);
  ListBoxCavityModels->clear();
}

void TOCavityFeatureForm::ClearCavityModelList() {
  ListBoxCavityModels->clear();
  for (TFormLink& link : FCavityModels) {
    if (!LiveLinkItem(FAssemblyForm, link)) break;
    DropFormLink(FAssemblyForm, link, FTreeItem);
  }
}

// Drops both kinds of reference, so callers need not know which one is set. The list box is not
// cleared here; AddFeatureLink refills it right after.
void TOCavityFeatureForm::UnlinkTopModelTransform() {
  DropFormLink(FAssemblyForm, FTopModelTransform, FTreeItem);
  DropFormLink(FAssemblyForm, FTopModelTransformation, FTreeItem);
}

// Finds the model to place and its matrix. An afOTransform link is preferred and the
// transformation link is the fallback. The model is the one entering that feature, so the matrix
// still has to be applied to it. A feature without IFeatureMatrix leaves top.Matrix as it was.
// False means no live link, and top is then unchanged.
bool TOCavityFeatureForm::TopModel(TCavityTopModel& top) const {
  TFeatureTreeItem* item = TopModelTransformItem();
  if (!item) item = TopModelTransformationItem();
  if (!item) return false;
  TObject* feature = item->GetData();
  if (auto* form = dynamic_cast<const TOFeatureForm*>(feature))
    top.Model = form->GetInputModel();
  else if (auto* object = dynamic_cast<const TOFeature*>(feature))
    top.Model = object->GetInputModel();
  if (auto* placement = dynamic_cast<const IFeatureMatrix*>(feature)) placement->GetMatrix(top.Matrix);
  return true;
}

void TOCavityFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // While the form shows, the first step reads the input itself.
  cycle.RestoreInput = !isVisible();
  cycle.InputCopyWhenHidden = true;
  cycle.Report = {TRebuildReportStyle::rsLevelDependent, kOCavityFeatureFormUnableToPerform, "",
                  /*SlotOnlyWhileVisible=*/true};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    // The operation can run without a gauge, so both progress steps test for one.
    if (gauge) gauge->SetProgress(GetProgressMin());
    // The array starts with null in every place and keeps slot positions: with only slots 0 and 2
    // linked, entry 1 stays null for the operation to receive.
    std::array<TSysModel*, kSlots> cutting{};
    for (int32_t slot = 0; slot < kSlots; ++slot)
      if (TFeatureTreeItem* item = CavityModelItem(slot))
        cutting[static_cast<size_t>(slot)] = FAssemblyForm->GetItemModel(item);
    // Lives on the stack, so the pointer given to Run is valid only during that call. Without a
    // linked transform Run gets null instead.
    TCavityTopModel top;
    const bool placed = TopModel(top);
    // Assigned on every run and before Run, so the cut follows the controls as they stand now.
    FOperation.Settings = Settings();
    FOperation.Run(output, GetInputModel(), cutting, placed ? &top : nullptr);
    if (gauge) gauge->SetProgress(GetProgressMax());
  };
  RunRebuildCycle(cycle);
}

void TOCavityFeatureForm::RegisterLanguageKeys(const std::string& filter) {
  TOFeatureForm::RegisterLanguageKeys(filter);
}

// The parked numbers are copied and zeroed first, so a repeated call adds none of them twice. The
// old cavity links go before the new ones arrive, which gives the stored models all slots; they
// then fill from the front and gaps close up.
void TOCavityFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  const std::array<int32_t, kSlots> models = ParkedCavityModels;
  const int32_t transform = ParkedTopModelTransform;
  ParkedCavityModels = {};
  ParkedTopModelTransform = 0;
  UnlinkAllCavityModels();
  // Each reference goes in by the tab its drop expects.
  TC1->setCurrentIndex(tabSettings);
  for (const int32_t reference : models)
    if (reference > 0) AddFeatureLink(context.ItemAt(reference));
  // AddFeatureLink would ignore an afOTransform node on any other tab. The form ends on the
  // Settings tab whatever was current before.
  TC1->setCurrentIndex(tabHA1);
  if (transform > 0) AddFeatureLink(context.ItemAt(transform));
  TC1->setCurrentIndex(tabSettings);
}

// ---- The tree-file record

namespace {

constexpr int32_t kOCavityFeatureFormBlockSize = 480;

TOCavityFeatureForm* OCavityFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOCavityFeatureForm*>(item.GetData());
}

// Describes one stored reference. The caller supplies how to find the linked node for writing and
// where to park the number when reading, so cavity slots and the transform share this code. Both
// functions are copied into the lambdas, which outlive this call.
TFixedField ReferenceField(int32_t offset, uint16_t firstVersion,
                           std::function<TFeatureTreeItem*(TOCavityFeatureForm&)> linked,
                           std::function<int32_t&(TOCavityFeatureForm&)> park) {
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Int32;
  field.FirstVersion = firstVersion;
  field.Get = [linked](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOCavityFeatureForm* form = OCavityFeatureFormFormOf(item)) value.Int = context.ReferenceOf(linked(*form));
    return value;
  };
  field.Set = [park](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOCavityFeatureForm* form = OCavityFeatureFormFormOf(item)) park(*form) = static_cast<int32_t>(value.Int);
  };
  return field;
}

TTreeFileKindHandler CavityRecord() {
  using T = TFixedFieldType;
  using Form = TOCavityFeatureForm;
  TFixedRecordLayout layout;
  layout.Kind = afOCavity;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.BlockSize = kOCavityFeatureFormBlockSize;
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(4, T::Int32, "ComboBoxType")};
  // Slots start at 8 and take four bytes each, so slot 4 covers 24 to 27. The next field begins at
  // 28, which leaves room for five slots; a larger kSlots would overlap it.
  for (int32_t slot = 0; slot < Form::kSlots; ++slot)
    layout.Fields.push_back(ReferenceField(
        8 + 4 * slot, 1, [slot](Form& form) { return form.CavityModelItem(slot); },
        [slot](Form& form) -> int32_t& { return form.ParkedCavityModels[static_cast<size_t>(slot)]; }));
  // This field and the two after it belong to version 2; a version 1 record carries only the
  // fields above.
  layout.Fields.push_back(ControlField(28, T::Bool, "ChBoxEnableCuttingLimits", 2));
  // The transformation feature is kept too: it is the reference the list
  // shows, and dropping it again links it on any tab.
  layout.Fields.push_back(ReferenceField(
      32, 2,
      [](Form& form) {
        // Both kinds of transform share this one number. On reading, the kind of the node it
        // refers to decides which link is set, so no extra flag is stored.
        TFeatureTreeItem* item = form.TopModelTransformItem();
        return item ? item : form.TopModelTransformationItem();
      },
      [](Form& form) -> int32_t& { return form.ParkedTopModelTransform; }));
  layout.Fields.push_back(ControlField(36, T::Single, "EditExtraMargin", 2));
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOCavityFeatureForm* form = OCavityFeatureFormFormOf(item)) form->ResolveParkedReferences(context);
  };
  return LoadingFixedRecord(layout);
}

}  // namespace

void RegisterCavityForm() {
  RegisterFeatureClass("TOCavityFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCavityFeatureForm>(document); });
  // The record is tied to the kind afOCavity, the same value the layout carries; the two must
  // agree.
  RegisterTreeFileKind(afOCavity, CavityRecord());
}

namespace {
// Its initialisation runs RegisterCavityForm at start-up, which makes the form and its record
// available.
const bool kOCavityFeatureFormRegistered = (RegisterCavityForm(), true);
}  // namespace
