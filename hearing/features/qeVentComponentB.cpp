/*
 * Builds a vent inside a shell by laying points along a control spline or through plane controls,
 * turning them into cross-sections, and pushing, profiling, thinning and relaxing those before
 * meshes are made. Execute copies the input, Prepare validates and readies the reference and
 * offset models, and BuildPass then runs BuildSections ahead of BuildModels. The steps hand their
 * results on through PathPoints, PathSpline and Sections, so their order is fixed. Where the vent
 * has a wall, OuterSections mirrors Sections index by index, and a step that deletes from one must
 * delete from the other. Errors travel as exceptions; Execute restores the output and passes them
 * on.
 */
#include "hearing/features/qeVentComponentB.h"
#include "hearing/features/qeVentComponentBGeometry.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "geometry/niUtilUnitLookup.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/niSplineInterpolatorUnit.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeImplicitFuncTriangulateUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "meshops/kuOffsetSurfaceComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niSysObjectUnit.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TVentControlPointInPlane);
WB_REGISTER_CLASS(TqeVentComponentB);

namespace {

using namespace ventgeom;

// The negated comparison makes NaN count as missing too, along with zero, negative values and
// anything up to 1e-7.
bool Missing(float Value) { return !(Value > 1e-7f); }
std::string Num(float Value) { return FormatValueWithUnit(Value, 0, ""); }

// The list becomes the owner: callers pass new or released pointers and never free them. A null
// spline gives an empty list, which CheckProfile then rejects.
std::unique_ptr<TSysSplineList> OneSpline(TSysSpline* Spline) {
  auto list = std::make_unique<TSysSplineList>();
  if (Spline) list->Add(Spline);
  return list;
}

// Every profile handed to a section holds a spline, every spline a point;
// they are set closed.
void CheckProfile(TSysSplineList* List) {
  // Run this before SetSplines, because a section takes a copy and would not see a spline that is
  // closed afterwards.
  if (!List || List->SplineCount < 1) throw Exception("the specified vent type causes invalid 2D-splines");
  for (TSysSpline* s : *List) {
    if (s->PointCount < 1) throw Exception("the specified vent type causes invalid 2D-splines");
    s->SetClosed(true);
  }
}

// The closed spline through a collection profile's points (three or more).
std::unique_ptr<TSysSpline> ProfileSpline(const TVentProfileItem& Profile) {
  // With fewer than three points the result is an empty spline rather than null, and the callers'
  // point count checks turn that into an exception.
  auto s = std::make_unique<TSysSpline>();
  if (Profile.PointCount() >= 3)
    for (int32_t i = 0; i < Profile.PointCount(); ++i) {
      const TVector3fClass* p = Profile.GetPoint(i);
      s->AddPoint({p->X, p->Y, 0});
    }
  s->SetClosed(true);
  return s;
}

}  // namespace

// A null vent and a vent without data both give None, so callers may ask before checking Vent. The
// first matching cast wins, so a data class derived from another one listed here has to be tested
// ahead of its base.
TVentKind VentKindOf(const TVentItem* Vent) {
  const TVentData* d = Vent ? Vent->VentData.get() : nullptr;
  if (!d) return TVentKind::None;
  if (dynamic_cast<const TStandardVentData*>(d)) return TVentKind::Standard;
  if (dynamic_cast<const TTrenchVentData*>(d)) return TVentKind::Trench;
  if (dynamic_cast<const THalfVentData*>(d)) return TVentKind::Half;
  if (dynamic_cast<const TCollectionVentData*>(d)) return TVentKind::Collection;
  if (dynamic_cast<const TIROSVentData*>(d)) return TVentKind::IROS;
  if (dynamic_cast<const TTubeVentData*>(d)) return TVentKind::Tube;
  return TVentKind::None;
}

TVentControlPointInPlane::TVentControlPointInPlane() {
  SetModel(nullptr);
  SetHandleFlags(6);
  SetOrientationMode(2);
  SetKeepNormalSide(true);
  SetShowSection(true);
  SetSnapToModel(true);
}

// PathSpline exists from here on and is used without a null test, whereas PathPoints, the section
// lists and the vent models are created on first use and need one.
TqeVentComponentB::TqeVentComponentB()
    : StartWorkSplines(std::make_unique<TSysSplineList>()),
      EndWorkSplines(std::make_unique<TSysSplineList>()),
      PathSpline(std::make_unique<TSysSpline>()) {}

// Offset models are raw pointers with an ownership flag: those made by MakeOffset are freed here,
// those handed in through the setters stay with the caller.
TqeVentComponentB::~TqeVentComponentB() {
  if (OwnsOuterOffset) delete OuterOffsetModel;
  if (OwnsInnerOffset) delete InnerOffsetModel;
}

void TqeVentComponentB::SetOuterOffsetModel(TSysModel* Model) {
  // Handing back the very model that is already owned must not delete it; in that case just the
  // ownership moves to the caller.
  if (OwnsOuterOffset && OuterOffsetModel != Model) delete OuterOffsetModel;
  OuterOffsetModel = Model;
  OwnsOuterOffset = false;
}

void TqeVentComponentB::SetInnerOffsetModel(TSysModel* Model) {
  if (OwnsInnerOffset && InnerOffsetModel != Model) delete InnerOffsetModel;
  InnerOffsetModel = Model;
  OwnsInnerOffset = false;
}

// A linear congruential step that relies on 32-bit wrap-around. From seed 0 the first value is 1 /
// 2^32, about 2.3e-10, and the second about 0.031. The conversion to float can round the highest
// values up to exactly 1.
float TqeVentComponentB::Random() {
  RandSeed = RandSeed * 134775813u + 1u;
  return static_cast<float>(static_cast<double>(RandSeed) / 4294967296.0);
}

// Trench and IROS vents follow the surface whatever the other settings say. The remaining kinds
// use plane controls for a sound bore, or in a solid model when FollowSurface is off; a shell
// without a sound bore never does.
bool TqeVentComponentB::PlaneControlMode() const {
  const TVentKind k = VentKindOf(Vent);
  if (!Vent || k == TVentKind::Trench || k == TVentKind::IROS) return false;
  return Vent->SoundBore || (SolidModel && !Vent->FollowSurface);
}

// A tube keeps its wall even in a solid model; for the other kinds the wall belongs to shells.
bool TqeVentComponentB::HasWall() const { return !SolidModel || VentKindOf(Vent) == TVentKind::Tube; }
// OuterSections may still hold sections of an earlier run, so the flag decides and not the
// pointer. The null result can be passed straight on as a Partner argument.
TqeSplineModelList* TqeVentComponentB::Wall() const { return WallActive ? OuterSections.get() : nullptr; }

