/*
 * Holds a vent tube as an ordered row of flat profiles, each with a matrix that places it in the
 * world, and moves, turns, thins, fits and finally lofts that row into a mesh. Methods take index
 * ranges and work on neighbours, so the order of the sections is the order along the tube. Marks
 * carry a verdict from one step to the next, such as a later deletion or smoothing. A partner list
 * loses the same indices as this one. The path curve is a snapshot of the section positions and
 * has to be rebuilt after they change.
 */
#include "hearing/features/qeSplineModelUnit.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "geometry/BoundaryRegularizeUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/niLineSegmentGraphUnit.h"
#include "geometry/niUtilUnit.h"
#include "hearing/features/niSplineInterpolatorUnit.h"
#include "hearing/features/qe2DContourUtilUnit.h"
#include "meshops/ClosePlanarBoundariesUnit.h"
#include "meshops/MeshCheckUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/niUtilUnitSplines.h"
#include "model/curves/qeSplineUtilUnit.h"
#include "model/operations/kuMeshCleanUpUnit.h"
#include "model/search/ijFacetSearchCubeUnit.h"
#include "platform/Exceptions.h"

namespace {

// Every surface query reaches the whole model.
constexpr float kSplineModelUnlimited = 1e20f;

const char* const kNotCompatible = "lists not compatible";
const char* const kNoSearchCube = "Search cube not initialized";
const char* const kSourceNotCompatible = "the source spline model lists are not compatible";

// Columns 0 to 2 are the section's x, y and z axes and column 3 its position in the world.
TVector3f Column(const TMatrix4x4f& M, int c) { return {M[0][c], M[1][c], M[2][c]}; }

TMatrix4x4f FrameMatrix(const TVector3f& X, const TVector3f& Y, const TVector3f& Z, const TVector3f& Origin) {
  TMatrix4x4f m, inv;
  MatrixFromAxes(X, Y, Z, m, inv, Origin);
  return m;
}

// V turned about the unit axis by Angle (radians, right-handed); the
// axis-angle builder turns column vectors the other way.
TVector3f RotateAbout(const TVector3f& V, const TVector3f& Axis, float Angle) {
  return VectorRotate4x4f(V, AxisAngleMatrix4x4f(Axis, -Angle));
}

// Two unit vectors can give a dot product a hair above 1 by rounding, where acos has no value,
// hence the clamp. The angle is 0 to pi and carries no sign, so LimitTwist has to find the
// direction of a turn by trying both.
float AngleBetweenUnit(const TVector3f& A, const TVector3f& B) {
  return static_cast<float>(std::acos(std::clamp(double{VectorDot3f(A, B)}, -1.0, 1.0)));
}

// The facet closest to P through the model's own cube; nil when none.
TSysFacet* ClosestFacet(TFacetSearchCubeAbstract* Cube, const TVector3f& P, float& Distance) {
  TSysFacet* facet = nullptr;
  TVector3f q{};
  // The distance is signed, and callers read a negative one as below the surface. Without a cube
  // it becomes 1e20 and the facet stays nil, so callers test the facet or the size of the distance
  // first.
  Distance = Cube ? Cube->FindClosest(P, facet, q, kSplineModelUnlimited) : kSplineModelUnlimited;
  return facet;
}

// Raises the same message for a nil model and for a model without a cube, so the list operations
// that depend on distances stop before they touch a section. AlignToSurface and ReorientEnds ask
// for the cube themselves, because they merely leave the sections alone without one.
TFacetSearchCubeAbstract* ModelCube(TSysModel* Model) {
  TFacetSearchCubeAbstract* cube = Model ? Model->Facets.GetSearchCube() : nullptr;
  if (cube == nullptr) throw Exception(kNoSearchCube);
  return cube;
}

// The segment P-Q crosses (or, with Tolerance, comes within it of) the plane
// z = 0; X its crossing with that plane.
bool SegmentMeetsPlaneZ(const TVector3f& P, const TVector3f& Q, float Tolerance, TVector3f& X) {
  const double zp = P.Z, zq = Q.Z;
  // A product of zero counts as meeting, so a segment that just touches the plane with one end is
  // included. The doubles keep the product of two tiny heights from vanishing to zero, which would
  // report a crossing that is not there.
  bool meets = zp * zq <= 0;
  if (!meets && Tolerance != 0) meets = std::min(std::fabs(zp), std::fabs(zq)) <= std::fabs(double{Tolerance});
  if (!meets) return false;
  if (zp == zq) {
    X = P;
  } else {
    // With heights 2 and -1, t is 2 / 3, two thirds of the way from P to Q. When the tolerance
    // alone let the segment in, t falls outside 0 .. 1: heights 0.1 and 0.5 give -0.25, a point on
    // the line before P.
    const double t = zp / (zp - zq);
    X = {static_cast<float>(P.X + t * (Q.X - P.X)), static_cast<float>(P.Y + t * (Q.Y - P.Y)), 0.0f};
  }
  return true;
}

// B's profile cuts through the inside of A's (A's own profile taken Scale
// times larger).
bool ProfileCutsThrough(const TqeSplineModelItem& A, const TqeSplineModelItem& B, float Tolerance, float Scale) {
  if (!A.Splines || !B.Splines) return false;
  // B is taken to the world and then into A's own coordinates, where A's profile lies in the plane
  // z = 0. The test is thus reduced to finding where B's outline passes that plane and asking
  // whether the point is inside A's outline.
  std::unique_ptr<TSysSplineList> mapped = B.GetWorldSplines();
  TMatrix4x4f inv = A.Matrix;
  if (!MatrixInvert4x4f(inv)) return false;
  mapped->Transform(inv, false, false);
  // A copy instead of scaling A's profile and back: the profile then never
  // drifts by rounding.
  TSysSplineList own;
  own.Assign(*A.Splines, false);
  if (Scale != 1) ScaleSplines(own, Scale);
  for (TSysSpline* s : *mapped) {
    if (s->PointCount <= 2) continue;
    TSysVertex* v = s->FirstPoint;
    for (int32_t i = 0; i < s->PointCount; ++i, v = v->Next) {
      TSysVertex* w = v->Next;
      // The last vertex joins back to the first on a closed spline; on an open one no segment
      // follows, so the walk ends. The count bounds the walk as well as a nil Next does.
      if (w == nullptr || i == s->PointCount - 1) {
        if (!s->GetClosed()) break;
        w = s->FirstPoint;
      }
      TVector3f x{};
      if (SegmentMeetsPlaneZ(v->Position(), w->Position(), Tolerance, x) && PointInSplineList(x, own)) return true;
    }
  }
  return false;
}

// The spline's segments into the graph (the closing one of a closed spline
// included).
void AddSplineSegments(TniLineSegmentGraph& Graph, const TSysSplineList& List) {
  for (TSysSpline* s : List) Graph.AddSpline(*s);
}

double SignedAreaOf(const TSysSpline& S) { return SplineSignedAreaXY(S); }

}  // namespace

// ---------------------------------------------------------------------------
// A section

TqeSplineModelItem::TqeSplineModelItem() : VentInfo(std::make_unique<TqeVentSplineCPInfo>()) {}

TqeSplineModelItem::TqeSplineModelItem(const TSysSplineList* List) : TqeSplineModelItem() { SetSplines(List); }

TqeSplineModelItem::~TqeSplineModelItem() = default;

std::unique_ptr<TqeSplineModelItem> TqeSplineModelItem::CreateCopy(const TqeSplineModelItem& Source) {
  auto item = std::make_unique<TqeSplineModelItem>();
  item->SetSplines(Source.Splines.get());
  item->Matrix = Source.Matrix;
  item->Flags = Source.Flags;
  item->Color = Source.Color;
  item->Placed = Source.Placed;
  item->VentInfo->Scaling = Source.VentInfo->Scaling;
  item->VentInfo->Rotation = Source.VentInfo->Rotation;
  // SetSplines returns early for a source without a profile, so the radii are measured here for
  // that case too; with a profile this repeats the same result.
  item->UpdateRadiusStatistics();
  return item;
}

