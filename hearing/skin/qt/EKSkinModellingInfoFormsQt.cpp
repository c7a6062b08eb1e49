/*
 * Connects the skin's information-form interface to the two modal dialogs, passing arguments and
 * results through unchanged.
 */
#include "hearing/skin/qt/EKSkinModellingInfoFormsQt.h"

#include "hearing/skin/EKSkinModellingInfoForms.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "hearing/skin/qt/EKSkinCollisionInfoFormUnit.h"
#include "hearing/skin/qt/EKSkinLoftOptimizationInfoFormUnit.h"

namespace {

// Holds nothing of its own, so one serves every skin.
class TModellingInfoForms final : public IEKSkinInfoForms {
 public:
  // The leading :: is needed: without it the name would find this member, not the free function.
  int32_t ShowLoftOptimizationInfo(TAssemblyForm* document) override { return ::ShowLoftOptimizationInfo(document); }
  int32_t ShowCollisionInfo(bool autoCarveEnabled, TAssemblyForm* document) override {
    return ::ShowCollisionInfo(autoCarveEnabled, document);
  }
};

}  // namespace

void InstallModellingInfoForms(TekSkinModelling& skin) {
  // Static, so the pointer the skin keeps outlives this call.
  static TModellingInfoForms forms;
  skin.InfoForms = &forms;
}
