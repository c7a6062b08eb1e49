/*
 * Fills the shared skin service table with callbacks that reach the concrete Qt forms, so the skin
 * can work with plain TObject pointers. The callbacks that take a form cast it first and answer
 * false when it is of another class. Two hooks outside the table serve the compact panels.
 * Registration only assigns, and it runs during static initialization through the constant at the
 * end.
 */
#include "lasts/qt/LastScanSkinServicesUnit.h"

#include <QApplication>
#include <QListWidget>

#include "editing/qt/ORemoveCracksFeatureFormUnit.h"
#include "editing/qt/OTransformFeatureFormUnit.h"
#include "features/qt/OperationFormControlsUnit.h"
#include "lasts/LastSkinServicesUnit.h"
#include "lasts/qt/LastFormPanelUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "scanproc/qt/RegistrationProgressForm.h"

void RegisterLastScanSkinServices() {
  TLastSkinServices& s = LastSkinServices();
  s.DetectArtefactsWhenEmpty = [](TObject* form) {
    auto* cracks = dynamic_cast<TORemoveCracksFeatureForm*>(form);
    // A list that already has entries is left alone, so detection does not run again over an
    // existing selection.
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
  LastScanStepQuery() = [](TAssyFeature, const QObject* form) {
    const auto* feature = dynamic_cast<const TObject*>(form);
    // IsScanStepForm is looked up at each query, not at registration, so it may be set later;
    // until then the answer is false.
    return feature && LastSkinServices().IsScanStepForm && LastSkinServices().IsScanStepForm(feature);
  };
  LastScanPanelPlacer() = [](QWidget& form, TAssemblyForm* document) { PlaceLastFormPanel(form, document); };
  s.PlaceProgressWindow = [] {
    QWidget* main = nullptr;
    TRegistrationProgressForm* progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (w->objectName() == QLatin1String("MordanaMainForm")) main = w;
      if (auto* p = dynamic_cast<TRegistrationProgressForm*>(w)) progress = p;
    }
    if (!main || !progress) return;
    const QRect m = main->frameGeometry(), p = progress->frameGeometry();
    // Ten pixels are kept from the main window's lower right corner: a 1920 x 1080 frame at 0, 0
    // puts a 400 x 200 window at 1510, 870.
    progress->move(m.x() + m.width() - p.width() - 10, m.y() + m.height() - p.height() - 10);
  };
  s.SetFormCaption = [](TObject* form, const std::string& caption) {
    auto* window = dynamic_cast<QWidget*>(form);
    if (!window) return false;
    window->setWindowTitle(QString::fromStdString(caption));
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