// The copy is complete before the old profile is let go, so List may be this section's own
// Splines. Nil drops the profile and returns before the radii are measured again.
void TqeSplineModelItem::SetSplines(const TSysSplineList* List) {
  if (List == nullptr) {
    Splines.reset();
    return;
  }
  auto copy = std::make_unique<TSysSplineList>();
  copy->Assign(*List, /*CopyModels=*/false);
  Splines = std::move(copy);
  UpdateRadiusStatistics();
}

// Radii are measured from the section's origin in its own coordinates, so moving or turning the
// section does not change them, while an edit of Splines needs this call afterwards. Points at
// distances 1, 2 and 3 give 1, 3 and a mean of 2. With no points the minimum stays at 3.4e38, and
// the maximum and mean are 0.
void TqeSplineModelItem::UpdateRadiusStatistics() {
  MinRadius = 3.4e38f;
  MaxRadius = 0.0f;
  double sum = 0;
  int64_t n = 0;
  if (Splines) {
    for (TSysSpline* s : *Splines)
      for (TSysVertex* v : s->Points()) {
        const float r = VectorLength3f(v->Position());
        MinRadius = std::min(MinRadius, r);
        MaxRadius = std::max(MaxRadius, r);
        sum += r;
        ++n;
      }
  }
  MeanRadius = n > 0 ? static_cast<float>(sum / static_cast<double>(n)) : 0.0f;
}

// The caller gets a transformed copy of its own, nil without a profile. Changes to it do not reach
// the section, whose profile stays in section coordinates.
std::unique_ptr<TSysSplineList> TqeSplineModelItem::GetWorldSplines() const {
  if (!Splines) return nullptr;
  auto world = std::make_unique<TSysSplineList>();
  world->Assign(*Splines, false);
  world->Transform(Matrix, false, false);
  return world;
}

TMatrix4x4f TqeSplineModelItem::GetRotation() const {
  TMatrix4x4f r = IdentityMatrix4x4f;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) r[i][j] = Matrix[i][j];
  return r;
}

TVector3f TqeSplineModelItem::GetPosition() const { return Column(Matrix, 3); }
TVector3f TqeSplineModelItem::GetXAxis() const { return VectorNormalize3f(VectorRotate4x4f({1, 0, 0}, Matrix)); }
TVector3f TqeSplineModelItem::GetYAxis() const { return VectorNormalize3f(VectorRotate4x4f({0, 1, 0}, Matrix)); }
TVector3f TqeSplineModelItem::GetZAxis() const { return VectorNormalize3f(VectorRotate4x4f({0, 0, 1}, Matrix)); }

void TqeSplineModelItem::SetFromAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z,
                                     const TVector3f& Origin) {
  Matrix = FrameMatrix(X, Y, Z, Origin);
  // Placed tells ReorientAlongPath that the x axis means something and should be carried over.
  // Code that writes Matrix directly, such as CopyMatrices or SmoothFrames, leaves this flag as it
  // was.
  Placed = true;
}

void TqeSplineModelItem::SetAxes(const TVector3f& X, const TVector3f& Y, const TVector3f& Z) {
  SetFromAxes(X, Y, Z, GetPosition());
}

void TqeSplineModelItem::Translate(const TVector3f& Delta) {
  const TVector3f x = Column(Matrix, 0);
  const TVector3f z = Column(Matrix, 2);
  // The y axis is derived again from z and x instead of being copied, so the frame stays
  // right-handed after many small moves.
  Matrix = FrameMatrix(x, VectorNormalize3f(VectorCross3f(z, x)), z, VectorAdd3f(GetPosition(), Delta));
}

// The section keeps its position and its z axis and takes the normal of the closest facet as x.
// Nothing changes without a model, a search cube or a facet.
void TqeSplineModelItem::AlignToSurface(TSysModel* Model) {
  TFacetSearchCubeAbstract* cube = Model ? Model->Facets.GetSearchCube() : nullptr;
  float d = 0;
  TSysFacet* facet = ClosestFacet(cube, GetPosition(), d);
  if (facet == nullptr) return;
  const TVector3f n = facet->Normal;
  const TVector3f z = GetZAxis();
  SetAxes(n, VectorNormalize3f(VectorCross3f(z, n)), z);
}

// Turns the section about its own z axis so that x points at the spline, then adds the stored vent
// rotation. Position and z stay as they are, so the tube's course is not altered. An empty spline
// leaves the frame alone.
void TqeSplineModelItem::OrientTowardsSpline(const TSysSpline* Spline, bool KeepRotationSign) {
  if (Spline == nullptr || Spline->PointCount == 0) return;
  const TVector3f p = GetPosition();
  const TVector3f z = GetZAxis();
  TVector3f target{};
  bool found = false;
  if (TList* crossings = SplinePlaneIntersections(*Spline, p, z)) {
    float best = 0;
    for (int32_t i = 0; i < crossings->Count(); ++i) {
      TVector3f c{};
      PointListItem(*crossings, i, c);
      const float d = VectorDistance3f(c, p);
      // A spline can pass the section's plane several times, on the far side of the shell for
      // instance; the crossing nearest to the section is the one to face.
      if (!found || d < best) {
        best = d;
        target = c;
        found = true;
      }
    }
    FreePointList(crossings);
  }
  // A spline that does not reach the section's plane has no crossing, so its closest point stands
  // in. The projection below brings that direction back into the plane, which keeps x at right
  // angles to z.
  if (!found) ClosestPointOnSpline(*Spline, p, target);
  TVector3f x = VectorNormalize3f(VectorProjectOnPlane3f(VectorSub3f(target, p), z));
  // The same stored angle is applied one way or the other by KeepRotationSign: with 0.5 stored,
  // true turns by +0.5 about z and false by -0.5.
  if (VentInfo->Rotation != 0) x = RotateAbout(x, z, KeepRotationSign ? VentInfo->Rotation : -VentInfo->Rotation);
  SetFromAxes(x, VectorNormalize3f(VectorCross3f(z, x)), z, p);
}

// ---------------------------------------------------------------------------
// The list: items, statistics, thinning

TqeSplineModelList::TqeSplineModelList()
    : TCustomObjectList(/*ownsObjects=*/true), PathCurve(std::make_unique<TqeCatmullRomSpline>()) {}

TqeSplineModelList::~TqeSplineModelList() { Clear(); }

// An index outside the list gives nil instead of an error. Relax relies on this when it asks for
// the section after the last, and SectionsCollide and BendRatio when they check their two
// sections.
TqeSplineModelItem* TqeSplineModelList::GetItem(int32_t Index) const {
  if (Index < 0 || Index >= Count()) return nullptr;
  return static_cast<TqeSplineModelItem*>(TCustomObjectList::GetItem(Index));
}

// Ownership passes to the list, which deletes its items; the returned pointer is valid until the
// section is deleted.
TqeSplineModelItem* TqeSplineModelList::AddItem(std::unique_ptr<TqeSplineModelItem> Item) {
  TqeSplineModelItem* item = Item.release();
  Add(item);
  return item;
}

TqeSplineModelItem* TqeSplineModelList::AddCopy(const TqeSplineModelItem& Item) {
  return AddItem(TqeSplineModelItem::CreateCopy(Item));
}

TqeSplineModelItem* TqeSplineModelList::InsertCopy(int32_t Index, const TqeSplineModelItem& Item) {
  std::unique_ptr<TqeSplineModelItem> copy = TqeSplineModelItem::CreateCopy(Item);
  Insert(Index, copy.get());
  // The pointer is given up after Insert has taken the section, so an Insert that raises still
  // frees the copy.
  return copy.release();
}

TqeSplineModelItem* TqeSplineModelList::AddSplines(const TSysSplineList* List) {
  return AddItem(std::make_unique<TqeSplineModelItem>(List));
}

