// The vent solids of a build pass: the channel and the wall lofted from the
// sections, trimmed at the cut planes, the wall made thick enough, half
// vents cut short, and the boolean of both with the shell with fillets
// round the openings.

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DUnit.h"
#include "geometry/PlaneSectionUnit.h"
#include "geometry/niUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "geometry/voSliceUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/qeImplicitFuncTriangulateUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/features/qeVentComponentBGeometry.h"
#include "meshops/ComponentWrapperUnit.h"
#include "meshops/SplinePathUnit.h"
#include "meshops/ibSubModelSelectionComponentA.h"
#include "meshops/kuClosePlanarHoleComponentA.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "meshops/puCavityComponentB.h"
#include "meshops/voLocalPlaneCutComponentA.h"
#include "meshops/wyPlaneCutComponentA.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niSysObjectUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"
#include "tools/PlaneControl.h"
#include "tools/puEdgeSelectComponentA.h"
#include "tools/puFilletComponentA.h"
#include "tools/qeCreateLoftComponentB.h"

namespace {

using namespace ventgeom;

// Turns the section list into closed channel and wall solids and, in a final build, combines them
// with the shell. BuildModels drives the pass: SectionSolid lofts and caps the channel, a copy of
// it or a smoothed outer loft becomes the base of the wall, and ThickenWall pushes the wall out
// where it is too thin. Control then goes to TubeConstruction for tubes or to ShellBoolean for the
// other kinds, and both hand their result to ReplaceOutput. InnerVentModel and OuterVentModel
// carry the solids from step to step, so they must exist before BuildModels starts. Most steps
// that cannot go on throw, which ends the pass.
const char* const kEditSpline = "please try to edit the spline points";
const char* const kCavityFailed = "cannot create cavity, please try to edit the spline points";

// Signed distance to the model's closest facet (negative inside); false
// without a facet.
bool ClosestSigned(TSysModel& Model, const TVector3f& P, float& D, TSysFacet*& Facet) {
  TFacetSearchCubeAbstract* cube = Model.Facets.GetSearchCube();
  if (!cube) return false;
  TVector3f q{};
  Facet = nullptr;
  D = cube->FindClosest(P, Facet, q, 1e30f);
  return Facet != nullptr;
}

// Needed after each change of the facets or positions, since the later steps walk the vertex links
// and move vertices along normals.
void LinksAndNormals(TSysModel& M) {
  M.BuildVertexFacetLinks(true);
  M.RecalcNormals(nullptr, true, true);
}

// The facets are swapped towards better shapes, nothing smoothed.
void SwapEdges(TSysModel& M) {
  TEdgeSwapOptions o;
  o.Selection = false;
  o.OnlyEdgeSwapping = true;
  o.ExitOnNoProgress = false;
  EdgeSwapModel(nullptr, &M, nullptr, o);
}

void Smooth(TSysModel& M, int32_t Rounds, float Level) {
  if (M.Facets.Count == 0) return;
  LinksAndNormals(M);
  TEdgeSwapSmoothOptions o;
  o.Selection = false;
  o.KeepBoundary = false;
  EdgeSwapSmoothModel(&M, nullptr, o, Rounds, Level);
}

// Runs the cavity; a failed run fails the build unless not Checked.
void RunCavity(TpuCavityComponentB& Cavity, TSysModel* A, TSysModel* B, TSysModel* Out, TCavityMethod Method,
               bool Checked = true) {
  Cavity.IModel = A;
  Cavity.ProbeModel = B;
  Cavity.OModel = Out;
  Cavity.CavityMethod = Method;
  if (Cavity.Execute() < 0 && Checked) throw Exception(kCavityFailed);
}

// The model's first attached model object, nil without one.
TSysObjectSysModel* AttachedModel(TSysModel* Model) {
  if (!Model || !Model->SysObjects) return nullptr;
  // The search ends at the first object of this type, even if it holds no model; a later one is
  // not tried.
  for (TSysObject* o : *Model->SysObjects)
    if (auto* m = dynamic_cast<TSysObjectSysModel*>(o)) return m->SysModel ? m : nullptr;
  return nullptr;
}

// The points of a polyline and the arc length of the foot of P on it.
float ArcLengthOfFoot(const std::vector<TVector3f>& K, const TVector3f& P) {
  // Each segment is tried and the nearest foot wins, the earlier one on a tie. For K = (0,0,0),
  // (10,0,0), (10,10,0) and P = (11,4,0) the foot is (10,4,0) on the second segment, so the result
  // is 10 + 4 = 14. Fewer than two points give 0.
  float best = 1e30f, bestArc = 0, arc = 0;
  for (size_t i = 0; i + 1 < K.size(); ++i) {
    TVector3f q{};
    ProjectPointOnSegment(K[i], K[i + 1], P, q);
    const float d = VectorDistance3f(q, P);
    if (d < best) {
      best = d;
      bestArc = arc + VectorDistance3f(K[i], q);
    }
    arc += VectorDistance3f(K[i], K[i + 1]);
  }
  return bestArc;
}

}  // namespace

