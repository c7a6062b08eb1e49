// The base of the step-driven shoe-last skins.

#include "skins/BrenmarkSkinUnit.h"

#include <utility>
#include <vector>

#include "platform/Reflection.h"

WB_REGISTER_CLASS(TBrenmarkSkin);

TBrenmarkSkin::TBrenmarkSkin(TLastSkinOptions options) : TLastSkinFrame(std::move(options)) {}

TBrenmarkSkin::~TBrenmarkSkin() = default;

std::string TBrenmarkSkin::StepCaption(TObject* form) const {
  std::string text;
  GetStepCaption(form, text);
  return text;
}

void TBrenmarkSkin::SizeButtonArrays() {
  const int32_t steps = GetProcessButtonCount();
  // A count of zero or less gives empty arrays. The clamp has to come before the cast, because -1
  // cast to size_t would ask for a vector of enormous size. The view buttons start as null
  // pointers.
  InitSteps(std::vector<int32_t>(static_cast<size_t>(steps > 0 ? steps : 0), 0));
  const int32_t views = GetViewButtonCount();
  ViewButtons.assign(static_cast<size_t>(views > 0 ? views : 0), nullptr);
}
