/*
 * Keeps a single program-wide pointer to the mesh checks, which registration sets and each lookup
 * tests before dereferencing.
 */
#include "model/operations/MeshCheckService.h"

#include "platform/Exceptions.h"

namespace {

IMeshCheckService* gService = nullptr;

}  // namespace

// A later call replaces the earlier service without deleting it, so the caller keeps ownership and
// must keep the object alive while registered.
void RegisterMeshCheckService(IMeshCheckService* Service) { gService = Service; }

IMeshCheckService& MeshCheckService() {
  if (gService == nullptr)
    throw EInvalidOperation("No mesh checks are registered: the mesh operations are not part of this program");
  return *gService;
}