// Cuts M in place at the plane through C with normal N and caps the opening, so a closed solid
// stays closed. The section contour nearest to C supplies the pick point for the cut; no contour
// there means the plane misses the solid, and the build fails.
void TqeVentComponentB::VentPlaneCut(TSysModel& M, const TVector3f& C, const TVector3f& N) {
  TVector3f x{}, v{};
  if (!PlaneSectionNearestContour(C, C, N, &M, x, v)) throw Exception(kEditSpline);
  TVector3f dir = Sub(C, v);
  // C can lie exactly on the contour, which leaves no direction; any vector in the plane then
  // serves.
  if (Len(dir) == 0) dir = VectorPerpendicular3f(N);
  TvoLocalPlaneCutComponentA cut;
  cut.IModel = nullptr;
  cut.OModel = &M;
  cut.SetMergeDistance(0);
  cut.PlaneNormal = N;
  cut.PickPoint = x;
  cut.RayDirection = dir;
  if (cut.Execute() != 0) throw Exception(kEditSpline);
  LinksAndNormals(M);
  // Reports failure as false, also when the closer throws, so that the caller can make a second
  // attempt with the opposite normal.
  auto close = [&](const TVector3f& Normal) {
    TkuClosePlanarHoleComponentA closer;
    closer.IModel = nullptr;
    closer.OModel = &M;
    closer.PlanePoint = x;
    closer.PlaneNormal = Normal;
    closer.EdgeLengthStatistics = elsConstantValues;
    try {
      return closer.Execute() == 0;
    } catch (const std::exception&) {
      return false;
    }
  };
  // The second call runs just when the first fails, so an opening that is already capped is not
  // closed twice.
  if (!close(N) && !close(Scale(N, -1))) throw Exception(kEditSpline);
}

// The loft is made with open ends on purpose of the two cuts: each one trims an end and caps it.
// The edge swap comes first so that the cuts meet better shaped facets.
void TqeVentComponentB::SectionSolid(TqeSplineModelList& List, TSysModel& M) {
  List.BuildLoftMesh(&M, /*CloseEnds=*/false, /*Resampled=*/false);
  SwapEdges(M);
  VentPlaneCut(M, StartCutPoint, StartCutNormal);
  VentPlaneCut(M, EndCutPoint, EndCutNormal);
}

// Returns null when the kind, the plane control mode or the vent's settings rule a smooth outer
// wall out. BuildModels turns that null into an exception, so its own test must send such cases to
// the plain copy of the channel where they are to succeed.
std::unique_ptr<TSysModel> TqeVentComponentB::SmoothOuterModel() {
  const TVentKind kind = VentKindOf(Vent);
  const bool kindFits = kind == TVentKind::Standard || kind == TVentKind::Trench || kind == TVentKind::Collection ||
                        kind == TVentKind::Half;
  if (PlaneControlMode() || !Vent->SmoothOuter || !kindFits) return nullptr;
  if (SmoothOuterSections)
    SmoothOuterSections->Clear();
  else
    SmoothOuterSections = std::make_unique<TqeSplineModelList>();
  // Copies are used because their profiles are replaced below; the originals still describe the
  // channel and are read later for the wall thickness and the half vent.
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    TqeSplineModelItem* copy = SmoothOuterSections->AddCopy(*Sections->GetItem(i));
    copy->Color = 0xFF0000;
    copy->Flags = 0;
  }
  TqeSplineModelList& list = *SmoothOuterSections;
  list.FillProfilesFromSections(ReferenceModel, 4, 4, 1.15f * Vent->DistToSurface, Vent->SmoothOuterRadius);
  const int32_t n = list.Count();
  if (n > 4) {
    auto copyProfile = [&](int32_t To, int32_t From) {
      const TqeSplineModelItem* source = list.GetItem(From);
      list.GetItem(To)->SetSplines(source->Splines.get());
    };
    // Both ends get one constant profile. With 10 sections, 0 to 3 take the profile of 4, and 6 to
    // 9 take that of 5. Five sections are the least for which a source exists outside the first
    // four.
    for (int32_t i = 0; i <= 3; ++i) copyProfile(i, 4);
    for (int32_t i = n - 4; i < n; ++i) copyProfile(i, n - 5);
  }
  auto model = std::make_unique<TSysModel>();
  SectionSolid(list, *model);
  if (model->Facets.Count > 0) {
    RefineModel(nullptr, model.get(), nullptr, false);
    FastDecimateModel(nullptr, model.get(), nullptr, false, /*EndCount=*/0, /*EndSize=*/100 * model->Facets.Count,
                      /*Percentage=*/50);
    Smooth(*model, 1, 0.4f);
  }
  return model;
}

