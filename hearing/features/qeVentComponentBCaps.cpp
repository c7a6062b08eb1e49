// The ends of a vent: the start and end caps with their lead-in, blend and
// extension sections and cut planes, the end guides, the control-point
// indices, and the first editable 3-D outlines of the openings.

#include <algorithm>
#include <cmath>
#include <vector>

#include "geometry/niUtilUnit.h"
#include "geometry/qePrincipalAxesUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "hearing/features/niSplineInterpolatorUnit.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "hearing/features/qeSplineModelUnit.h"
#include "hearing/features/qeVentComponentB.h"
#include "hearing/features/qeVentComponentBGeometry.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puUtilUnit.h"
#include "platform/Exceptions.h"

namespace {

using namespace ventgeom;

// Answers the facet of Model closest to P and puts the closest point into S. The limit of 1e30
// leaves the search practically unbounded. Without a model or a search cube the answer is nil and
// S stays untouched, so callers test the facet before they use S.
TSysFacet* NearestFacet(TSysModel* Model, const TVector3f& P, TVector3f& S) {
  TFacetSearchCubeAbstract* cube = Model ? Model->Facets.GetSearchCube() : nullptr;
  if (!cube) return nullptr;
  TSysFacet* f = nullptr;
  cube->FindClosest(P, f, S, 1e30f);
  return f;
}

// The world profile of a section expressed in another section's coordinates.
std::vector<std::vector<TVector3f>> ProfileIn(const TqeSplineModelItem& From, const TqeSplineModelItem& In) {
  // Every point goes through world space into the frame of In, so its Z tells how far it lies
  // before or behind the plane of In along that section's axis. The collision loops of both caps
  // compare this Z with a threshold. A section without world splines gives an empty list, which
  // those loops take as no overlap.
  std::vector<std::vector<TVector3f>> out;
  std::unique_ptr<TSysSplineList> world = From.GetWorldSplines();
  if (!world) return out;
  for (TSysSpline* s : *world) {
    std::vector<TVector3f> pts;
    for (TSysVertex* v : s->Points()) pts.push_back(ToLocal(In, v->Position()));
    out.push_back(std::move(pts));
  }
  return out;
}

}  // namespace

