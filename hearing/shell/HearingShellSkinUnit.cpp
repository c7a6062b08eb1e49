/*
 * Reaches the skin through two casts, from the document to the window type that holds a skin and
 * from that skin across to the interface.
 */
#include "hearing/shell/HearingShellSkinUnit.h"

#include "features/AssyFormUnit.h"
#include "features/DocumentSkinUnit.h"

IHearingShellSkin* FindHearingShellSkin(const TAssemblyForm* document) {
  // A null document casts to null, so it takes the same path as a window of another type.
  const auto* window = dynamic_cast<const TAssyForm*>(document);
  return window ? dynamic_cast<IHearingShellSkin*>(window->GetSkin()) : nullptr;
}

IHearingShellSkin& RequireHearingShellSkin(const TAssemblyForm* document) {
  IHearingShellSkin* skin = FindHearingShellSkin(document);
  if (!skin)
    throw EHearingShellSkinMissing(document ? "The document's skin is not the hearing-shell modelling skin"
                                            : "No document: the hearing-shell modelling skin cannot be reached");
  return *skin;
}
