// Sys objects: the base slots, the owning list, the parametric curve and the
// wrapped model.

#include "model/core/niSysObjectUnit.h"

#include <algorithm>
#include <cmath>

#include "model/core/SysNamedChain.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niGeometryHelpersUnitCore.h"
#include "model/core/niUtilUnitSplines.h"

// Keeps a model's further objects in an owning doubly linked list and gives the base slots their
// default behaviour. The list works by walking the chain and calling the objects' virtual methods,
// so a new class takes part by overriding them. Copies are made with Clone and enter through Add,
// which is also where scan-data clouds are merged. Parametric curves are turned into splines, and
// searched for a closest point, by sampling the virtual Evaluate between the start and end
// parameters. The wrapped model forwards its geometry calls to the TSysModel it owns.
WB_REGISTER_CLASS(TSysObject);
WB_REGISTER_CLASS(TSysObjectParametricCurve);
WB_REGISTER_CLASS(TSysObjectSysModel);

namespace {

// The chain helpers reach the list's ends and count and the objects' links through these member
// pointers. An object has one Next and one Prev, so it can stand in one list at a time.
constexpr syschain::TChain<TSysObjectList, TSysObject> kSysObjectChain{
    &TSysObjectList::FirstObject, &TSysObjectList::LastObject, &TSysObjectList::ObjectCount, &TSysObject::Next,
    &TSysObject::Prev};

}  // namespace

void TSysObject::DeclareProperties(TPropertyTable<TSysObject>& p) {
  WB_FIELD(Visible);
  WB_FIELD(Color);
  // SetAccuracy is virtual, so a class that overrides it also sees values written through the
  // property table.
  p.Property("Accuracy", &TSysObject::GetAccuracy, &TSysObject::SetAccuracy);
}

// Next and Prev are left alone, so a copy does not slip into the source's list. Accuracy is
// written directly, without running an overridden SetAccuracy.
TSysObject* TSysObject::Assign(const TSysObject& Source) {
  Visible = Source.Visible;
  Color = Source.Color;
  Accuracy = Source.Accuracy;
  SpareValue = Source.SpareValue;
  return this;
}

TSysModel* TSysObject::CreateModel() const { return new TSysModel(); }

void TSysObject::WriteIGES(TStringList& /*Lines*/, int32_t& /*DInsert*/, int32_t& /*DNext*/, int32_t& /*PNext*/,
                           bool /*Dependent*/) {}

void TSysObject::ReadIGES(const std::function<TSysObject*(int32_t)>& /*CreateEntity*/,
                          const std::function<void(std::string&)>& /*NextParameter*/) {}

void TSysObject::AddToNurbsRenderer(GLUnurbs* /*Nurbs*/) {}

void TSysObject::HookTwoArgs(int32_t /*A*/, int32_t /*B*/) {}

// ---------------------------------------------------------------------------
// The list

TSysObjectList::~TSysObjectList() { Clear(); }

bool TSysObjectList::Contains(const TSysObject* Obj) const { return syschain::Contains(*this, Obj, kSysObjectChain); }

TSysObject* TSysObjectList::Add(TSysObject* Obj) {
  if (Obj == nullptr) return nullptr;
  if (FirstObject != nullptr)
    if (auto* cloud = dynamic_cast<TSysObjectPointCloudScanData*>(Obj))
      if (TSysObjectPointCloudScanData* existing = FindScanDataPointCloud(*this); existing && existing != cloud) {
        // One scan-data cloud per model: the new points join the old cloud.
        MergeScanDataPointCloud(*existing, cloud);
        // Obj has been used up by the merge, so the caller must go on with the returned pointer.
        return existing;
      }
  syschain::LinkLast(*this, Obj, kSysObjectChain);
  return Obj;
}

void TSysObjectList::Delete(TSysObject* Obj) {
  if (!Contains(Obj)) return;
  // Unlinking comes first because the links to the neighbours are stored in the object that is
  // about to be freed.
  syschain::Unlink(*this, Obj, kSysObjectChain);
  delete Obj;
}

void TSysObjectList::Clear() {
  while (FirstObject) Delete(FirstObject);
}

void TSysObjectList::Assign(const TSysObjectList& Source) {
  // Without this test Clear would free the source's objects before they could be cloned.
  if (&Source == this) return;
  Clear();
  AddClones(Source);
}

void TSysObjectList::AddClones(const TSysObjectList& Source) {
  // Clones go to the end of the chain, so a walk over the same list would keep meeting new ones
  // and never end.
  if (&Source == this) return;
  for (TSysObject* o : Source) Add(o->Clone());
}

