/*
 * Collects model nodes in two lists of slots and, on a rebuild, appends their models to the model
 * passing through. A dropped node enters through AddFeatureLink, which picks the list from the
 * node's kind; Rebuild reads the slots back through LinkedItem, so a node that has left the tree
 * is passed over. The second half describes the form's fixed record in the tree file. Reading a
 * record only parks reference numbers, and ResolveParkedReferences later turns them into links
 * through the same AddFeatureLink.
 */
#include "editing/qt/OAppendFeatureFormUnit.h"

#include <QCheckBox>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>
#include <memory>
#include <vector>

#include "editing/OAppendOperationUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"

WB_REGISTER_CLASS(TOAppendFeatureForm);

TOAppendFeatureForm::TOAppendFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("OAppendFeatureForm"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OAppend_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  settings->addWidget(NewLabel(PanelSettings, "LabelAppendModels", "Append the following models:"));
  ListBoxAppendModels = new QListWidget(PanelSettings);
  ListBoxAppendModels->setObjectName(QStringLiteral("ListBoxAppendModels"));
  ListBoxAppendModels->setMinimumHeight(90);
  settings->addWidget(ListBoxAppendModels, 1);
  ChBoxIgnoreRebuildState = NewCheckBox(PanelSettings, "ChBoxIgnoreRebuildState", "Ignore Rebuild State", false);
  settings->addWidget(ChBoxIgnoreRebuildState);
  // Its click does what "Key feature" does; the rebuild reads the box.
  connect(ChBoxIgnoreRebuildState, &QCheckBox::toggled, this, [this] { ChBoxKeyFeatureClick(); });
}

TOAppendFeatureForm::~TOAppendFeatureForm() = default;

void TOAppendFeatureForm::DeclareProperties(TPropertyTable<TOAppendFeatureForm>& p) { WB_PROPERTY(IgnoreRebuildState); }

// A slot outside 0 to kSlots - 1 gives null instead of reading past the array, so callers can
// treat it like an empty slot.
TFeatureTreeItem* TOAppendFeatureForm::LinkedItem(bool forms, int32_t slot) const {
  if (slot < 0 || slot >= kSlots) return nullptr;
  return LiveLinkItem(FAssemblyForm, (forms ? FForms : FObjects)[static_cast<size_t>(slot)]);
}

// A slot whose node has left the tree counts as free: with slots 0 and 2 live, the next node goes
// into slot 1. When all forty slots of the matching list are taken, the node is dropped without a
// message.
void TOAppendFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TC1->currentIndex() != 0) return;
  const TAssyFeature kind = TAssyForm::KindOf(item);
  if (kind != afPModel && kind != afPModelFeature) return;
  // The search for a duplicate must finish before a free slot is taken. Merged into the loop
  // below, a node held in slot 2 would be linked again as soon as slot 0 became free.
  for (const bool forms : {true, false})
    for (int32_t slot = 0; slot < kSlots; ++slot)
      if (LinkedItem(forms, slot) == item) return;
  const bool forms = kind == afPModel;
  for (int32_t slot = 0; slot < kSlots; ++slot) {
    if (LinkedItem(forms, slot)) continue;
    SetFormLink((forms ? FForms : FObjects)[static_cast<size_t>(slot)], item, FTreeItem);
    ListBoxAppendModels->addItem(QString::fromStdString(item->GetText()));
    return;
  }
}

void TOAppendFeatureForm::ClearLinks() {
  ListBoxAppendModels->clear();
  for (auto* links : {&FForms, &FObjects})
    for (TFormLink& link : *links) DropFormLink(FAssemblyForm, link, FTreeItem);
}

void TOAppendFeatureForm::Rebuild() {
  // The box is sampled once per rebuild, and the stored value decides whether the cycle waits for
  // its inputs.
  FIgnoreRebuildState = ChBoxIgnoreRebuildState->isChecked();
  TRebuildCycle cycle;
  cycle.WaitForInputs = !FIgnoreRebuildState;
  // The cause goes into the text, or the user learns nothing from it.
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to append models (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge*) {
    // The links are read when the operation runs, not when the cycle is set up. The order is
    // fixed: the afPModel list first, then the other, each by ascending slot.
    std::vector<TSysModel*> models;
    for (const bool forms : {true, false})
      for (int32_t slot = 0; slot < kSlots; ++slot)
        if (TFeatureTreeItem* item = LinkedItem(forms, slot)) models.push_back(FAssemblyForm->GetItemModel(item));
    AppendLinkedModels(output, models, GetOnlySelected());
  };
  RunRebuildCycle(cycle);
}

