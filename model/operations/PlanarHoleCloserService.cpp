/*
 * One file-local pointer holds the maker, so the last registration wins and must come before the
 * first request for a closer.
 */
#include "model/operations/PlanarHoleCloserService.h"

#include "platform/Exceptions.h"

namespace {

TPlanarHoleCloserMaker gMaker = nullptr;

}  // namespace

void RegisterPlanarHoleCloser(TPlanarHoleCloserMaker Maker) { gMaker = Maker; }

std::unique_ptr<TPlanarHoleCloser> MakePlanarHoleCloser() {
  if (gMaker == nullptr)
    throw EInvalidOperation("No planar hole closer is registered: the mesh operations are not part of this program");
  return gMaker();
}