void TSysObjectList::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                          TCoreRenderer* Renderer) {
  if (!ObjectListVisible) return;
  for (TSysObject* o : *this)
    if (o->Visible) o->Draw(ViewPosition, Pass, Owner, Outline, Renderer);
}

// An empty list leaves the starting values, with each minimum above its maximum, so a caller must
// check for that before using the box. Hidden objects count too, as Visible is not looked at.
void TSysObjectList::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  MinX = MinY = MinZ = 3.4e38f;
  MaxX = MaxY = MaxZ = -3.4e38f;
  for (TSysObject* o : *this) {
    float b[6];
    o->GetBounds(b[0], b[1], b[2], b[3], b[4], b[5]);
    MinX = std::min(MinX, b[0]);
    MaxX = std::max(MaxX, b[1]);
    MinY = std::min(MinY, b[2]);
    MaxY = std::max(MaxY, b[3]);
    MinZ = std::min(MinZ, b[4]);
    MaxZ = std::max(MaxZ, b[5]);
  }
}

void TSysObjectList::ScaleAll(float Factor) {
  for (TSysObject* o : *this) o->Scale(Factor);
}

void TSysObjectList::FlipAll() {
  for (TSysObject* o : *this) o->FlipNormals();
}

void TSysObjectList::Transform(const TMatrix4x4f& M) {
  for (TSysObject* o : *this) o->Transform(M);
}

TSysModel* TSysObjectList::CreateModel() const {
  auto model = std::make_unique<TSysModel>();
  for (TSysObject* o : *this) {
    // Each part is only a temporary: it is freed after its mesh has been appended, and an object
    // that answers null adds nothing.
    std::unique_ptr<TSysModel> part(o->CreateModel());
    if (part) model->AppendModel(*part, /*SelectedOnly=*/false);
  }
  return model.release();
}

void TSysObjectList::CallHookNoArgs() {
  for (TSysObject* o : *this) o->HookNoArgs();
}

void TSysObjectList::CallHookTwoArgs(int32_t A, int32_t B) {
  for (TSysObject* o : *this) o->HookTwoArgs(A, B);
}

// ---------------------------------------------------------------------------
// Parametric curves

namespace {

// Halving beyond this depth gains nothing a user can see and, on a curve
// that jumps or with a tolerance of 0, would never end.
constexpr int32_t kMaxSubdivisionDepth = 16;

// Removes the component along Dir and squares what is left, so Dir must have unit length. For X -
// A = (3, 4, 0) and Dir = (1, 0, 0), along is 3, the rest is (0, 4, 0) and the result 16.
float SqrDistanceToLine(const TVector3f& X, const TVector3f& A, const TVector3f& Dir) {
  const TVector3f d = VectorSub3f(X, A);
  const float along = VectorDot3f(d, Dir);
  return VectorSqrLength3f(VectorSub3f(d, VectorScale3f(Dir, along)));
}

}  // namespace

TSysSpline* TSysObjectParametricCurve::ToSpline(float Tolerance) const { return ToMappedSpline(nullptr, Tolerance); }

TSysSpline* TSysObjectParametricCurve::ToMappedSpline(const TSysObjectParameterMapping& Mapping,
                                                      float Tolerance) const {
  auto s = std::make_unique<TSysSpline>();
  const float t0 = StartParameter();
  const float t1 = EndParameter();
  const double tol2 = static_cast<double>(Tolerance) * Tolerance;
  TVector3f p0;
  Evaluate(p0, t0);
  s->AddPoint(p0)->Value = t0;

  // Adds the points for the span from the spline's last point to P. The span's left end is not
  // passed in: its position and its parameter, kept in Value, are read from LastPoint, so each
  // added point must carry its parameter.
  std::function<void(const TVector3f&, float, int32_t)> subdivide = [&](const TVector3f& P, float T, int32_t Depth) {
    const TSysVertex* last = s->LastPoint;
    const TVector3f pl = last->Position();
    const float tm = (T + last->Value) / 2;
    TVector3f pm;
    Evaluate(pm, tm);
    double d;
    if (Mapping) {
      const TVector3f mm = Mapping(pm.X, pm.Y);
      const TVector3f mp = Mapping(P.X, P.Y);
      const TVector3f ml = Mapping(pl.X, pl.Y);
      TVector3f foot;
      FootPointOnSegment(ml, mp, mm, foot);
      d = VectorSqrDistance3f(mm, foot);
    } else if (VectorDistance3f(P, pl) <= 1e-7f) {
      // A closed curve starts with a chord of no length, which gives no direction for a line. The
      // distance to the point itself still forces a split: on a circle of radius 1 the midpoint
      // lies opposite and d is 4.
      d = VectorSqrDistance3f(pm, pl);
    } else {
      d = SqrDistanceToLine(pm, pl, VectorNormalize3f(VectorSub3f(P, pl)));
    }
    if (d > tol2 && Depth < kMaxSubdivisionDepth) {
      // The first half must be finished before the second, which starts from the point it leaves
      // last. For 0 to 1 the first call ends by adding 0.5, and the second then tests 0.75.
      subdivide(pm, tm, Depth + 1);
      subdivide(P, T, Depth + 1);
    } else {
      s->AddPoint(P)->Value = T;
    }
  };
  TVector3f p1;
  Evaluate(p1, t1);
  subdivide(p1, t1, 0);

  if (GetClosed()) {
    // SetClosed joins the last point to the first, so a repeated end point would leave a closing
    // segment of no length.
    if (s->PointCount > 1 && VectorDistance3f(s->LastPoint->Position(), s->FirstPoint->Position()) <= 1e-7f)
      s->DeleteVertex(s->LastPoint);
    s->SetClosed(/*Value=*/true);
  }
  s->SetSplineType(3);
  return s.release();
}