// Contents are dropped but the objects stay for the next run. Emptying an owned offset model also
// makes MakeOffset compute it afresh next time, while a model supplied by the caller is left
// alone.
void TqeVentComponentB::ReleaseWorkState() {
  if (PathPoints) PathPoints->Clear();
  PathSpline->Clear();
  if (InnerVentModel) InnerVentModel->Clear();
  if (OuterVentModel) OuterVentModel->Clear();
  if (OwnsOuterOffset && OuterOffsetModel) OuterOffsetModel->Clear();
  if (OwnsInnerOffset && InnerOffsetModel) InnerOffsetModel->Clear();
}

int32_t TqeVentComponentB::Execute() {
  // Restarting the generator makes the random nudges in InPlaneAxis repeat, so equal input gives
  // equal frames on each run.
  RandSeed = 0;
  return RunGuarded([&] {
    if (!OModel) throw Exception("input model is empty");
    if (IModel && IModel != OModel) OModel->Assign(*IModel);
    MessageText.clear();
    HalfVentTooShort = false;
    OutputReplaced = false;
    // With fewer than two spline points or no vent nothing is built and no error is raised: the
    // output is just the copy of the input.
    if (VentSpline && VentSpline->PointCount > 1 && Vent) {
      try {
        SetProgressPercent(0);
        Prepare(true, true);
        SetProgressPercent(5);
        Done = false;
        BuildPass();
      } catch (...) {
        Done = false;
        ReleaseWorkState();
        InnerVentTarget = nullptr;
        // The output stays a copy of the input on every failure.
        if (IModel && IModel != OModel) OModel->Assign(*IModel);
        throw;
      }
      // The models are emptied on success as well, so nothing after BuildPass may rely on the path
      // or the owned offset models.
      ReleaseWorkState();
      if (OutputReplaced) CopyAttachedObjects();
    } else {
      ReleaseWorkState();
      InnerVentTarget = nullptr;
    }
  });
}

void TqeVentComponentB::ResetVentModels() {
  if (InnerVentModel)
    InnerVentModel->Clear();
  else
    InnerVentModel = std::make_unique<TSysModel>();
  if (OuterVentModel)
    OuterVentModel->Clear();
  else
    OuterVentModel = std::make_unique<TSysModel>();
}

// The output gets clones, so both models own their objects separately. Objects that carry a model
// are held back in the first loop and dealt with by the count comparison below.
void TqeVentComponentB::CopyAttachedObjects() {
  if (!IModel || !OModel || IModel == OModel || !IModel->SysObjects) return;
  if (!OModel->SysObjects) OModel->SysObjects = std::make_unique<TSysObjectList>();
  for (TSysObject* o : *IModel->SysObjects)
    if (!dynamic_cast<TSysObjectSysModel*>(o)) OModel->SysObjects->Add(o->Clone());
  // At most one model-carrying object is added. With two plain objects and one such object in the
  // input and an empty output list, the counts are 2 and 3, so the first one found is cloned and
  // the loop stops.
  if (OModel->SysObjects->ObjectCount != IModel->SysObjects->ObjectCount)
    for (TSysObject* o : *IModel->SysObjects)
      if (dynamic_cast<TSysObjectSysModel*>(o)) {
        OModel->SysObjects->Add(o->Clone());
        break;
      }
}

void TqeVentComponentB::BuildPass() {
  BuildSections();
  SetProgressPercent(20);
  ResetVentModels();
  SetProgressPercent(25);
  BuildModels(true);
  SetProgressPercent(100);
}

// The order of the tests matters: CheckSettings dereferences Vent and casts its data by kind, so
// both must be known to be valid by then.
void TqeVentComponentB::Prepare(bool MakeOuterOffset, bool MakeInnerOffset) {
  if (!Vent) throw Exception("vent type not specified");
  if (!ReferenceModel || ReferenceModel->Vertices.Count == 0 || ReferenceModel->Facets.Count == 0)
    throw Exception("empty refence model");
  const TVentKind kind = VentKindOf(Vent);
  if (kind == TVentKind::None) throw Exception("invalid vent type");
  CheckSettings();
  if (kind == TVentKind::Half && SolidModel) throw Exception("invalid configuration");
  // What remains for a sound bore is a standard, collection or tube vent in a solid model.
  if (Vent->SoundBore &&
      (!SolidModel || kind == TVentKind::Trench || kind == TVentKind::IROS || kind == TVentKind::Half))
    throw Exception("invalid configuration");
  // Links and normals are refreshed before the offsets are made, since MakeOffset derives its mesh
  // from this model.
  ReferenceModel->BuildVertexFacetLinks(true);
  ReferenceModel->RecalcNormals(nullptr, true, true);
  if (MakeOuterOffset) MakeOffset(OuterOffsetModel, OwnsOuterOffset, -0.05f);
  if (MakeInnerOffset) MakeOffset(InnerOffsetModel, OwnsInnerOffset, 0.05f);
}

// A model that already has facets is kept as it stands. An empty one is filled in place and keeps
// its owner; a missing one is created and owned here.
void TqeVentComponentB::MakeOffset(TSysModel*& Model, bool& Owned, float Offset) {
  if (Model && Model->Facets.Count > 0) return;
  if (!Model) {
    // Model refers to the member itself, so the new object is already held by the component if the
    // offset below fails and throws.
    Model = new TSysModel();
    Owned = true;
  } else {
    Model->Clear();
  }
  TkuOffsetSurfaceComponentA offset;
  offset.IModel = ReferenceModel;
  offset.OModel = Model;
  offset.Offset = Offset;
  offset.RelativMaxOffset = 3.0f;
  offset.Selection = false;
  if (offset.Execute() != 0) throw Exception("cannot offset outer shell");
  Model->BuildVertexFacetLinks(true);
  Model->RecalcNormals(nullptr, true, true);
  Model->Facets.FlipFacets();
}

