/*
 * Decides what the Insert menu and its buttons do with a feature kind and where a presentation
 * item goes. A command follows from the kind's number or, failing that, from its family letter,
 * while captions and class names are asked of the feature units. The functions keep no state and
 * can be called in any order.
 */
#include "app/MordanaInsertRules.h"

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"

namespace {

bool InRange(int32_t kind, int32_t first, int32_t last) { return kind >= first && kind <= last; }

}  // namespace

TInsertCommand InsertMenuCommand(TAssyFeature kind, int32_t edition) {
  // The first match wins, and the numbers must keep step with TAssyFeature. Kinds 58 and 82 are
  // left out of the operation ranges and fall through to the family tests.
  const int32_t k = kind;
  const bool qc = edition == kQCPackageEdition;
  if (k == 2 || k == 3 || InRange(k, 7, 12)) return TInsertCommand::icPrimitive;
  if (k == 6 || k == 13) return TInsertCommand::icModel;
  if (k == 14 || k == 22) return TInsertCommand::icOpenFiles;
  if (k == 15 || k == 16) return qc ? TInsertCommand::icQCSourceFile : TInsertCommand::icDisabled;
  if (k == 17 || k == 18 || k == 20 || k == 21) return TInsertCommand::icSourceBranch;
  if (InRange(k, 53, 57) || InRange(k, 59, 81) || InRange(k, 83, 138)) return TInsertCommand::icOperation;
  const char family = AssyFeatureFamily(kind);
  if (qc && (family == 'I' || family == 'N')) return TInsertCommand::icQCInsert;
  if (family == 'O') return TInsertCommand::icInsertOperation;
  if (family == 'S') return TInsertCommand::icInsertSource;
  return TInsertCommand::icDisabled;
}

TAssyFeature ButtonKind(const std::string& buttonName, size_t skip) {
  // Nothing would be left to name a kind, and substr throws when skip lies beyond the end.
  if (buttonName.size() <= skip) return afNone;
  return AssyFeatureFromName(buttonName.substr(skip));
}

bool IsKindAvailable(TAssyFeature kind) {
  std::string className = FeatureClassName(kind);
  // The presentation items are made by the document's insert routines,
  // under their forms' names.
  if (className.empty() && AssyFeatureFamily(kind) == 'P') className = "T" + AssyFeatureName(kind) + "FeatureForm";
  return !className.empty() && IsFeatureClassRegistered(className);
}

std::string InsertMenuCaption(TAssyFeature kind) {
  const std::string caption = GetFeatureCaption(kind);
  return caption == "DEPRECATED" ? std::string() : caption;
}

TFeatureTreeItem* PrimitiveInsertPlace(const TFeatureTree& tree) {
  // Trails the walk by one item: for A, B, scan, C it holds B when the scan ends the loop.
  TFeatureTreeItem* place = nullptr;
  for (TFeatureTreeItem* item = tree.GetFirst(); item != nullptr; item = item->GetNext()) {
    switch (TAssyForm::KindOf(item)) {
      case afSFile:
      case afSNewModel:
      case afSFileFeature:
      case afSShape:
      case afSScan:
      case afSMerge:
        return place;
      default:
        place = item;
    }
  }
  return place;
}
