/*
 * Merges the models of the document's visible features into one work model, keeps the user's
 * markers lying on it, and offers mouse input to those markers. The pick rays for the mouse are
 * taken against that same work model, so a gather has to run before clicks can land on current
 * geometry. The poll at the end ties this to the document: its tick notices a changed tree counter
 * and runs the callback it was given.
 */
#include "inspection/IFeatureSharedUnit.h"

#include "features/FeatureEditor.h"
#include "features/FeatureInterfaceUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/qeModelSizeUnit.h"
#include "platform/Timer.h"

WB_REGISTER_CLASS(TIMarkerFeature);

TIMarkerFeature::TIMarkerFeature(TAssemblyForm* document)
    : TIFeature(document), FWorkModel(std::make_unique<TSysModel>()) {}

TIMarkerFeature::~TIMarkerFeature() = default;

std::unique_ptr<TFeatureLinkList> TIMarkerFeature::GatherShownModels() {
  TSysModel& work = *FWorkModel;
  // Clearing comes before the document checks, so a null result also means an empty work model.
  work.Clear();
  TAssemblyForm* document = GetAssemblyForm();
  if (document == nullptr) return nullptr;
  std::unique_ptr<TFeatureLinkList> list = document->GetFeatureList(/*onlyVisible=*/true, nullptr);
  if (!list) return nullptr;
  IFeatureInterface* self = GetFeatureInterface(this);
  for (int32_t i = 0; i < list->Count(); ++i) {
    IFeatureInterface* f = GetFeatureInterface(list->Get(i));
    if (f == nullptr || f == self) continue;
    if (TFeatureModelList* models = f->GetModelList())
      for (int32_t m = 0; m < models->Count(); ++m)
        if (TSysModel* model = models->Get(m); model != nullptr && model != &work)
          work.AppendModel(*model, /*SelectedOnly=*/false);
  }
  // Measured only after the last append, because the radius depends on the size of the merged
  // model, and reprojection needs all of its surface.
  const float radius = ModelSizeOnePercent(work);
  for (TniUserControlledPoint* p : Markers()) {
    p->Radius = radius;
    if (p->HasBeenSet) ReprojectUserControlledPoint(*p, &work);
  }
  return list;
}

bool TIMarkerFeature::MarkerMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) {
  TAssemblyForm* document = GetAssemblyForm();
  if (document == nullptr) return false;
  TVector3f origin, direction;
  document->ModelPointAt(origin, direction, FWorkModel.get(), x, y);
  // The first marker that takes the press ends the loop, so list order decides between overlapping
  // markers.
  for (TniUserControlledPoint* p : Markers())
    if (p->DoMouseDown(button, shift, origin, direction, FWorkModel.get())) return true;
  return false;
}

bool TIMarkerFeature::MarkerMouseMove(TShiftState /*shift*/, int32_t x, int32_t y) {
  TAssemblyForm* document = GetAssemblyForm();
  if (document == nullptr) return false;
  TVector3f origin, direction;
  document->ModelPointAt(origin, direction, FWorkModel.get(), x, y);
  for (TniUserControlledPoint* p : Markers())
    if (p->DoMouseMove(origin, direction, FWorkModel.get())) return true;
  return false;
}

bool TIMarkerFeature::MarkerMouseUp(TMouseButton /*button*/, TShiftState /*shift*/, int32_t /*x*/, int32_t /*y*/) {
  if (GetAssemblyForm() == nullptr) return false;
  for (TniUserControlledPoint* p : Markers())
    if (p->DoMouseUp()) return true;
  return false;
}

bool TIMarkerFeature::EditorVisible() const {
  IFeatureEditor* form = GetForm();
  return form != nullptr && form->GetVisible();
}

TIFeatureTreePoll::TIFeatureTreePoll(TIMarkerFeature& feature, std::function<void()> refresh)
    : FFeature(feature), FRefresh(std::move(refresh)), FTimer(CreateTimer()) {
  FTimer->SetInterval(kInterval);
  FTimer->SetEnabled(/*value=*/true);
  FTimer->OnTimer = [this](TObject*) { TimerCheck(); };
}

// The handler captures this object, so it is detached before the members go.
TIFeatureTreePoll::~TIFeatureTreePoll() { FTimer->OnTimer = nullptr; }

void TIFeatureTreePoll::TimerCheck() {
  TAssemblyForm* document = FFeature.GetAssemblyForm();
  if (document == nullptr || !FFeature.EditorVisible()) return;
  const int64_t counter = document->GetTreeStateCounter();
  if (counter == FTreeState) return;
  // Stored before the refresh runs, so a counter change caused by the refresh itself is seen at
  // the next tick. Changes made while the editor is hidden are picked up at the first tick after
  // it shows, since the early return leaves the old value.
  FTreeState = counter;
  if (FRefresh) FRefresh();
  document->Redraw();
}
