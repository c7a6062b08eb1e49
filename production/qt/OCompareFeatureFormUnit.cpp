/*
 * Compares the model passing through the feature with a linked reference model and keeps one of
 * three results: equal, not equal or unknown. AddFeatureLink holds a single reference; a rebuild
 * that finds its model runs ModelsCompareEqual, stores the outcome in FResult and refreshes the
 * label through ShowResult. A loaded tree gets its link in two steps: the record parks a number,
 * and ResolveParkedReference links it later. The result is not a record field, so a new form
 * starts as unknown.
 */
#include "production/qt/OCompareFeatureFormUnit.h"

#include <QGroupBox>
#include <QLabel>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "foundation/language/qt/voMultiLanguageSupportQt.h"
#include "geometry/puMiscUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"

WB_REGISTER_CLASS(TOCompareFeatureForm);

namespace {

constexpr float kOCompareTolerance = 1e-6f;
constexpr int32_t kOCompareSettingsTab = 0;
// A record of 512 bytes at the current data offset.
constexpr int32_t kOCompareBlockSize = 512 - 288;

}  // namespace

TOCompareFeatureForm::TOCompareFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Compare models"));
  SetHelpKeyword(this, QStringLiteral("!Mordana_OCompare_Caption"));
  auto* settings = new QVBoxLayout(PanelSettings);
  GroupBoxCompare = new QGroupBox(QStringLiteral("Compare model reference"), PanelSettings);
  GroupBoxCompare->setObjectName(QStringLiteral("GroupBoxCompare"));
  auto* group = new QVBoxLayout(GroupBoxCompare);
  CompareResult = NewLabel(GroupBoxCompare, "CompareResult", "Current Compare result: ");
  group->addWidget(CompareResult);
  ListBoxCompareModels = NewLinkListBox(GroupBoxCompare, "ListBoxCompareModels", 48);
  group->addWidget(ListBoxCompareModels);
  settings->addWidget(GroupBoxCompare);
  settings->addStretch(1);
  // Replaces the label's starting text at once: FResult is still kCompareUnknown, so a new form
  // reads "Compare result: N/A".
  ShowResult();
}

TOCompareFeatureForm::~TOCompareFeatureForm() = default;

void TOCompareFeatureForm::ShowResult() {
  const char* text = FResult == kCompareEqual      ? "Compare result: equal"
                     : FResult == kCompareNotEqual ? "Compare result: not equal"
                                                   : "Compare result: N/A";
  CompareResult->setText(QString::fromLatin1(text));
}

TFeatureTreeItem* TOCompareFeatureForm::ReferenceItem() const { return LiveLinkItem(FAssemblyForm, FReference); }

void TOCompareFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afPModel) return;
  if (isVisible() && TC1->currentIndex() != kOCompareSettingsTab) return;
  // The old link is dropped before FReference is filled again, so the form depends on one
  // reference at a time. A pick refused by the checks above leaves the old one alone.
  DropFormLink(FAssemblyForm, FReference, FTreeItem);
  SetFormLink(FReference, item, FTreeItem);
  ListBoxCompareModels->clear();
  ListBoxCompareModels->addItem(QString::fromStdString(item->GetText()));
}

bool TOCompareFeatureForm::ModelsCompareEqual(TSysModel& reference, TSysModel& input, TGauge* gauge) {
  // The ordered test forgives small shifts but not another order; the fallback does the reverse.
  // Vertices moved by 5e-7 in the same order pass here, vertices in exactly the same places but
  // reordered pass below, and a model with both changes fails both.
  if (ModelsEqual(reference, input, gauge, kOCompareTolerance)) return true;
  // The unordered match alone would take a result that lost part of its
  // surface for equal, as long as the vertices left have twins: the counts
  // must agree too.
  return reference.Vertices.Count == input.Vertices.Count && reference.Facets.Count == input.Facets.Count &&
         ModelsMatchUnordered(reference, input);
}

void TOCompareFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to compare model (%s)", ""};
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    TFeatureTreeItem* item = ReferenceItem();
    TSysModel* reference = item && FAssemblyForm ? FAssemblyForm->GetItemModel(item) : nullptr;
    // Null when the link no longer counts or the form has no document; the comparison is then
    // skipped and FResult keeps its value.
    if (!reference) return;
    // Reset first, so an exception during the comparison leaves unknown rather than the result of
    // an earlier rebuild.
    FResult = kCompareUnknown;
    FResult = ModelsCompareEqual(*reference, output, gauge) ? kCompareEqual : kCompareNotEqual;
    ShowResult();
  };
  RunRebuildCycle(cycle);
}

void TOCompareFeatureForm::ResolveParkedReference(const TTreeFileReadContext& context) {
  const int32_t reference = ParkedReference;
  // Cleared before linking, so the parked number is used once; 0 or below means there is nothing
  // to link.
  ParkedReference = 0;
  if (reference > 0) AddFeatureLink(context.ItemAt(reference));
}

namespace {

TOCompareFeatureForm* OCompareFeatureFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOCompareFeatureForm*>(item.GetData());
}

TTreeFileKindHandler CompareRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOCompare;
  // 512 - 288 = 224 bytes, of which the fields below use 0 to 2 for the check boxes and 4 to 7 for
  // the link.
  layout.BlockSize = kOCompareBlockSize;
  TFixedField link;
  link.Offset = 4;
  link.Type = TFixedFieldType::Int32;
  link.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOCompareFeatureForm* form = OCompareFeatureFormOf(item))
      value.Int = context.ReferenceOf(form->ReferenceItem());
    return value;
  };
  // Parks the number only, because the item it names may not be read yet.
  link.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TOCompareFeatureForm* form = OCompareFeatureFormOf(item))
      form->ParkedReference = static_cast<int32_t>(value.Int);
  };
  layout.Fields = {ControlField(0, TFixedFieldType::Bool, "ChBoxKeyFeature"),
                   ControlField(1, TFixedFieldType::Bool, "ChBoxShowGauge"),
                   ControlField(2, TFixedFieldType::Bool, "ChBoxOnlySelected"), link};
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOCompareFeatureForm* form = OCompareFeatureFormOf(item)) form->ResolveParkedReference(context);
  };
  return LoadingFixedRecord(std::move(layout));
}

}  // namespace

void RegisterCompareForm() {
  RegisterFeatureClass("TOCompareFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOCompareFeatureForm>(document); });
  RegisterTreeFileKind(afOCompare, CompareRecord());
}

namespace {
// The registration runs as this constant is initialized, and true is merely the value left over.
const bool kOCompareFeatureFormRegistered = (RegisterCompareForm(), true);
}  // namespace
