#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"

#include <iterator>

#include "foundation/language/voMultiLanguageSupportUnit.h"

namespace {

WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOneSplineNormal, "One spline normal");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsOneSplineWide, "One spline wide");
WB_RESOURCESTRING(HearingInstrumentMaterialsFileUnit, rsTwoSplines, "Two splines");

// In the order of THearingInstrumentLoftMethod.
const TResourceString* const kLoftCaptions[] = {&rsOneSplineNormal, &rsOneSplineWide, &rsTwoSplines};
static_assert(std::size(kLoftCaptions) == hilm_TwoSplines + 1, "one caption per loft method");

}  // namespace

std::string LoftMethodCaption(int32_t method) {
  if (method < 0 || method >= static_cast<int32_t>(std::size(kLoftCaptions))) return std::string();
  return LoadTranslatedResString(*kLoftCaptions[method]);
}