// Gives the wall thickness wanted at P, from its direction around the nearest section. A tube has
// the same thickness all round; for other kinds the factor f depends on the angle in the section's
// X-Y plane.
float TqeVentComponentB::WallThicknessAt(const TVector3f& P) const {
  float f = 1;
  if (VentKindOf(Vent) != TVentKind::Tube) {
    const TqeSplineModelItem* section = Sections->GetItem(Sections->NearestPathIndex(P, true));
    const TVector3f local = ToLocal(*section, P);
    double a = 0;
    if (local.Y != 0) {
      // atan2 gives -180 to 180 degrees; negative angles are shifted by 360 to fit the ranges
      // below. For example, -60 becomes 300, for which f = (300 - 270) * 1.5 / 90 + 1 = 1.5.
      a = std::atan2(double(local.Y), double(local.X)) * 180.0 / 3.14159265358979323846;
      if (a < 0) a += 360;
    }
    if (a < 45)
      f = 2.5f;
    else if (a > 45 && a <= 135)
      f = static_cast<float>((90 - a) * 1.5 / 90 + 1);
    else if (a >= 225 && a < 315)
      f = static_cast<float>((a - 270) * 1.5 / 90 + 1);
    else if (a >= 315)
      f = 2.5f;
  }
  return Vent->VentWallThickness * 1.15f * f;
}

void TqeVentComponentB::ThickenWall(TSysModel& I, TSysModel& W) {
  if (I.Vertices.Count == 0 || I.Facets.Count == 0 || W.Vertices.Count == 0 || W.Facets.Count == 0) return;
  const float t = Vent->VentWallThickness;
  LinksAndNormals(I);
  LinksAndNormals(W);
  for (TSysVertex* v : W.Vertices) {
    float d = 0;
    TSysFacet* f = nullptr;
    // A vertex the clean-up left without facets has no normal to move along.
    if (!HasFacetLinks(v) || !ClosestSigned(I, v->Position(), d, f)) continue;
    for (int k = 0; k < 5 && d < t; ++k) {
      // The missing thickness plus a small surplus. With t = 1 and d = 0.7 the vertex moves 0.32.
      // The distance is measured again afterwards, since the normal need not point straight away
      // from the channel; five moves are the limit.
      const float step = std::fabs(t - d) + 0.02f;
      TVector3f n{};
      EstimateVertexNormal(v, true, n);
      v->SetPosition(Add(v->Position(), Scale(n, step)));
      // The neighbours follow by a third of the step, so that the moved vertex does not stand out
      // as a spike.
      const std::unique_ptr<TSysVertexTList> ring = GetVertexRings(v, 1, 0);
      for (int32_t r = 1; r < ring->Count(); ++r) {
        TSysVertex* u = ring->Get(r);
        if (!HasFacetLinks(u)) continue;
        TVector3f m{};
        EstimateVertexNormal(u, true, m);
        u->SetPosition(Add(u->Position(), Scale(m, 0.33f * step)));
      }
      if (!ClosestSigned(I, v->Position(), d, f)) break;
    }
  }
  for (int pass = 0; pass < 2; ++pass) {
    // The facet normals steer the moves below, and the vertices have moved since they were last
    // computed.
    W.RecalcNormals(nullptr, true, true);
    for (TSysVertex* v : I.Vertices) {
      float s = 0;
      TSysFacet* f = nullptr;
      if (!ClosestSigned(W, v->Position(), s, f)) continue;
      // Seen from the channel the wall is outside, so s is negative and -s is the thickness. With
      // s = -0.7 and t = 1 the step is |1 - 0.7| + 0.02 = 0.32, applied to all corners of the
      // closest facet.
      for (int k = 0; k < 5 && -s < t; ++k) {
        const float step = std::fabs(t + s) + 0.02f;
        const TVector3f n = f->Normal;
        for (TSysVertex* c : f->Vertex) c->SetPosition(Add(c->Position(), Scale(n, step)));
        if (!ClosestSigned(W, v->Position(), s, f)) break;
      }
    }
    // The search structure was built from the old positions, so it is dropped before the next pass
    // measures again.
    W.Facets.FreeSearchCube();
  }
  SwapEdges(W);
  W.RecalcNormals(nullptr, true, true);
}

