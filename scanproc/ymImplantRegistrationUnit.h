#pragma once
// The data of an implant case: where each implant cylinder (scan body) was
// registered on the scan of the cast with cylinders, the two transforms
// between the three scans of the case, and from them each cylinder's
// transform, axis and base centre in the scan of the cast with the
// superstructure. It selects the facets the following registrations work
// on and writes the lab's text report of all transforms.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"

class TSysModel;

// One cylinder's registration result.
class TymImplantCylinderRegistration {
 public:
  // The point picked on the cast for the cylinder.
  TVector3f Point{};
  // Carries the cylinder CAD model onto the cylinder in "Cast_cylinders".
  TMatrix4x4f Transform = IdentityMatrix4x4f;
};

// One cylinder in "Cast_superstructure". The CAD model has its axis along
// +Y and its base centre 1.5 below its origin.
class TymCylinderTransform {
 public:
  TMatrix4x4f Transform = IdentityMatrix4x4f;
  TVector4f Direction{};
  TVector4f BaseCentre{};
};

class TymImplantManager {
 public:
  TymImplantManager();
  ~TymImplantManager();
  TymImplantManager(const TymImplantManager&) = delete;
  TymImplantManager& operator=(const TymImplantManager&) = delete;

  // Keeps the list (not owned) and computes each cylinder's base centre in
  // "Cast_cylinders": its transform applied to the centre of the CAD
  // model's vertices.
  void SetRegistrations(const std::vector<TymImplantCylinderRegistration*>* List);
  TVector3f GetBaseCentre(int32_t Index) const;

  // Bit 0 of the facets: cleared on all, then set on every facet the
  // model's facet search cube holds in the cells that a sphere of Radius
  // around a base centre touches.
  void SelectNearBases(TSysModel& Model, float Radius) const;
  // The near selection inverted.
  void SelectAwayFromBases(TSysModel& Model, float Radius) const;
  // Sets bit 0 on every facet whose three corners lie strictly above P in
  // Y; the others keep theirs.
  static void SelectAbove(TSysModel& Model, const TVector3f& P);

  // Refills CylinderTransforms: cast scan to cast scan after each
  // registration.
  void BuildCylinderTransforms();
  // Writes the report (CR LF lines) in place of FileName. False, with the
  // reason shown through the message sink, when it cannot be written; an
  // older file of the name is then left as it was.
  bool SaveReport(const std::string& FileName);
  // The report's text, as SaveReport writes it.
  std::string ReportText();

  // Four CR LF lines "%.6f %.6f %.6f %.6f", one per row, and one more CR LF.
  static std::string MatrixText(const TMatrix4x4f& M);
  static std::string VectorText(const TVector4f& V);

  std::unique_ptr<TSysModel> CylinderModel;
  double Diameter = 12.0;
  const std::vector<TymImplantCylinderRegistration*>* Registrations = nullptr;
  std::vector<TVector3f> BaseCentres;
  int32_t Count = 0;
  TMatrix4x4f CastCylindersToCastSuperstructure = IdentityMatrix4x4f;
  TMatrix4x4f SuperstructureToCastSuperstructure = IdentityMatrix4x4f;
  std::vector<std::unique_ptr<TymCylinderTransform>> CylinderTransforms;
};