// Later sections move down by one, so a loop that deletes at i must look at i again before it
// steps on, or must run from the end.
void TqeSplineModelList::Delete(int32_t Index) {
  if (Index < 0 || Index >= Count()) return;
  TCustomObjectList::Delete(Index);
}

// Partners are matched by index alone. Equal counts are therefore demanded before the first
// deletion, so that a mismatch raises while both lists are still whole.
void TqeSplineModelList::CheckPartner(const TqeSplineModelList* Partner) const {
  if (Partner != nullptr && Partner->Count() != Count()) throw Exception(kNotCompatible);
}

void TqeSplineModelList::DeleteWithPartner(int32_t Index, TqeSplineModelList* Partner) {
  Delete(Index);
  if (Partner != nullptr) Partner->Delete(Index);
}

void TqeSplineModelList::GetDistanceStatistics(double& Mean, double& StdDev) const {
  if (Count() == 0) return;
  // One section has no distance: 0 for both rather than 0 / 0.
  if (Count() == 1) {
    Mean = 0;
    StdDev = 0;
    return;
  }
  // The n distances lie between n + 1 sections, and the deviation is the sample form, divided by n
  // - 1. Positions 0, 1 and 3 on a line give distances 1 and 2, a mean of 1.5 and a deviation of
  // about 0.71. An empty list has returned earlier with both results untouched.
  const int32_t n = Count() - 1;
  std::vector<double> d(static_cast<size_t>(n));
  double sum = 0;
  for (int32_t i = 0; i < n; ++i) {
    d[static_cast<size_t>(i)] =
        VectorDistance3d(Vector3fTo3d(GetItem(i)->GetPosition()), Vector3fTo3d(GetItem(i + 1)->GetPosition()));
    sum += d[static_cast<size_t>(i)];
  }
  Mean = sum / n;
  double var = 0;
  for (double x : d) var += (x - Mean) * (x - Mean);
  StdDev = n > 1 ? std::sqrt(var / (n - 1)) : 0.0;
}

float TqeSplineModelList::GetAverageStep() const {
  if (Count() < 2) return 0.0f;
  double sum = 0;
  for (int32_t i = 1; i < Count(); ++i)
    sum += VectorDistance3f(GetItem(i - 1)->GetPosition(), GetItem(i)->GetPosition());
  return static_cast<float>(sum / (Count() - 1));
}

// Copies placements index by index, while profiles, vent data and the Placed flag stay as they
// are. The counts have to agree, or it raises before anything is written.
void TqeSplineModelList::CopyMatrices(const TqeSplineModelList* Source, int32_t First, int32_t Last) {
  if (Source == nullptr || Source->Count() != Count()) throw Exception(kSourceNotCompatible);
  for (int32_t i = std::max(0, First); i <= RangeEnd(Last); ++i) GetItem(i)->Matrix = Source->GetItem(i)->Matrix;
}

void TqeSplineModelList::RemoveClose(int32_t First, int32_t Last, float MinDist, TqeSplineModelList* Partner) {
  CheckPartner(Partner);
  // Remembered for Relax, which repeats this thinning with the same distance every twentieth
  // round.
  MinDistance = MinDist;
  int32_t i = std::max(1, First);
  while (i <= RangeEnd(Last)) {
    TqeSplineModelItem* item = GetItem(i);
    // The distance is taken to the predecessor that survived, and i stays put after a deletion.
    // With positions 0, 0.4, 0.8 and 1.2 and a MinDist of 1, the two middle ones go and 1.2 stays,
    // measured from 0. Kept sections stay however close they are.
    if (item->IsKept() || VectorDistance3f(item->GetPosition(), GetItem(i - 1)->GetPosition()) >= MinDist)
      ++i;
    else
      DeleteWithPartner(i, Partner);
  }
}

void TqeSplineModelList::RemoveStraight(int32_t First, int32_t Last, float MaxStep, float MinCos,
                                        TqeSplineModelList* Partner) {
  CheckPartner(Partner);
  int32_t i = std::max(1, First);
  // Both neighbours are needed, so the first and last sections are left out whatever the range.
  // The bound is worked out anew each turn because deletions shorten the list.
  while (i <= Count() - 1 - std::max(1, Last)) {
    const TVector3f p0 = GetItem(i - 1)->GetPosition();
    const TVector3f p1 = GetItem(i)->GetPosition();
    const TVector3f p2 = GetItem(i + 1)->GetPosition();
    const TVector3f d1 = DirectionFromTo3f(p1, p2);
    const TVector3f d2 = DirectionFromTo3f(p0, p1);
    const float s = VectorDistance3f(p0, p1);
    // A section goes when the path hardly turns there and its step is still short. Each deletion
    // lengthens the next step, which stops the thinning: at spacing 1 with a MaxStep of 2.5, the
    // positions 0 to 5 on a straight line become 0, 3 and 5.
    if (VectorDot3f(d1, d2) > MinCos && s < MaxStep && !GetItem(i)->IsKept())
      DeleteWithPartner(i, Partner);
    else
      ++i;
  }
}

// ---------------------------------------------------------------------------
// Collisions

bool TqeSplineModelList::SectionsCollide(int32_t IndexA, int32_t IndexB, float Tolerance, float Scale) const {
  const TqeSplineModelItem* a = GetItem(IndexA);
  const TqeSplineModelItem* b = GetItem(IndexB);
  if (a == nullptr || b == nullptr) return false;
  // Both directions are needed. The outline of a large profile may pass the plane of a small one
  // wholly outside it, while the small outline does pass through the inside of the large one.
  return ProfileCutsThrough(*a, *b, Tolerance, Scale) || ProfileCutsThrough(*b, *a, Tolerance, Scale);
}

void TqeSplineModelList::RemoveCollidingForward(int32_t First, int32_t Last, float Tolerance, float Scale,
                                                TqeSplineModelList* Partner) {
  CheckPartner(Partner);
  int32_t a = std::max(0, First);
  // The front section of a colliding pair stays and is tested against the next one, so one section
  // can clear several behind it. The bound spares the last Last sections: with 10 sections and
  // Last 2, a stops at 6, and 7 is the highest index that can go.
  while (a <= Count() - Last - 2) {
    if (SectionsCollide(a, a + 1, Tolerance, Scale))
      DeleteWithPartner(a + 1, Partner);
    else
      ++a;
  }
}

void TqeSplineModelList::RemoveCollidingBackward(int32_t First, int32_t Last, float Tolerance, float Scale,
                                                 TqeSplineModelList* Partner) {
  CheckPartner(Partner);
  // Here First counts from the end of the list and Last from its start. With 10 sections, First 1
  // and Last 2, e runs from 8 down to 3, so the sections 7 down to 2 can be deleted and the others
  // stay.
  int32_t e = Count() - 1 - std::max(0, First);
  while (e >= Last + 1 && e >= 1) {
    if (SectionsCollide(e, e - 1, Tolerance, Scale)) {
      DeleteWithPartner(e - 1, Partner);
      // The section tested now stands at e - 1: it meets its new predecessor
      // next (staying at e would step past the end of the list).
      --e;
    } else {
      --e;
    }
  }
}

void TqeSplineModelList::RemoveNotInside(TSysModel* Model, int32_t First, int32_t Last, float Depth,
                                         TqeSplineModelList* Partner) {
  CheckPartner(Partner);
  TFacetSearchCubeAbstract* cube = ModelCube(Model);
  // Marks left by an earlier operation would otherwise be deleted below along with the shallow
  // sections.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Unmark();
  const int32_t first = std::max(0, First);
  const int32_t end = RangeEnd(Last);
  for (int32_t i = first; i <= end; ++i) {
    TqeSplineModelItem* item = GetItem(i);
    std::unique_ptr<TSysSplineList> world = item->GetWorldSplines();
    if (!world) continue;
    bool shallow = false;
    for (TSysSpline* s : *world) {
      for (TSysVertex* v : s->Points()) {
        float d = 0;
        ClosestFacet(cube, v->Position(), d);
        // One point too near the surface condemns the whole section. With a Depth of 1, a point at
        // -0.6 is too shallow and one at -1.4 passes. Sections without a profile have no points to
        // test and stay.
        if (d > -Depth) {
          shallow = true;
          break;
        }
      }
      if (shallow) break;
    }
    if (shallow) item->Mark();
  }
  // From the back, so that a deletion does not shift the indices still to be visited and the range
  // worked out before remains valid.
  for (int32_t i = end; i >= first; --i)
    if (GetItem(i)->IsMarked()) DeleteWithPartner(i, Partner);
}

