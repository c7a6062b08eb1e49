#pragma once
// The state of the whole feature tree at one moment: one display state per
// tree item, in tree order, and the text of the item whose feature editor
// was open then (empty when none was). The owner of a report fills and
// applies it; the report only keeps it with its captures.

#include <memory>
#include <string>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "platform/ObjectRoot.h"

class TTreeState : public TObject {
 public:
  TTreeState() = default;
  TTreeState(const TTreeState&) = delete;
  TTreeState& operator=(const TTreeState&) = delete;

  std::vector<std::unique_ptr<TFeatureFormState>> States;
  std::string Text;
};
