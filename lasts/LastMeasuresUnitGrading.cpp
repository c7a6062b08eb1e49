// Grading a last from one shoe size to another: the last is put in its own
// frame, its bottom length, girth and bottom girth are measured, and per-axis
// factors are found that give the targets of the new size.

#include <cmath>
#include <memory>

#include "geometry/SectionCurveUnit.h"
#include "geometry/niUtilUnit.h"
#include "lasts/LastMeasuresUnit.h"
#include "model/core/ijUtilUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

namespace {

// Millimetres per English size: of the bottom length, the bottom girth and
// the top girth, each counted twice.
constexpr double kLengthPerSize = 4.23;
constexpr double kBottomGirthPerSize = 0.87;
constexpr double kTopGirthPerSize = 1.88;
constexpr int kFactorIterations = 31;

[[noreturn]] void Refuse(const std::string& what) { throw Exception("Unable to grade last: " + what); }

const TSysSpline& RequiredCurve(const TSysModel& Model, const char* Name) {
  const TSysSpline* s = FindLastCurve(&Model, Name);
  if (!s) Refuse(std::string("curve ") + Name + " not found");
  return *s;
}

// The three curves of one measurement, owned.
struct TGradeCurves {
  std::unique_ptr<TSysSpline> Bottom;  // Lc: heel to toe along the bottom
  std::unique_ptr<TSysSpline> Girth;   // Lg: the joint girth
  std::unique_ptr<TSysSpline> Under;   // Lb: the bottom part of the girth
};

TGradeCurves MeasureCurves(TSysModel& Model, const TniLastMeasurementDefinitions& Defs) {
  TGradeCurves c;
  TVector3f e1, e0;
  GetFeatherEnds(&Model, e1, e0);
  const TVector3f n = VectorNormalize3f(VectorCross3f(VectorSub3f(e1, e0), {0, 1, 0}));
  TSysSpline* s = nullptr;
  if (!SectionCurveBetweenPoints(&Model, e0, e1, n, s, /*ByPlaneCut=*/false) || !s)
    Refuse("the bottom length section could not be taken");
  c.Bottom.reset(s);
  TVector3f p, pn;
  if (!GetJointGirthPlane(&Model, p, pn, &Defs)) Refuse("the joint girth plane could not be placed");
  s = nullptr;
  if (!PlaneSectionSpline(Model, p, pn, s, /*UseCut=*/false) || !s)
    Refuse("the joint girth plane does not cut the last in one section");
  c.Girth.reset(s);
  TVector3f v, w;
  float arc;
  TSysVertex* at = nullptr;
  if (!FirstSplinePlaneCrossing(RequiredCurve(Model, "inFeathCrv"), p, pn, v, arc, at) ||
      !FirstSplinePlaneCrossing(RequiredCurve(Model, "outFeathCrv"), p, pn, w, arc, at))
    Refuse("the feather curves do not cross the joint girth plane");
  s = nullptr;
  if (!SectionCurveBetweenPoints(&Model, v, w, pn, s, /*ByPlaneCut=*/false) || !s)
    Refuse("the bottom part of the joint girth could not be taken");
  c.Under.reset(s);
  return c;
}

// The length of the curve's polygon with every point scaled per axis.
double ScaledLength(const TSysSpline& Spline, double SX, double SY, double SZ) {
  double length = 0;
  const TSysVertex* prev = nullptr;
  auto add = [&](const TSysVertex* a, const TSysVertex* b) {
    const double dx = (b->X - a->X) * SX, dy = (b->Y - a->Y) * SY, dz = (b->Z - a->Z) * SZ;
    length += std::sqrt(dx * dx + dy * dy + dz * dz);
  };
  for (const TSysVertex* v : Spline.Points()) {
    if (prev) add(prev, v);
    prev = v;
  }
  if (Spline.GetClosed() && Spline.PointCount > 2) add(Spline.LastPoint, Spline.FirstPoint);
  return length;
}

double Ratio(double Target, double Current, const char* What) {
  if (!(Current > 0)) Refuse(std::string("the ") + What + " is zero");
  // A target of no length would flatten or mirror the last.
  if (!(Target > 0)) Refuse(std::string("the ") + What + " of the new size is not positive");
  return Target / Current;
}

struct TGradeFigures {
  double Length, Girth, GirthBottom, GirthTop;
};

TGradeFigures Figures(const TGradeCurves& c) {
  TGradeFigures f;
  f.Length = SplineLength(*c.Bottom) * kLastLengthFactor;
  f.Girth = SplineLength(*c.Girth) * kLastLengthFactor;
  f.GirthBottom = SplineLength(*c.Under) * kLastLengthFactor;
  f.GirthTop = f.Girth - f.GirthBottom;
  return f;
}

std::unique_ptr<TniLastMeasurementDefinitions> TableForSize(const TniLastMeasurementDefinitions& Base,
                                                            float EnglishSize) {
  auto t = std::make_unique<TniLastMeasurementDefinitions>();
  t->Assign(Base);
  t->SetValue("SHOESIZE", DefinitionNumberText(ConvertShoeSize(1, EnglishSize)));
  return t;
}

}  // namespace