// Works on the front of the lists, where index 0 is the outermost section. After a full run the
// order is extension at 0, opening at 1, blend at 2, then the channel. Each insertion or deletion
// in Sections is repeated at the same index in the wall list, because the two are paired by index.
// With fewer than three sections or an empty path nothing changes, the cut plane included.
void TqeVentComponentB::BuildStartCap() {
  TqeSplineModelList* wall = Wall();
  if (Sections->Count() < 3 || (wall && wall->Count() < 3) || PathSpline->PointCount == 0) return;
  MeanSectionSpacing = Sections->GetAverageStep();
  const float m = MeanSectionSpacing;
  const TVector3f path0 = PathPoints->Get(0)->Position();
  const TVector3f path1 = PathPoints->Count() > 1 ? PathPoints->Get(1)->Position() : path0;

  // A trench gets no lead-in, blend or extension. Its first section is turned to the first path
  // segment, the cut plane is set half a diameter outside it, and a half-size section follows
  // slightly beyond. With diameter 2 the plane lies 1.0 out and the extra section 1.1 out, so the
  // solid reaches past the plane that trims it.
  if (VentKindOf(Vent) == TVentKind::Trench) {
    const float diameter = DiameterOf(*Vent);
    TVector3f d = Unit(Sub(path1, path0));
    const TVector3f x = InPlaneAxis(d, Sections->GetItem(1)->GetXAxis());
    const TVector3f y = Cross(d, x);
    TqeSplineModelItem* s0 = Sections->GetItem(0);
    s0->SetFromAxes(x, y, d, s0->GetPosition());
    if (wall) wall->GetItem(0)->SetMatrix(s0->GetMatrix());
    const TVector3f z0 = s0->GetZAxis();
    const TVector3f p0 = s0->GetPosition();
    StartCutNormal = Scale(z0, -1);
    StartCutPoint = Sub(p0, Scale(z0, diameter / 2));
    TqeSplineModelItem* extra = Sections->InsertCopy(0, *s0);
    PlaceAt(*extra, Sub(p0, Scale(z0, 1.1f * diameter / 2)));
    if (extra->Splines) ScaleSplineList(*extra->Splines, 0.5f);
    extra->UpdateRadiusStatistics();
    extra->Color = 0xFF0000;
    if (wall) wall->InsertCopy(0, *wall->GetItem(0))->SetMatrix(extra->GetMatrix());
    return;
  }

  // The user's outline shapes the opening only when its first spline has at least three points,
  // since fewer span no plane.
  const bool fit =
      ApplyStartSplines && StartSplines3D && StartSplines3D->FirstSpline && StartSplines3D->FirstSpline->PointCount > 2;
  TVector3f surface{};
  TSysFacet* facet = NearestFacet(ReferenceModel, path0, surface);
  if (!facet) throw Exception("Start items can not be handled, please try to edit the spline points");
  const bool planeMode = PlaneControlMode();
  TVector3f d{};
  // d becomes the Z axis of the opening and must run from the opening into the channel. Plane
  // controls take it from the first two sections, an outline from its own plane, and otherwise it
  // is the reversed normal of the nearest facet.
  if (planeMode) {
    d = Unit(Sub(Sections->GetItem(1)->GetPosition(), Sections->GetItem(0)->GetPosition()));
  } else if (fit) {
    TVector3f c{}, n{};
    SplineListPlaneNormal(StartSplines3D, c, n);
    d = Unit(Scale(n, -1));
    // The sign of an outline's plane normal is arbitrary, so it is turned against the facet
    // normal. With a facet normal of (0,0,1) and d also (0,0,1) the product is -1, and d becomes
    // (0,0,-1).
    if (Dot(d, Scale(facet->Normal, -1)) < 0) d = Scale(d, -1);
  } else {
    d = Unit(Scale(facet->Normal, -1));
  }
  // InPlaneAxis takes d by reference and may perturb it when the wanted axis is parallel to it.
  // For that reason y is computed only afterwards, from the final d and x.
  TVector3f x = InPlaneAxis(d, planeMode ? Sections->GetItem(0)->GetXAxis() : Sub(path1, path0));
  const float rotation = Sections->GetItem(0)->VentInfo->Rotation;
  // The vent's rotation turns the profile about its own axis. Turning x before y is derived keeps
  // the frame right-angled.
  if (rotation != 0) {
    TVector3f r{};
    RotateAroundAxis(x, d, r, -rotation);
    x = Unit(r);
  }
  const TVector3f y = Cross(d, x);
  // The copy becomes the opening at index 0, and the former first section moves to index 1 as part
  // of the channel.
  TqeSplineModelItem* s0 = Sections->InsertCopy(0, *Sections->GetItem(0));
  s0->SetFromAxes(x, y, d, fit ? surface : path0);
  if (wall) wall->InsertCopy(0, *wall->GetItem(0))->SetMatrix(s0->GetMatrix());
  // The shift from the surface point to the centre of the user's outline. It stays zero without an
  // outline and is needed again below, when the extension section is placed.
  TVector3f o{0, 0, 0};
  if (fit) {
    Sections->RebuildPathCurve();
    TVector3f c{};
    StartSplines3D->GetCenter(c);
    o = Sub(c, s0->GetPosition());
    s0->Translate(o);
    const float step = SplineLength(*StartSplines3D->FirstSpline) / 20;
    StartWorkSplines->Clear();
    // The outline is laid on the reference surface in steps of a twentieth of its first spline's
    // length. When that yields no spline, the outline is used as it was drawn.
    std::unique_ptr<TSysSplineList> laid(ResampleSplineListOnSurface(*StartSplines3D, ReferenceModel, false, step));
    if (laid && laid->SplineCount > 0)
      StartWorkSplines->AddList(*laid);
    else
      StartWorkSplines->Assign(*StartSplines3D, false);
    // The work splines stay in world coordinates while a section's profile is in the section's
    // own, so a copy is converted. This has to follow the Translate above, or the profile would
    // end up displaced by o.
    TSysSplineList local;
    local.Assign(*StartWorkSplines, false);
    for (TSysSpline* s : local)
      for (TSysVertex* v : s->Points()) v->SetPosition(ToLocal(*s0, v->Position()));
    for (TSysSpline* s : local) s->SetClosed(true);
    s0->SetSplines(&local);
    if (wall) {
      wall->GetItem(0)->SetMatrix(s0->GetMatrix());
      wall->GetItem(0)->SetSplines(&local);
    }
  }
  // Lead-in.
  const float lead = std::max(std::fabs(StartLeadIn), 0.01f);
  {
    // The lead-in section lies outside the opening, against its Z axis. The sign of StartLeadIn is
    // ignored and 0.01 is the least distance, so -7.5 acts as 7.5 and 0 still keeps the two
    // sections apart.
    TqeSplineModelItem* first = Sections->GetItem(0);
    TqeSplineModelItem* in = Sections->InsertCopy(0, *first);
    PlaceAt(*in, Sub(first->GetPosition(), Scale(first->GetZAxis(), lead)));
    if (wall) wall->InsertCopy(0, *wall->GetItem(0))->SetMatrix(in->GetMatrix());
  }
  Sections->RemoveCollidingForward(0, 0, 0, 1.0f, wall);
  if (wall) wall->CopyMatrices(Sections.get(), 0, 0);
  // Sections that the opening's profile already lies in front of go.
  Sections->RebuildPathCurve();
  // The threshold is a share of the mean spacing, measured along the tested section's Z. With a
  // spacing of 1 and a fitted outline it is -0.5: an opening profile between Z -0.4 and 0.2
  // removes the section. Without an outline the threshold is -0.1 and the same section stays.
  const float t = fit ? m * -0.5f : m * -0.1f;
  int32_t limit = static_cast<int32_t>(std::nearbyint(Sections->Count() / 2.0));
  // The index stays at 2 because each deletion moves the next section there, while the limit
  // shrinks by one. Ten sections start with a limit of 5, so at most four are deleted and the
  // channel keeps its middle.
  for (int32_t i = 2; i <= limit && i < Sections->Count();) {
    bool behind = false;
    // One spline of the profile lying wholly beyond the threshold is enough. An empty spline never
    // counts.
    for (const auto& spline : ProfileIn(*Sections->GetItem(1), *Sections->GetItem(i))) {
      bool all = !spline.empty();
      for (const TVector3f& p : spline) all = all && p.Z > t;
      behind = behind || all;
    }
    if (!behind) break;
    Sections->Delete(i);
    if (wall) wall->Delete(i);
    --limit;
  }
  // The blend needs the opening at 1 and a channel section at 2. The cut plane is not set on this
  // exit.
  if (Sections->Count() < 3) return;
  // Blend section half-way between the opening and the channel.
  Sections->RebuildPathCurve();
  {
    // Position 1.5 on the path curve is midway between sections 1 and 2. The curve has to be
    // rebuilt first because the deletions above changed the indices it refers to.
    const TVector3f q = Sections->GetPathPoint(1.5f);
    TVector3f u = Unit(Sections->GetPathTangent(1.5f));
    TqeSplineModelItem* s1 = Sections->GetItem(1);
    TqeSplineModelItem* s2 = Sections->GetItem(2);
    std::unique_ptr<TSysSpline> blended;
    if (s1->Splines && s2->Splines && s1->Splines->FirstSpline && s2->Splines->FirstSpline) {
      TniSplineInterpolator interpolator;
      interpolator.AutoPairFirst = true;
      interpolator.SetSpline1(s1->Splines->FirstSpline);
      interpolator.SetSpline2(s2->Splines->FirstSpline);
      // When the interpolation yields no points, the profile of the channel section is taken
      // instead. If either section has no profile, the blend keeps the one copied from the
      // opening.
      blended = interpolator.Interpolate(0.5f);
      if (!blended || blended->PointCount == 0) blended.reset(TSysSpline::CreateCopy(*s2->Splines->FirstSpline, false));
    }
    const TVector3f x12 = Scale(Add(s1->GetXAxis(), s2->GetXAxis()), 0.5f);
    const TVector3f axis = InPlaneAxis(u, x12);
    TqeSplineModelItem* b = Sections->InsertCopy(2, *s1);
    b->SetFromAxes(axis, Cross(u, axis), u, q);
    if (blended) {
      blended->SetClosed(true);
      TSysSplineList one;
      one.Add(blended.release());
      b->SetSplines(&one);
    }
    // The wall's blend section keeps the wall profile of the opening and takes only its frame from
    // the channel.
    if (wall) {
      TqeSplineModelItem* wb = wall->InsertCopy(2, *wall->GetItem(1));
      wb->SetMatrix(b->GetMatrix());
      wb->Flags |= kSplineModelKeep;
    }
  }
  // Extension out of the shell.
  {
    const float e = Vent->StartExtendLength;
    TqeSplineModelItem* s0b = Sections->GetItem(0);
    TqeSplineModelItem* s1 = Sections->GetItem(1);
    // The outermost section is moved from its lead-in distance to the extension length plus 0.2.
    // Subtracting o undoes the shift to the outline's centre.
    PlaceAt(*s0b, Sub(Sub(s1->GetPosition(), Scale(s1->GetZAxis(), e + 0.2f)), o));
    // g is the distance along the axis to the first control point, and the section moves out until
    // this is at least e + 0.2. With e = 1 and a control point 0.5 outside the opening, the
    // section first sits 1.2 out, g is 0.7, and a further 0.5 brings the distance to 1.2.
    const float g = std::fabs(Dot(Sub(VentSpline->FirstPoint->Position(), s0b->GetPosition()), s0b->GetZAxis()));
    if (e + 0.2f - g > 0) PlaceAt(*s0b, Sub(s0b->GetPosition(), Scale(s0b->GetZAxis(), e + 0.2f - g)));
    if (wall) {
      TqeSplineModelItem* w1 = wall->GetItem(1);
      // The wall's end is placed separately from the channel's: with e = 1 it lies 2.5 outside the
      // opening.
      PlaceAt(*wall->GetItem(0), Sub(w1->GetPosition(), Scale(w1->GetZAxis(), 2.5f * e)));
    }
  }
  Sections->RebuildPathCurve();
  const TqeSplineModelItem* s0c = Sections->GetItem(0);
  // The normal points out of the vent and the plane lies 0.2 inside the outermost section, so the
  // solid crosses it. With e = 1 and no further push the section is 1.2 out and the plane 1.0.
  StartCutNormal = Scale(s0c->GetZAxis(), -1);
  StartCutPoint = Add(s0c->GetPosition(), Scale(s0c->GetZAxis(), 0.2f));
}

