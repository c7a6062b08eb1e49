/*
 * Owns a single cut curve in a private list and cuts copies of the input model along it. Rebuild
 * refreshes the output from the input, then calls CutModel or, with Previewing set, PreviewCut,
 * which puts the two sides of the cut into two models. The inherited edit component draws on the
 * private list. Clearing and loading change the contents of the curve but keep the object, since
 * FCutSpline points into the list.
 */
#include "hearing/features/OSplineCutFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "foundation/settings/GlobalPropertyUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/operations/puFacetCutComponentA.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TOSplineCutFeature);

namespace {
constexpr const char* kSplineCutErrorKey = "OSplineCut_str_Error1";
constexpr const char* kSplineCutErrorText = "Unable to cut model";
}  // namespace

TOSplineCutFeature::TOSplineCutFeature(TAssemblyForm* document)
    : TOSplineEditFeature(document), FCutList(std::make_unique<TSysSplineList>()) {
  TpuSplineEditComponentA& c = GetComponent();
  c.SubdivideOnSurfaceWhileMoving = false;
  c.SplineList = FCutList.get();
  // The component creates the curve in its SplineList, so the list has to be assigned first; the
  // curve is then fetched by name, and the list remains its owner.
  c.NewSpline(kCutSplineName);
  FCutSpline = FCutList->FindByName(kCutSplineName);
}

TOSplineCutFeature::~TOSplineCutFeature() = default;

void TOSplineCutFeature::RegisterLanguageKeys(const std::string& filter) {
  TOSplineEditFeature::RegisterLanguageKeys(filter);
  if (TAssemblyForm* document = GetAssemblyForm())
    document->RegisterText(kSplineCutErrorKey, kSplineCutErrorText, filter);
}

void TOSplineCutFeature::Rebuild() {
  SetRebuildSucceeded(false);
  try {
    if (!BeginRebuild(3)) return;
    // The curve edit component works on the cut curve alone.
    GetComponent().SplineList = FCutList.get();
    if (TSysModel* output = OutputMesh()) {
      // Starting from the input each time keeps cuts from adding up over several rebuilds.
      if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
      if (FCutSpline) FCutSpline->UpdateLength(output);
      if (Previewing)
        PreviewCut();
      else
        CutModel();
      output->RenderInvalid = 1;
      if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
    }
    EndRebuild(3);
    SetRebuildSucceeded(true);
  } catch (const EAbort&) {
    // An abort passes on to the caller, while the other standard exceptions are reported below and
    // end in a failed rebuild.
    throw;
  } catch (const std::exception& e) {
    ReportError(kSplineCutErrorKey, kSplineCutErrorText, e.what());
    SetRebuildSucceeded(false);
  }
}

void TOSplineCutFeature::RebuildPreview() {
  // The destructor resets the flag even when Rebuild throws an abort; otherwise the next ordinary
  // rebuild would run as a preview.
  struct TPreviewingGuard {
    bool& Flag;
    ~TPreviewingGuard() { Flag = false; }
  } guard{Previewing};
  Previewing = true;
  Rebuild();
}

// Placed means both finished and closed; a finished but open curve does not count.
bool TOSplineCutFeature::CutSplinePlaced() const { return FCutSpline && FCutSpline->AllSet && FCutSpline->GetClosed(); }

void TOSplineCutFeature::CutModel() {
  if (!FCutSpline) return;
  if (!CutSplinePlaced()) throw Exception("Cut spline has not been placed correctly");
  TSysModel* output = OutputMesh();
  if (!output) return;
  FCutList->CutModel(output, cmLsideUp, FCutSpline->GetClosed());
  output->RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
}

TSysModel& TOSplineCutFeature::EnsurePreviewModel() {
  if (!FPreview) FPreview = std::make_unique<TSysModel>();
  return *FPreview;
}

void TOSplineCutFeature::PreviewCut() {
  if (!FCutSpline || !FInputModel) return;
  TSysModel& preview = EnsurePreviewModel();
  if (!CutSplinePlaced()) {
    // The mesh is emptied rather than the model freed, so a pointer from GetPreviewModel stays
    // valid and shows no facets.
    preview.ClearMesh();
    return;
  }
  TSysModel* output = OutputMesh();
  preview.Assign(*FInputModel);
  preview.Splines->Clear();
  // The opposite side flag to the one used for the output, so this copy holds the part cut away.
  FCutList->CutModel(&preview, cmRsideUp, true);
  preview.RecalcNormals(nullptr, true, true);
  preview.RenderInvalid = 1;
  preview.Color = GlobalBaseProperty().SelectionColour;
  // When the output is the input model itself, cutting it here would damage the source of later
  // previews.
  if (output && output != FInputModel) {
    output->Assign(*FInputModel);
    FCutList->CutModel(output, cmLsideUp, true);
    output->RecalcNormals(nullptr, true, true);
    output->RenderInvalid = 1;
  }
  // Measured on the input, because the output has already lost the part cut away.
  FCutSpline->UpdateLength(FInputModel);
}

void TOSplineCutFeature::ClearCut() {
  if (FCutSpline) {
    // The curve is emptied in place, as the list and FCutSpline still refer to it; both flags go
    // back to the unplaced state, so CutSplinePlaced turns false.
    FCutSpline->Clear();
    FCutSpline->AllSet = false;
    FCutSpline->SetClosed(false);
  }
  FPreview.reset();
  if (TSysModel* output = OutputMesh()) {
    if (FInputModel && FInputModel != output) output->Assign(*FInputModel);
    output->RenderInvalid = 1;
  }
}

const TSysSplineList* TOSplineCutFeature::CurvesToSave() const { return FCutList.get(); }

void TOSplineCutFeature::CurvesLoaded(std::unique_ptr<TSysSplineList> Curves) {
  // Only the first curve of a record is used; a record without curves leaves the present one and
  // CutSplineStored as they are.
  if (!FCutSpline || !Curves || !Curves->FirstSpline) return;
  const std::string name = FCutSpline->Name;
  FCutSpline->Assign(*Curves->FirstSpline, /*CopyModel=*/false);
  FCutSpline->Name = name;
  // A stored curve was finished when it was drawn.
  FCutSpline->AllSet = FCutSpline->PointCount > 0;
  // A stored curve without points counts as none, so a derived feature may still take the input's
  // curve in its place.
  CutSplineStored = FCutSpline->PointCount > 0;
}
