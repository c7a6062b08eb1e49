#include "lasts/qeNurbsSurfaceUnit.h"

#include <algorithm>
#include <cmath>

#include "formats/niSysObjectMiscUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "formats/qeSysObjectUnitSurfaceFit.h"
#include "foundation/containers/CustomObjectList.h"
#include "foundation/math/wyMath3DUnit.h"
#include "geometry/niUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Gauge.h"

namespace {

float NurbsClampParameter(float T) { return std::clamp(T, 0.05f, 0.95f); }

// The control polygon's length, a closed spline's closing segment included.
float NurbsSectionLength(const TSysSpline& Section) {
  float length = 0.0f;
  const TSysVertex* prev = nullptr;
  for (const TSysVertex* v : Section.Points()) {
    if (prev) length += VectorDistance3f(prev->Position(), v->Position());
    prev = v;
  }
  if (Section.GetClosed() && Section.PointCount > 1)
    length += VectorDistance3f(Section.LastPoint->Position(), Section.FirstPoint->Position());
  return length;
}

// A cubic through the points over 0 .. 1; nil when there are too few of
// them or the fit refuses them (such a curve would write no entity).
TSysObjectBSplineCurveFit* NurbsTrimCurveFit(const std::vector<TVector3f>& Points, bool Closed) {
  constexpr int32_t kDegree = 3;
  if (int32_t(Points.size()) < kDegree + 1) return nullptr;
  auto fit = std::make_unique<TSysObjectBSplineCurveFit>();
  fit->Degree = kDegree;
  fit->FirstParameter = 0.0f;
  fit->LastParameter = 1.0f;
  fit->Closed = Closed;
  fit->DataPoints = Points;
  fit->DataCount = int32_t(Points.size());
  try {
    // Half as many control points as points: the projected parameters carry
    // the noise of the section curves, which a curve through every one of
    // them turns into wiggles that cross the loop's other pieces.
    fit->Fit(std::max(kDegree, (fit->DataCount - 1) / 2), /*AverageKnots=*/false);
  } catch (const EBSplineError&) {
    return nullptr;
  }
  if (!fit->HasValidData()) return nullptr;
  return fit.release();
}

// Where a piece's end runs on past the corner and the next piece comes back
// over the same stretch (a trim curve reaching beyond the surface, projected
// onto its edge, or a first point a little behind the corner), the loop
// doubles back on itself, and GLU drops a surface so trimmed. Both pieces
// are cut where they first come together: A ends at its first point in its
// second half that lies on B's first half, and B goes on from its last
// passage there.
void NurbsCutOverlapAtJoint(std::vector<TVector3f>& A, std::vector<TVector3f>& B) {
  constexpr float kNear = 0.001f;
  if (A.size() < 2 || B.size() < 2) return;
  const size_t segments = std::max<size_t>(1, B.size() / 2);
  for (size_t i = A.size() / 2; i < A.size(); ++i) {
    bool found = false;
    size_t last = 0;
    for (size_t j = 0; j < segments && j + 1 < B.size(); ++j) {
      const TVector3f d = VectorSub3f(B[j + 1], B[j]);
      const float dd = VectorDot3f(d, d);
      const float t = dd > 0 ? std::clamp(VectorDot3f(VectorSub3f(A[i], B[j]), d) / dd, 0.0f, 1.0f) : 0.0f;
      if (VectorDistance3f(A[i], VectorAdd3f(B[j], VectorScale3f(d, t))) < kNear) {
        found = true;
        last = j;
      }
    }
    if (!found) continue;
    A.resize(i + 1);
    std::vector<TVector3f> rest{A.back()};
    rest.insert(rest.end(), B.begin() + std::ptrdiff_t(last + 1), B.end());
    B = std::move(rest);
    return;
  }
}

// Consecutive points that repeat (within the fit's resolution) leave a
// cubic through them free to swing, and a curve sampled across a crease of
// the mesh can run a few samples forth and back again; a piece so folded
// overlaps itself. Both are dropped, the piece's ends kept.
void NurbsDropRepeatsAndFolds(std::vector<TVector3f>& P) {
  std::vector<TVector3f> out;
  out.reserve(P.size());
  for (size_t i = 0; i < P.size(); ++i) {
    if (!out.empty() && VectorDistance3f(P[i], out.back()) <= 1e-6f) {
      if (i + 1 == P.size()) out.back() = P[i];
      continue;
    }
    // A kept point where the piece turns back is dropped, until the turn
    // at the last kept point is one of less than a right angle.
    while (out.size() >= 2 &&
           VectorDot3f(VectorSub3f(out.back(), out[out.size() - 2]), VectorSub3f(P[i], out.back())) < 0)
      out.pop_back();
    if (!out.empty() && VectorDistance3f(P[i], out.back()) <= 1e-6f) continue;
    out.push_back(P[i]);
  }
  P = std::move(out);
}

}  // namespace

