// The plane-cut form's feature-tree record: a fixed block of its settings
// and its three references, then the balls as the selection stream, which
// starts at a fixed place (further in from the second version on); the
// record's length is patched once the stream is written.

#include <QWidget>

#include "editing/qt/OPlaneCutFeatureFormUnit.h"
#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Streams.h"

namespace {

// This number is both the version written and the newest one read, and it equals the highest first
// version in the field table. A new field needs this raised and the new number as its own first
// version.
constexpr uint16_t kOPlaneCutFeatureFormRecordVersion = 5;
// Every field must end before the stream begins. The last one starts at 80, far below either
// start, so there is room for more.
constexpr int32_t kStreamAt = 512;
constexpr int32_t kFirstVersionStreamAt = 480;

// Gives null when the item holds no data or data of another class, so each caller tests the result
// before using it.
TOPlaneCutFeatureForm* OPlaneCutFeatureFormRecordFormOf(TFeatureTreeItem& item) {
  return dynamic_cast<TOPlaneCutFeatureForm*>(item.GetData());
}

TFixedField Control(int32_t offset, TFixedFieldType type, const char* name, uint16_t first) {
  return ControlField(offset, type, name, first);
}

// A reference field: Item gives the linked item, Park takes the stored one.
TFixedField Reference(int32_t offset, TFeatureTreeItem* (TOPlaneCutFeatureForm::*item)() const,
                      int32_t TOPlaneCutFeatureForm::*park) {
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Int32;
  // Without a plane-cut form the value keeps its default. With one, a link whose item has left the
  // tree reaches ReferenceOf as null.
  field.Get = [item](TFeatureTreeItem& owner, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (TOPlaneCutFeatureForm* form = OPlaneCutFeatureFormRecordFormOf(owner))
      value.Int = context.ReferenceOf((form->*item)());
    return value;
  };
  // Only the stored number is kept here. ResolveParkedReferences turns it into a link later
  // through the read context.
  field.Set = [park](TFeatureTreeItem& owner, const TFixedFieldValue& value) {
    if (TOPlaneCutFeatureForm* form = OPlaneCutFeatureFormRecordFormOf(owner))
      form->*park = static_cast<int32_t>(value.Int);
  };
  return field;
}

std::vector<TFixedField> PlaneCutFields() {
  using F = TFixedFieldType;
  using Form = TOPlaneCutFeatureForm;
  std::vector<TFixedField> f;
  // The offsets are the file format: moving a field would make existing records read wrongly. New
  // fields go after the last one.
  f.push_back(Control(0, F::Single, "EditOffset", 1));
  f.push_back(Control(4, F::Bool, "ChBoxSwapCutDirrection", 1));
  f.push_back(Control(8, F::Single, "EditContractEdgeDist", 1));
  const char* boxes[16] = {"ChBoxKeyFeature",       "ChBoxShowGauge",           "ChBoxCloseCut",
                           "ChBoxCutPreview",       "ChBoxClosePreview",        "ChBoxOnlyOnMouseRelease",
                           "ChBoxShowBalls",        "ChBoxShowCuttingPlane",    "ChBoxAutoPlaceBalls",
                           "ChBoxEnIntersectTest",  "ChBoxShowIntersectLines",  "ChBoxShowEar",
                           "ChBoxShowEarIntersect", "ChBoxAutoPanEarCollision", "ChBoxAutoPanShellCollision",
                           "ChBoxKeepAngle"};
  // Each flag takes one byte here: i = 0 lands on 12 and i = 15 on 27, so the next field begins at
  // 28. The order of the names is therefore part of the format.
  for (int32_t i = 0; i < 16; ++i) f.push_back(Control(12 + i, F::Bool, boxes[i], 1));
  f.push_back(Control(28, F::Single, "EditShellOffset", 1));
  f.push_back(Control(32, F::Single, "EditEarPenaltyFactor", 1));
  f.push_back(Control(36, F::Single, "EditShellPenaltyFactor", 1));
  f.push_back(Control(40, F::Int32, "EditMaxIterations", 1));
  f.push_back(Control(44, F::Single, "EditInitialStepSize", 1));
  // The parked members are numbered by the order in which they are resolved, not by offset: the
  // ear at 52 is the third, the simplified dummy at 60 the second.
  f.push_back(Reference(48, &Form::DummyItem, &Form::ParkedFirst));
  f.push_back(Reference(52, &Form::EarModelItem, &Form::ParkedThird));
  f.push_back(Control(56, F::Bool, "ChBoxShowCutLines", 1));
  f.push_back(Reference(60, &Form::SimplifiedDummyItem, &Form::ParkedSecond));
  f.push_back(Control(64, F::Bool, "chboxAutoPlaceEarColl", 2));
  f.push_back(Control(68, F::Single, "PBAutoPlaceEarCost", 2));
  f.push_back(Control(72, F::Single, "PBAutoPlaceShellCost", 2));
  f.push_back(Control(76, F::Bool, "chboxCreateSplines", 3));
  // Packed right behind the flag at 76, so the next number can still start on a multiple of four.
  f.push_back(Control(77, F::Bool, "chboxCloseIntersectedHoles", 4));
  f.push_back(Control(80, F::Single, "EditSmallCollisions", 5));
  return f;
}

}  // namespace

void RegisterPlaneCutRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afOPlaneCut;
  layout.WriteVersion = kOPlaneCutFeatureFormRecordVersion;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = kOPlaneCutFeatureFormRecordVersion;
  layout.BlockSize = kStreamAt;
  layout.Fields = PlaneCutFields();
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    if (TOPlaneCutFeatureForm* form = OPlaneCutFeatureFormRecordFormOf(item)) form->ResolveParkedReferences(context);
  };
  // The start depends on the version being read: version 1 gives 480, versions 2 to 5 give 512.
  // The balls are handed out as a pointer into the form's own operation, so the form keeps
  // ownership.
  const TTreeFileKindHandler handler = FixedRecordWithSelectionStream(
      layout, [](uint16_t version) { return version == 1 ? kFirstVersionStreamAt : kStreamAt; },
      [](TFeatureTreeItem& item) -> TvoSelectionComponentA* {
        TOPlaneCutFeatureForm* form = OPlaneCutFeatureFormRecordFormOf(item);
        return form ? &form->Operation().Balls() : nullptr;
      });
  RegisterTreeFileKind(afOPlaneCut, handler);
}
