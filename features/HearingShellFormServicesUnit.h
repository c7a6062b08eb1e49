#pragma once
// What the hearing-shell modelling skin asks of the operation forms of its
// tree while it builds the shell steps: the forms are windows, the skin is
// not, so each form that the steps drive implements the part it offers and
// the skin reaches it through its tree field.

class TSysModel;

// The loft form: the optimisation against the reference ear, which the
// skin switches by the electronics' depth, and the outcome of the last
// loft.
class IHearingShellLoft {
 public:
  virtual ~IHearingShellLoft() = default;
  virtual void SetOptimizeLoft(bool value) = 0;
  virtual bool GetOptimizeLoft() const = 0;
  // The last loft left boundary points above the faceplate.
  virtual bool GetBoundaryPointsAboveFaceplate() const = 0;
};

// A form whose linked models the skin replaces: every linked model is
// unlinked and the form's list of them emptied.
class IHearingShellLinkedModels {
 public:
  virtual ~IHearingShellLinkedModels() = default;
  virtual void ClearLinkedModels() = 0;
};

// A form that draws a model of its own beside the tree's (the difference
// map's coloured result); null while it has none.
class IHearingShellDrawnModel {
 public:
  virtual ~IHearingShellDrawnModel() = default;
  virtual TSysModel* GetDrawnModel() const = 0;
};

// The intersection-cut form: the step vent it carries is cut into the
// model of the Hermite loft that follows it in the skin's tree.
class IHearingShellStepVentCut {
 public:
  virtual ~IHearingShellStepVentCut() = default;
  // Model becomes the step vent's output and the step vent is rebuilt on
  // it; raises a silent abort (EAbort) when that rebuild fails.
  virtual void RebuildStepVent(TSysModel& model) = 0;
};