// Finds the cut from distances along the path of the sections. Given a Model, just that one is
// cut; given null, the pass's own wall and channel are cut.
void TqeVentComponentB::HalfVentCut(TSysModel* Model) {
  if (!Sections || Sections->Count() < 4) throw Exception("can not make half inner vent");
  std::vector<TVector3f> k;
  for (int32_t i = 0; i < Sections->Count(); ++i) k.push_back(Sections->GetItem(i)->GetPosition());
  const float length = static_cast<const THalfVentData*>(Vent->VentData.get())->Length;
  const float a = ArcLengthOfFoot(k, VentSpline->LastPoint->Position());
  // The cut lies Length before the foot of the last spline point. If that foot is at 20 and Length
  // is 8, the cut is at 12 along the path.
  const float wanted = a - length;
  if (wanted < 0) throw Exception("please increase the length of the half inner vent");
  int32_t j = -1;
  float along = 0, arc = 0;
  for (size_t i = 0; i + 1 < k.size(); ++i) {
    const float seg = VectorDistance3f(k[i], k[i + 1]);
    if (wanted <= arc + seg) {
      j = static_cast<int32_t>(i);
      along = wanted - arc;
      break;
    }
    arc += seg;
  }
  if (j < 0) throw Exception("please increase the length of the half inner vent");
  // The cut must stay clear of the last segment: with 10 sections, j may be at most 7, while the
  // segments run up to 8.
  if (j > Sections->Count() - 3) throw Exception("unable to create the half inner vent");
  const TqeSplineModelItem* section = Sections->GetItem(j);
  const TVector3f nh = Scale(section->GetZAxis(), -1);
  const TVector3f ch = Add(k[size_t(j)], Scale(Unit(Sub(k[size_t(j) + 1], k[size_t(j)])), along));
  // Less than 2 left between the first spline point and the cut sets a flag and does not stop the
  // build.
  if (wanted - ArcLengthOfFoot(k, VentSpline->FirstPoint->Position()) < 2) HalfVentTooShort = true;
  if (Model) {
    VentPlaneCut(*Model, ch, nh);
    return;
  }
  if (OuterVentModel && OuterVentModel->Facets.Count > 0) VentPlaneCut(*OuterVentModel, ch, nh);
  // The channel's plane is shifted slightly so that its cap does not coincide with the cap of the
  // wall; coinciding faces are hard for a boolean.
  VentPlaneCut(*InnerVentModel, Add(ch, Scale(nh, 0.01f)), nh);
}

// Marks the spline points next to places where the channel comes too near the reference surface or
// leaves it. The vertices of VentSpline itself are coloured, and the inner ones are reset first so
// that old marks vanish.
void TqeVentComponentB::ColourControlPoints(TSysModel* Channel, TSysModel* Reference) {
  if (VentKindOf(Vent) == TVentKind::Trench || !VentSpline || !Channel || !Reference || !Vent) return;
  std::vector<TSysVertex*> points;
  for (TSysVertex* v : VentSpline->Points()) points.push_back(v);
  if (points.size() < 2) return;
  for (size_t i = 1; i + 1 < points.size(); ++i) points[i]->VertexColor = 0xFF0000;
  // Distances are negative inside. With DistToSurface = 0.5 and a deviation of 0.1 the limit is
  // about -0.4, so a channel vertex at -0.3 is marked and one at -0.45 is not.
  const float limit = -(Vent->DistToSurface - DistToSurfaceDeviation - 0.00001f);
  for (TSysVertex* v : Channel->Vertices) {
    float c = 0;
    TSysFacet* f = nullptr;
    if (!ClosestSigned(*Reference, v->Position(), c, f)) continue;
    if (!(c > limit || c > 0.00001f)) continue;
    size_t nearest = 0;
    float best = 1e30f;
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      TVector3f q{};
      ProjectPointOnSegment(points[i]->Position(), points[i + 1]->Position(), v->Position(), q);
      const float d = VectorDistance3f(q, v->Position());
      if (d < best) {
        best = d;
        nearest = i;
      }
    }
    const size_t last = points.size() - 1;
    // Segments that touch an end point are passed over. With points 0 to 5, segments 1 to 3 can be
    // marked, hence points 1 to 4; near the ends the channel has to reach the surface.
    if (nearest != 0 && nearest != last && nearest + 1 != last) {
      points[nearest]->VertexColor = 255;
      points[nearest + 1]->VertexColor = 255;
    }
  }
}