void GradeLastWithDefinitions(TSysModel* Model, float FromSize, float ToSize, const std::string& DefinitionsFile) {
  if (!Model) Refuse("no model");
  const TSysSpline& heel = RequiredCurve(*Model, "heelCrv");
  RequiredCurve(*Model, "inFeathCrv");
  RequiredCurve(*Model, "outFeathCrv");
  TniLastMeasurementDefinitions base;
  base.LoadFromFile(DefinitionsFile);
  const auto before = TableForSize(base, FromSize), after = TableForSize(base, ToSize);

  // The last's own frame: X from the middle of the heel curve towards the toe.
  TVector3f h, e1, e0;
  SplinePointAtLength(heel, h, SplineLength(heel) / 2);
  GetFeatherEnds(Model, e1, e0);
  const TVector3f ax = VectorNormalize3f(VectorSub3f(e1, h));
  const TVector3f ay = VectorNormalize3f(VectorCross3f({0, 0, 1}, ax));
  const TVector3f az = VectorCross3f(ax, ay);
  TMatrix4x4f toWorld, toLocal;
  MatrixFromAxes(ax, ay, az, toWorld, toLocal, h);
  Model->TransformBy(toLocal, true);

  double sx = 1, sy = 1, sz = 1;
  bool scaled = false;
  TGradeFigures was{}, is{};
  try {
    const TGradeCurves c = MeasureCurves(*Model, *before);
    was = Figures(c);
    const double d = double(ToSize) - double(FromSize);
    const double lengthTarget = was.Length + d * kLengthPerSize * 2;
    const double bottomTarget = was.GirthBottom + d * kBottomGirthPerSize * 2;
    const double topTarget = was.GirthTop + d * kTopGirthPerSize * 2;
    for (int i = 0; i < kFactorIterations; ++i) {
      const double length = ScaledLength(*c.Bottom, sx, sy, sz) * kLastLengthFactor;
      const double girth = ScaledLength(*c.Girth, sx, sy, sz) * kLastLengthFactor;
      const double bottom = ScaledLength(*c.Under, sx, sy, sz) * kLastLengthFactor;
      const double top = girth - bottom;
      if (i % 3 == 0) {
        const double r = Ratio(lengthTarget, length, "bottom length");
        sx *= r;
        sy *= r;
      } else if (i % 3 == 1) {
        sz *= Ratio(bottomTarget, bottom, "bottom girth");
      } else {
        const double r = Ratio(topTarget, top, "top girth");
        sy *= r;
        sz *= r;
      }
    }
    ScaleModelAndSplinesXYZ(*Model, float(sx), float(sy), float(sz));
    scaled = true;
    Model->VerticesMoved();
    Model->RecalcNormals(nullptr, true, true);

    TGradeCurves now = MeasureCurves(*Model, *after);
    is = Figures(now);
    // The girth and its bottom part stay in the model, unnamed, to show what
    // was measured.
    now.Girth->Name.clear();
    now.Under->Name.clear();
    Model->Splines->Add(now.Girth.release());
    Model->Splines->Add(now.Under.release());
  } catch (...) {
    // A last that cannot be graded goes back to its size and place.
    if (scaled) {
      ScaleModelAndSplinesXYZ(*Model, float(1 / sx), float(1 / sy), float(1 / sz));
      Model->VerticesMoved();
    }
    Model->TransformBy(toWorld, true);
    Model->RecalcNormals(nullptr, true, true);
    throw;
  }
  MessageDlgWide(
      Format("Last graded. LengthBefore: %3.2f GirthBefore: %3.2f GirthBottomBefore: %3.2f "
             "GirthTopBefore: %3.2f LengthAfter: %3.2f GirthAfter: %3.2f GirthBottomAfter: %3.2f "
             "GirthTopAfter: %3.2f ",
             {was.Length, was.Girth, was.GirthBottom, was.GirthTop, is.Length, is.Girth, is.GirthBottom, is.GirthTop}),
      TMsgDlgType::mtInformation, mbOK);
}

void GradeLast(TSysModel* Model, float FromSize, float ToSize) {
  GradeLastWithDefinitions(Model, FromSize, ToSize, GradingDefinitionsFileName());
}
