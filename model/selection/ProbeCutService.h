#pragma once
// What the selection's cut along a tube asks of the mesh operations: the
// part of a model inside or outside a closed probe model (the tube). The
// cavity component (meshops/puCavityComponentB.h) cuts it and registers its
// maker at start; without it no such cut can be made, and asking for one
// raises.

#include <cstdint>
#include <memory>
#include <string>

class TSysModel;

class TProbeModelCut {
 public:
  virtual ~TProbeModelCut() = default;
  // The part of IModel inside ProbeModel (Inside) or outside it into OModel;
  // answers as the cavity component's Execute. A cut may run again with
  // other settings: it keeps what the first run found of the two models.
  virtual int32_t Execute() = 0;

  TSysModel* IModel = nullptr;
  TSysModel* ProbeModel = nullptr;
  TSysModel* OModel = nullptr;
  bool Inside = true;
  // Whether the last run found the probe crossing the model.
  bool IntersectionsFound = false;
  // Why the last run failed; empty after a success.
  std::string MessageText;
};

using TProbeModelCutMaker = std::unique_ptr<TProbeModelCut> (*)();
// Nil unregisters.
void RegisterProbeModelCut(TProbeModelCutMaker Maker);
// A new cut from the registered maker; raises EInvalidOperation when none is
// registered.
std::unique_ptr<TProbeModelCut> MakeProbeModelCut();