// The counterpart of BuildStartCap at the back of the lists, where the full order is channel,
// blend, opening, extension. Z axes still follow the path from start to end, so here they point
// out of the shell and the outward steps are additions. The same conditions leave everything
// unchanged.
void TqeVentComponentB::BuildEndCap() {
  TqeSplineModelList* wall = Wall();
  if (Sections->Count() < 3 || (wall && wall->Count() < 3) || PathSpline->PointCount == 0) return;
  MeanSectionSpacing = Sections->GetAverageStep();
  const float m = MeanSectionSpacing;
  const int32_t np = PathPoints->Count();
  const TVector3f pathL = PathPoints->Get(np - 1)->Position();
  const TVector3f pathB = np > 1 ? PathPoints->Get(np - 2)->Position() : pathL;
  // Both helpers read the count at each call, so after an insertion or deletion last(1) may mean
  // another section than before. Pointers fetched earlier keep naming their section.
  auto last = [&](int32_t back = 0) { return Sections->GetItem(Sections->Count() - 1 - back); };
  auto wallLast = [&](int32_t back = 0) { return wall->GetItem(wall->Count() - 1 - back); };

  // As at the start, but along +Z: with diameter 2 the plane lies 1.0 beyond the last section and
  // the half-size extra section 1.1 beyond.
  if (VentKindOf(Vent) == TVentKind::Trench) {
    const float diameter = DiameterOf(*Vent);
    TVector3f d = Unit(Sub(pathL, pathB));
    const TVector3f x = InPlaneAxis(d, last(1)->GetXAxis());
    const TVector3f y = Cross(d, x);
    TqeSplineModelItem* sl = last();
    sl->SetFromAxes(x, y, d, sl->GetPosition());
    if (wall) wallLast()->SetMatrix(sl->GetMatrix());
    const TVector3f z = sl->GetZAxis();
    const TVector3f p = sl->GetPosition();
    EndCutNormal = z;
    EndCutPoint = Add(p, Scale(z, diameter / 2));
    TqeSplineModelItem* extra = Sections->AddCopy(*sl);
    PlaceAt(*extra, Add(p, Scale(z, 1.1f * diameter / 2)));
    if (extra->Splines) ScaleSplineList(*extra->Splines, 0.5f);
    extra->UpdateRadiusStatistics();
    extra->Color = 0xFF0000;
    if (wall) wall->AddCopy(*wallLast())->SetMatrix(extra->GetMatrix());
    return;
  }

  const bool fit =
      ApplyEndSplines && EndSplines3D && EndSplines3D->FirstSpline && EndSplines3D->FirstSpline->PointCount > 2;
  TVector3f surface{};
  TSysFacet* facet = NearestFacet(ReferenceModel, pathL, surface);
  if (!facet) throw Exception("End items can not be handled, please try to edit the spline points");
  const bool planeMode = PlaneControlMode();
  TVector3f d{};
  if (planeMode) {
    d = Unit(Sub(last()->GetPosition(), last(1)->GetPosition()));
  } else if (fit) {
    TVector3f c{}, n{};
    SplineListPlaneNormal(EndSplines3D, c, n);
    d = Unit(n);
    // Here the direction has to agree with the facet normal, because the path leaves the shell at
    // this end.
    if (Dot(d, facet->Normal) < 0) d = Scale(d, -1);
  } else {
    d = Unit(facet->Normal);
  }
  // The path term runs from the opening back towards the channel, as it does at the start,
  // although d now points the other way relative to it.
  TVector3f x = InPlaneAxis(d, planeMode ? last()->GetXAxis() : Sub(pathB, pathL));
  const float rotation = last()->VentInfo->Rotation;
  if (rotation != 0) {
    TVector3f r{};
    RotateAroundAxis(x, d, r, -rotation);
    x = Unit(r);
  }
  const TVector3f y = Cross(d, x);
  TqeSplineModelItem* sl = Sections->AddCopy(*last());
  sl->SetFromAxes(x, y, d, fit ? surface : pathL);
  if (wall) wall->AddCopy(*wallLast())->SetMatrix(sl->GetMatrix());
  TVector3f o{0, 0, 0};
  if (fit) {
    Sections->RebuildPathCurve();
    TVector3f c{};
    EndSplines3D->GetCenter(c);
    o = Sub(c, sl->GetPosition());
    sl->Translate(o);
    const float step = SplineLength(*EndSplines3D->FirstSpline) / 20;
    EndWorkSplines->Clear();
    std::unique_ptr<TSysSplineList> laid(ResampleSplineListOnSurface(*EndSplines3D, ReferenceModel, false, step));
    if (laid && laid->SplineCount > 0)
      EndWorkSplines->AddList(*laid);
    else
      EndWorkSplines->Assign(*EndSplines3D, false);
    TSysSplineList local;
    local.Assign(*EndWorkSplines, false);
    for (TSysSpline* s : local)
      for (TSysVertex* v : s->Points()) v->SetPosition(ToLocal(*sl, v->Position()));
    for (TSysSpline* s : local) s->SetClosed(true);
    sl->SetSplines(&local);
    if (wall) {
      wallLast()->SetMatrix(sl->GetMatrix());
      wallLast()->SetSplines(&local);
    }
  }
  const float lead = std::max(std::fabs(EndLeadIn), 0.01f);
  {
    TqeSplineModelItem* prev = last();
    TqeSplineModelItem* out = Sections->AddCopy(*prev);
    PlaceAt(*out, Add(prev->GetPosition(), Scale(prev->GetZAxis(), lead)));
    if (wall) wall->AddCopy(*wallLast())->SetMatrix(out->GetMatrix());
  }
  // After the removal the wall's frames are matched to those of the channel again.
  if (wall) {
    Sections->RemoveCollidingBackward(0, 7, 0, 1.0f, wall);
    wall->CopyMatrices(Sections.get(), 6, 0);
  } else {
    Sections->RemoveCollidingBackward(0, 0, 0, 1.0f);
  }
  Sections->RebuildPathCurve();
  // The test differs from the start: a single profile point below the threshold removes the
  // section. With a spacing of 1 and a fitted outline, one point at Z 0.4 is below 0.5 and
  // suffices.
  const float t = fit ? m * 0.5f : m * -0.1f;
  const int32_t stop = static_cast<int32_t>(std::nearbyint(Sections->Count() / 2.0));
  // Starts at the last channel section, just before the opening and the lead-in, and walks towards
  // the middle. A deletion at k leaves lower indices alone, so the bound can stay fixed: ten
  // sections give k = 7, 6 and 5, at most three deletions.
  for (int32_t k = Sections->Count() - 3; k >= stop && k >= 0; --k) {
    bool before = false;
    for (const auto& spline : ProfileIn(*last(1), *Sections->GetItem(k)))
      for (const TVector3f& p : spline) before = before || p.Z < t;
    if (!before) break;
    Sections->Delete(k);
    if (wall) wall->Delete(k);
  }
  if (Sections->Count() < 3) return;
  Sections->RebuildPathCurve();
  {
    // Midway between the last channel section and the opening: with ten sections 7.5, between 7
    // and 8.
    const float at = static_cast<float>(Sections->Count()) - 2.5f;
    const TVector3f q = Sections->GetPathPoint(at);
    TVector3f u = Unit(Sections->GetPathTangent(at));
    TqeSplineModelItem* a = last(1);
    TqeSplineModelItem* b = last(2);
    std::unique_ptr<TSysSpline> blended;
    if (a->Splines && b->Splines && a->Splines->FirstSpline && b->Splines->FirstSpline) {
      TniSplineInterpolator interpolator;
      interpolator.AutoPairFirst = true;
      interpolator.SetSpline1(a->Splines->FirstSpline);
      interpolator.SetSpline2(b->Splines->FirstSpline);
      blended = interpolator.Interpolate(0.5f);
      if (!blended || blended->PointCount == 0) blended.reset(TSysSpline::CreateCopy(*b->Splines->FirstSpline, false));
    }
    const TVector3f axis = InPlaneAxis(u, Scale(Add(a->GetXAxis(), b->GetXAxis()), 0.5f));
    // This is the opening's index, so inserting here puts the blend before it and moves the
    // opening and the extension back by one.
    const int32_t index = Sections->Count() - 2;
    TqeSplineModelItem* nb = Sections->InsertCopy(index, *b);
    nb->SetFromAxes(axis, Cross(u, axis), u, q);
    nb->Flags |= kSplineModelKeep;
    if (blended) {
      blended->SetClosed(true);
      TSysSplineList one;
      one.Add(blended.release());
      nb->SetSplines(&one);
    }
    if (wall) {
      TqeSplineModelItem* wb = wall->InsertCopy(wall->Count() - 2, *wallLast(2));
      wb->SetMatrix(nb->GetMatrix());
      wb->Flags |= kSplineModelKeep;
    }
  }
  {
    const float e = Vent->EndExtendLength;
    TqeSplineModelItem* sl2 = last();
    TqeSplineModelItem* sb = last(1);
    // Mirrors the start: e + 0.2 beyond the opening, without the outline shift, then further out
    // until the last control point is at least that far behind along the axis.
    PlaceAt(*sl2, Sub(Add(sb->GetPosition(), Scale(sb->GetZAxis(), e + 0.2f)), o));
    const float g = std::fabs(Dot(Sub(VentSpline->LastPoint->Position(), sl2->GetPosition()), sl2->GetZAxis()));
    if (e + 0.2f - g > 0) PlaceAt(*sl2, Add(sl2->GetPosition(), Scale(sl2->GetZAxis(), e + 0.2f - g)));
    if (wall) {
      TqeSplineModelItem* wb = wallLast(1);
      PlaceAt(*wallLast(), Add(wb->GetPosition(), Scale(wb->GetZAxis(), 2.5f * e)));
    }
  }
  Sections->RebuildPathCurve();
  EndCutNormal = last()->GetZAxis();
  // The plane lies 0.18 inside the outermost section, so with e = 1 and no further push it is 1.02
  // beyond the opening.
  EndCutPoint = Sub(last()->GetPosition(), Scale(last()->GetZAxis(), 0.18f));
}

