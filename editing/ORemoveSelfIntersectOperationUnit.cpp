#include "editing/ORemoveSelfIntersectOperationUnit.h"

#include "geometry/kuUtilUnit.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/MessageSink.h"

namespace {

constexpr const char* kOpenBefore = "The object is not watertight before remove selfintersect";
constexpr const char* kOpenAfter = "The object is not watertight after remove selfintersect";

}  // namespace

TORemoveSelfIntersectOperation::TORemoveSelfIntersectOperation()
    : FComponent(std::make_unique<TpuSelfIntersectComponentA>()) {
  FComponent->ProgressStart = 0;
  FComponent->ProgressEnd = 100;
  FComponent->Selection = false;
  FComponent->CollisionSpeed = false;
  FComponent->ShowSmallCollisions = false;
}

TORemoveSelfIntersectOperation::~TORemoveSelfIntersectOperation() = default;

int32_t TORemoveSelfIntersectOperation::SegmentCount() const { return FComponent->GetIntersections().Count(); }

int32_t TORemoveSelfIntersectOperation::Run(TSysModel& output, TSysModel& input, bool checkWatertight) {
  if (checkWatertight && !IsModelClosed(&input)) ShowMessageWide(kOpenBefore);
  TpuSelfIntersectComponentA& c = *FComponent;
  c.IModel = &input;
  c.OModel = &output;
  input.FreeVertexFacetLinks();
  input.BuildVertexFacetLinks(/*UsePool=*/true);
  // The debug facet may be cut away; stepping starts afresh afterwards.
  FDebugFacet = nullptr;
  const int32_t result = c.Execute();
  if (result == -1 && checkWatertight && !IsModelClosed(&output)) ShowMessageWide(kOpenAfter);
  return result;
}

int32_t TORemoveSelfIntersectOperation::Show(TSysModel& input, TSysModel& output) {
  TpuSelfIntersectComponentA& c = *FComponent;
  c.IModel = &input;
  c.OModel = &output;
  FDebugFacet = nullptr;
  c.FindSelfIntersections(/*Store=*/true);
  // The search leaves its record lists on the facets; the segments stay in
  // the component's own list for drawing.
  ReleaseFacetRecordLists(input);
  return SegmentCount();
}

bool TORemoveSelfIntersectOperation::DebugStep(TSysModel& input, TSysModel& output) {
  TpuSelfIntersectComponentA& c = *FComponent;
  const bool afresh = !FDebugFacet;
  if (afresh) {
    c.IModel = &input;
    c.OModel = &output;
    c.ClearIntersections();
    input.FreeVertexFacetLinks();
    input.BuildVertexFacetLinks(/*UsePool=*/true);
    for (TSysFacet* f = input.Facets.First; f; f = f->Next) f->SetColor(input.Color);
    FDebugFacet = input.Facets.First;
    FDebugCount = 0;
    FDebugFacet->SetColor(kDebugFacetColour);
  }
  // Unstored, the segments stay in the component's list, where they are drawn.
  c.FindFacetSelfIntersections(FDebugFacet, /*Store=*/false);
  ++FDebugCount;
  FDebugFacet = FDebugFacet->Next;
  if (FDebugFacet) FDebugFacet->SetColor(kDebugFacetColour);
  return afresh;
}

void TORemoveSelfIntersectOperation::DebugSteps(TSysModel& input, TSysModel& output, int32_t target) {
  // The facet remembered may be gone since the last click: the input was
  // rebuilt or another model handed in. Stepping then starts afresh.
  if (FDebugFacet) {
    bool present = &input == FDebugModel;
    if (present) {
      present = false;
      for (TSysFacet* f = input.Facets.First; f && !present; f = f->Next) present = f == FDebugFacet;
    }
    if (!present) FDebugFacet = nullptr;
  }
  FDebugModel = &input;
  // An empty mesh has nothing to step through.
  if (input.Facets.Count == 0) {
    FDebugFacet = nullptr;
    FDebugCount = 0;
    return;
  }
  // A fresh start sets the counter back to 0 before the facet is examined.
  while (target >= FDebugCount)
    if (DebugStep(input, output)) target = 0;
  input.ColorFlags |= 2;
  input.RenderInvalid = 1;
}