// The first bad value ends the check, so the message names one setting even when several are
// wrong. Vent and its data must not be null.
void TqeVentComponentB::CheckSettings() {
  const TVentKind kind = VentKindOf(Vent);
  // Opening ends with an open bracket, which is closed here.
  auto fail = [](const std::string& Opening, const std::string& Detail) { throw Exception(Opening + Detail + ")"); };
  const std::string general = "invalid vent settings (";
  // A trench is exempt because BuildSections and AssignProfiles do not push it below the surface.
  if (kind != TVentKind::Trench && Missing(Vent->DistToSurface))
    fail(general, "distance to surface = " + Num(Vent->DistToSurface));
  if (!SolidModel && Missing(Vent->VentWallThickness))
    fail(general, "vent wall thickness = " + Num(Vent->VentWallThickness));
  if (Missing(Vent->StartExtendLength)) fail(general, "start extend length = " + Num(Vent->StartExtendLength));
  if (Missing(Vent->EndExtendLength)) fail(general, "end extend length = " + Num(Vent->EndExtendLength));
  if (ApplyStartFillet && Missing(Vent->StartFilletRadius))
    fail(general, "start fillet radius = " + Num(Vent->StartFilletRadius));
  if (ApplyEndFillet && Missing(Vent->EndFilletRadius))
    fail(general, "end fillet radius = " + Num(Vent->EndFilletRadius));
  // Tested against zero directly, so tiny positive factors pass here, but zero and NaN do not;
  // Relax divides by this factor.
  if (!(SmoothnessFactor > 0)) fail(general, "smoothness factor = " + Num(SmoothnessFactor));

  const TVentData* data = Vent->VentData.get();
  switch (kind) {
    case TVentKind::Standard:
      if (Missing(DiameterOf(*Vent))) fail("invalid standard vent settings (", "diameter = " + Num(DiameterOf(*Vent)));
      break;
    case TVentKind::Trench:
      if (Missing(DiameterOf(*Vent))) fail("invalid trench vent settings (", "diameter = " + Num(DiameterOf(*Vent)));
      break;
    case TVentKind::Half: {
      const auto* h = static_cast<const THalfVentData*>(data);
      const std::string o = "invalid half vent settings (";
      if (Missing(h->Diameter)) fail(o, "diameter = " + Num(h->Diameter));
      if (Missing(h->Length)) fail(o, "length = " + Num(h->Length));
      if (ApplyStartFillet) fail(o, "start fillet applied");
      break;
    }
    case TVentKind::IROS: {
      const auto* r = static_cast<const TIROSVentData*>(data);
      if (Missing(r->Area)) fail("invalid IROS vent settings (", "area = " + Num(r->Area));
      break;
    }
    case TVentKind::Collection: {
      const auto* c = static_cast<const TCollectionVentData*>(data);
      const std::string o = "invalid collection vent settings (";
      if (c->ProfilesFile.empty()) fail(o, "profile file undefined");
      // The error code overload keeps a file system error from throwing its own exception; it then
      // counts as a file that does not exist.
      std::error_code ec;
      if (!std::filesystem::is_regular_file(c->ProfilesFile, ec))
        fail(o, "profile file " + c->ProfilesFile + "does not exist");
      if (c->ProfileCount() == 0) fail(o, "profiles are undefined");
      const TVentProfileItem* first = c->GetProfile(0);
      const auto t0 = first->ProfilePositionType;
      // The first profile has to sit at the start of the path. Measured as a percentage from the
      // end, that is position 100, not 0.
      if (((t0 == vppt_PercentageFromStart || t0 == vppt_AbsoluteFromStart) && first->Position != 0) ||
          ((t0 == vppt_PercentageFromEnd || t0 == vppt_AbsoluteFromEnd) && first->Position != 100))
        fail(o, "the first profile is not located at position 0");
      // Percentages are brought to one scale from the start and may not decrease. A profile at 80
      // % from the end lies at 20, so a following one at 10 % from the start fails, while another
      // at 20 passes. Absolute positions are passed over, as the path length is not known here;
      // AssignCollectionProfiles puts them in ascending order.
      float largest = -1;
      for (int32_t i = 0; i < c->ProfileCount(); ++i) {
        const TVentProfileItem* p = c->GetProfile(i);
        if (p->ProfilePositionType == vppt_Undefined)
          fail(o, "profile type is undefined for profile " + std::to_string(i));
        if (p->PointCount() == 0) throw Exception("the specified vent type contains empty coordinate lists");
        float at = -1;
        if (p->ProfilePositionType == vppt_PercentageFromStart)
          at = p->Position;
        else if (p->ProfilePositionType == vppt_PercentageFromEnd)
          at = 100 - p->Position;
        else
          continue;
        if (at < largest) fail(o, "profile " + std::to_string(i) + " is located prior to the previous profile");
        largest = at;
      }
      break;
    }
    default:
      break;
  }
}

// ---- path ----

void TqeVentComponentB::BuildSections() {
  const TVentKind kind = VentKindOf(Vent);
  if (PlaneControlMode()) {
    BuildPlaneControlPath();
  } else if (kind != TVentKind::Tube) {
    BuildSurfacePath();
  } else {
    // A tube runs straight between its plane controls; along the surface it
    // has no path to build on.
    throw Exception("a tube vent needs plane controls");
  }
  // BuildPlaneControlPath returns silently when it has no controls or fewer than two spline
  // points, leaving no path points; that case ends here.
  if (!PathPoints || PathPoints->Count() == 0) throw Exception("not possible to place the vent inside the impression");
  SectionsFromPath();
  // The sections have no profile yet, so this first push uses the bare distance. AssignProfiles
  // pushes again once the radius is known.
  if (kind != TVentKind::Trench) PushBelowSurface(Vent->DistToSurface);
  AssignProfiles();
  ThinSections();
  FitSections();
  BuildStartCap();
  BuildEndCap();
  BuildInitialOutline(true);
  BuildInitialOutline(false);
  AddEndGuides();
  // Repeated although SectionsFromPath has called it, because sections have been deleted and
  // replaced since then.
  SetControlPointIndices();
}

void TqeVentComponentB::BuildSurfacePath() {
  if (PathPoints)
    PathPoints->Clear();
  else
    PathPoints = std::make_unique<TObjectListOf<TSysVertex>>(true);
  // A spline of length 0 cannot take its parameter yet, so it is built first. If the build gives
  // it a length, the parameter is set and the points are built a second time.
  const float before = VentSpline->GetLength();
  if (before != 0) VentSpline->SetSplineParameter(0.5f);
  VentSpline->BuildOnSurface(ReferenceModel, *PathPoints, true, true, true);
  if (before == 0 && VentSpline->GetLength() != 0) {
    VentSpline->SetSplineParameter(0.5f);
    // Emptied so that no point of the first build remains beside the second.
    PathPoints->Clear();
    VentSpline->BuildOnSurface(ReferenceModel, *PathPoints, true, true, true);
  }
  // PathSpline keeps the same points as a spline, which Relax and the trench fitting later use as
  // their guide.
  PathSpline->Clear();
  for (int32_t i = 0; i < PathPoints->Count(); ++i) PathSpline->AddPoint(PathPoints->Get(i)->Position());
}

