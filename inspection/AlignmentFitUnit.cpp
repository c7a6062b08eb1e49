/*
 * Holds one process-wide slot for the point fit and one for the registration factory; the setters
 * replace what is there, and installing an empty function uninstalls it.
 */
#include "inspection/AlignmentFitUnit.h"

#include <utility>

namespace {

// A local static is built on first use, so installing from another file's static initialiser works
// in any order.
TAlignmentPointFit& InstalledAlignmentPointFit() {
  static TAlignmentPointFit fit;
  return fit;
}

TAlignmentModelRegistrationFactory& InstalledModelRegistrationFactory() {
  static TAlignmentModelRegistrationFactory factory;
  return factory;
}

}  // namespace

void SetAlignmentPointFit(TAlignmentPointFit fit) { InstalledAlignmentPointFit() = std::move(fit); }

// Returns the slot itself, so a reference kept by a caller sees later installations.
const TAlignmentPointFit& GetAlignmentPointFit() { return InstalledAlignmentPointFit(); }

void SetAlignmentModelRegistrationFactory(TAlignmentModelRegistrationFactory factory) {
  InstalledModelRegistrationFactory() = std::move(factory);
}

std::unique_ptr<TAlignmentModelRegistration> NewAlignmentModelRegistration() {
  const TAlignmentModelRegistrationFactory& factory = InstalledModelRegistrationFactory();
  return factory ? factory() : nullptr;
}
