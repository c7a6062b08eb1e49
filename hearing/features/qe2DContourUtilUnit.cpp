/*
 * Carries vent settings on curve control points as per-vertex data. The info object holds the
 * values, the data object owns one info and gives each copied vertex its own, and the two free
 * functions find or create it on a vertex.
 */
#include "hearing/features/qe2DContourUtilUnit.h"

#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"

WB_REGISTER_CLASS(TqeVentSplineCPInfo);

// SectionIndex is not declared here, so only Assign carries it over.
void TqeVentSplineCPInfo::DeclareProperties(TPropertyTable<TqeVentSplineCPInfo>& p) {
  WB_FIELD(Scaling);
  WB_FIELD(Rotation);
}

void TqeVentSplineCPInfo::Reset() {
  Scaling = 1.0f;
  Rotation = 0.0f;
  SectionIndex = -1;
}

void TqeVentSplineCPInfo::Assign(const TPersistent& Source) {
  if (const auto* info = dynamic_cast<const TqeVentSplineCPInfo*>(&Source)) {
    Scaling = info->Scaling;
    Rotation = info->Rotation;
    SectionIndex = info->SectionIndex;
    return;
  }
  TVirtualPersistent::Assign(Source);
}

namespace {

// Copies of a vertex (the vent spline's copies among them) take the data.
[[maybe_unused]] const bool gCopierRegistered =
    (RegisterVertexDataCopier(vdkVentSplineCPInfo, &CopyVertexDataAs<TqeVentSplineCPData>), true);

}  // namespace

TqeVentSplineCPData::TqeVentSplineCPData() : Info(std::make_unique<TqeVentSplineCPInfo>()) {}

// A deep copy: changing one vertex's info leaves the other's alone.
TqeVentSplineCPData::TqeVentSplineCPData(const TqeVentSplineCPData& Source)
    : TVeDataPermBase(), Info(std::make_unique<TqeVentSplineCPInfo>()) {
  Info->Assign(*Source.Info);
}

TqeVentSplineCPData::~TqeVentSplineCPData() = default;

TqeVentSplineCPInfo* VentSplineCPInfoOf(const TSysVertex* Vertex) {
  // The kind must be checked first, because the static_cast below does no checking.
  if (Vertex == nullptr || !Vertex->Data || Vertex->Data->Kind() != vdkVentSplineCPInfo) return nullptr;
  return static_cast<TqeVentSplineCPData*>(Vertex->Data.Get())->Info.get();
}

TqeVentSplineCPInfo& AttachVentSplineCPInfo(TSysVertex& Vertex) {
  if (TqeVentSplineCPInfo* info = VentSplineCPInfoOf(&Vertex)) return *info;
  auto* data = new TqeVentSplineCPData();
  // The vertex takes over the object, so the returned reference lasts only as long as that data
  // stays attached.
  Vertex.SetData(data);
  return *data->Info;
}
