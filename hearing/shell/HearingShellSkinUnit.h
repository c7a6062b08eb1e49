#pragma once
// What the forms of the hearing-shell features ask of the hearing-shell
// modelling skin: the tree items it bound by their node names, the step list
// of the customization chosen for the order, the order's ear record with its
// loft parameters, the materials file of the material selection, whether the
// edition runs from the command line, the skin's top plane and the move to
// another process step. The skin of that edition implements it beside TSkin
// (and beside IHearingShellPlacement, whose NamedItem has the same
// contract); a form finds it through its document's skin, so that each
// ear's document answers for its own tree. Forms shown in any other skin,
// or with no document, find none and behave as outside the edition.

#include <cstdint>
#include <string_view>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Exceptions.h"

class TAssemblyForm;
class TFeatureTreeItem;
class THNItem_Ear;
class THearingInstrumentMaterialsFile;
class TLoftParameters;
class TjaOstravaCustomizationStepList;

// Asked of a document whose skin is no hearing-shell skin.
WB_DECLARE_EXCEPTION(EHearingShellSkinMissing, Exception);

class IHearingShellSkin {
 public:
  virtual ~IHearingShellSkin() = default;

  // The item bound under NodeName, given by its descriptive name ("Transform
  // Electronics", "Initial Vent", "File Lock", ...) whichever naming scheme
  // the tree uses; null when the tree has no such item.
  virtual TFeatureTreeItem* NamedItem(std::string_view nodeName) const = 0;
  // The customization's step list for the current order; null when there is
  // none (no customization and no "DEFAULT" list).
  virtual TjaOstravaCustomizationStepList* GetCustomizationStepList() const = 0;
  // The materials file's loft parameters that fit the order's ear; null
  // when none does.
  virtual TLoftParameters* GetLoftParameters() const = 0;
  // The order's ear record (of the material selection); null before an
  // order is read.
  virtual THNItem_Ear* GetOrderEar() const = 0;
  // The materials file of the material selection; null before it is loaded.
  virtual THearingInstrumentMaterialsFile* GetMaterialsFile() const = 0;
  // Started with "-s" and order files: no user waits at the steps.
  virtual bool GetCommandLineMode() const = 0;
  // The plane of the shell's top: normal = the matrix applied to (0, 1, 0),
  // point = the matrix applied to the origin.
  virtual TMatrix4x4f GetTopPlaneMatrix() const = 0;
  // Moves the workflow to Step (0 .. 17): the steps between are built, the
  // step's editor opens.
  virtual void GoToProcessStep(uint8_t step) = 0;
};

// The hearing-shell skin of Document (a document window); null when Document
// is null or its skin is none or another edition's.
IHearingShellSkin* FindHearingShellSkin(const TAssemblyForm* document);
// The same for a caller that cannot go on without the skin: raises
// EHearingShellSkinMissing, which says so, when there is none.
IHearingShellSkin& RequireHearingShellSkin(const TAssemblyForm* document);