int32_t NurbsFitSpans(int32_t Spans, int32_t Samples, int32_t Degree) {
  const double k = Degree > 4 ? 3.0 : 2.0;
  return std::min(Spans, int32_t(std::nearbyint(Samples / k)));
}

TqeNurbsSurface::TqeNurbsSurface()
    : TrimCurves(std::make_unique<TSysSplineList>()), SpareSpline(std::make_unique<TSysSpline>()) {}

TqeNurbsSurface::~TqeNurbsSurface() { ClearTrimCurves(); }

const TUVparameterValue* TqeNurbsSurface::ParameterValue(const TSysVertex* V) const {
  const auto it = Records.find(V);
  return it == Records.end() ? nullptr : it->second.get();
}

void TqeNurbsSurface::ReleaseRecords(const TSysSpline& Curve) {
  for (TSysVertex* v : Curve.Points()) {
    if (Records.erase(v)) v->LinkTarget = nullptr;
  }
}

void TqeNurbsSurface::AddTrimCurve(TSysSpline& Spline, float UStart, float UEnd, float VStart, float VEnd) {
  bool turned = false;
  const TSysSpline* previous = TrimCurves->LastSpline;
  if (previous && previous->LastPoint && Spline.FirstPoint) {
    const TVector3f end = previous->LastPoint->Position();
    if (VectorDistance3f(Spline.LastPoint->Position(), end) < VectorDistance3f(Spline.FirstPoint->Position(), end)) {
      Spline.Reverse();
      turned = true;
    }
  }
  TSysSpline* copy = TSysSpline::CreateCopy(Spline, /*CopyModel=*/false);
  if (turned) Spline.Reverse();
  TrimCurves->Add(copy);
  const int32_t n = copy->PointCount;
  int32_t i = 0;
  for (TSysVertex* v : copy->Points()) {
    auto record = std::make_unique<TUVparameterValue>();
    record->U = NurbsClampParameter(UStart + (UEnd - UStart) * float(i) / float(n));
    record->V = NurbsClampParameter(VStart + (VEnd - VStart) * float(i) / float(n));
    v->LinkTarget = record.get();
    Records[v] = std::move(record);
    ++i;
  }
}

void TqeNurbsSurface::ClearTrimCurves() {
  for (const TSysSpline* s : *TrimCurves) ReleaseRecords(*s);
  Records.clear();
  TrimCurves->Clear();
}

void TqeNurbsSurface::ProjectTrimCurves(TSysModel* Model) {
  if (!Model) return;
  for (TSysSpline* s : *TrimCurves) {
    if (!s->FirstPoint) continue;
    s->SetSplineParameter(0.1f);
    TObjectListOf<TSysVertex> samples(false);
    s->BuildOnSurface(Model, samples, /*SnapFirst=*/false, /*SnapLast=*/false, /*PointsOnly=*/true);
    ReleaseRecords(*s);
    while (s->FirstPoint) s->DeleteVertex(s->FirstPoint);
    for (int32_t i = 0; i < samples.Count(); ++i) {
      TSysVertex* v = samples.GetItem(i);
      // The sample's facet: no (u, v) of ours.
      v->LinkTarget = nullptr;
      s->AddVertex(v);
    }
  }
}

