/*
 * Measures the straight distance between two user-placed markers and draws it as a dimension in
 * the 3-D view. The marker positions are the only source: the distance and its text are worked out
 * anew whenever they are asked for, so nothing has to be updated after a drag. Gathering the shown
 * models, on a rebuild or from the poll, does not touch the markers.
 */
#include "inspection/I3DDistanceFeatureUnit.h"

#include <GL/gl.h>

#include <pugixml.hpp>

#include "features/AssyFormUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnitMarker.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "view/ibRenderer.h"
#include "view/voOpenGLUtilUnit.h"
#include "view/wyOpenGLWindowComponentA.h"

WB_REGISTER_CLASS(TI3DDistanceFeature);

TI3DDistanceFeature::TI3DDistanceFeature(TAssemblyForm* document) : TIMarkerFeature(document) {
  // Both markers are created here and never replaced, so the other methods dereference them
  // unchecked.
  for (auto& p : FPoints) {
    p = std::make_unique<TniUserControlledPoint>();
    p->HasBeenSet = false;
  }
  FPoll = std::make_unique<TIFeatureTreePoll>(*this, [this] { GatherModels(); });
}

TI3DDistanceFeature::~TI3DDistanceFeature() = default;

TIFeatureMarkers TI3DDistanceFeature::Markers() const { return {FPoints[0].get(), FPoints[1].get()}; }

TniUserControlledPoint* TI3DDistanceFeature::GetPoint(int32_t index) const {
  return index == 0 || index == 1 ? FPoints[index].get() : nullptr;
}

bool TI3DDistanceFeature::BothSet() const { return FPoints[0]->HasBeenSet && FPoints[1]->HasBeenSet; }

float TI3DDistanceFeature::Distance() const {
  return BothSet() ? VectorDistance3f(FPoints[0]->Position, FPoints[1]->Position) : 0.0f;
}

// Markers at (0,0,0) and (3,4,0) give "5.00"; with one unset the text is "0.00".
std::string TI3DDistanceFeature::DistanceText() const { return Format("%2.2f", {Distance()}); }

void TI3DDistanceFeature::GatherModels() { GatherShownModels(); }

void TI3DDistanceFeature::ClearPoints() {
  for (auto& p : FPoints) {
    p->HasBeenSet = false;
    p->Dragging = false;
  }
}

void TI3DDistanceFeature::Rebuild() {
  // Without a document there is nothing to gather, and the body does nothing.
  RunRebuild(4, "I3DDistance_str_Error1", "Unable to build 3D distance", [this] {
    if (GetAssemblyForm() != nullptr) GatherModels();
  });
}

void TI3DDistanceFeature::OpenGLDraw(int32_t mode) {
  TIMarkerFeature::OpenGLDraw(mode);
  // One set marker is still drawn on its own; the dimension needs both, and a view to be laid out
  // in.
  if (mode != 0 || !EditorVisible()) return;
  for (const auto& p : FPoints) p->Draw();
  if (!BothSet()) return;
  TAssemblyForm* document = GetAssemblyForm();
  TRenderer* renderer = document ? document->GetRenderer() : nullptr;
  if (renderer == nullptr || renderer->View == nullptr) return;
  glLineWidth(1);
  DrawDimension3D(*renderer->View, FPoints[0]->Position, FPoints[1]->Position, DistanceText(), 30, 0.3f, 0.02f, 50, 0);
}

void TI3DDistanceFeature::SaveToStream(TStream& stream) {
  TIMarkerFeature::SaveToStream(stream);
  SaveProperties(stream);
}

// Has to read in the order SaveToStream writes, the base class's data first.
void TI3DDistanceFeature::LoadFromStream(TStream& stream) {
  TIMarkerFeature::LoadFromStream(stream);
  LoadProperties(stream);
}

void TI3DDistanceFeature::WriteToXML(pugi::xml_node /*node*/) const {}

// Leaves the markers as they are, so a newly created feature still has both unset after reading.
void TI3DDistanceFeature::ReadFromXML(pugi::xml_node /*node*/) {}

void RegisterI3DDistanceFeature() {
  RegisterFeatureClass("TI3DDistanceFeature", [](TAssyForm* d) { return std::make_unique<TI3DDistanceFeature>(d); });
}

namespace {
// Registers the class during static initialisation; the value itself carries no information.
const bool kI3DDistanceFeatureRegistered = (RegisterI3DDistanceFeature(), true);
}  // namespace