// The parked numbers are copied and zeroed before use, so a second call adds nothing. Zero marks
// an empty slot. AddFeatureLink fills from the front, so gaps close up: references stored in slots
// 0 and 5 come back in slots 0 and 1.
void TOAppendFeatureForm::ResolveParkedReferences(const TTreeFileReadContext& context) {
  const std::array<int32_t, kSlots> forms = ParkedForms, objects = ParkedObjects;
  ParkedForms = {};
  ParkedObjects = {};
  for (const auto* parked : {&forms, &objects})
    for (const int32_t reference : *parked)
      if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

// ---- The tree-file record

namespace {

// The two reference tables lie back to back: forty four-byte numbers from 4 end at 164, and forty
// more end at 324, where the ignore switch sits. A different kSlots would move these borders and
// make existing files unreadable.
constexpr int32_t kBlockSize = 480;
constexpr int32_t kFormsAt = 4;
constexpr int32_t kObjectsAt = 164;

TOAppendFeatureForm* OAppendFeatureFormFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOAppendFeatureForm*>(item.GetData());
}

// Describes one stored link. Slot 3 of the second table, for example, lies at 164 + 4 * 3 = 176.
// The lambdas capture list and slot by value because they run long after this call has returned.
TFixedField LinkField(bool forms, int32_t slot) {
  TFixedField field;
  field.Offset = (forms ? kFormsAt : kObjectsAt) + 4 * slot;
  field.Type = TFixedFieldType::Int32;
  field.FirstVersion = forms ? 1 : 2;
  field.Get = [forms, slot](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOAppendFeatureForm* form = OAppendFeatureFormFormOf(item))
      value.Int = context.ReferenceOf(form->LinkedItem(forms, slot));
    return value;
  };
  // Only the number is kept here, as the node it refers to may not have been read yet.
  field.Set = [forms, slot](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOAppendFeatureForm* form = OAppendFeatureFormFormOf(item))
      (forms ? form->ParkedForms : form->ParkedObjects)[static_cast<size_t>(slot)] = static_cast<int32_t>(value.Int);
  };
  return field;
}

TTreeFileKindHandler AppendRecord() {
  using T = TFixedFieldType;
  TFixedRecordLayout layout;
  layout.Kind = afOAppend;
  layout.WriteVersion = 3;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 3;
  layout.BlockSize = kBlockSize;
  layout.Fields = {ControlField(0, T::Bool, "ChBoxKeyFeature"), ControlField(1, T::Bool, "ChBoxShowGauge"),
                   ControlField(2, T::Bool, "ChBoxOnlySelected")};
  for (const bool forms : {true, false})
    for (int32_t slot = 0; slot < TOAppendFeatureForm::kSlots; ++slot) layout.Fields.push_back(LinkField(forms, slot));
  layout.Fields.push_back(ControlField(324, T::Bool, "ChBoxIgnoreRebuildState", 3));
  // The record fills the check box, while GetIgnoreRebuildState answers from a separate member.
  // Without this copy the two would disagree until the next rebuild.
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (TOAppendFeatureForm* form = OAppendFeatureFormFormOf(item))
      form->SetIgnoreRebuildState(form->ChBoxIgnoreRebuildState->isChecked());
  };
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOAppendFeatureForm* form = OAppendFeatureFormFormOf(item)) form->ResolveParkedReferences(context);
  };
  return LoadingFixedRecord(layout);
}

}  // namespace

void RegisterAppendForm() {
  RegisterFeatureClass("TOAppendFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOAppendFeatureForm>(document); });
  RegisterTreeFileKind(afOAppend, AppendRecord());
}

namespace {
// Initialising this constant runs the registration, so the form and its record kind are known
// without an explicit call.
const bool kOAppendFeatureFormRegistered = (RegisterAppendForm(), true);
}  // namespace