TSysObjectBSplineSurfaceFit* TqeNurbsSurface::FitSurface(const TSysSplineList& Sections, bool Flip,
                                                         int32_t ProgressEnd) {
  if (Sections.SplineCount < 2 || SamplesU < 2) return nullptr;
  auto surface = std::make_unique<TSysObjectBSplineSurfaceFit>();
  surface->FirstU = surface->FirstV = 0.0f;
  surface->LastU = surface->LastV = 1.0f;
  surface->DegreeU = DegreeU;
  surface->DegreeV = DegreeV;
  // The rows are the sections given, whatever SamplesV says.
  const int32_t rows = Sections.SplineCount;
  surface->GridWidth = SamplesU;
  surface->GridHeight = rows;
  surface->DataGrid.assign(size_t(SamplesU) * size_t(rows), TVector3f{0, 0, 0});
  int32_t j = 0;
  for (const TSysSpline* section : Sections) {
    const float length = NurbsSectionLength(*section);
    for (int32_t i = 0; i < SamplesU; ++i) {
      TVector3f p{0, 0, 0};
      SplinePointAtLength(*section, p, length * float(i) / float(SamplesU - 1));
      surface->SetPoint(i, j, p);
    }
    ++j;
  }
  const int32_t spansU = NurbsFitSpans(SpansU, SamplesU, DegreeU);
  const int32_t spansV = NurbsFitSpans(SpansV, rows, DegreeV);
  const int32_t start = Gauge ? Gauge->GetProgress() : 0;
  surface->Fit(/*AverageU=*/false, /*AverageV=*/false, spansU, spansV, Gauge, start, ProgressEnd);
  if (Flip) surface->FlipNormals();
  surface->ClosedU = ClosedU;
  surface->ClosedV = ClosedV;
  return surface.release();
}