bool TSysObjectParametricCurve::ClosestPoint(const TVector3f& P, TVector3f& Q, float& T) const {
  const float t0 = StartParameter();
  const float t1 = EndParameter();
  const float minStep = (t1 - t0) / 100000.0f;
  // Walks from t in steps of s, keeping a step only when it brings the point closer. Over a range
  // of 1 the step starts at 0.1, grows by a tenth on success and is halved when neither direction
  // helps; 14 halvings in a row from 0.1 end the search.
  auto search = [&](float t, TVector3f& q) {
    float s = (t1 - t0) / 10.0f;
    Evaluate(q, t);
    float d = VectorSqrDistance3f(P, q);
    for (int i = 0; i < 100; ++i) {
      TVector3f x;
      const float tp = std::clamp(t + s, std::min(t0, t1), std::max(t0, t1));
      Evaluate(x, tp);
      if (float dp = VectorSqrDistance3f(P, x); dp < d) {
        t = tp, q = x, d = dp;
        s *= 1.1f;
        continue;
      }
      const float tn = std::clamp(t - s, std::min(t0, t1), std::max(t0, t1));
      Evaluate(x, tn);
      if (float dn = VectorSqrDistance3f(P, x); dn < d) {
        t = tn, q = x, d = dn;
        // The sign turns so that the next pass tries this direction first, through t + s.
        s = -1.1f * s;
        continue;
      }
      // The step's sign is the direction that last paid off; the search
      // ends when its size, not its signed value, falls below the minimum
      // (a signed test would end every search right after its first step
      // backwards, far from the closest point).
      s /= 2;
      if (std::fabs(s) < minStep) break;
    }
    return std::pair{d, t};
  };
  TVector3f q;
  auto [d, t] = search(t0, q);
  Q = q;
  T = t;
  float best = d;
  if (auto [d1, tt] = search(t1, q); d1 < best) {
    best = d1, Q = q, T = tt;
  }
  // On a tie the result from the middle replaces the one from an end.
  if (auto [dm, tt] = search((t0 + t1) / 2, q); !(dm > best)) {
    Q = q;
    T = tt;
  }
  return true;
}

// ---------------------------------------------------------------------------
// The wrapped model

TSysObjectSysModel::TSysObjectSysModel() : SysModel(std::make_unique<TSysModel>()) {}

TSysObjectSysModel::~TSysObjectSysModel() = default;

TSysObject* TSysObjectSysModel::Clone() const {
  auto* o = new TSysObjectSysModel();
  o->Assign(*this);
  return o;
}

TSysObject* TSysObjectSysModel::Assign(const TSysObject& Source) {
  if (&Source == this) return this;
  // A source of another class hands over just the base fields, and the wrapped model stays as it
  // was.
  if (auto* m = dynamic_cast<const TSysObjectSysModel*>(&Source)) SysModel->Assign(*m->SysModel);
  return TSysObject::Assign(Source);
}

void TSysObjectSysModel::Transform(const TMatrix4x4f& M) { SysModel->TransformBy(M, /*TransformCornerNormals=*/true); }

// Reaches the vertices and the spline control points of the wrapped model.
void TSysObjectSysModel::Scale(float Factor) { ScaleModelBy(*SysModel, Factor); }

void TSysObjectSysModel::GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const {
  SysModel->GetBounds(MinX, MaxX, MinY, MaxY, MinZ, MaxZ);
}

void TSysObjectSysModel::Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
                              TCoreRenderer* Renderer) {
  if (DrawHook) DrawHook(*this, ViewPosition, Pass, Owner, Outline, Renderer);
}

void TSysObjectSysModel::FlipNormals() { SysModel->FlipNormals(); }