// Builds the solids in an order that matters: the channel comes first because the wall is derived
// from it and then checked against it. With Final false it stops before the shell is touched.
void TqeVentComponentB::BuildModels(bool Final) {
  if (!Sections || Sections->Count() <= 1) {
    Done = false;
    return;
  }
  const TVentKind kind = VentKindOf(Vent);
  TSysModel& I = *InnerVentModel;
  SectionSolid(*Sections, I);
  SetProgressPercent(30);
  Smooth(I, 2, kind == TVentKind::IROS ? 0.5f : PlaneControlMode() ? 0.3f : 0.35f);

  std::unique_ptr<TSysModel> b;
  // Here the wall starts from the smoothed channel itself; otherwise a separate loft with wider
  // profiles is made.
  if (SolidModel || !Vent->SmoothOuter || kind == TVentKind::IROS) {
    b = std::make_unique<TSysModel>();
    b->Assign(I);
  } else {
    b = SmoothOuterModel();
  }
  if (!b) throw Exception("cannot create outer vent model");
  TSysModel* w = WantWall ? OuterVentModel.get() : nullptr;
  // The thickness is stored as a value on each base vertex, where the offset triangulation finds
  // it, so the wall can vary around the vent.
  if (w && Wall())
    for (TSysVertex* v : b->Vertices) v->Value = WallThicknessAt(v->Position());
  SetProgressPercent(35);
  if (w) {
    float e = 0;
    // The mean edge length of the reference sets the cell size, with a floor of 0.1: a mean of 0.2
    // gives 0.25, and 0.05 gives 0.1. Without a reference the floor applies.
    if (ReferenceModel) ReferenceModel->Facets.GetMeanEdgeLength(e);
    // The booleans need a closed wall: the holes the triangulation leaves
    // where the wall's values change fast are closed.
    TriangulateOffsetSurface(w, b.get(), /*CloseHoles=*/true, /*KeepLargest=*/true, std::max(0.1f, 1.25f * e));
    SetProgressPercent(40);
    if (kind == TVentKind::IROS)
      Smooth(*w, 2, 0.5f);
    else
      Smooth(*w, 1, 0.3f);
    // Has to follow the smoothing, which can draw the wall closer to the channel again.
    if (!SolidModel) ThickenWall(I, *w);
  }
  b.reset();
  // A preview cuts its own solid at the half-vent plane afterwards.
  if (kind == TVentKind::Half && Final) HalfVentCut(nullptr);
  SetProgressPercent(45);
  if (!Final) return;
  Done = kind == TVentKind::Tube ? TubeConstruction() : ShellBoolean();
}

// Assign brings the result's attributes along, so the output's own colour and display flags are
// saved first and put back. The flag tells the rest of the build that the output is no longer the
// input's copy.
void TqeVentComponentB::ReplaceOutput(TSysModel& Result) {
  const uint32_t colour = OModel->Color;
  const uint8_t display = OModel->DisplayFlags;
  const uint8_t objectDisplay = OModel->ObjectDisplayFlags;
  OModel->Assign(Result);
  OModel->Color = colour;
  OModel->DisplayFlags = display;
  OModel->ObjectDisplayFlags = objectDisplay;
  OutputReplaced = true;
}

