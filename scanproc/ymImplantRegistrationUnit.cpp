/*
 * Derives base centres, facet selections and a text report from a borrowed list of cylinder
 * registrations. SetRegistrations comes first: it fixes Count and BaseCentres, which the facet
 * selections read, while the report recomputes CylinderTransforms from the list on each call.
 * After a change to the list, its transforms or the CAD model, SetRegistrations must run again, or
 * Count and BaseCentres go stale.
 */
#include "scanproc/ymImplantRegistrationUnit.h"

#include <exception>
#include <span>

#include "foundation/math/wyMath3DUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"
#include "platform/PointerList.h"
#include "platform/Streams.h"

namespace {
constexpr const char* kEol = "\r\n";
}  // namespace

TymImplantManager::TymImplantManager() : CylinderModel(std::make_unique<TSysModel>()) {}

// Defined here, where TSysModel is complete, because the header only declares it and unique_ptr
// needs the full type to delete it.
TymImplantManager::~TymImplantManager() = default;

void TymImplantManager::SetRegistrations(const std::vector<TymImplantCylinderRegistration*>* List) {
  Registrations = List;
  Count = List ? static_cast<int32_t>(List->size()) : 0;
  BaseCentres.clear();
  if (Count == 0) return;
  // One centre serves all cylinders, so CylinderModel must hold its vertices before this call.
  const TVector3f centre = CylinderModel->Vertices.GetCenter();
  for (const TymImplantCylinderRegistration* r : *List) BaseCentres.push_back(PointTransform4x4f(centre, r->Transform));
}

TVector3f TymImplantManager::GetBaseCentre(int32_t Index) const {
  // A negative Index has to be caught before the cast to size_t, which would make it huge.
  if (Index < 0 || Index >= static_cast<int32_t>(BaseCentres.size()))
    throw EListError(Format("List index out of bounds (%d)", {Index}));
  return BaseCentres[static_cast<size_t>(Index)];
}

void TymImplantManager::SelectNearBases(TSysModel& Model, float Radius) const {
  Model.Facets.AndFlags(~1u);
  // With no base centres the clearing above still stands, so nothing is near and
  // SelectAwayFromBases ends up selecting every facet.
  if (BaseCentres.empty() || Model.Facets.Count == 0) return;
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  for (const TVector3f& c : BaseCentres) {
    TList near;
    cube->CollectInRadius(c, near, Radius);
    // Setting the bit rather than toggling it keeps a facet selected when it is near two bases.
    for (int32_t i = 0; i < near.Count(); ++i) static_cast<TSysFacet*>(near.List()[i])->Flags |= 1u;
  }
}

void TymImplantManager::SelectAwayFromBases(TSysModel& Model, float Radius) const {
  SelectNearBases(Model, Radius);
  // Flips bit 0 alone; the other flags stay as they are.
  for (TSysFacet* f : Model.Facets) f->Flags ^= 1u;
}

void TymImplantManager::SelectAbove(TSysModel& Model, const TVector3f& P) {
  for (TSysFacet* f : Model.Facets)
    if (f->Vertex[0]->Y > P.Y && f->Vertex[1]->Y > P.Y && f->Vertex[2]->Y > P.Y) f->Flags |= 1u;
}

void TymImplantManager::BuildCylinderTransforms() {
  CylinderTransforms.clear();
  for (int32_t i = 0; i < Count; ++i) {
    auto t = std::make_unique<TymCylinderTransform>();
    t->Transform =
        MatrixMultiply4x4f(CastCylindersToCastSuperstructure, (*Registrations)[static_cast<size_t>(i)]->Transform);
    // A w of 0 keeps translation out of the axis, while the w of 1 below lets it move the base
    // centre: a pure shift by (10, 0, 0) gives direction (0, 1, 0) and base centre (10, -1.5, 0).
    t->Direction = VectorTransform4x4f(TVector4f{0, 1, 0, 0}, t->Transform);
    t->BaseCentre = VectorTransform4x4f(TVector4f{0, -1.5f, 0, 1}, t->Transform);
    CylinderTransforms.push_back(std::move(t));
  }
}

std::string TymImplantManager::MatrixText(const TMatrix4x4f& M) {
  std::string s;
  for (int i = 0; i < 4; ++i) s += Format("%.6f %.6f %.6f %.6f", {M[i].X, M[i].Y, M[i].Z, M[i].W}) + kEol;
  return s + kEol;
}

std::string TymImplantManager::VectorText(const TVector4f& V) { return Format("%.6f %.6f %.6f", {V.X, V.Y, V.Z}); }

std::string TymImplantManager::ReportText() {
  // Rebuilt first so that the text follows the current matrices; the loops below index it up to
  // Count.
  BuildCylinderTransforms();
  std::string s;
  for (int32_t i = 0; i < Count; ++i) {
    const TymCylinderTransform& t = *CylinderTransforms[static_cast<size_t>(i)];
    s += Format("Directon of cylinder %d: %s", {i, VectorText(t.Direction)}) + kEol;
    s += Format("Base centre of cylinder %d: %s", {i, VectorText(t.BaseCentre)}) + kEol + kEol;
  }
  // MatrixText already ends in an empty line, so the line end added here leaves two between
  // blocks.
  for (int32_t i = 0; i < Count; ++i)
    s += Format("Cylinder %d -> Cast_cylinders", {i}) + kEol +
         MatrixText((*Registrations)[static_cast<size_t>(i)]->Transform) + kEol;
  for (int32_t i = 0; i < Count; ++i)
    s += Format("Cylinder %d -> Cast_superstructure", {i}) + kEol +
         MatrixText(CylinderTransforms[static_cast<size_t>(i)]->Transform) + kEol;
  s += std::string("Cast_cylinders -> Cast_superstructure") + kEol + MatrixText(CastCylindersToCastSuperstructure) +
       kEol;
  s += std::string("Superstructure -> Cast_superstructure") + kEol + MatrixText(SuperstructureToCastSuperstructure) +
       kEol;
  return s;
}

bool TymImplantManager::SaveReport(const std::string& FileName) {
  // The report is the lab's record of the implant positions: it is written
  // whole or not at all, and a failure is told rather than passed over.
  try {
    // The text is complete before the file is touched, and an exception while building it reaches
    // the same handler as a failed write.
    const std::string text = ReportText();
    WriteWholeFile(FileName, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    return true;
  } catch (const std::exception& e) {
    MessageDlgWide("The transform report could not be saved: " + ExceptionMessage(e), TMsgDlgType::mtError, mbOK);
    return false;
  }
}
