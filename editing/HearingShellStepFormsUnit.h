#pragma once
// What the hearing-shell skin's process steps ask of the operation forms in
// its tree beyond the rebuild that every feature offers. The forms are
// windows and the skin is not, so each form implements the piece it serves
// and the skin reaches it by a cast of the tree item's data; a form that
// does not implement it is passed over.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// Cavity and append forms: every model link dropped, so that a step can link
// what the shell style needs.
class IHearingShellStepLinks {
 public:
  virtual ~IHearingShellStepLinks() = default;
  virtual void ClearStepLinks() = 0;
};

// A cavity form: what its cutter kept of the last run (intersections and
// small collision items), so that the next rebuild starts clean.
class IHearingShellCutCache {
 public:
  virtual ~IHearingShellCutCache() = default;
  virtual void ClearCutCaches() = 0;
};

// The shell form: the tip plane its offset keeps open (a zero normal: none),
// and the wall thickness the plane is measured with.
class IHearingShellTipPlane {
 public:
  virtual ~IHearingShellTipPlane() = default;
  virtual void SetTipPlane(const TVector3f& point, const TVector3f& normal) = 0;
  virtual float GetTipPlaneWallThickness() const = 0;
};

// The close-by-plane-cut form: its close option (the loft to the plane of
// the electronics' transform) and the plane the skin writes.
class IHearingShellClosingPlane {
 public:
  virtual ~IHearingShellClosingPlane() = default;
  virtual void SetCloseOption(bool checked) = 0;
  virtual bool GetCloseOption() const = 0;
  virtual void SetClosingPlane(const TVector3f& point, const TVector3f& direction) = 0;
};

// The intersection-cut form.
class IHearingShellIntersectionCut {
 public:
  virtual ~IHearingShellIntersectionCut() = default;
  virtual void SetCutFullConcha(bool fullConcha) = 0;
  // The cut's model drawn grey with its own facet colours at Transparency
  // (0 .. 255), and redrawn.
  virtual void ShowCutModel(uint8_t transparency) = 0;
  // The model whose transparency the user sets; null before the first rebuild.
  virtual TSysModel* CutModel() const = 0;
  // The skin panel's transparency bar (0 .. 10).
  virtual int32_t GetSkinTransparencyPosition() const = 0;
  virtual void SetSkinTransparencyPosition(int32_t position) = 0;
  // The fast mode cuts with the two splines; the selection mode keeps them
  // as spline selections.
  virtual bool CutIsFast() const = 0;
  // Fast mode: some spline point lies off the surface it was placed on.
  virtual bool CutSplinesOff() const = 0;
  // Selection mode: each spline selection's points where they hit the
  // model, and the selections traced again on the form's input.
  virtual std::vector<std::vector<TVector3f>> CutSelectionPoints() const = 0;
  virtual void RetraceCutSelections() = 0;
  // The main electronics' placement, whose Y axis is up for the cut.
  virtual void SetCutPlacement(const TMatrix4x4f& placement) = 0;
};
