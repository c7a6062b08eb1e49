#pragma once
// The shared rebuild of the scan containers: features that own no
// algorithm of their own but run a chain of operation components on the
// model flowing through their place in the tree. Unlike the other feature
// objects they do not report a failure themselves: the output model gets
// the unprocessed input back and the caller receives the failure as an
// exception with the container's own prefix.

#include <functional>
#include <string>

#include "features/OFeatureUnit.h"

class TSysModel;

class TOScanContainerFeature : public TOFeature {
  WB_CLASS(TOScanContainerFeature, TOFeature)
 public:
  explicit TOScanContainerFeature(TAssemblyForm* document = nullptr) : TOFeature(document) {}

  // The output model as a full model; null when there is none.
  TSysModel* OutputMesh() const;
  void SaveToStream(TStream& stream) override { SaveProperties(stream); }
  void LoadFromStream(TStream& stream) override { LoadProperties(stream); }

 protected:
  // Marks the rebuild as not succeeded, asks BeginRebuild(3) and stops when
  // it refuses; without an output model only EndRebuild(3) follows (the
  // rebuild stays not succeeded); otherwise the input (when there is one)
  // is copied into the output and Steps run on the output, then
  // EndRebuild(3) and, with Redraw, the document's view; a run that raised
  // nothing is marked as succeeded. Any exception: not succeeded, OnFailure,
  // the input copied into the output again, and WideException with
  // FailurePrefix before the caught message (a cancel stays a silent
  // EAbort).
  void RebuildContainer(const std::string& failurePrefix, bool redraw,
                        const std::function<void(TSysModel& output)>& steps, const std::function<void()>& onFailure);
};