bool TqeVentComponentB::TubeConstruction() {
  TSysModel* input = IModel ? IModel : OModel;
  // The last plane control defines the end of the tube, and at least two are needed; otherwise the
  // output is the input's copy and the step reports false.
  if (!PlaneControls || PlaneControls->Count() <= 1) {
    if (IModel && IModel != OModel) OModel->Assign(*IModel);
    return false;
  }
  TSysModel& I = *InnerVentModel;
  TSysModel& W = *OuterVentModel;
  const float d = DiameterOf(*Vent);
  const float t = Vent->VentWallThickness;
  SetProgressPercent(50);
  TSysModel m0;
  // The shell is kept aside here as an operand for the union near the end.
  m0.Assign(*OModel);

  TPlaneControl* last = PlaneControls->Get(PlaneControls->Count() - 1);
  TVector3f n = last->GetNormal();
  // The control's normal may point either way; it is turned to agree with the first outer section,
  // because the cuts and shifts below rely on its side.
  if (OuterSections && OuterSections->Count() > 0 && Dot(n, OuterSections->GetItem(0)->GetZAxis()) < 0) {
    n = Scale(n, -1);
    last->SetNormal(n);
  }
  const TVector3f p = last->GetPosition();
  TVector3f c = p;
  W.BuildVertexFacetLinks(true);
  {
    const std::unique_ptr<TvoSliceLayer> layer(SliceModelByPlane(&W, p, n));
    // The centre of the wall's own section is more exact than the control's position, which
    // remains the fallback when the plane meets no slice.
    if (layer && layer->Count > 0)
      if (const TvoSlice* slice = NearestSliceInLayer(*layer, p)) c = slice->Centroid();
  }
  auto planeCut = [&](TSysModel& M, const TVector3f& At) {
    TwyPlaneCutComponentA cut;
    cut.IModel = nullptr;
    cut.OModel = &M;
    cut.PlanePoint = At;
    cut.PlaneNormal = n;
    cut.PlaneCutType = pct_Normal;
    cut.Execute();
  };
  planeCut(W, c);
  RefineModel(nullptr, &W, nullptr, false);
  // From here the end is made from two models: W stays open, while wc is a copy that gets an end
  // cap and supplies the rim.
  TSysModel wc;
  wc.Assign(W);
  {
    float e = 0;
    wc.Facets.GetMeanEdgeLength(e);
    wc.BuildVertexFacetLinks(true);
    TkuClosePlanarHoleComponentA closer;
    closer.IModel = nullptr;
    closer.OModel = &wc;
    closer.PlanePoint = c;
    closer.PlaneNormal = n;
    closer.MaxEgdeLength = e > 0 ? e : 1.0f;
    try {
      closer.Execute();
    } catch (const std::exception&) {
      // Not checked: the loft below works with what is there.
    }
  }
  SetProgressPercent(55);
  const TVector3f u = Unit(Sub({1, 0, 0}, Scale(n, n.X)));
  const TVector3f v = Cross(n, u);
  // A closed ring of 40 points, 9 degrees apart, around c in the cut plane, then snapped to the
  // given model.
  auto circle = [&](float Radius, TSysModel& OnModel) {
    auto s = std::make_unique<TSysSpline>();
    for (int32_t k = 0; k < 40; ++k) {
      const double a = 2 * 3.14159265358979323846 * k / 40;
      s->AddPoint(Add(c, Add(Scale(u, Radius * float(std::cos(a))), Scale(v, Radius * float(std::sin(a))))));
    }
    s->SetClosed(true);
    s->SnapToModel(&OnModel, 0.001f);
    return s;
  };
  // The rings are set by diameter d and wall t. For d = 4 and t = 1 the radii are 2.6 here, 2.4
  // for the second imprint and 1.0 for the inner opening.
  ImprintSplineOnModel(wc, *circle(d * 0.5f + t * 0.6f, wc), 2);
  // W is cut back by half the wall thickness, which leaves a gap to the cap; the loft then bridges
  // it with a smooth, rounded edge.
  planeCut(W, Sub(c, Scale(n, t * 0.5f)));
  W.AppendModel(wc, false);
  auto loft = [&] {
    W.BuildVertexFacetLinks(true);
    TqeCreateLoftComponentB l;
    l.IModel = nullptr;
    l.OModel = &W;
    l.Smooth = true;
    l.NumExtendSelection = 2;
    l.SmoothLevel = 0.5f;
    l.Execute();
  };
  loft();
  SetProgressPercent(60);
  ImprintSplineOnModel(W, *circle(d * 0.5f + t * 0.4f, W), 0);
  const std::unique_ptr<TSysSpline> inner = circle(d * 0.25f, wc);
  wc.Facets.FreeSearchCube();
  SelectFacetsAlongSpline(*inner, wc, 0.01f);
  SelectRegionBySpline(wc, *inner, 1, nullptr, 0.01f);
  // The selected region inside the ring is the part to keep, so the flags are inverted before the
  // flagged facets are deleted.
  wc.Facets.XorFlags(1);
  DeleteFlaggedFacets(wc, 1);
  // The remaining disc is moved half a unit back along the normal and joined by a second loft,
  // which forms the recess at the tube's mouth.
  for (TSysVertex* x : wc.Vertices) x->SetPosition(Sub(x->Position(), Scale(n, 0.5f)));
  // The old boundary list predates the appended disc; loft rebuilds the links before it looks for
  // open edges.
  W.Boundaries.Clear();
  W.AppendModel(wc, false);
  loft();
  SetProgressPercent(65);

  TSysModel offset;
  {
    TkuOffsetSurfaceComponentA o;
    o.IModel = input;
    o.OModel = &offset;
    o.Offset = -0.1f;
    o.Selection = false;
    o.Execute();
    offset.Facets.FlipFacets();
    offset.RecalcNormals(nullptr, true, true);
  }
  TpuCavityComponentB cavity;
  TSysModel w2;
  // Trims the tube wall with an offset copy of the shell. A failure is let through here, as the
  // two checked booleans below decide whether the build succeeds.
  RunCavity(cavity, &W, &offset, &w2, cmSUB, /*Checked=*/false);
  {
    TibSubModelSelectionComponentA piece;
    piece.OModel = &w2;
    piece.Mode = 0;
    piece.AreaThreshold = 0;
    piece.Execute();
  }
  SetProgressPercent(70);
  // The two last booleans make the output: a failed one would leave no
  // shell, so it fails the build and the output stays the input's copy.
  TSysModel m1;
  RunCavity(cavity, &m0, &w2, &m1, cmOR);
  SetProgressPercent(80);
  TSysModel result;
  // The channel is subtracted last, so it passes through both the shell and the tube wall.
  RunCavity(cavity, &m1, &I, &result, cmSUB);
  ReplaceOutput(result);
  OModel->BuildVertexFacetLinks(true);
  OModel->RecalcNormals(nullptr, true, true);
  SetProgressPercent(90);
  return true;
}