// Finds where the channel's profile meets the reference surface and turns that curve into a few
// editable points. It runs only while the target list is empty, so outlines already there are
// never overwritten. Trench and tube vents get none.
void TqeVentComponentB::BuildInitialOutline(bool AtStart) {
  const TVentKind kind = VentKindOf(Vent);
  TSysSplineList* target = AtStart ? StartSplines3D : EndSplines3D;
  if (!(kind == TVentKind::Standard || kind == TVentKind::IROS || kind == TVentKind::Collection ||
        kind == TVentKind::Half) ||
      Sections->Count() <= 2 || !target || target->SplineCount != 0)
    return;
  const int32_t n = Sections->Count();
  TqeSplineModelItem* s2 = Sections->GetItem(AtStart ? 2 : n - 3);
  TqeSplineModelItem* s1 = Sections->GetItem(AtStart ? 1 : n - 2);
  TqeSplineModelItem* s0 = Sections->GetItem(AtStart ? 0 : n - 1);
  if (!s2->Splines) return;
  // The opening and the outermost section take over the profile of the third one, so that points
  // of equal rank on the three sections form lines along the vent.
  s1->SetSplines(s2->Splines.get());
  s0->SetSplines(s2->Splines.get());
  std::unique_ptr<TSysSplineList> w2 = s2->GetWorldSplines(), w1 = s1->GetWorldSplines(), w0 = s0->GetWorldSplines();
  TFacetSearchCubeAbstract* cube = ReferenceModel->Facets.GetSearchCube();
  if (!cube || !w2 || !w1 || !w0) return;
  TSysSplineList surface;
  for (TSysSpline *a = w2->FirstSpline, *b = w1->FirstSpline, *c = w0->FirstSpline; a && b && c;
       a = a->NextSpline, b = b->NextSpline, c = c->NextSpline) {
    auto* hits = new TSysSpline();
    // Each walk ends on reaching LastPoint and does not rely on what that point's Next holds.
    for (TSysVertex *pa = a->FirstPoint, *pb = b->FirstPoint, *pc = c->FirstPoint; pa && pb && pc;
         pa = pa == a->LastPoint ? nullptr : pa->Next, pb = pb == b->LastPoint ? nullptr : pb->Next,
                    pc = pc == c->LastPoint ? nullptr : pc->Next) {
      TSysFacet* f = nullptr;
      TVector3f q{};
      // The line from the channel section to the opening is tried first, then the one from the
      // opening to the outermost section. A point whose lines both miss the surface is left out.
      cube->IntersectLine(pa->Position(), Sub(pb->Position(), pa->Position()), 1.0f, 0.0f, f, q);
      if (!f) cube->IntersectLine(pb->Position(), Sub(pc->Position(), pb->Position()), 1.0f, 0.0f, f, q);
      if (f) hits->AddPoint(q);
    }
    if (hits->PointCount > 0)
      surface.Add(hits);
    else
      delete hits;
  }
  TqeSplineModelItem* profileOf = AtStart ? s1 : Sections->GetItem(n - 1);
  // A spline without hits was dropped above, which makes the counts differ. No outline is made
  // then, since curves and profiles are paired by order below.
  if (!profileOf->Splines || profileOf->Splines->SplineCount != surface.SplineCount) return;
  TSysVertex* guide = nullptr;
  if (VentSpline->PointCount >= 2) guide = AtStart ? VentSpline->FirstPoint->Next : VentSpline->LastPoint->Prev;
  TSysSpline* ps = profileOf->Splines->FirstSpline;
  for (TSysSpline* ss = surface.FirstSpline; ss && ps; ss = ss->NextSpline, ps = ps->NextSpline) {
    ss->SetClosed(true);
    const float len = SplineLength(*ss);
    // Finds the point at arc length a on the closed curve, wrapping a into its length: on a length
    // of 10, -1 becomes 9 and 12 becomes 2. Segments of zero length are skipped, which avoids a
    // division by zero. False means that no segment reached a.
    auto pointAt = [&](float a, TVector3f& p) {
      while (a < 0) a += len;
      while (a > len) a -= len;
      float run = 0;
      for (TSysVertex* v : ss->Points()) {
        TSysVertex* w = ss->NextPoint(v);
        if (!w) break;
        const float seg = Len(Sub(w->Position(), v->Position()));
        if (a <= run + seg && seg > 0) {
          p = Add(v->Position(), Scale(Sub(w->Position(), v->Position()), (a - run) / seg));
          return true;
        }
        run += seg;
      }
      return false;
    };
    auto* outline = new TSysSpline();
    outline->SetRadius(VentSpline->GetRadius() / 2);
    outline->PointSize = VentSpline->PointSize / 2;
    outline->SetDragParameter(VentSpline->GetDragParameter());
    outline->SetSplineParameter(VentSpline->GetSplineParameter());
    float radius = 0;
    const bool circle = IsCircularSpline(ps, radius, 0.00001f);
    TVector3f p{};
    // A circle has no corners to keep, so six points at equal arc lengths, 60 degrees apart,
    // describe it.
    if (circle) {
      for (int32_t i = 0; i < 6; ++i)
        if (pointAt(len * static_cast<float>(i) / 6.0f, p)) outline->AddPoint(p);
    } else {
      TSysVertex* seg = nullptr;
      float dist = 0, q = 0;
      TVector3f qp{};
      // Sampling starts at the place closest to the neighbouring control point, or to the curve's
      // first point without one, and goes round in fortieths of the length.
      ClosestPointOnSplineEx(*ss, guide ? guide->Position() : ss->FirstPoint->Position(), seg, dist, q, qp);
      std::vector<TVector3f> list;
      if (seg) list.push_back(seg->Position());
      for (int32_t i = 1; i <= 39; ++i)
        if (pointAt(q + static_cast<float>(i) * len / 40, p)) list.push_back(p);
      const int32_t cnt = static_cast<int32_t>(list.size());
      int32_t e = 0, f = 0;
      float smallest = 1e30f, second = 1e30f;
      // Indices wrap round, because the search looks four samples back: with 40 samples, g = 1
      // asks for -3 and gets 36.
      auto at = [&](int32_t i) { return list[size_t(((i % (cnt - 1)) + (cnt - 1)) % (cnt - 1))]; };
      for (int32_t g = 1; cnt > 2 && g <= cnt - 2; ++g) {
        const TVector3f a = Unit(Sub(at(g + 1), at(g)));
        const TVector3f b = Unit(Sub(at(g), at(g - 4)));
        // Compares the direction of the next step with that of the last four: 2 means straight on,
        // 1 a right angle, 0 a reversal. The smallest value marks the sharpest corner, kept in e.
        const float c = Dot(a, b) + 1;
        if (c < smallest) {
          // A sharper corner more than 10 samples on makes the former one the second corner: with
          // e = 5 and a sharper bend at 20, f becomes 5 and e 20. The distance keeps both from
          // landing on the same bend.
          if (g > e + 10) f = e;
          smallest = c;
          e = g;
        } else if (c < second && g > e + 10) {
          second = c;
          f = g;
        }
      }
      // Puts the corners in order along the curve, as the spacing between them below assumes.
      if (f < e) std::swap(e, f);
      // Turns sample numbers back into arc lengths: with q = 3 and a length of 20, sample 10 lies
      // at 8.
      const float ea = q + static_cast<float>(e) * len / 40, fa = q + static_cast<float>(f) * len / 40;
      for (float a : {q, q + (ea - q) / 2, ea, ea + 0.33f * (fa - ea), ea + 0.66f * (fa - ea), fa, fa + (q - fa) / 2})
        if (pointAt(a, p)) outline->AddPoint(p);
    }
    outline->SetClosed(true);
    outline->PointsVisible = true;
    target->Add(outline);
  }
}

