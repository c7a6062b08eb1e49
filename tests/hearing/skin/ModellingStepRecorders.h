#pragma once
// What the process-step tests of the hearing-shell skin share: features
// that record what the steps ask of them, and a file source standing in for
// the impression and top file forms.

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "features/FeatureTree.h"
#include "platform/ObjectRoot.h"

class TAssemblyForm;

namespace modellingsteps {

// What the features were asked to do, in order: "rebuild X", "edit X" and
// "link X Y".
using TStepLog = std::vector<std::string>;

// A step's feature: its rebuild is recorded and succeeds unless told to
// fail; opening its editor and a link dropped on it are recorded.
template <class TBase>
class TStepRecordingFeature : public TBase {
 public:
  TStepRecordingFeature(TAssemblyForm* document, std::string name, TStepLog& log)
      : TBase(document), Name(std::move(name)), Log(log) {}
  void Rebuild() override {
    Log.push_back("rebuild " + Name);
    this->SetState(Fail ? rsRebuilding : rsBuilt);
  }
  IFeatureEditor* ShowForm() override {
    Log.push_back("edit " + Name);
    return nullptr;
  }
  void AddFeatureLink(TFeatureTreeItem* item) override { Log.push_back("link " + Name + " " + item->GetText()); }
  std::string Name;
  TStepLog& Log;
  bool Fail = false;
};

class TStepsImpressionForm : public TObject, public IFileSourceForm {
 public:
  void SetFileName(const std::string&) override {}
  std::string GetSourceFileName() const override { return File; }
  void SetAfterLoad(TObject*, std::function<void()>) override {}
  std::string File;
};

}  // namespace modellingsteps