// ---------------------------------------------------------------------------
// Frames

float TqeSplineModelList::BendRatio(int32_t Index, int32_t OtherIndex, float Factor) const {
  const TqeSplineModelItem* a = GetItem(Index);
  const TqeSplineModelItem* b = GetItem(OtherIndex);
  if (a == nullptr || b == nullptr) return 0.0f;
  const float angle = AngleBetweenUnit(a->GetZAxis(), b->GetZAxis());
  const float s = VectorDistance3f(a->GetPosition(), b->GetPosition());
  // Compares how far a tilt moves the rim along the tube with the step between the sections: 30
  // degrees, a radius of 2 and a step of 2 give 0.5. The sine falls again past a right angle, so
  // 150 degrees gives the same ratio as 30; Relax tests the z axes separately for that reason.
  return std::sin(angle) * (a->MaxRadius * Factor) / s;
}

void TqeSplineModelList::SmoothPositions(int32_t First, int32_t Last, bool OnlyMarked) {
  const int32_t first = std::max(0, First);
  const int32_t end = RangeEnd(Last);
  // The moves are gathered first and applied together, so each section is blended from its
  // neighbours' old positions and the result does not depend on the direction of the walk. Heights
  // 0, 3, 0 bring the middle one to 2. The two ends of the list stay fixed.
  std::vector<std::pair<int32_t, TVector3f>> moves;
  for (int32_t i = first; i <= end; ++i) {
    if (i <= 0 || i >= Count() - 1) continue;
    if (OnlyMarked && !GetItem(i)->IsMarked()) continue;
    const TVector3f p = GetItem(i)->GetPosition();
    const TVector3f q = VectorAdd3f(
        VectorScale3f(VectorAdd3f(GetItem(i - 1)->GetPosition(), GetItem(i + 1)->GetPosition()), 1.0f / 6.0f),
        VectorScale3f(p, 2.0f / 3.0f));
    moves.emplace_back(i, VectorSub3f(q, p));
  }
  for (const auto& [i, delta] : moves) GetItem(i)->Translate(delta);
}

// Blends axes and positions with the weights 1/6, 2/3, 1/6 and writes the new matrices after all
// of them are known. The result is the summed absolute change over the matrix elements, which
// Relax uses to see whether it still makes progress.
float TqeSplineModelList::SmoothFrames(int32_t First, int32_t Last, bool OnlyMarked) {
  const int32_t first = std::max(0, First);
  const int32_t end = RangeEnd(Last);
  const auto blend = [](const TVector3f& a, const TVector3f& b, const TVector3f& c) {
    return VectorAdd3f(VectorScale3f(VectorAdd3f(a, c), 1.0f / 6.0f), VectorScale3f(b, 2.0f / 3.0f));
  };
  std::vector<std::pair<int32_t, TMatrix4x4f>> frames;
  double change = 0;
  for (int32_t i = first; i <= end; ++i) {
    if (i <= 0 || i >= Count() - 1) continue;
    const TqeSplineModelItem* item = GetItem(i);
    if (OnlyMarked && !item->IsMarked()) continue;
    const TqeSplineModelItem* prev = GetItem(i - 1);
    const TqeSplineModelItem* next = GetItem(i + 1);
    const TVector3f x = blend(prev->GetXAxis(), item->GetXAxis(), next->GetXAxis());
    const TVector3f z = blend(prev->GetZAxis(), item->GetZAxis(), next->GetZAxis());
    const TVector3f p = blend(prev->GetPosition(), item->GetPosition(), next->GetPosition());
    const TMatrix4x4f m = FrameMatrix(x, VectorCross3f(z, x), z, p);
    for (int r = 0; r < 4; ++r)
      for (int c = 0; c < 4; ++c) change += std::fabs(double{m[r][c]} - item->Matrix[r][c]);
    frames.emplace_back(i, m);
  }
  for (const auto& [i, m] : frames) GetItem(i)->Matrix = m;
  return static_cast<float>(change);
}

// Each round marks the sections that bend too sharply or collide, smooths just those, turns them
// back to the guide spline if there is one, and clears the marks. It ends when nothing was marked,
// when the change settles or when the rounds run out.
void TqeSplineModelList::Relax(int32_t First, int32_t Last, int32_t MaxIterations, const TSysSpline* GuideSpline,
                               float BendLimit) {
  int32_t iteration = 1;
  double previous = 0;
  for (;;) {
    bool marked = false;
    for (int32_t j = std::max(1, First); j <= Count() - 1 - std::max(1, Last); ++j) {
      TqeSplineModelItem* a = GetItem(j - 1);
      TqeSplineModelItem* b = GetItem(j);
      // The dot product catches turns of more than 60 degrees, where the ratio alone may be small
      // again. The section after the pair is marked too, so that the bend is spread over three
      // sections.
      if (BendRatio(j, j - 1, 1.0f) > BendLimit || VectorDot3f(a->GetZAxis(), b->GetZAxis()) < 0.5f) {
        a->Mark();
        b->Mark();
        if (TqeSplineModelItem* c = GetItem(j + 1)) c->Mark();
        marked = true;
      } else if (j <= Count() - Last - 2 && SectionsCollide(j, j + 1, 0.0f, 1.0f)) {
        b->Mark();
        GetItem(j + 1)->Mark();
        marked = true;
      }
    }
    double change = previous;
    if (marked) change = SmoothFrames(First, Last, /*OnlyMarked=*/true);
    if (GuideSpline != nullptr) {
      // Smoothing has moved the positions, so the path curve and the z axes are renewed first; the
      // turn towards the guide spline works in the plane of that new z.
      ReorientAlongPath(First, Last);
      OrientAllTowardsSpline(GuideSpline, First, false, Last);
    }
    // Clears the marks of the whole list, including those a caller had set before.
    for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Unmark();
    if (iteration % 20 == 0) RemoveClose(First, Last, MinDistance);
    ++iteration;
    // The counter starts at 1 and is raised before this test: a MaxIterations of 5 allows four
    // rounds, and 0 or 1 still runs one.
    if (!marked || iteration >= MaxIterations) break;
    // Compares this round's change with the last one's: from 2.0 to 2.000001 is a relative 5e-7
    // and counts as settled. In the first round there is nothing to compare with, so a change of
    // exactly 0 is required.
    const bool settled = previous != 0 ? std::fabs(change - previous) / previous <= 1e-6 : change == 0;
    if (settled) break;
    previous = change;
  }
}

void TqeSplineModelList::ReorientAlongPath(int32_t First, int32_t Last) {
  // The curve gets one control point per section, so the section's index is also its parameter on
  // the curve, as the tangent lookup below needs.
  RebuildPathCurve();
  for (int32_t a = std::max(0, First); a <= RangeEnd(Last); ++a) {
    TqeSplineModelItem* item = GetItem(a);
    const TVector3f t = GetPathTangent(static_cast<float>(a));
    TVector3f x{};
    bool fromSection = false;
    if (item->Placed) {
      // An x axis that was set on purpose is carried over by dropping its part along the new
      // tangent, which keeps the twist of the section. If x runs along the tangent nothing
      // remains, and the default direction is used instead.
      const TVector3f proj = VectorProjectOnPlane3f(item->GetXAxis(), t);
      if (VectorLength3f(proj) > 1e-12f) {
        x = VectorNormalize3f(proj);
        fromSection = true;
      }
    }
    // The default is a horizontal direction at right angles to the tangent: (0.6, 0.8, 0) gives
    // (-0.8, 0.6, 0).
    if (!fromSection) x = (t.X == 0 && t.Y == 0 && t.Z == 1) ? TVector3f{1, 0, 0} : VectorNormalize3f({-t.Y, t.X, 0});
    TVector3f y = VectorNormalize3f(VectorCross3f(t, x));
    x = VectorNormalize3f(VectorCross3f(y, t));
    y = VectorNormalize3f(VectorCross3f(t, x));
    item->SetAxes(x, y, t);
  }
}