// Puts one section close to the opening on each side of it at both ends, which holds the solid's
// shape there, then aligns the sections and clears collisions. It has to follow both caps, since
// it finds the openings by their place in the list.
void TqeVentComponentB::AddEndGuides() {
  TqeSplineModelList* wall = Wall();
  if (Sections->Count() < 4 || (!SolidModel && wall && wall->Count() <= 3)) return;
  auto guides = [&](bool AtStart) {
    // The count is read in each call, because the start guides have already lengthened the list
    // when the end is handled.
    const int32_t n = Sections->Count();
    const int32_t i0 = AtStart ? 0 : n - 1, i1 = AtStart ? 1 : n - 2, i2 = AtStart ? 2 : n - 3;
    const TVector3f p0 = Sections->GetItem(i0)->GetPosition();
    const TVector3f p1 = Sections->GetItem(i1)->GetPosition();
    const TVector3f p2 = Sections->GetItem(i2)->GetPosition();
    const float a = Len(Sub(p1, p2));
    Sections->RebuildPathCurve();
    // The outer guide sits a tenth of the way from the opening to the outermost section. The inner
    // one moves the other way by 0.01 times the product of both neighbouring distances: with 1.2
    // and 2 that is 0.024.
    const TVector3f near = Add(p1, Scale(Sub(p0, p1), 0.1f));
    const TVector3f far = Add(p1, Scale(Sub(p1, p0), 0.01f * a));
    // Towards the end first (its index i1), then towards the middle.
    const int32_t outer = AtStart ? i1 : i1 + 1;
    TqeSplineModelItem* g1 = Sections->InsertCopy(outer, *Sections->GetItem(i1));
    PlaceAt(*g1, near);
    if (wall) wall->InsertCopy(outer, *wall->GetItem(i1))->SetMatrix(g1->GetMatrix());
    // The first insertion moves the opening to i1 + 1 at the start but not at the end. With ten
    // sections the end's opening is 8: the outer guide goes in at 9, the inner one at 8, and the
    // opening becomes 9.
    const int32_t src = AtStart ? i1 + 1 : i1;
    const int32_t inner = AtStart ? i1 + 2 : i1;
    TqeSplineModelItem* g2 = Sections->InsertCopy(inner, *Sections->GetItem(src));
    PlaceAt(*g2, AtStart ? far : Add(p1, Scale(Sub(p1, p0), 0.01f * a)));
    if (wall) wall->InsertCopy(inner, *wall->GetItem(src))->SetMatrix(g2->GetMatrix());
  };
  guides(true);
  guides(false);
  Sections->ReorientAlongPath(4, 4);
  Sections->RemoveCollidingForward(4, 4, 0, 1.0f, wall);
  // The removal can give sections new neighbours, so they are aligned again before the remaining
  // collisions are resolved.
  Sections->ReorientAlongPath(4, 4);
  Sections->ResolveCollisions(4, 4);
}

// Ties each control point to its nearest section. The indices hold only for the list as it stands,
// so any later insertion or deletion makes them stale.
void TqeVentComponentB::SetControlPointIndices() {
  if (!VentSpline || !Sections) return;
  for (TSysVertex* v : VentSpline->Points()) {
    TqeVentSplineCPInfo& info = AttachVentSplineCPInfo(*v);
    const int32_t index = Sections->NearestPathIndex(v->Position(), true);
    // An index outside the list is dropped, and the point keeps the value it had.
    if (index >= 0 && index < Sections->Count()) info.SectionIndex = index;
  }
}
