/*
 * Hands a tube's settings to the one builder held in a global pointer. The pointer does not own
 * it, so the builder must outlive its registration.
 */
#include "model/core/SplineTubeService.h"

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"

namespace {

ISplineTubeBuilder* gBuilder = nullptr;

}  // namespace

TSplineTube::TSplineTube() = default;
TSplineTube::~TSplineTube() = default;

int32_t TSplineTube::Execute() {
  if (gBuilder == nullptr)
    throw EInvalidOperation("No spline tube builder is registered: the mesh operations are not part of this program");
  return gBuilder->BuildTube(*this);
}

void RegisterSplineTubeBuilder(ISplineTubeBuilder* Builder) { gBuilder = Builder; }