void TqeSplineModelList::LimitTwist(int32_t First, int32_t Last, float MaxAngleDeg) {
  // Goes from front to back, so each section is compared with a predecessor that has already been
  // corrected, and a sudden twist is spread over the sections that follow.
  for (int32_t d = std::max(1, First); d <= Count() - 1 - Last; ++d) {
    TqeSplineModelItem* item = GetItem(d);
    const TVector3f z = item->GetZAxis();
    const TVector3f proj = VectorProjectOnPlane3f(GetItem(d - 1)->GetXAxis(), z);
    if (VectorLength3f(proj) <= 1e-12f) continue;
    const TVector3f x = item->GetXAxis();
    const float g = AngleBetweenUnit(VectorNormalize3f(proj), x) * static_cast<float>(180.0 / M_PI);
    if (g <= MaxAngleDeg) continue;
    // Only the excess is taken off: an x axis 50 degrees from its predecessor's with a limit of 15
    // is turned by 35. The angle has no sign, so both turns are tried and the one nearer to the
    // predecessor wins.
    const float delta = (g - MaxAngleDeg) * static_cast<float>(M_PI / 180.0);
    const float plus = VectorDot3f(RotateAbout(x, z, delta), proj);
    const float minus = VectorDot3f(RotateAbout(x, z, -delta), proj);
    const float angle = plus >= minus ? delta : -delta;
    // About the section's own position: to the origin, turned, and back.
    const TVector3f p = item->GetPosition();
    TMatrix4x4f r = AxisAngleMatrix4x4f(z, -angle);
    TMatrix4x4f m = MatrixMultiply4x4f(MakeTranslationMatrixV(VectorNegate3f(p)), item->Matrix);
    m = MatrixMultiply4x4f(r, m);
    item->Matrix = MatrixMultiply4x4f(MakeTranslationMatrixV(p), m);
  }
}

void TqeSplineModelList::AlignAllToSurface(TSysModel* Model, int32_t First, int32_t Last) {
  for (int32_t i = std::max(0, First); i <= RangeEnd(Last); ++i) GetItem(i)->AlignToSurface(Model);
}

void TqeSplineModelList::OrientAllTowardsSpline(const TSysSpline* Spline, int32_t First, bool KeepRotationSign,
                                                int32_t Last) {
  for (int32_t i = std::max(0, First); i <= RangeEnd(Last); ++i)
    GetItem(i)->OrientTowardsSpline(Spline, KeepRotationSign);
}

// Sets the end sections flat against the surface. Mind the argument order, with EndCount before
// StartCount.
void TqeSplineModelList::ReorientEnds(TSysModel* Model, const TSysSpline* PathPoints, bool KeepRotationSign,
                                      int32_t EndCount, int32_t StartCount) {
  if (PathPoints == nullptr || PathPoints->PointCount < 2 || Count() == 0) return;
  TFacetSearchCubeAbstract* cube = Model ? Model->Facets.GetSearchCube() : nullptr;
  const auto frame = [&](TqeSplineModelItem* item, const TVector3f& z, const TVector3f& d) {
    TVector3f x = VectorNormalize3f(VectorProjectOnPlane3f(d, z));
    const float r = item->VentInfo->Rotation;
    x = RotateAbout(x, z, KeepRotationSign ? r : -r);
    item->SetAxes(x, VectorNormalize3f(VectorCross3f(z, x)), z);
  };
  float dist = 0;
  if (StartCount > 0) {
    if (TSysFacet* facet = ClosestFacet(cube, GetItem(0)->GetPosition(), dist)) {
      const TVector3f d = VectorSub3f(PathPoints->FirstPoint->Next->Position(), PathPoints->FirstPoint->Position());
      // At the start z runs against the facet normal and at the end along it, so that z follows
      // the path into the model and out again. All StartCount sections share the normal found at
      // the first one. Where both groups overlap, the end group is written last and prevails.
      const TVector3f z = VectorNegate3f(facet->Normal);
      for (int32_t i = 0; i < std::min(StartCount, Count()); ++i) frame(GetItem(i), z, d);
    }
  }
  if (EndCount > 0) {
    if (TSysFacet* facet = ClosestFacet(cube, GetItem(Count() - 1)->GetPosition(), dist)) {
      const TVector3f d = VectorSub3f(PathPoints->LastPoint->Prev->Position(), PathPoints->LastPoint->Position());
      const TVector3f z = facet->Normal;
      for (int32_t i = Count() - 1; i >= std::max(0, Count() - EndCount); --i) frame(GetItem(i), z, d);
    }
  }
}

// ---------------------------------------------------------------------------
// Profiles from the shell's cross-section

