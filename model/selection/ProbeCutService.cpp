/*
 * Keeps one maker for the whole program, the last registered, and calls it for each cut requested.
 */
#include "model/selection/ProbeCutService.h"

#include "platform/Exceptions.h"

namespace {

// Constant-initialized, so a maker registered by another file's static initializer is not reset
// afterwards.
TProbeModelCutMaker gMaker = nullptr;

}  // namespace

void RegisterProbeModelCut(TProbeModelCutMaker Maker) { gMaker = Maker; }

std::unique_ptr<TProbeModelCut> MakeProbeModelCut() {
  if (gMaker == nullptr)
    throw EInvalidOperation("No cut by a probe model is registered: the mesh operations are not part of this program");
  return gMaker();
}
