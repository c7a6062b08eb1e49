// What the skin tells the transducer placement of its tip fitting.

#include "hearing/features/OTipFittingsFeatureUnit.h"
#include "hearing/skin/EKSkinModellingUnit.h"
#include "model/core/kuSysCoreUnit.h"

// Copies the geometry and settings of the bound transducer fitting into the caller's record, or
// answers false and leaves the record untouched when no fitting is bound.
bool TekSkinModelling::GetTransducerExit(TTipFittingExitInput& exit) const {
  TOTipFittingsFeature* fitting = FNewTransducerExit;
  if (!fitting) return false;
  // Model becomes null when the output is no TSysModel, while the method still answers true.
  exit.Model = dynamic_cast<TSysModel*>(fitting->GetOutputModel());
  exit.ExitPoint = fitting->FittingRayOrigin;
  exit.ExitDirection = fitting->FittingRayDirection;
  fitting->GetFittingDirection(exit.FittingDirection);
  exit.OffsetHeight = fitting->GetOffsetHeight();
  exit.Depth = fitting->GetDepth();
  exit.FillTip = fitting->GetFillTip();
  exit.OuterTransducerExit = fitting->GetOuterTransducerExit();
  return true;
}