namespace {

// The shell's closed cross-section in the section's plane nearest to its
// position, oriented as the plane section gives it to the vent, offset
// inward within the plane by Offset and mapped into section coordinates;
// nil when the plane meets no closed contour.
std::unique_ptr<TSysSpline> SectionContour(TSysModel& Model, TFacetSearchCubeAbstract* Cube,
                                           const TqeSplineModelItem& Item, float Offset) {
  const TVector3f p = Item.GetPosition();
  const TVector3f z = Item.GetZAxis();
  std::unique_ptr<TSysSplineList> contours(PlaneSectionSplines(Model, p, z));
  if (!contours) return nullptr;
  TSysSpline* best = nullptr;
  float bestDist = 0;
  for (TSysSpline* s : *contours) {
    // Open pieces and contours of fewer than three points enclose nothing, so they are passed
    // over. Among the rest the one nearest to the section's position is taken, since a plane can
    // cut the shell in several places.
    if (!s->GetClosed() || s->PointCount < 3) continue;
    TSysVertex* v = nullptr;
    float dist = 0, length = 0;
    TVector3f q{};
    ClosestPointOnSplineEx(*s, p, v, dist, length, q);
    if (best == nullptr || dist < bestDist) {
      best = s;
      bestDist = dist;
    }
  }
  if (best == nullptr) return nullptr;
  // The list of contours owns its splines and dies with this function, so the chosen one is
  // copied.
  std::unique_ptr<TSysSpline> contour(TSysSpline::CreateCopy(*best, false));
  const TVector3f a = contour->FirstPoint->Position();
  const TVector3f b = contour->FirstPoint->Next->Position();
  float d = 0;
  if (TSysFacet* facet = ClosestFacet(Cube, a, d))
    if (VectorDot3f(VectorCross3f(VectorSub3f(b, a), z), facet->Normal) > 0) contour->Reverse();
  TMatrix4x4f inv = Item.Matrix;
  if (!MatrixInvert4x4f(inv)) return nullptr;
  if (Offset != 0) {
    // Inward whatever the contour's winding: the side on which it shrinks.
    std::unique_ptr<TSysSpline> trial(TSysSpline::CreateCopy(*contour, false));
    trial->OffsetInPlane(z, -Offset);
    TSysSpline mapped0, mapped1;
    mapped0.Assign(*contour, false);
    mapped0.Transform(inv, false, false);
    mapped1.Assign(*trial, false);
    mapped1.Transform(inv, false, false);
    // The areas are compared in section coordinates, because the area is measured in x and y. If
    // an offset turns an area of 100 into 121 it went outward, and a fresh copy is offset the
    // other way.
    if (std::fabs(SplineSignedAreaXY(mapped1)) > std::fabs(SplineSignedAreaXY(mapped0))) {
      trial.reset(TSysSpline::CreateCopy(*contour, false));
      trial->OffsetInPlane(z, Offset);
    }
    contour = std::move(trial);
  }
  contour->Transform(inv, false, false);
  return contour;
}

bool OriginInside(const TSysSpline& Contour) {
  if (Contour.PointCount == 0) return false;
  TniLineSegmentGraph graph;
  graph.AddSpline(Contour);
  return graph.ContainsPoint({0, 0, 0});
}

// The loop of the graph of Contour and Profile around the section origin;
// nil when there is none.
std::unique_ptr<TSysSpline> LoopAroundOrigin(const TSysSpline& Contour, const TSysSplineList& Profile, float& Area) {
  TniLineSegmentGraph graph;
  graph.AddSpline(Contour);
  AddSplineSegments(graph, Profile);
  Area = 0;
  return graph.EnclosingLoop({0, 0, 0}, Area, false);
}

// One section fitted (FitProfilesToSections); True when its profile was
// replaced by the fitted loop.
bool FitProfileToSection(TSysModel& Model, TFacetSearchCubeAbstract* Cube, TqeSplineModelItem& Item, float Offset,
                         float ReferenceArea, int32_t MaxIterations) {
  if (!Item.Splines) return false;
  std::unique_ptr<TSysSpline> contour = SectionContour(Model, Cube, Item, Offset);
  // The section's own position has to lie inside the contour; otherwise no loop around the origin
  // can belong to the shell's inside.
  if (!contour || contour->PointCount == 0 || !OriginInside(*contour)) return false;
  double q = 0.25;
  double e = 1;
  double area = 0;
  const double target = double{Item.VentInfo->Scaling} * ReferenceArea;
  std::unique_ptr<TSysSpline> loop;
  // Searches for the scale at which the profile, cut by the contour, has the wanted area. While it
  // is too small or too large the same factor is applied again; each time the target is passed the
  // step turns round and is halved. For a target of 100 with an uncut profile reaching 140 after
  // the first 1.25, the next factor is 0.875, giving about 107, which ends the search.
  for (int32_t it = 0; it < MaxIterations; ++it) {
    if (q != 0) ScaleSplines(*Item.Splines, static_cast<float>(1 + q));
    float graphArea = 0;
    loop = LoopAroundOrigin(*contour, *Item.Splines, graphArea);
    const bool haveLoop = loop && loop->PointCount > 0;
    if (haveLoop) {
      SmoothSplineMovingAverage(*loop, 2);
      loop->SimplifyTolerance(0.025f);
      area = std::fabs(SignedAreaOf(*loop));
    }
    if (target > area && q < 0) q = -q / 2;
    if (target < area && q > 0) q = -q / 2;
    if (haveLoop)
      e = std::fabs(area - target) / target;
    else
      q *= 1.01;
    // Ends early just above the target, between 100 and 110 percent. When the rounds run out, the
    // test after the loop accepts 10 percent to either side.
    if (e <= 0.1 && area >= target) break;
  }
  // Written as a negation so that an error that is not a number is refused as well. The profile
  // has been scaled in place by then; FitProfilesToSections deletes the sections that fail here.
  if (!(e <= 0.1) || !loop || loop->PointCount == 0) return false;
  loop->Reverse();
  for (TSysVertex* v = loop->FirstPoint; v != nullptr;) {
    // The successor is read before the midpoint goes in, so new points are not halved again. The
    // last point gets its midpoint towards the first, and a loop of 10 points becomes one of 20.
    TSysVertex* next = v->Next;
    const TVector3f b = next ? next->Position() : loop->FirstPoint->Position();
    loop->InsertPointAfter(v, VectorMidpoint3f(v->Position(), b));
    v = next;
  }
  loop->SetClosed(true);
  Item.Splines->Clear();
  Item.Splines->Add(loop.release());
  Item.UpdateRadiusStatistics();
  return true;
}

// One section filled (FillProfilesFromSections); True when filled.
bool FillProfileFromSection(TSysModel& Model, TFacetSearchCubeAbstract* Cube, TqeSplineModelItem& Item, float Offset,
                            float Ratio) {
  std::unique_ptr<TSysSpline> contour = SectionContour(Model, Cube, Item, Offset);
  if (!contour || contour->PointCount == 0 || !OriginInside(*contour)) return false;
  TSysSplineList ellipse;
  auto* e = new TSysSpline();
  ellipse.Add(e);
  MakeEllipseSpline(e, 12, Item.MaxRadius * Ratio, Item.MaxRadius);
  float area = 0;
  std::unique_ptr<TSysSpline> loop = LoopAroundOrigin(*contour, ellipse, area);
  if (!loop || loop->PointCount < 3) return false;
  loop->Reverse();
  const double own = Item.Splines && Item.Splines->FirstSpline ? SignedAreaOf(*Item.Splines->FirstSpline) : 0.0;
  // The areas carry a sign, so this checks the winding along with the size, and the loop has to be
  // reversed first. With an own area of 40 the loop must exceed 30; without a profile it must be
  // positive.
  if (!(0.75 * own < SignedAreaOf(*loop))) return false;
  SmoothSplineMovingAverage(*loop, 1);
  loop->SetClosed(true);
  if (!Item.Splines) Item.Splines = std::make_unique<TSysSplineList>();
  Item.Splines->Clear();
  Item.Splines->Add(loop.release());
  Item.UpdateRadiusStatistics();
  return true;
}

}  // namespace

// Runs Pass on each section of the range and marks those it refuses. Colours are reset over the
// whole list, but marks are just added, so a section marked beforehand still counts as failed to
// the caller.
void TqeSplineModelList::MarkFailed(int32_t First, int32_t Last, const std::function<bool(TqeSplineModelItem&)>& Pass) {
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Color = 0;
  for (int32_t i = std::max(0, First); i <= RangeEnd(Last); ++i) {
    TqeSplineModelItem* item = GetItem(i);
    if (!Pass(*item)) item->Mark();
  }
}

void TqeSplineModelList::FitProfilesToSections(TSysModel* Model, int32_t First, int32_t Last, float Offset,
                                               float ReferenceArea, int32_t MaxIterations,
                                               TqeSplineModelList* Partner) {
  CheckPartner(Partner);
  TFacetSearchCubeAbstract* cube = ModelCube(Model);
  MarkFailed(First, Last, [&](TqeSplineModelItem& item) {
    return FitProfileToSection(*Model, cube, item, Offset, ReferenceArea, MaxIterations);
  });
  const int32_t first = std::max(0, First);
  const int32_t end = RangeEnd(Last);
  for (int32_t i = end; i >= first; --i)
    if (GetItem(i)->IsMarked()) DeleteWithPartner(i, Partner);
}

void TqeSplineModelList::FillProfilesFromSections(TSysModel* Model, int32_t First, int32_t Last, float Offset,
                                                  float Ratio) {
  TFacetSearchCubeAbstract* cube = ModelCube(Model);
  MarkFailed(First, Last,
             [&](TqeSplineModelItem& item) { return FillProfileFromSection(*Model, cube, item, Offset, Ratio); });
  const int32_t first = std::max(0, First);
  const int32_t end = RangeEnd(Last);
  // Sections that could not be filled borrow a profile and keep their own placement. They stay
  // marked, so a borrowed profile is not passed on as a source; each copy comes from a section
  // that was not marked.
  for (int32_t i = first; i <= end; ++i) {
    TqeSplineModelItem* item = GetItem(i);
    if (!item->IsMarked()) continue;
    const TqeSplineModelItem* source = nullptr;
    for (int32_t j = i - 1; j >= first && source == nullptr; --j)
      if (!GetItem(j)->IsMarked()) source = GetItem(j);
    // Looks ahead if no section before will do. The section at the end of the range is considered
    // when it is the direct neighbour: with an end of 9, i = 8 looks at 9, while i = 7 looks at 8
    // alone.
    for (int32_t j = i + 1; source == nullptr && (j < end || (j == end && j == i + 1)); ++j)
      if (!GetItem(j)->IsMarked()) source = GetItem(j);
    if (source == nullptr) continue;
    if (!source->Splines) {
      item->Splines.reset();
    } else {
      auto copy = std::make_unique<TSysSplineList>();
      copy->Assign(*source->Splines, /*CopyModels=*/true);
      item->Splines = std::move(copy);
    }
    item->UpdateRadiusStatistics();
  }
}

