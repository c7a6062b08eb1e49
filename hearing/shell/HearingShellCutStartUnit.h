#pragma once
// What the hearing-shell skin asks of the intersection-cut form while it
// starts a document: the order and catalogue its step vent chooses from,
// the bottom cut spline that the head fit follows, the workflow's step-vent
// type and the skin panel shown again after the workflow set its controls.
// The form is a window and the skin is not, so the form implements this and
// the skin reaches it by a cast of the tree item's data.

#include <string>

class THNItem_Ear;
class THearingInstrumentMaterialsFile;
class TSysSpline;

class IHearingShellCutStart {
 public:
  virtual ~IHearingShellCutStart() = default;
  // Neither is owned; both outlive the form's document.
  virtual void SetCutOrder(const THearingInstrumentMaterialsFile* materials, const THNItem_Ear* ear) = 0;
  virtual const TSysSpline& GetBottomCutSpline() const = 0;
  // The cut's step vent becomes the type ID when the form offers that type;
  // false, and nothing changed, when it does not.
  virtual bool TakeCutStepVentID(const std::string& id) = 0;
  virtual void RefreshCutSkinPanel() = 0;
};
