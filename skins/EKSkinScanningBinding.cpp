// The scanning skin's tree binding: which tree item plays which role of the
// workflow. Items are told by the registered name of their feature's class
// (the class or a descendant), so that a rule for a kind this build lacks
// simply binds nothing.

#include <functional>

#include "features/AssyFormUnit.h"
#include "platform/Reflection.h"
#include "scanproc/features/ORegisterFeatureUnit.h"
#include "skins/EKSkinScanningUnit.h"
#include "skins/SkinHostUnit.h"
#include "skins/SkinTreeUnit.h"

namespace {

// What the rules look at beyond the class.
struct TBindContext {
  TekSkinScanning& Skin;
  ISkinForms* Forms;
};

// A published ordinal of a feature object (the register feature's
// TransformType); -1 when the class publishes none of that name.
int64_t OrdinalProperty(TObject* object, const char* name) {
  const TPropInfo* info = object && object->ClassType() ? object->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
  return info && info->GetOrd ? info->GetOrd(*object) : -1;
}

void ClearBooleanProperty(TObject* object, const char* name) {
  const TPropInfo* info = object && object->ClassType() ? object->ClassType()->FindPropertyIgnoreCase(name) : nullptr;
  if (info && info->SetOrd) info->SetOrd(*object, 0);
}

// The triangulation form's method: index 3 is the camera-image
// neighbourhood.
bool IsNeighbourhoodTriangulation(const TBindContext& c, TObject* form) {
  return c.Forms && c.Forms->ControlValue(form, "ComboBoxType") == "3";
}

bool IsSimpleOperation(const TBindContext& c, TObject* form, const char* operation) {
  return c.Forms && c.Forms->ControlItemText(form, "ComboBoxOperation", -1) == operation;
}

void SetSkipRegistration(TObject* feature) {
  if (auto* reg = dynamic_cast<TORegisterFeature*>(feature)) reg->SkipRegistration = true;
}

using TSubTreeField = TObject* TScanSubTree::*;

struct TSubTreeRule {
  const char* ClassName;
  TSubTreeField Field;
  // Empty: the class alone decides.
  std::function<bool(const TBindContext&, TObject*)> Applies;
};

// The sub-tree's class rules in the order they are tried.
const std::vector<TSubTreeRule>& SubTreeRules() {
  static const std::vector<TSubTreeRule> rules = {
      {"TOSaveModelFeatureForm", &TScanSubTree::SaveForm, {}},
      {"TOReduceFeatureForm", &TScanSubTree::ReduceForm, {}},
      {"TOHoleCloseContainerFeature", &TScanSubTree::HoleCloseContainer, {}},
      {"TOTriangulateFeatureForm", &TScanSubTree::TriangulateForm,
       [](const TBindContext& c, TObject* o) { return !IsNeighbourhoodTriangulation(c, o); }},
      {"TOTriangulateFeatureForm", &TScanSubTree::NeighbourhoodTriangulateForm,
       [](const TBindContext& c, TObject* o) { return IsNeighbourhoodTriangulation(c, o); }},
      {"TOSplineCloseFeatureForm", &TScanSubTree::SplineCloseForm, {}},
      {"TODecimateFeatureForm", &TScanSubTree::DecimateForm, {}},
      {"TOTeethScanMergeFeature", &TScanSubTree::TeethScanMerge, {}},
      {"TOSimpleOperationFeatureForm", &TScanSubTree::AlignForm,
       [](const TBindContext& c, TObject* o) { return IsSimpleOperation(c, o, "Align subscans"); }},
      {"TOSimpleOperationFeatureForm", &TScanSubTree::OcclusionCheckForm,
       [](const TBindContext& c, TObject* o) { return IsSimpleOperation(c, o, "Check Occlusion"); }},
      {"TOTransformFeatureForm", &TScanSubTree::TransformForm, {}},
      {"TORemoveCracksFeatureForm", &TScanSubTree::RemoveArtefactsForm, {}},
      {"TORegisterFeature", &TScanSubTree::RegisterFeature, {}},
      {"TOMultiPtRegisterFeature", &TScanSubTree::MultiPtRegister, {}},
      {"TOTriangulateContainerFeature", &TScanSubTree::TriangulateContainer, {}},
      {"TOPlaneCutAutoFeatureBaseForm", &TScanSubTree::PlaneCutAutoForm, {}},
      {"TOPlaneCutAutoFeature", &TScanSubTree::PlaneCutAuto, {}},
      {"TOTransformationFeature", &TScanSubTree::Transformation, {}},
      {"TPOriginFeatureForm", &TScanSubTree::Origin, {}},
      {"TOShellAnnotationFeature", &TScanSubTree::ShellAnnotation, {}},
  };
  return rules;
}

// A copy source of either design, or a new-model source.
bool IsSubTreeSource(const TObject* o) {
  return IsOfClass(o, "TSCopyFeatureForm") || IsOfClass(o, "TSCopyFeature") || IsOfClass(o, "TSNewModelFeatureForm");
}

}  // namespace