void TqeSplineModelList::PushAllInside(TSysModel* Model, int32_t First, int32_t Last, float Distance,
                                       int32_t MaxIterations, bool UsePoints, const TSysSpline* GuideSpline) {
  if (Model == nullptr) throw Exception(kNoSearchCube);
  TijFacetSearchCube cube(Model->Facets, 0.0f, nullptr, false);
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->Color = 0;
  for (int32_t i = std::max(0, First); i <= RangeEnd(Last); ++i) {
    TqeSplineModelItem* item = GetItem(i);
    bool settled = false;
    for (int32_t step = 0; step < MaxIterations; ++step) {
      TVector3f sum{};
      int32_t n = 0;
      const auto test = [&](const TVector3f& p, bool WithinBand) {
        float d = 0;
        TSysFacet* facet = ClosestFacet(&cube, p, d);
        // A point deeper than Distance needs no push. When the section's position is tested, one
        // farther than Distance outside the surface is left alone too, whereas profile points are
        // pushed from there as well.
        if (facet == nullptr || d < -Distance || d >= 1e8f || (WithinBand && d > Distance)) return;
        sum = VectorAdd3f(sum, VectorScale3f(facet->Normal, d + Distance));
        ++n;
      };
      if (UsePoints) {
        if (std::unique_ptr<TSysSplineList> world = item->GetWorldSplines())
          for (TSysSpline* s : *world)
            for (TSysVertex* v : s->Points()) test(v->Position(), false);
      } else {
        test(item->GetPosition(), true);
      }
      if (n == 0) {
        settled = true;
        break;
      }
      // Moves by the mean push of the points that are still too shallow, with a tenth extra so
      // that the section ends past the limit instead of on it. With a Distance of 1 and a position
      // at 0.5, the push is 1.5 x 1.1 = 1.65, which brings it to about -1.15 below a flat surface.
      item->Translate(VectorScale3f(sum, -1.1f / static_cast<float>(n)));
      if (GuideSpline != nullptr) item->OrientTowardsSpline(GuideSpline, false);
    }
    // A move is checked by the following step, so a section that made its last permitted move
    // counts as unsettled even if that move was enough.
    if (!settled) {
      item->Mark();
      item->Color = 255;
    }
  }
}

// ---------------------------------------------------------------------------
// Vent data, collisions, loft

void TqeSplineModelList::InterpolateVentInfo(const TSysSpline* PathSpline) {
  // Everything starts from the defaults, so sections without vent data near them do not keep
  // values of an earlier path.
  for (int32_t i = 0; i < Count(); ++i) GetItem(i)->VentInfo->Reset();
  if (PathSpline == nullptr || PathSpline->PointCount < 2) return;
  for (int32_t i = 0; i < Count(); ++i) {
    TqeSplineModelItem* item = GetItem(i);
    TSysVertex* a = nullptr;
    float dist = 0, s = 0;
    TVector3f q{};
    ClosestPointOnSplineEx(*PathSpline, item->GetPosition(), a, dist, s, q);
    if (a == nullptr) continue;
    // The last point has no segment after it, so the one before it is used and the section falls
    // at that segment's end.
    if (a == PathSpline->LastPoint) a = a->Prev;
    TSysVertex* b = a ? a->Next.Get() : nullptr;
    if (a == nullptr || b == nullptr) continue;
    const TqeVentSplineCPInfo* ia = VentSplineCPInfoOf(a);
    const TqeVentSplineCPInfo* ib = VentSplineCPInfoOf(b);
    if (ia == nullptr && ib == nullptr) continue;
    const double sa = SplineLengthToVertex(*PathSpline, a);
    const double sb = SplineLengthToVertex(*PathSpline, b);
    const double span = std::fabs(sb - sa);
    // The share is taken by length along the path: a segment from 10 to 14 with the section at 11
    // gives 0.25, so scalings of 1 and 2 blend to 1.25. An end without vent data counts as scaling
    // 1 and rotation 0.
    const double t = span > 0 ? std::fabs(s - sa) / span : 0.0;
    const double scaleA = ia ? ia->Scaling : 1.0, scaleB = ib ? ib->Scaling : 1.0;
    const double rotA = ia ? ia->Rotation : 0.0, rotB = ib ? ib->Rotation : 0.0;
    item->VentInfo->Scaling = static_cast<float>((1 - t) * scaleA + t * scaleB);
    // On the unit circle, so that 3 and -3 meet near pi rather than at 0.
    double cx = (1 - t) * std::cos(rotA) + t * std::cos(rotB);
    double cy = (1 - t) * std::sin(rotA) + t * std::sin(rotB);
    const double len = std::hypot(cx, cy);
    if (len > 1e-12) {
      cx /= len;
      cy /= len;
    } else {
      // Opposite rotations can cancel out and leave no direction to normalise; the rotation is
      // then 0.
      cx = 1;
      cy = 0;
    }
    // The arc cosine covers 0 to pi, and the sign of the sine part chooses the half of the circle.
    double r = std::acos(std::clamp(cx, -1.0, 1.0));
    if (cy < 0) r = -r;
    item->VentInfo->Rotation = static_cast<float>(r);
  }
}

// Slides a section that collides with its predecessor towards its successor along the path curve,
// which should match the present sections. The walk goes forward, so the next section is then
// tested against the moved one. The bound leaves out the last section, which has no successor to
// move to.
void TqeSplineModelList::ResolveCollisions(int32_t First, int32_t Last) {
  for (int32_t k = std::max(1, First); k <= std::min(Count() - 1 - Last, Count() - 2); ++k) {
    if (!SectionsCollide(k - 1, k, 0.0f, 1.0f)) continue;
    TqeSplineModelItem* item = GetItem(k);
    const auto placement = [&](float f) {
      TMatrix4x4f m = InterpolateRotation(k, k + 1, f);
      const TVector3f p = GetPathPoint(static_cast<float>(k) + f);
      m[0][3] = p.X;
      m[1][3] = p.Y;
      m[2][3] = p.Z;
      return m;
    };
    bool placed = false;
    std::unique_ptr<TqeSplineModelItem> trial = TqeSplineModelItem::CreateCopy(*item);
    // Tries tenths of the way and takes the first one clear of the predecessor, so the section
    // moves as little as possible. The trial copy keeps the real section in place until then. If
    // nine tenths still collide, it goes halfway.
    for (int step = 1; step <= 9 && !placed; ++step) {
      const TMatrix4x4f m = placement(static_cast<float>(step) / 10.0f);
      trial->Matrix = m;
      if (!ProfileCutsThrough(*GetItem(k - 1), *trial, 0.0f, 1.0f) &&
          !ProfileCutsThrough(*trial, *GetItem(k - 1), 0.0f, 1.0f)) {
        item->Matrix = m;
        placed = true;
      }
    }
    if (!placed) item->Matrix = placement(0.5f);
  }
}

namespace {

// The holes of one chain's mesh closed: flat ones by the planar closing,
// the rest by the general hole closing.
void CloseChainEnds(TSysModel& Mesh) {
  Mesh.BuildVertexFacetLinks(true);
  ClosePlanarBoundaries(&Mesh);
  // The flat ends are filled by now, so the links are built again before the remaining holes are
  // looked for.
  Mesh.BuildVertexFacetLinks(true);
  CloseHoles(&Mesh, /*KeepLongest=*/false, /*KeepSplines=*/true);
}

void CleanChainMesh(TSysModel& Mesh) {
  CleanMesh(&Mesh);
  CheckInvalidBoundaryEdges(&Mesh, /*Remove=*/true, /*Colour=*/false);
}

}  // namespace

