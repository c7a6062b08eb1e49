#include "lasts/qt/LastScanSkinServicesUnit.h"

#include <QListWidget>

#include "editing/qt/ORemoveCracksFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "model/selection/voSelectionComponentA.h"

void RegisterLastScanSkinServices() {
  TLastSkinServices& s = LastSkinServices();
  s.DetectArtefactsWhenEmpty = [](TObject* form) {
    auto* cracks = dynamic_cast<TORemoveCracksFeatureForm*>(form);
    if (!cracks || !cracks->ListBoxSelectionItems || cracks->ListBoxSelectionItems->count() > 0) return false;
    cracks->BtnLastArtifactsClick();
    return true;
  };
  s.SelectTransformType = [](TObject* form, int32_t type) {
    auto* transform = dynamic_cast<TOTransformFeatureForm*>(form);
    if (!transform) return false;
    transform->SelectTransformType(type);
    return true;
  };
  s.ClearOwnSelection = [](TObject* form) {
    auto* transform = dynamic_cast<TOTransformFeatureForm*>(form);
    if (!transform) return false;
    transform->AlignmentSelection().ClearSelections();
    return true;
  };
}

namespace {
const bool kLastScanSkinServicesRegistered = (RegisterLastScanSkinServices(), true);
}  // namespace
