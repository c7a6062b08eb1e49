#pragma once
// What the inspection feature objects share: the work model that holds a
// copy of every model the document shows, the markers the user places on
// it, the routing of the view's mouse input to those markers, and the poll
// that refreshes a feature when the document's tree changed while its
// editor is open.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/IFeatureUnit.h"
#include "platform/MouseInput.h"

class TniUserControlledPoint;
class TSysModel;
class TTimer;

using TIFeatureMarkers = std::vector<TniUserControlledPoint*>;

// An inspection feature with a work model and markers on it.
class TIMarkerFeature : public TIFeature {
  WB_CLASS(TIMarkerFeature, TIFeature)
 public:
  explicit TIMarkerFeature(TAssemblyForm* document = nullptr);
  ~TIMarkerFeature() override;

  // The capability query that the feature objects of this family answer
  // with true.
  bool QueryFlag() override { return true; }

  // The markers get the view's mouse input in list order, with the pick ray
  // under (X, Y) from the document; true when one took it. Nothing is
  // offered without a document.
  virtual bool MarkerMouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y);
  virtual bool MarkerMouseMove(TShiftState shift, int32_t x, int32_t y);
  virtual bool MarkerMouseUp(TMouseButton button, TShiftState shift, int32_t x, int32_t y);

  TSysModel* WorkModel() const { return FWorkModel.get(); }
  // The markers in the order they take mouse input.
  virtual TIFeatureMarkers Markers() const = 0;
  // Whether the editor exists and is shown.
  bool EditorVisible() const;

 protected:
  // Clears the work model and appends to it every model of the document's
  // visible features (this feature's own left out); the markers get a
  // radius of a hundredth of the work model, and set markers are placed
  // again along their rays (unset when the ray misses). Answers the list of
  // the gathered features; null, with the markers as they were, without a
  // document or list.
  std::unique_ptr<TFeatureLinkList> GatherShownModels();

  std::unique_ptr<TSysModel> FWorkModel;
};

// The tree poll: a 500 ms timer whose tick, while the feature's editor is
// shown and the feature has a document, compares the document's tree state
// counter with the last one seen; on a change it keeps the new value, runs
// Refresh and redraws the document.
class TIFeatureTreePoll {
 public:
  TIFeatureTreePoll(TIMarkerFeature& feature, std::function<void()> refresh);
  ~TIFeatureTreePoll();
  TIFeatureTreePoll(const TIFeatureTreePoll&) = delete;
  TIFeatureTreePoll& operator=(const TIFeatureTreePoll&) = delete;

  // One tick, as the timer runs it.
  void TimerCheck();
  TTimer& Timer() const { return *FTimer; }

  static constexpr int32_t kInterval = 500;

 private:
  TIMarkerFeature& FFeature;
  std::function<void()> FRefresh;
  int64_t FTreeState = 0;
  std::unique_ptr<TTimer> FTimer;
};