// Joins spline k of each section to spline k of the next, so all sections need the same number of
// splines and none may be empty. If this check fails, Model is left untouched. A loft that stays
// open also answers False, though its mesh has been written.
bool TqeSplineModelList::BuildLoftMesh(TSysModel* Model, bool CloseEnds, bool Resampled) {
  if (Model == nullptr || Count() <= 1) return false;
  const TqeSplineModelItem* first = GetItem(0);
  if (!first->Splines || first->Splines->SplineCount == 0) return false;
  const int32_t splines = first->Splines->SplineCount;
  for (int32_t i = 0; i < Count(); ++i) {
    const TqeSplineModelItem* item = GetItem(i);
    if (!item->Splines || item->Splines->SplineCount != splines) return false;
    for (TSysSpline* s : *item->Splines)
      if (s->PointCount == 0) return false;
  }
  std::vector<std::unique_ptr<TSysSplineList>> world;
  world.reserve(static_cast<size_t>(Count()));
  for (int32_t i = 0; i < Count(); ++i) world.push_back(GetItem(i)->GetWorldSplines());
  const auto splineAt = [](const TSysSplineList& List, int32_t k) {
    TSysSpline* s = List.FirstSpline;
    while (k-- > 0) s = s->NextSpline;
    return s;
  };

  // Every chain is built before the target is cleared: a loft that raises
  // (profiles open on one section and closed on the next) leaves it as it
  // was.
  std::vector<std::unique_ptr<TSysModel>> meshes;
  for (int32_t k = 0; k < splines; ++k) {
    // The interpolators share each inner curve: the second spline of one is
    // the very first spline of the next, as the loft's chain test demands.
    std::vector<std::unique_ptr<TSysSpline>> copies;
    // Declared after the curves, so the interpolators are destroyed before the curves they point
    // to.
    TCustomObjectList chain(/*ownsObjects=*/true);
    TSysSpline* previous = splineAt(*world[0], k);
    for (int32_t i = 1; i < Count(); ++i) {
      copies.emplace_back(TSysSpline::CreateCopy(*splineAt(*world[static_cast<size_t>(i)], k), false));
      auto* interpolator = new TniSplineInterpolator();
      chain.Add(interpolator);
      interpolator->SetSpline1(previous);
      interpolator->SetSpline2(copies.back().get());
      previous = copies.back().get();
    }
    std::unique_ptr<TSysModel> mesh =
        Resampled ? BuildLoftMeshResampled(&chain, 1000000.0f) : BuildLoftMeshDirect(&chain);
    if (!mesh) continue;
    mesh->BuildVertexFacetLinks(true);
    if (CloseEnds) CloseChainEnds(*mesh);
    CleanChainMesh(*mesh);
    meshes.push_back(std::move(mesh));
  }
  Model->Clear();
  for (const std::unique_ptr<TSysModel>& mesh : meshes) Model->AppendModel(*mesh, false);
  Model->BuildVertexFacetLinks(true);
  CleanChainMesh(*Model);
  Model->RecalcNormals(nullptr, true, true);
  return Model->Facets.Count > 0 && IsModelClosed(Model);
}

// ---------------------------------------------------------------------------
// The path

void TqeSplineModelList::RebuildPathCurve() {
  PathCurve->ClearControlPoints();
  for (int32_t i = 0; i < Count(); ++i) PathCurve->AddControlPoint(GetItem(i)->GetPosition());
}

int32_t TqeSplineModelList::FallbackIndex(float t) const {
  // Gives the later section of the segment holding t: 0.3 gives 1 and 1.3 gives 2. Whole numbers
  // are ties that round to even, so 1.0 and 2.0 both give 2, and either segment contains the
  // point. At least two sections are needed, which the callers check first.
  const auto k = static_cast<int32_t>(std::nearbyint(double{t} + 0.5));
  return std::clamp(k, 1, Count() - 1);
}

TVector3f TqeSplineModelList::GetPathTangent(float t) const {
  const int32_t n = PathCurve->ControlPointCount();
  if (n >= 2) {
    TVector3f d{};
    if (PathCurve->TangentAt(d, std::clamp(t, 0.0f, static_cast<float>(n - 1)))) return d;
  }
  if (Count() < 2) return {0, 0, 1};
  const int32_t k = FallbackIndex(t);
  return DirectionFromTo3f(GetItem(k - 1)->GetPosition(), GetItem(k)->GetPosition());
}

TVector3f TqeSplineModelList::GetPathPoint(float t) const {
  TVector3f q{};
  if (PathCurve->ControlPointCount() >= 2 && PathCurve->PointAt(q, t)) return q;
  if (Count() == 0) return {0, 0, 0};
  if (Count() == 1) return GetItem(0)->GetPosition();
  const int32_t k = FallbackIndex(t);
  const TVector3f a = GetItem(k - 1)->GetPosition();
  const TVector3f b = GetItem(k)->GetPosition();
  // Counted from the segment's start: t = 1.3 lies three tenths of the way from section 1 to
  // section 2. Beyond the ends the segment is extended in a straight line.
  return VectorAdd3f(a, VectorScale3f(VectorSub3f(b, a), t - static_cast<float>(k - 1)));
}

int32_t TqeSplineModelList::NearestPathIndex(const TVector3f& P, bool BySections) const {
  if (BySections) {
    int32_t best = -1;
    float bestDist = 0;
    for (int32_t i = 0; i < Count(); ++i) {
      const float d = VectorDistance3f(P, GetItem(i)->GetPosition());
      if (best < 0 || d < bestDist) {
        best = i;
        bestDist = d;
      }
    }
    return best;
  }
  TVector3f q{}, d{};
  float x = -1;
  if (!PathCurve->ClosestPoint(P, q, d, x) || x < 0) return -1;
  // The curve's parameter equals the section index at its control points, so rounding gives the
  // nearest one by parameter, which can differ from the nearest by distance when the sections are
  // unevenly spaced.
  return static_cast<int32_t>(std::nearbyint(x));
}

float TqeSplineModelList::GetPathPolygonLength(int32_t FirstIndex, int32_t LastIndex) const {
  if (PathCurve->ControlPointCount() < 2) return -1.0f;
  return PathCurve->ControlPolygonLength(FirstIndex, LastIndex);
}

TVector3f TqeSplineModelList::GetPathPointAtLength(float Distance, int32_t StepsPerSpan) const {
  if (PathCurve->ControlPointCount() < 2) return {0, 0, 0};
  float x = 0;
  PathCurve->ParameterAtPolygonDistance(x, StepsPerSpan, Distance);
  TVector3f q{};
  if (!PathCurve->PointAt(q, x)) return {0, 0, 0};
  return q;
}

// Blends by quaternion, so the result stays a pure rotation, which a blend of the matrix elements
// would not. The position is left at the origin for the caller to fill in; a missing section gives
// the identity.
TMatrix4x4f TqeSplineModelList::InterpolateRotation(int32_t IndexA, int32_t IndexB, float t) const {
  const TqeSplineModelItem* a = GetItem(IndexA);
  const TqeSplineModelItem* b = GetItem(IndexB);
  if (a == nullptr || b == nullptr) return IdentityMatrix4x4f;
  TQuaternion qa, qb;
  MatrixToQuaternion4x4f(a->GetRotation(), false, qa);
  MatrixToQuaternion4x4f(b->GetRotation(), false, qb);
  TMatrix4x4f m = IdentityMatrix4x4f;
  QuaternionToMatrix4x4f(QuaternionSlerp(qa, qb, t), false, m);
  return m;
}