// Answers the caller's own contour, moved by DistToSurface, or null when the plane yields no
// contour around Point. Normal must have unit length. The helper axis changes from X to Y once
// |Normal.X| reaches 0.9, so the cross product cannot vanish.
std::unique_ptr<TSysSpline> TqeVentComponentB::OffsetPlaneContour(const TVector3f& Point, const TVector3f& Normal) {
  std::unique_ptr<TSysSplineList> sections(PlaneSectionSplines(*ReferenceModel, Point, Normal));
  if (!sections) return nullptr;
  // The in-plane frame of the plane: the contour around Point is tested in
  // it, and the longest one taken.
  const TVector3f u = Unit(Cross(Normal, std::fabs(Normal.X) < 0.9f ? TVector3f{1, 0, 0} : TVector3f{0, 1, 0}));
  const TVector3f v = Cross(Normal, u);
  // The flattened splines and the originals are stored in the same order, so the position of the
  // contour chosen in flat finds its counterpart in world.
  TSysSplineList flat;
  std::vector<TSysSpline*> world;
  for (TSysSpline* s : *sections) {
    auto* f = new TSysSpline();
    for (TSysVertex* p : s->Points()) {
      const TVector3f d = Sub(p->Position(), Point);
      f->AddPoint({Dot(d, u), Dot(d, v), 0});
    }
    f->SetClosed(s->GetClosed() && s->PointCount >= 3);
    flat.Add(f);
    world.push_back(s);
  }
  const TSysSpline* around = LargestContourAround(flat, {0, 0, 0});
  TSysSpline* best = nullptr;
  size_t k = 0;
  for (TSysSpline* f : flat) {
    if (f == around) best = world[k];
    ++k;
  }
  if (!best) return nullptr;
  // A copy is needed because the originals go with the section list when the method returns.
  std::unique_ptr<TSysSpline> contour(TSysSpline::CreateCopy(*best, false));
  TVector3f c{}, n{};
  SplineCentreAndNormal(contour.get(), c, n);
  // The contour is turned to run the same way round Normal before the offset, so that a positive
  // distance means the same side for each contour.
  if (Dot(n, Normal) < 0) contour->Reverse();
  contour->OffsetInPlane(Normal, Vent->DistToSurface);
  return contour;
}

// Takes the part of X perpendicular to D, which must be a unit vector. D is changed when it is
// parallel to X, so callers have to derive their other axes from D after this call.
TVector3f TqeVentComponentB::InPlaneAxis(TVector3f& D, const TVector3f& X) {
  TVector3f u = Sub(X, Scale(D, Dot(X, D)));
  for (int guard = 0; Len(u) <= 1e-12f && guard < 1000; ++guard) {
    // Tilts D slightly until X has a perpendicular part. For D = X = (0, 0, 1) and seed 0 the
    // first nudge is about 0.0003 in Y, which leaves a remainder of about that length, far above
    // 1e-12, so one round is enough.
    const TVector3f r{Random() * 0.01f, Random() * 0.01f, Random() * 0.01f};
    D = Unit(Add(D, r));
    u = Sub(X, Scale(D, Dot(X, D)));
  }
  return Unit(u);
}

void TqeVentComponentB::AppendPlaneDisplay(const TMatrix4x4f& Frame, const TSysSpline& Contour) {
  if (!SectionDisplay) return;
  // The frame's columns 0 and 1 are the in-plane axes and column 3 is the origin.
  const TVector3f u{Frame[0][0], Frame[1][0], Frame[2][0]};
  const TVector3f v{Frame[0][1], Frame[1][1], Frame[2][1]};
  const TVector3f o{Frame[0][3], Frame[1][3], Frame[2][3]};
  // The grid and the contour in the plane's own coordinates.
  TSysSpline local;
  for (TSysVertex* p : Contour.Points()) {
    const TVector3f d = Sub(p->Position(), o);
    local.AddPoint({Dot(d, u), Dot(d, v), 0});
  }
  local.SetClosed(true);
  TSysSplineList grid;
  // Draws 21 lines in each direction, 2.5 apart: i = 0 lies at -25, i = 10 at 0 and i = 20 at 25.
  // Each line has 21 points of its own.
  for (int32_t i = 0; i <= 20; ++i) {
    const float a = -25.0f + 2.5f * static_cast<float>(i);
    auto* h = new TSysSpline();
    auto* w = new TSysSpline();
    for (int32_t k = 0; k <= 20; ++k) {
      const float b = -25.0f + 2.5f * static_cast<float>(k);
      h->AddPoint({b, a, 0});
      w->AddPoint({a, b, 0});
    }
    grid.Add(h);
    grid.Add(w);
  }
  CutSplineListBySpline(grid, local);
  // Added after the cut, so the contour itself stays whole.
  auto* red = TSysSpline::CreateCopy(local, false);
  red->Color = 0xFF0000;
  grid.Add(red);
  TMatrix4x4f toWorld{{{u.X, v.X, 0, o.X}, {u.Y, v.Y, 0, o.Y}, {u.Z, v.Z, 0, o.Z}, {0, 0, 0, 1}}};
  // The third axis is recomputed from the two in-plane axes instead of being read from the frame.
  const TVector3f n = Cross(u, v);
  toWorld[0][2] = n.X;
  toWorld[1][2] = n.Y;
  toWorld[2][2] = n.Z;
  grid.Transform(toWorld, false, false);
  SectionDisplay->AddList(grid);
}

