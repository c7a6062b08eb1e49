#pragma once
// The step-vent tests' scene: a capped tube along +Y (the canal, its tip at
// y = 10), a fillet feature whose plane normal is +Y with its cut outline
// centred on the tip, and a materials file holding a cylinder step vent
// ("SV-CYL") and a CAD step vent whose file is missing ("SV-CAD").

#include <memory>
#include <string>
#include <vector>

#include "hearing/data/HearingInstrumentMaterialsFileUnit.h"
#include "hearing/features/OStepVentFeatureUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "tools/OFilletFeatureUnit.h"
#include "tools/qeCreateCylinderComponentA.h"

namespace stepventfix {

constexpr float kCanalRadius = 4.0f;
constexpr float kCanalLength = 10.0f;

inline void MakeCanal(TSysModel& m) {
  TqeCreateCylinderComponentA c;
  c.Model = &m;
  c.Normal = {0, 1, 0};
  c.Origin = {0, 0, 0};
  c.CylinderDiameterTop = 2 * kCanalRadius;
  c.CylinderDiameterBottom = 2 * kCanalRadius;
  c.CylinderHeight = kCanalLength;
  c.CylinderSlices = 20;
  c.Precision = 0.01f;
  c.Execute();
}

inline TStepVent* AddCylinderVent(THearingInstrumentMaterialsFile& file, const std::string& id, float btmFillet) {
  auto vent = std::make_unique<TStepVent>();
  vent->ID = id;
  vent->Name = "Cylinder " + id;
  vent->Active = true;
  auto geometry = std::make_unique<TsvgtSVGeometryCylinderData>();
  geometry->TopDiameter = 3.0f;
  geometry->BtmDiameter = 2.0f;
  geometry->Height = 3.0f;
  geometry->BtmFillet = btmFillet;
  vent->Geometry = std::move(geometry);
  vent->PlaneHeight = 0.5f;
  vent->FilletRadius = 0.3f;
  vent->MinTilt = -40.0f;
  vent->MaxTilt = 20.0f;
  vent->MinYScale = 0.5f;
  vent->MaxYScale = 2.0f;
  TStepVent* raw = vent.get();
  file.GetStepVents()->Add(std::move(vent));
  return raw;
}

inline TStepVent* AddCadVent(THearingInstrumentMaterialsFile& file, const std::string& id, const std::string& name) {
  auto vent = std::make_unique<TStepVent>();
  vent->ID = id;
  vent->Name = "CAD " + id;
  vent->Active = true;
  auto geometry = std::make_unique<TsvgtSVGeometryCADFileData>();
  geometry->FileName = name;
  vent->Geometry = std::move(geometry);
  TStepVent* raw = vent.get();
  file.GetStepVents()->Add(std::move(vent));
  return raw;
}

struct TStepVentScene {
  THearingInstrumentMaterialsFile Materials;
  TSysModel Input;
  TSysModel Output;
  TOFilletFeature Fillet;
  TOStepVentFeature Feature;
  std::vector<std::string> Errors;

  TStepVentScene() {
    MakeCanal(Input);
    Output.Assign(Input);
    Fillet.PlaneNormal = {0, 1, 0};
    Fillet.PlanePoint = {0, kCanalLength, 0};
    Fillet.SliceCentroid = {0, kCanalLength, 0};
    // A built fillet: a rebuild waits for inputs that still need one.
    Fillet.SetState(rsBuilt);
    AddCylinderVent(Materials, "SV-CYL", 0.0f);
    AddCadVent(Materials, "SV-CAD", "/nonexistent/step-vent.stl");
    Feature.MaterialsFile = &Materials;
    Feature.SetInputModel(&Input);
    Feature.SetOutputModel(&Output);
    Feature.FOnError = [this](TObject*, const std::string& text) { Errors.push_back(text); };
    Feature.SetFilletLink(&Fillet);
    Feature.ComputeFilletFrame();
  }

  // What the editor's Define click does with a hit at H on the tip.
  void PlaceAt(const TVector3f& h) {
    const TVector3f n = Feature.FrameNormal();
    TStepVent* vent = Feature.GetStepVent();
    const float height = vent ? vent->PlaneHeight : 0.0f;
    Feature.YScale = 1;
    Feature.Tilt = 0;
    Feature.Direction = {1, 0, 0};
    Feature.Position = {h.X + height * n.X, h.Y + height * n.Y, h.Z + height * n.Z};
    Feature.ptStepVentSel = {Feature.Position.X + 10 * n.X, Feature.Position.Y + 10 * n.Y,
                             Feature.Position.Z + 10 * n.Z};
    Feature.vnStepVentSel = {-n.X, -n.Y, -n.Z};
  }
};

}  // namespace stepventfix