// Joins the wall to the shell, then cuts the channel out of the union; a solid model needs no wall
// and goes straight to the cut. An attached model gets the same treatment and is carried along in
// the output.
bool TqeVentComponentB::ShellBoolean() {
  TSysModel* input = IModel ? IModel : OModel;
  TSysModel& I = *InnerVentModel;
  TSysModel& W = *OuterVentModel;
  const bool startFillet = ApplyStartFillet && Vent->StartFilletRadius > 0;
  const bool endFillet = ApplyEndFillet && Vent->EndFilletRadius > 0;
  // The progress left for fillets: without any, base is 30 and the last step here reports 30 + 70
  // = 100; with one it reports 85, with two 70.
  const float base = startFillet && endFillet ? 0.0f : startFillet || endFillet ? 15.0f : 30.0f;
  const bool smoothBoundary = Vent->SmoothOuter || BoundarySmoothRadius > 0;
  TSysObjectSysModel* attached = AttachedModel(input);

  TpuCavityComponentB cavity;
  cavity.CreateCutBoundaries = false;
  std::unique_ptr<TSysModel> h, h2, h3;
  // The union of Shell with the clipped wall G, its seam smoothed.
  auto unionWithWall = [&](TSysModel* Shell, TSysModel* G) {
    auto result = std::make_unique<TSysModel>();
    // The seam is recorded just for this union and the setting is switched off again, because the
    // same cavity object serves the next runs.
    cavity.CreateCutBoundaries = smoothBoundary;
    RunCavity(cavity, Shell, G, result.get(), cmOR);
    cavity.CreateCutBoundaries = false;
    TSysBoundaryList* cuts = cavity.GetCutBoundaryList();
    if (smoothBoundary && cuts && cuts->First) {
      auto smoothed = std::make_unique<TSysModel>();
      TpuEdgeSelectComponentA band;
      band.IModel = result.get();
      band.OModel = smoothed.get();
      band.SetEdgeTSysEdge(cuts->First);
      // Selects a band around the seam, 0.75 wide in radius unless a boundary radius is set, so
      // the smoothing leaves the rest of the shell alone.
      band.Radius = BoundarySmoothRadius > 0 ? BoundarySmoothRadius : 0.75f;
      band.Execute();
      band.SetEdgeTSysEdge(nullptr);
      result = std::move(smoothed);
      TEdgeSwapSmoothOptions o;
      o.Selection = true;
      o.KeepBoundary = true;
      EdgeSwapSmoothModel(result.get(), nullptr, o, 2, 0.625f);
      ExtendFacetSelection(result.get(), 1);
      EdgeSwapSmoothModel(result.get(), nullptr, o, 2, 0.625f);
      // Clears the lowest flag bit, the selection left by the band, so it does not reach later
      // steps.
      for (TSysFacet* f : result->Facets) f->Flags &= 254;
    }
    return result;
  };
  if (!SolidModel) {
    TSysModel g;
    // Just the part of the wall within the outer offset is joined; the rest would stick out of the
    // shell.
    RunCavity(cavity, &W, OuterOffsetModel, &g, cmAND);
    h = unionWithWall(input, &g);
    SetProgressPercent(base + 50);
    if (attached) h2 = unionWithWall(attached->SysModel.get(), &g);
    SetProgressPercent(base + 55);
  }
  if (InnerOffsetModel) {
    TSysModel clipped;
    RunCavity(cavity, InnerOffsetModel, &I, &clipped, cmAND);
    SetProgressPercent(base + 60);
    TibSubModelSelectionComponentA piece;
    piece.IModel = &clipped;
    piece.OModel = &I;
    piece.Mode = 0;
    piece.AreaThreshold = 0;
    if (piece.Execute() == -1) throw Exception(kCavityFailed);
  }
  if (InnerVentTarget) {
    InnerVentTarget->Assign(I);
    InnerVentTarget->BuildVertexFacetLinks(true);
  }
  ColourControlPoints(&I, SolidModel ? input : ReferenceModel);
  SetProgressPercent(base + 65);
  // Done before ReplaceOutput: without an IModel the input is OModel itself, whose contents that
  // call overwrites.
  if (attached) {
    h3 = std::make_unique<TSysModel>();
    RunCavity(cavity, SolidModel ? attached->SysModel.get() : h2.get(), &I, h3.get(), cmSUB);
  }
  TSysModel r;
  // The edges of this cut are the vent's openings, and Fillets looks for its loops among them.
  cavity.CreateCutBoundaries = true;
  RunCavity(cavity, SolidModel ? input : h.get(), &I, &r, cmSUB);
  ReplaceOutput(r);
  OModel->BuildVertexFacetLinks(true);
  SetProgressPercent(base + 70);
  if (attached) {
    auto object = std::make_unique<TSysObjectSysModel>();
    object->Visible = false;
    object->SysModel = std::move(h3);
    if (!OModel->SysObjects) OModel->SysObjects = std::make_unique<TSysObjectList>();
    // The list takes over the object, so the pointer gives it up here.
    OModel->SysObjects->Add(object.release());
  }
  Fillets(cavity.GetCutBoundaryList(), startFillet, endFillet);
  OModel->RecalcNormals(nullptr, true, true);
  return true;
}