// Lays a polyline from the spline's first point to its last through one point on each plane
// control; PWLCount spans need PWLCount - 1 controls. The spline's inner vertices are deleted on
// the way, so VentSpline itself changes.
void TqeVentComponentB::BuildPlaneControlPath() {
  if (!VentSpline || VentSpline->PointCount < 2 || !PlaneControls) return;
  while (VentSpline->PointCount > 2) VentSpline->DeleteVertex(VentSpline->FirstPoint->Next);
  // Two spans guarantee a tube at least one plane control between its ends.
  if (VentKindOf(Vent) == TVentKind::Tube && Vent->PWLCount < 2) Vent->PWLCount = 2;
  if (PathPoints)
    PathPoints->Clear();
  else
    PathPoints = std::make_unique<TObjectListOf<TSysVertex>>(true);
  const bool newControls = PlaneControls->Count() == 0;
  const int32_t count = Vent->PWLCount;
  // Stored points are used when there is exactly one for each control; otherwise each control
  // starts from its own origin.
  const bool useStored = PlanePoints && PlanePoints->PointCount == count - 1;
  const TVector3f start = VentSpline->FirstPoint->Position();
  const TVector3f end = VentSpline->LastPoint->Position();
  TVector3f d = Unit(Sub(end, start));
  // The call may tilt d, so v must be computed after it to keep the three axes perpendicular.
  const TVector3f u = InPlaneAxis(d, {0, 0, 1});
  const TVector3f v = Cross(d, u);
  if (SectionDisplay) SectionDisplay->Clear();
  std::vector<TVector3f> poly{start};
  std::vector<TSysVertex*> stored;
  if (useStored)
    for (TSysVertex* p : PlanePoints->Points()) stored.push_back(p);
  for (int32_t k = 0; k + 1 < count; ++k) {
    TControlPointInPlane* control = nullptr;
    if (newControls) {
      auto* c = new TVentControlPointInPlane();
      // New controls divide the straight line evenly: with PWLCount 3 they sit at one third and
      // two thirds of it.
      const TVector3f at = Add(start, Scale(Sub(end, start), static_cast<float>(k + 1) / static_cast<float>(count)));
      c->SetFrame({{{u.X, v.X, d.X, at.X}, {u.Y, v.Y, d.Y, at.Y}, {u.Z, v.Z, d.Z, at.Z}, {0, 0, 0, 1}}});
      c->SetModel(ReferenceModel);
      c->Update();
      PlaneControls->Add(c);
      control = c;
    } else {
      // A null entry and an entry of another class both end up as null and are refused.
      control = dynamic_cast<TControlPointInPlane*>(PlaneControls->Get(k));
      if (!control) throw Exception("invalid plane control");
    }
    const TMatrix4x4f frame = control->GetFrame();
    const TVector3f origin = control->GetPosition();
    const TVector3f normal = control->GetNormal();
    const TVector3f pu = control->GetAxisU();
    const TVector3f pv = control->GetAxisV();
    TVector3f p =
        useStored && k < static_cast<int32_t>(stored.size()) ? stored[size_t(k)]->Position() : TVector3f{0, 0, 0};
    p.Z = 0;
    std::unique_ptr<TSysSpline> contour = OffsetPlaneContour(origin, normal);
    if (contour && contour->PointCount >= 3) {
      AppendPlaneDisplay(frame, *contour);
      TSysSpline local;
      TVector3f mean{0, 0, 0};
      for (TSysVertex* q : contour->Points()) {
        const TVector3f dq = Sub(q->Position(), origin);
        local.AddPoint({Dot(dq, pu), Dot(dq, pv), 0});
        mean = Add(mean, {Dot(dq, pu), Dot(dq, pv), 0});
      }
      local.SetClosed(true);
      mean = Scale(mean, 1.0f / static_cast<float>(contour->PointCount));
      TSysVertex* nv = nullptr;
      float dist = 0, along = 0;
      TVector3f q{};
      ClosestPointOnSplineEx(local, p, nv, dist, along, q);
      // The point is kept when it lies inside the contour and at least a fifth of DistToSurface
      // away from it, so 0.2 for a distance of 1. Otherwise the mean of the contour's points
      // replaces it. Without a usable contour it stays unchecked.
      if (!PointInSplinePolygon(p, local) || dist < 0.2f * Vent->DistToSurface) p = mean;
    }
    if (!useStored && PlanePoints) PlanePoints->AddPoint(p);
    // The accepted position is written back, so the control agrees with the path that is built
    // from it.
    control->U = p.X;
    control->V = p.Y;
    poly.push_back(Add(origin, Add(Scale(pu, p.X), Scale(pv, p.Y))));
  }
  poly.push_back(end);
  const int32_t n = static_cast<int32_t>(poly.size());
  // Points per span: about 100 divided by the number of corners, but at least 5. One control gives
  // three corners and 33 points for each of the two spans, 67 with the end point.
  const int32_t g = std::max(static_cast<int32_t>(std::nearbyint(100.0 / n)), 5);
  for (int32_t s = 0; s + 1 < n; ++s)
    for (int32_t j = 0; j < g; ++j) {
      auto* vx = new TSysVertex();
      vx->SetPosition(Add(poly[size_t(s)], Scale(Sub(poly[size_t(s + 1)], poly[size_t(s)]),
                                                 static_cast<float>(j) / static_cast<float>(g))));
      PathPoints->Add(vx);
    }
  auto* last = new TSysVertex();
  last->SetPosition(end);
  PathPoints->Add(last);
  PathSpline->Clear();
  for (int32_t i = 0; i < PathPoints->Count(); ++i) PathSpline->AddPoint(PathPoints->Get(i)->Position());
}

// Redraws the display for all controls from their current frames; the path and the stored points
// are not touched.
void TqeVentComponentB::UpdatePlaneSections(int32_t /*Index*/) {
  if (SectionDisplay) SectionDisplay->Clear();
  if (!PlaneControls || !ReferenceModel || !Vent) return;
  for (int32_t k = 0; k < PlaneControls->Count(); ++k) {
    auto* control = dynamic_cast<TControlPointInPlane*>(PlaneControls->Get(k));
    if (!control || Vent->DistToSurface == 0) continue;
    std::unique_ptr<TSysSpline> contour = OffsetPlaneContour(control->GetPosition(), control->GetNormal());
    if (contour && contour->PointCount >= 3) AppendPlaneDisplay(control->GetFrame(), *contour);
  }
}

// ---- sections ----

void TqeVentComponentB::SectionsFromPath() {
  if (Sections)
    Sections->Clear();
  else
    Sections = std::make_unique<TqeSplineModelList>();
  // Settled once for the whole run; Wall() relies on it in the later steps.
  WallActive = HasWall();
  if (WallActive) {
    if (OuterSections)
      OuterSections->Clear();
    else
      OuterSections = std::make_unique<TqeSplineModelList>();
  }
  for (int32_t i = 0; i < PathPoints->Count(); ++i) {
    TqeSplineModelItem item;
    item.Color = 0xFFFF;
    item.SetMatrix(IdentityMatrix4x4f);
    item.SetFromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, PathPoints->Get(i)->Position());
    // SetFromAxes sets this flag, but the axes given are placeholders until the sections are
    // oriented.
    item.Placed = false;
    Sections->AddCopy(item);
  }
  SetControlPointIndices();
}