void TekSkinScanning::BindTree() {
  FScanSettingsForm = nullptr;
  FScanForm = nullptr;
  FAnnotationsInspection = nullptr;
  FSubTreeSources = 0;
  FCurrentSubTree = 0;
  FSubTrees.clear();
  FSubTrees.push_back(std::make_unique<TScanSubTree>());
  TScanSubTree* current = FSubTrees.back().get();

  const TBindContext context{*this, GetHost() ? &GetHost()->Forms() : nullptr};
  auto* document = dynamic_cast<TAssyForm*>(Document());
  TFeatureTreeItem* first = document ? document->FeatureTree.GetFirst() : nullptr;
  for (TFeatureTreeItem* item = first; item; item = item->GetNext()) {
    TObject* o = item->GetData();
    if (IsOfClass(o, "TOFeatureForm") || IsOfClass(o, "TOFeature")) ++current->OperationCount;
    if (item->GetText() == "Model Scan" || item->GetText() == "Model Scan 1") current->ScanModelItem = item;
    if (!o) continue;

    if (IsOfClass(o, "TPSkinScanPrefFeatureForm")) {
      FScanSettingsForm = o;
      continue;
    }
    if (IsOfClass(o, "TOAnnotationsFeature")) {
      FAnnotationsFeature = o;
      continue;
    }
    if (IsOfClass(o, "TOPointQualityFeature")) {
      FPointQualityFeature = o;
      continue;
    }
    if (IsOfClass(o, "TSScanFeatureForm")) {
      FScanForm = o;
      continue;
    }
    bool bound = false;
    for (const TSubTreeRule& rule : SubTreeRules()) {
      if (!IsOfClass(o, rule.ClassName) || (rule.Applies && !rule.Applies(context, o))) continue;
      current->*rule.Field = o;
      if (rule.Field == &TScanSubTree::SaveForm) {
        TFeatureTreeItem* above = item->GetPrev();
        current->SavedModelItem = above && IsOfClass(above->GetData(), "TPModelFeature") ? above : nullptr;
      } else if (rule.Field == &TScanSubTree::RegisterFeature) {
        // By its method: 7 the automatic cast registration, 5 the two-sided
        // one. Both wait for the orthodontic flow, which turns them on: a
        // cast rebuilt by another flow is not registered onto a cast or a
        // two-sided model that is not there.
        const int64_t type = OrdinalProperty(o, "TransformType");
        if (type == 7) current->CastAutoRegister = o;
        if (type == 5) current->TwoSideRegister = o;
        if (type == 5 || type == 7) SetSkipRegistration(o);
      } else if (rule.Field == &TScanSubTree::PlaneCutAuto) {
        ClearBooleanProperty(o, "DeleteSubModels");
      }
      bound = true;
      break;
    }
    if (bound) continue;
    if (IsSubTreeSource(o)) {
      ++FSubTreeSources;
      if (FSubTreeSources == 1) {
        // The items above the first source belong to the first sub-tree but
        // are not counted as its operations.
        current->OperationCount = 0;
      } else {
        FSubTrees.push_back(std::make_unique<TScanSubTree>());
        current = FSubTrees.back().get();
      }
      current->SourceItem = item;
      continue;
    }
    if (IsOfClass(o, "TOTeethScanRegisterFeature")) FDieRegisterFeature = o;
  }
  if (FScanForm && FScanSettingsForm && context.Forms) context.Forms->LinkScanSettings(FScanForm, FScanSettingsForm);
  FFresh = true;
  FTwoSidedCastReady = false;
}