void TqeVentComponentB::Fillets(TSysBoundaryList* Cuts, bool Start, bool End) {
  const bool trench = VentKindOf(Vent) == TVentKind::Trench;
  if (trench) End = false;
  if (!Start && !End) return;
  TpuFilletComponentA fillet;
  fillet.IModel = nullptr;
  fillet.OModel = OModel;
  fillet.Method = fmLoft;
  fillet.GetLoft().FastDecimate = true;
  fillet.GetLoft().SmoothIterations = 2;
  // Picks the loop whose first vertex is nearest to the given spline end; empty loops are skipped,
  // and without a candidate the build fails.
  auto run = [&](const TVector3f& At, float Radius, const char* Failure) {
    TSysEdgeVertexPtrList* loop = nullptr;
    float best = 1000000;
    if (Cuts)
      for (TSysEdgeVertexPtrList* l : *Cuts)
        if (l->First) {
          const float d = VectorDistance3f(l->First->Vertex->Position(), At);
          if (d < best) {
            best = d;
            loop = l;
          }
        }
    if (!loop) throw Exception(Failure);
    // The prune changes the loop itself, so it must come before the loop is handed to the fillet.
    PruneLoop(*loop, At);
    fillet.SetEdgeTSysEdge(loop);
    fillet.Radius = Radius;
    fillet.Execute();
    fillet.SetEdgeTSysEdge(nullptr);
  };
  if (Start) run(VentSpline->FirstPoint->Position(), FilletRadius(true), "cannot make fillet (start)");
  SetProgressPercent(85);
  if (End) run(VentSpline->LastPoint->Position(), FilletRadius(false), "cannot make fillet (end)");
}

// A trench has no end fillet, so its end radius is 0, and its start radius is capped by the
// diameter: 2 with a diameter of 3 becomes 0.4 * 3 = 1.2.
float TqeVentComponentB::FilletRadius(bool AtStart) const {
  if (!Vent) return 0;
  if (!AtStart) return VentKindOf(Vent) == TVentKind::Trench ? 0 : Vent->EndFilletRadius;
  float r = Vent->StartFilletRadius;
  if (VentKindOf(Vent) == TVentKind::Trench) r = std::min(r, 0.4f * DiameterOf(*Vent));
  return r;
}

// Removes stray vertices far from the opening. For distances 1, 1, 1, 1, 11 the mean is 3, the
// variance 16 and s is 4, so the limit is 3 * 2 + 4 = 10 and the vertex at 11 goes. Loops of fewer
// than three vertices are left alone.
void TqeVentComponentB::PruneLoop(TSysEdgeVertexPtrList& Loop, const TVector3f& At) {
  if (Loop.Count < 3) return;
  std::vector<double> d;
  for (TSysVertex* v : Loop) d.push_back(VectorDistance3f(v->Position(), At));
  double mean = 0;
  for (double x : d) mean += x;
  mean /= double(d.size());
  double var = 0;
  for (double x : d) var += (x - mean) * (x - mean);
  var /= double(d.size());
  const double s = var != 0 ? std::sqrt(var) : 0;
  const double limit = mean * 2 + s;
  std::vector<TSysVertexPtr*> far;
  for (TSysVertexPtr* node : Loop.Nodes())
    if (VectorDistance3f(node->Vertex->Position(), At) >= limit) far.push_back(node);
  // The nodes are collected first and deleted afterwards, so the list does not change while it is
  // being walked.
  for (TSysVertexPtr* node : far) Loop.Delete(node);
}
