#pragma once
// The shared part of the mesh-editing feature objects: the rebuild that
// copies the input model into the output, runs the feature's step on the
// output in place and marks the output as changed, and the error text each
// feature registers under its key; or, for the features that pass their
// failures on, the cycle that raises them again behind a prefix.

#include <functional>
#include <string>

#include "features/OFeatureUnit.h"

class TSysModel;

// The cycle of a feature object that passes a failure on instead of
// reporting it: the inherited rebuild, begin (mode 3) or stop, Work (which
// sets the succeeded flag itself), end. A failure is raised again as Prefix
// directly followed by its message; a cancel stays silent, and a
// dependant's failure (EDependantRebuild) goes on as it came.
void RebuildFeatureOrRaise(TFeature& feature, const std::string& prefix, const std::function<void()>& work);

class TOModelOperationFeature : public TOFeature {
  WB_CLASS(TOModelOperationFeature, TOFeature)
 public:
  // Features that raise their failures instead of reporting them have no
  // error key.
  TOModelOperationFeature(TAssemblyForm* document, std::string errorKey = {}, std::string errorText = {})
      : TOFeature(document), FErrorKey(std::move(errorKey)), FErrorText(std::move(errorText)) {}

  // The output model as a full model; null when there is none.
  TSysModel* OutputMesh() const;
  void RegisterLanguageKeys(const std::string& filter) override;
  const std::string& ErrorKey() const { return FErrorKey; }
  const std::string& ErrorText() const { return FErrorText; }

 protected:
  // The cycle: begin, the input copied into the output, Operate on the
  // output (skipped without one), its changed mark, end; a failure is
  // reported under the feature's key.
  bool RebuildOutput(const std::function<void(TSysModel& output)>& operate);
  // RebuildFeatureOrRaise on this feature.
  void RebuildOrRaise(const std::string& prefix, const std::function<void()>& work);

 private:
  std::string FErrorKey;
  std::string FErrorText;
};
