#include "inspection/AlignmentFitUnit.h"

#include <utility>

namespace {

TAlignmentPointFit& InstalledAlignmentPointFit() {
  static TAlignmentPointFit fit;
  return fit;
}

}  // namespace

void SetAlignmentPointFit(TAlignmentPointFit fit) { InstalledAlignmentPointFit() = std::move(fit); }

const TAlignmentPointFit& GetAlignmentPointFit() { return InstalledAlignmentPointFit(); }