void TqeVentComponentB::PushBelowSurface(float Depth) {
  const bool planeMode = PlaneControlMode();
  TFacetSearchCubeAbstract* cube = ReferenceModel->Facets.GetSearchCube();
  // Signed, negative inside.
  auto SignedDepth = [&](const TVector3f& P) {
    TSysFacet* f = nullptr;
    TVector3f q{};
    // Without a search cube or a closest facet the depth counts as 0, so the section fails the
    // test below and is marked.
    const float d = cube ? cube->FindClosest(P, f, q, 1e30f) : 0;
    return f ? d : 0.0f;
  };
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    TqeSplineModelItem* s = Sections->GetItem(i);
    s->UpdateRadiusStatistics();
    const float r = s->MinRadius;
    // The section's origin must lie deeper by the profile's smallest radius. With a radius of 1.5
    // and a depth of 1 the target is 2.5. A section without profile points reports a huge start
    // value as its radius, which the limit filters out, leaving the depth alone.
    const float wanted = r <= 1e20f ? std::fabs(r) + Depth : Depth;
    TVector3f p = s->GetPosition();
    const TVector3f before = p;
    // The push also ends when a point has passed through a thin wall to its
    // far side; only a point that ends deeper than wanted is placed.
    if (PushPointBelowSurface(p, ReferenceModel, 10, wanted) && SignedDepth(p) < -wanted) {
      PlaceAt(*s, p);
      // With plane controls the path is meant to stay as set, so a section that had to be moved is
      // marked as well; if it lies at an end of the path, it is cut off below.
      if (planeMode && (p.X != before.X || p.Y != before.Y || p.Z != before.Z)) s->Mark();
    } else {
      s->Mark();
    }
  }
  while (Sections->Count() > 1 && Sections->GetItem(0)->IsMarked()) Sections->Delete(0);
  // Trimming stops at the first unmarked section from either end. Marked sections in between are
  // kept with their mark, and one section survives even if all are marked.
  while (Sections->Count() > 1 && Sections->GetItem(Sections->Count() - 1)->IsMarked())
    Sections->Delete(Sections->Count() - 1);
  for (int32_t i = 0; i < Sections->Count(); ++i) Sections->GetItem(i)->Flags &= ~uint32_t{0x80};
}

void TqeVentComponentB::AssignProfiles() {
  const TVentKind kind = VentKindOf(Vent);
  switch (kind) {
    case TVentKind::Standard:
    case TVentKind::Trench:
    case TVentKind::Tube:
    case TVentKind::Half: {
      // One profile serves all sections, since each takes a copy. It is 5 % larger than nominal: a
      // diameter of 2 gives a radius of 1.05.
      auto list = OneSpline(MakeDShapeSpline(16, false, 1.05f * DiameterOf(*Vent) / 2, 1));
      CheckProfile(list.get());
      for (int32_t i = 0; i < Sections->Count(); ++i) Sections->GetItem(i)->SetSplines(list.get());
      break;
    }
    case TVentKind::IROS: {
      const float area = static_cast<const TIROSVentData*>(Vent->VentData.get())->Area;
      // A provisional size for pushing and relaxing; FitSections replaces it by an ellipse and
      // fits that to the shell.
      auto list = OneSpline(MakeDShapeSpline(16, false, std::sqrt(area / 4 / 3.14159265358979f), 1));
      CheckProfile(list.get());
      for (int32_t i = 0; i < Sections->Count(); ++i) Sections->GetItem(i)->SetSplines(list.get());
      break;
    }
    case TVentKind::Collection:
      AssignCollectionProfiles();
      break;
    default:
      throw Exception("the specified vent type is not applicable");
  }
  // The profiles have given the sections a radius, so they have to go deeper than in the first
  // push. It must precede the wall, which copies placements and needs the final number of
  // sections.
  if (kind != TVentKind::Trench) PushBelowSurface(Vent->DistToSurface);
  if (WallActive) MakeWallProfiles();
  if (Sections->Count() < 2) throw Exception("not possible to place the vent inside the impression");
}