void TqeNurbsSurface::BuildTrimCurves(TSysObject* Surface, int32_t MaxIterations, float MaxDistance, float ToleranceA,
                                      float ToleranceB) {
  auto* trimmed = dynamic_cast<TSysObjectTrimmedSurface*>(Surface);
  if (!trimmed || TrimCurves->SplineCount == 0) return;
  const auto* base = dynamic_cast<const TSysObjectBSplineSurface*>(trimmed->BaseSurface.get());
  auto onSurface = std::make_unique<TSysObjectCurveOnParametricSurface>();
  auto parameterComposite = std::make_unique<TSysObjectCompositeCurve>();
  auto modelComposite = std::make_unique<TSysObjectCompositeCurve>();
  const bool closed = TrimCurves->SplineCount == 1;
  constexpr float kSamePoint = 0.0001f;
  std::vector<std::vector<TVector3f>> parameterPieces, modelPieces;
  for (const TSysSpline* curve : *TrimCurves) {
    if (!curve->FirstPoint) continue;
    const TVector3f first = curve->FirstPoint->Position();
    std::vector<TVector3f>& parameterPoints = parameterPieces.emplace_back();
    std::vector<TVector3f>& modelPoints = modelPieces.emplace_back();
    parameterPoints.reserve(curve->PointCount + 2);
    modelPoints.reserve(curve->PointCount);
    TVector3f lastKept{0, 0, 0};
    bool anyKept = false;
    for (const TSysVertex* v : curve->Points()) {
      const TVector3f p = v->Position();
      // The first point is always kept; a closing repeat of it is not.
      if (anyKept && (VectorDistance3f(p, lastKept) <= kSamePoint || VectorDistance3f(p, first) <= kSamePoint))
        continue;
      modelPoints.push_back(p);
      lastKept = p;
      anyKept = true;
      if (!base) continue;
      const TUVparameterValue* uv = ParameterValue(v);
      float u = uv ? uv->U : 0.5f, w = uv ? uv->V : 0.5f;
      TVector3f q{0, 0, 0};
      if (base->ProjectPoint(p, u, ToleranceA, ToleranceB, w, q, MaxIterations, nullptr) &&
          VectorDistance3f(q, p) < MaxDistance)
        parameterPoints.push_back({u, w, 0.0f});
    }
  }
  // Points left out at a curve's ends would leave gaps in the loop, which
  // then bounds no region: every piece starts where the one before ended,
  // and the last ends where the first began.
  const std::vector<TVector3f>* before = nullptr;
  for (std::vector<TVector3f>& piece : parameterPieces) {
    if (piece.empty()) continue;
    if (before && VectorDistance3f(before->back(), piece.front()) > 1e-6f) piece.insert(piece.begin(), before->back());
    before = &piece;
  }
  std::vector<TVector3f>* firstPiece = nullptr;
  std::vector<TVector3f>* lastPiece = nullptr;
  for (std::vector<TVector3f>& piece : parameterPieces)
    if (!piece.empty()) {
      if (!firstPiece) firstPiece = &piece;
      lastPiece = &piece;
    }
  if (firstPiece && VectorDistance3f(lastPiece->back(), firstPiece->front()) > 1e-6f)
    lastPiece->push_back(firstPiece->front());
  std::vector<std::vector<TVector3f>*> chain;
  for (std::vector<TVector3f>& piece : parameterPieces) {
    NurbsDropRepeatsAndFolds(piece);
    if (!piece.empty()) chain.push_back(&piece);
  }
  for (size_t i = 0; chain.size() > 1 && i < chain.size(); ++i)
    NurbsCutOverlapAtJoint(*chain[i], *chain[(i + 1) % chain.size()]);
  // An outer boundary runs counter-clockwise in the parameter square, as
  // readers and the GLU trimming expect; the curves met the other way round
  // (a patch whose rows run against its loop) are walked backwards.
  double twiceArea = 0;
  for (const std::vector<TVector3f>& piece : parameterPieces)
    for (size_t i = 0; i + 1 < piece.size(); ++i)
      twiceArea += double(piece[i].X) * piece[i + 1].Y - double(piece[i + 1].X) * piece[i].Y;
  if (twiceArea < 0) {
    std::reverse(parameterPieces.begin(), parameterPieces.end());
    std::reverse(modelPieces.begin(), modelPieces.end());
    for (std::vector<TVector3f>& piece : parameterPieces) std::reverse(piece.begin(), piece.end());
    for (std::vector<TVector3f>& piece : modelPieces) std::reverse(piece.begin(), piece.end());
  }
  for (size_t i = 0; i < parameterPieces.size(); ++i) {
    if (TSysObjectBSplineCurveFit* f = NurbsTrimCurveFit(parameterPieces[i], closed))
      parameterComposite->Curves->Add(f);
    if (TSysObjectBSplineCurveFit* f = NurbsTrimCurveFit(modelPieces[i], closed)) modelComposite->Curves->Add(f);
  }
  onSurface->ParameterCurve = std::move(parameterComposite);
  onSurface->ModelCurve = std::move(modelComposite);
  trimmed->OuterBoundary = std::move(onSurface);
}

TSysObjectTrimmedSurface* TqeNurbsSurface::CreateTrimmedSurface(const TSysSplineList& Sections, bool Flip,
                                                                int32_t ProgressEnd) {
  std::unique_ptr<TSysObjectBSplineSurfaceFit> surface(FitSurface(Sections, false, ProgressEnd));
  if (!surface) return nullptr;
  if (Flip) surface->FlipNormals();
  auto trimmed = std::make_unique<TSysObjectTrimmedSurface>();
  trimmed->BaseSurface = std::move(surface);
  BuildTrimCurves(trimmed.get(), 100, 1.0f, 0.00001f, 0.001f);
  return trimmed.release();
}
