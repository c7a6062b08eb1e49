#pragma once
// What the hearing-shell modelling skin tells the transducer placement of
// its tip fitting: the fitting's model and the ray that picked its exit,
// its axis and the sizes that decide how long its own tube is. The skin of
// that edition implements it beside IHearingShellPlacement; the transform
// form finds it through its document's skin. The skin's channel form
// answers for the canal's centre line.

#include <string>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// The tip fitting's exit as the transducer placement reads it.
struct TTipFittingExitInput {
  // The fitting's model (nil when the fitting has none) and its exit ray.
  TSysModel* Model = nullptr;
  TVector3f ExitPoint{};
  TVector3f ExitDirection{};
  // The fitting's own direction, the tube's axis pointing into the tip.
  TVector3f FittingDirection{};
  float OffsetHeight = 0;
  float Depth = 0;
  bool FillTip = false;
  // The file of the fitting's outer exit model; empty or missing: none.
  std::string OuterTransducerExit;
};

class IHearingShellTransducerExit {
 public:
  virtual ~IHearingShellTransducerExit() = default;
  // The skin's "transducer Exit" fitting; false when its tree has none.
  virtual bool GetTransducerExit(TTipFittingExitInput& exit) const = 0;
};

// The skin's channel form as the transducer placement along the canal's
// centre line sees it.
class IHearingShellChannel {
 public:
  virtual ~IHearingShellChannel() = default;
  virtual bool IsTraced() const = 0;
  // A point and unit direction along the centre line, from its start (0)
  // to its end (100).
  virtual void GetChannelPoint(float percent, TVector3f& point, TVector3f& direction) const = 0;
};