// Places the profiles along the path and replaces Sections by a new list that blends from one
// profile to the next.
void TqeVentComponentB::AssignCollectionProfiles() {
  const auto* data = static_cast<const TCollectionVentData*>(Vent->VentData.get());
  if (data->ProfileCount() == 1) {
    auto list = OneSpline(ProfileSpline(*data->GetProfile(0)).release());
    CheckProfile(list.get());
    for (int32_t i = 0; i < Sections->Count(); ++i) Sections->GetItem(i)->SetSplines(list.get());
    return;
  }
  struct TKey {
    std::unique_ptr<TSysSpline> Spline;
    TVentProfilePositionType Type;
    float Position;
    double Index = 0;
  };
  std::vector<TKey> keys;
  const int32_t pc = data->ProfileCount();
  // Two profiles with the second at a fixed distance form a step, not a long blend: the first
  // shape is repeated 0.1 before the second. For a position of 5 the keys lie at 0, 4.9 and 5.
  if (PlaneControlMode() && pc == 2 && data->GetProfile(1)->ProfilePositionType == vppt_AbsoluteFromStart) {
    const TVentProfileItem* a = data->GetProfile(0);
    const TVentProfileItem* b = data->GetProfile(1);
    keys.push_back({ProfileSpline(*a), a->ProfilePositionType, a->Position});
    keys.push_back({ProfileSpline(*a), b->ProfilePositionType, b->Position - 0.1f});
    keys.push_back({ProfileSpline(*b), b->ProfilePositionType, b->Position});
  } else {
    for (int32_t i = 0; i < pc; ++i)
      keys.push_back({ProfileSpline(*data->GetProfile(i)), data->GetProfile(i)->ProfilePositionType,
                      data->GetProfile(i)->Position});
  }
  for (TKey& k : keys) {
    if (k.Spline->PointCount < 1) throw Exception("the specified vent type causes invalid 2D-splines");
  }
  Sections->RebuildPathCurve();
  const int32_t count = Sections->Count();
  // Cumulative polygon length over the section origins: a length along the
  // path becomes a fractional section index.
  std::vector<double> cum(size_t(count), 0.0);
  for (int32_t i = 1; i < count; ++i)
    cum[size_t(i)] =
        cum[size_t(i - 1)] + Len(Sub(Sections->GetItem(i)->GetPosition(), Sections->GetItem(i - 1)->GetPosition()));
  const double L = count > 0 ? cum.back() : 0;
  double previous = -1e30;
  for (TKey& k : keys) {
    double len = 0;
    switch (k.Type) {
      case vppt_PercentageFromStart:
        len = L * k.Position / 100;
        break;
      case vppt_PercentageFromEnd:
        len = L * (100 - k.Position) / 100;
        break;
      case vppt_AbsoluteFromStart:
        len = k.Position;
        break;
      case vppt_AbsoluteFromEnd:
        len = L - k.Position;
        break;
      default:
        throw Exception("invalid vent position type");
    }
    // A length beyond the end of the path falls on the last section, one at or before 0 on the
    // first.
    double index = count - 1;
    if (len <= 0)
      index = 0;
    else
      for (int32_t i = 1; i < count; ++i)
        if (cum[size_t(i)] >= len) {
          // Interpolates between neighbouring origins. With origins at lengths 0, 2 and 4, a
          // length of 3 gives index 1.5. Coinciding origins have no span and take the lower index.
          const double span = cum[size_t(i)] - cum[size_t(i - 1)];
          index = (i - 1) + (span > 0 ? (len - cum[size_t(i - 1)]) / span : 0);
          break;
        }
    // Keys must ascend strictly, as the segments run from one to the next; a key that ties or
    // falls behind is set 0.01 after its predecessor.
    if (index <= previous) index = previous + 0.01;
    k.Index = index;
    previous = index;
  }
  MeanSectionSpacing = Sections->GetAverageStep();
  // The old sections still provide the path points while the new list grows, so the exchange has
  // to wait until the end.
  auto fresh = std::make_unique<TqeSplineModelList>();
  auto addSection = [&](double t, TSysSpline* profile, bool keyStep) {
    auto item = std::make_unique<TqeSplineModelItem>();
    // The spline is taken over by a temporary list, and the section keeps a copy of it.
    auto list = OneSpline(profile);
    CheckProfile(list.get());
    item->SetSplines(list.get());
    item->SetFromAxes({1, 0, 0}, {0, 1, 0}, {0, 0, 1}, Sections->GetPathPoint(static_cast<float>(t)));
    item->Placed = false;
    item->Color = 0xFFFF;
    // Kept sections survive the thinning, so the places where one profile gives way to the next
    // are not lost.
    if (keyStep) {
      item->Flags |= kSplineModelKeep;
      item->Color = 0x8000;
    }
    fresh->AddItem(std::move(item));
  };
  // Makes m sections from i0 up to, but not including, i1: for 0 to 4 with m = 4 they lie at 0, 1,
  // 2 and 3, and the first and last of these are kept. The next segment or the closing section
  // supplies i1.
  auto segment = [&](double i0, double i1, TSysSpline* a, TSysSpline* b, int32_t m) {
    TniSplineInterpolator interpolator;
    interpolator.SetSpline1(a);
    interpolator.SetSpline2(b);
    for (int32_t j = 0; j < m; ++j) {
      std::unique_ptr<TSysSpline> s = interpolator.Interpolate(static_cast<float>(j) / static_cast<float>(m));
      if (!s) throw Exception("the specified vent type causes invalid 2D-splines");
      s->SetClosed(true);
      addSection(i0 + j * (i1 - i0) / m, s.release(), j == 0 || j == m - 1);
    }
  };
  for (size_t i = 0; i + 1 < keys.size(); ++i) {
    // About one new section per old one, but at least two, which also covers the short gap of a
    // step.
    const int32_t m = std::max(static_cast<int32_t>(std::nearbyint(keys[i + 1].Index - keys[i].Index)), 2);
    segment(keys[i].Index, keys[i + 1].Index, keys[i].Spline.get(), keys[i + 1].Spline.get(), m);
  }
  const TKey& lastKey = keys.back();
  // Beyond the last key its profile is carried on unchanged to the end of the path.
  if (lastKey.Index < count - 1 - 0.01) {
    const int32_t m = std::max(static_cast<int32_t>(std::nearbyint(count - lastKey.Index - 1)), 2);
    segment(lastKey.Index, count - 1, lastKey.Spline.get(), lastKey.Spline.get(), m);
  }
  addSection(count - 1, TSysSpline::CreateCopy(*lastKey.Spline, false), false);
  Sections = std::move(fresh);
}

// Gives each section a wall section with the same placement, whose profile is the channel's grown
// by 1.15 times the wall thickness.
void TqeVentComponentB::MakeWallProfiles() {
  OuterSections->Clear();
  const float growth = VentKindOf(Vent) == TVentKind::Tube ? 1.0f : 2.0f;
  for (int32_t i = 0; i < Sections->Count(); ++i) {
    TqeSplineModelItem* s = Sections->GetItem(i);
    // A skipped section would shift the indices of the two lists against each other; the count
    // comparison at the end turns that into an error.
    if (!s->Splines) continue;
    std::unique_ptr<TSysSplineList> wall(OffsetProfileSpline(*s->Splines, Vent->VentWallThickness * 1.15f, growth));
    CheckProfile(wall.get());
    TqeSplineModelItem* w = OuterSections->AddSplines(wall.get());
    w->SetMatrix(s->GetMatrix());
    w->Placed = s->Placed;
    w->Color = 0xFFFF00;
  }
  if (OuterSections->Count() != Sections->Count()) throw Exception("the specified vent type causes invalid 2D-splines");
}

// The first and last sections are left out of each pass, so the vent keeps its ends.
void TqeVentComponentB::ThinSections() {
  if (Sections->Count() == 0) return;
  // Smoothing comes first because the mean spacing that sets both limits is taken from the
  // smoothed positions. The wall is not moved along here; it receives the placements later through
  // CopyMatrices.
  Sections->SmoothPositions(1, 1, false);
  double mean = 0, dev = 0;
  Sections->GetDistanceStatistics(mean, dev);
  Sections->RemoveClose(1, 1, static_cast<float>(mean), Wall());
  // A cosine of 0.99 means a bend below about 8 degrees. The limit of three mean steps keeps a
  // straight run from being emptied altogether.
  Sections->RemoveStraight(1, 1, static_cast<float>(3 * mean), 0.99f, Wall());
}

void TqeVentComponentB::FitSections() {
  const TVentKind kind = VentKindOf(Vent);
  Sections->InterpolateVentInfo(VentSpline);
  // Tubes are not scaled, and IROS vents have their scaling applied while their profiles are
  // fitted to the target area.
  if (kind == TVentKind::Standard || kind == TVentKind::Trench || kind == TVentKind::Collection ||
      kind == TVentKind::Half) {
    auto scaleList = [&](TqeSplineModelList* list) {
      if (!list || list->Count() == 0) return;
      // Linear scaling uses just the values of the two end sections and spreads them by path
      // length. From 1 to 2 over origins at 0, 1 and 4 the factors are 1, 1.25 and 2; the values
      // in between are overwritten.
      if (Vent->LinearScaling) {
        const TqeSplineModelItem* a = list->GetItem(0);
        const TqeSplineModelItem* b = list->GetItem(list->Count() - 1);
        const float s0 = a->Splines ? a->VentInfo->Scaling : 1.0f;
        const float s1 = b->Splines ? b->VentInfo->Scaling : 1.0f;
        std::vector<double> cum(size_t(list->Count()), 0.0);
        for (int32_t i = 1; i < list->Count(); ++i)
          cum[size_t(i)] =
              cum[size_t(i - 1)] + Len(Sub(list->GetItem(i)->GetPosition(), list->GetItem(i - 1)->GetPosition()));
        const double total = cum.back();
        for (int32_t i = 0; i < list->Count(); ++i) {
          TqeSplineModelItem* s = list->GetItem(i);
          const float f = total > 0 ? static_cast<float>(cum[size_t(i)] / total) : 0.0f;
          s->VentInfo->Scaling = s0 + (s1 - s0) * f;
          if (s->Splines) ScaleSplineList(*s->Splines, s->VentInfo->Scaling);
        }
      } else {
        for (int32_t i = 0; i < list->Count(); ++i) {
          TqeSplineModelItem* s = list->GetItem(i);
          if (s->Splines) ScaleSplineList(*s->Splines, s->VentInfo->Scaling);
        }
      }
    };
    scaleList(Sections.get());
    if (TqeSplineModelList* w = Wall()) {
      w->InterpolateVentInfo(VentSpline);
      scaleList(w);
    }
  }
  if (PlaneControlMode()) {
    if (!SolidModel) throw Exception("soundbores are only applicable for solid models");
    // In a solid model a tube is the one kind with a wall, so the others relax on the channel's
    // own profiles.
    Relax(kind == TVentKind::Tube && Wall() != nullptr);
    return;
  }
  switch (kind) {
    case TVentKind::Standard:
    case TVentKind::Collection:
    case TVentKind::Half:
      Relax(!SolidModel);
      break;
    case TVentKind::Trench:
      // AlignAllToSurface keeps the Z axes it finds, so they must follow the path before it runs.
      Sections->ReorientAlongPath(1, 1);
      Sections->AlignAllToSurface(ReferenceModel, 1, 1);
      Sections->ReorientEnds(ReferenceModel, PathSpline.get(), false, 1, 1);
      // The steps above changed the frames of Sections alone, so the wall is brought into line
      // here, and once more after the twist limit and the removal.
      if (!SolidModel && Wall()) Wall()->CopyMatrices(Sections.get(), 0, 0);
      Sections->LimitTwist(2, 2, 15);
      Sections->RemoveCollidingForward(1, 1, 0, 1.0f, Wall());
      if (!SolidModel && Wall()) Wall()->CopyMatrices(Sections.get(), 0, 0);
      break;
    case TVentKind::IROS: {
      Relax(!SolidModel);
      const float area = static_cast<const TIROSVentData*>(Vent->VentData.get())->Area;
      const float k = Vent->SmoothOuterRadius;
      // With r and r / k as half-axes the ellipse has exactly the requested area. For an area of
      // 3.1416 and k = 4, r is 2 and r / k is 0.5, and pi x 2 x 0.5 gives the area again.
      const float r = std::sqrt(area * k / 3.14159265358979f);
      for (int32_t i = 0; i < Sections->Count(); ++i) {
        auto* e = new TSysSpline();
        MakeEllipseSpline(e, 16, r, r / k);
        e->SetClosed(true);
        auto list = OneSpline(e);
        Sections->GetItem(i)->SetSplines(list.get());
      }
      // Sections that cannot be fitted are deleted, so a shell's wall goes along as partner to
      // stay in step.
      Sections->FitProfilesToSections(ReferenceModel, 0, 0, 1.15f * Vent->DistToSurface, area, 10,
                                      SolidModel ? nullptr : Wall());
      break;
    }
    default:
      break;
  }
}

// With a wall, its larger profiles decide about folds and collisions, and the resulting frames are
// copied back to the channel; both lists must have the same length throughout.
void TqeVentComponentB::Relax(bool WithWall) {
  TqeSplineModelList* wall = WithWall ? Wall() : nullptr;
  // Vents along the surface (IROS ones too) turn towards the path spline.
  const bool orient = !PlaneControlMode();
  const float dist = Vent->DistToSurface;
  // The Z axes come first, because turning towards the spline works in the section plane that they
  // define.
  Sections->ReorientAlongPath(0, 0);
  if (orient) Sections->OrientAllTowardsSpline(PathSpline.get(), 0, false, 0);
  const float inv = 1.0f / SmoothnessFactor;
  const float w = wall ? std::clamp(inv, 0.1f, 5.0f) : std::max(std::min(inv, 0.1f), 5.0f);
  // Pushing and relaxing work against each other, as smoothing can move a section off the depth
  // just reached; hence the second round. The end sections are not pushed in these rounds but in
  // the final push below.
  for (int pass = 0; pass < 2; ++pass) {
    Sections->PushAllInside(ReferenceModel, 1, 1, dist, 50, true, PathSpline.get());
    if (wall) {
      wall->CopyMatrices(Sections.get(), 0, 0);
      wall->Relax(0, 0, 200, PathSpline.get(), w);
      // Raises an error if the lengths differ, so the wall's relaxation must not drop sections.
      // ThinSections stores MinDistance in Sections alone, which leaves the wall's at its default
      // of 0 for the periodic thinning.
      Sections->CopyMatrices(wall, 0, 0);
    } else {
      Sections->Relax(0, 0, 200, PathSpline.get(), w);
    }
  }
  Sections->RemoveNotInside(ReferenceModel, 0, 0, 0.1f * dist, wall);
  // Removing sections changes the neighbours and with them the path tangents, so the frames are
  // derived again.
  Sections->ReorientAlongPath(0, 0);
  if (orient) Sections->OrientAllTowardsSpline(PathSpline.get(), 0, false, 0);
  Sections->LimitTwist(1, 1, 15);
  Sections->PushAllInside(ReferenceModel, 0, 0, dist, 50, true, nullptr);
  if (wall) {
    wall->CopyMatrices(Sections.get(), 0, 0);
    // The roles are swapped here: the wall is tested for collisions, and the channel follows as
    // the partner.
    wall->RemoveCollidingForward(0, 0, 0, 1.0f, Sections.get());
    Sections->CopyMatrices(wall, 0, 0);
  } else {
    Sections->RemoveCollidingForward(0, 0, 0, 1.0f);
  }
}
