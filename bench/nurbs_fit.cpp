// The surface fit of a last's exchange-file export beside OCCT's
// GeomAPI_PointsToBSplineSurface on the very grid ours sampled, both of
// degree 3, one thread each. Ours is FitSurface of TqeNurbsSurface: the
// sections sampled at equal arc lengths into a grid, then the
// least-squares grid fit.
//
//   bench_nurbs_fit [--rounds N]   (release preset; default 5)
//
// The grid is 60 x 60: sixty closed sections across the synthetic last of
// the tests, each sampled at sixty points (the closing point repeats the
// first, as in ours). Ours fits 20 x 20 spans. OCCT's approximation picks
// its own knots until the grid lies within its tolerance: it runs once at
// the largest deviation ours reached (the same accuracy) and once at its
// default of 0.001. Each is timed warm (in this process) and fresh (in a
// new child process per run). The largest deviation of the grid from each
// surface is measured by OCCT's projection of every grid point, ours also
// at the grid point's own parameters (GridFitError).

#include <GeomAPI_PointsToBSplineSurface.hxx>
#include <GeomAPI_ProjectPointOnSurf.hxx>
#include <Geom_BSplineSurface.hxx>
#include <TColStd_Array1OfInteger.hxx>
#include <TColStd_Array1OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <gp_Pnt.hxx>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchMeter.h"
#include "formats/qeSysObjectUnitSurfaceFit.h"
#include "lasts/qeNurbsSurfaceUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "tests/lasts/LastFixtures.h"

namespace {

constexpr int kNurbsFitSections = 60, kNurbsFitSamples = 60, kNurbsFitSpans = 20, kNurbsFitDegree = 3;

// Closed sections across the fixture last between a tenth and nine tenths of
// its length (its ends shrink to a point), 400 points each.
void NurbsFitSections(TSysSplineList& Sections) {
  const lastfix::TLastOptions options;
  for (int j = 0; j < kNurbsFitSections; ++j) {
    const double s = 0.1 + 0.8 * j / (kNurbsFitSections - 1);
    auto* section = new TSysSpline();
    for (int k = 0; k < 400; ++k)
      section->AddPoint(
          lastfix::detail::ToFloat(lastfix::detail::SurfacePoint(s, 2 * M_PI * k / 400, options), options.Scale));
    section->SetClosed(true);
    Sections.Add(section);
  }
}

void NurbsFitSettings(TqeNurbsSurface& surface) {
  surface.DegreeU = surface.DegreeV = kNurbsFitDegree;
  surface.SamplesU = kNurbsFitSamples;
  surface.SpansU = surface.SpansV = kNurbsFitSpans;
}

TColgp_Array2OfPnt OcctGrid(const TSysObjectBSplineSurfaceFit& Fit) {
  TColgp_Array2OfPnt grid(1, Fit.GridWidth, 1, Fit.GridHeight);
  for (int i = 0; i < Fit.GridWidth; ++i)
    for (int j = 0; j < Fit.GridHeight; ++j) {
      const TVector3f p = Fit.GetPoint(i, j);
      grid.SetValue(i + 1, j + 1, gp_Pnt(p.X, p.Y, p.Z));
    }
  return grid;
}

Handle(Geom_BSplineSurface) OcctFit(const TColgp_Array2OfPnt& Grid, double Tolerance) {
  GeomAPI_PointsToBSplineSurface fit(Grid, kNurbsFitDegree, kNurbsFitDegree, GeomAbs_C2, Tolerance);
  return fit.IsDone() ? fit.Surface() : Handle(Geom_BSplineSurface)();
}

// Our surface as OCCT's, so that both are measured by the same projection.
Handle(Geom_BSplineSurface) OcctCopy(const TSysObjectBSplineSurfaceFit& Fit) {
  auto knots = [](const std::vector<float>& all, TColStd_Array1OfReal*& values, TColStd_Array1OfInteger*& counts) {
    std::vector<double> distinct;
    std::vector<int> multiplicity;
    for (float k : all) {
      if (!distinct.empty() && std::fabs(distinct.back() - k) < 1e-7) {
        ++multiplicity.back();
      } else {
        distinct.push_back(k);
        multiplicity.push_back(1);
      }
    }
    values = new TColStd_Array1OfReal(1, int(distinct.size()));
    counts = new TColStd_Array1OfInteger(1, int(distinct.size()));
    for (size_t i = 0; i < distinct.size(); ++i) {
      values->SetValue(int(i) + 1, distinct[i]);
      counts->SetValue(int(i) + 1, multiplicity[i]);
    }
  };
  TColStd_Array1OfReal *uk = nullptr, *vk = nullptr;
  TColStd_Array1OfInteger *um = nullptr, *vm = nullptr;
  knots(Fit.KnotsU, uk, um);
  knots(Fit.KnotsV, vk, vm);
  TColgp_Array2OfPnt poles(1, Fit.CountU, 1, Fit.CountV);
  for (int i = 0; i < Fit.CountU; ++i)
    for (int j = 0; j < Fit.CountV; ++j) {
      const TVector3f& p = Fit.GetControlPoint(i, j);
      poles.SetValue(i + 1, j + 1, gp_Pnt(p.X, p.Y, p.Z));
    }
  Handle(Geom_BSplineSurface) surface;
  try {
    surface = new Geom_BSplineSurface(poles, *uk, *vk, *um, *vm, Fit.DegreeU, Fit.DegreeV);
  } catch (...) {
    std::fprintf(stderr, "our surface does not convert to OCCT's (knots and poles disagree)\n");
  }
  delete uk;
  delete vk;
  delete um;
  delete vm;
  return surface;
}

double LargestProjectedDeviation(const TColgp_Array2OfPnt& Grid, const Handle(Geom_BSplineSurface) & Surface) {
  if (Surface.IsNull()) return -1;
  double worst = 0;
  for (int i = Grid.LowerRow(); i <= Grid.UpperRow(); ++i)
    for (int j = Grid.LowerCol(); j <= Grid.UpperCol(); ++j) {
      GeomAPI_ProjectPointOnSurf projection(Grid.Value(i, j), Surface);
      if (projection.NbPoints() == 0) return -1;
      worst = std::max(worst, projection.LowerDistance());
    }
  return worst;
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = benchmeter::TakeArguments(argc, argv, 5);
  TSysSplineList sections;
  NurbsFitSections(sections);

  TqeNurbsSurface reference;
  NurbsFitSettings(reference);
  std::unique_ptr<TSysObjectBSplineSurfaceFit> ours(reference.FitSurface(sections, false, 100));
  if (!ours) {
    std::fprintf(stderr, "our fit failed\n");
    return 1;
  }
  const TColgp_Array2OfPnt grid = OcctGrid(*ours);
  const double oursAtParameters = ours->GridFitError();
  const double oursProjected = LargestProjectedDeviation(grid, OcctCopy(*ours));
  const double sameTolerance = std::max(oursAtParameters, 1e-6);
  Handle(Geom_BSplineSurface) occtSame = OcctFit(grid, sameTolerance);
  Handle(Geom_BSplineSurface) occtDefault = OcctFit(grid, 1e-3);
  if (occtSame.IsNull() || occtDefault.IsNull()) {
    std::fprintf(stderr, "OCCT's fit failed\n");
    return 1;
  }
  std::printf("grid %d x %d, degree %d; ours %d x %d control points (%d x %d spans)\n", ours->GridWidth,
              ours->GridHeight, kNurbsFitDegree, ours->CountU, ours->CountV, kNurbsFitSpans, kNurbsFitSpans);
  std::printf("largest deviation of the grid: ours %.6f at the grid's parameters, %.6f by projection\n",
              oursAtParameters, oursProjected);
  std::printf("  OCCT at tolerance %.6f: %.6f by projection, %d x %d control points\n", sameTolerance,
              LargestProjectedDeviation(grid, occtSame), occtSame->NbUPoles(), occtSame->NbVPoles());
  std::printf("  OCCT at tolerance 0.001: %.6f by projection, %d x %d control points\n",
              LargestProjectedDeviation(grid, occtDefault), occtDefault->NbUPoles(), occtDefault->NbVPoles());

  auto oursRun = [&sections](benchmeter::TMeter& meter) {
    TqeNurbsSurface surface;
    NurbsFitSettings(surface);
    meter.Start();
    std::unique_ptr<TSysObjectBSplineSurfaceFit> fit(surface.FitSurface(sections, false, 100));
    meter.Stop();
    benchmark::DoNotOptimize(fit.get());
  };
  auto occtRun = [&grid](double tolerance) {
    return [&grid, tolerance](benchmeter::TMeter& meter) {
      meter.Start();
      Handle(Geom_BSplineSurface) surface = OcctFit(grid, tolerance);
      meter.Stop();
      benchmark::DoNotOptimize(surface.get());
    };
  };
  auto warm = [](auto work) {
    return [work] {
      benchmeter::TMeter meter;
      work(meter);
      return meter.Seconds;
    };
  };
  benchmeter::PrintComparison(
      "FitSurface on 60 x 60 points of last sections against OCCT's GeomAPI_PointsToBSplineSurface (degree 3)",
      benchmeter::Interleave(rounds, {{"ours warm", warm(oursRun)},
                                      {"OCCT same accuracy warm", warm(occtRun(sameTolerance))},
                                      {"OCCT tolerance 0.001 warm", warm(occtRun(1e-3))},
                                      benchmeter::Fresh("ours fresh", oursRun),
                                      benchmeter::Fresh("OCCT same accuracy fresh", occtRun(sameTolerance)),
                                      benchmeter::Fresh("OCCT tolerance 0.001 fresh", occtRun(1e-3))}),
      // OCCT's time over ours, warm over warm and fresh over fresh.
      {{"OCCT same accuracy warm", "ours warm"},
       {"OCCT tolerance 0.001 warm", "ours warm"},
       {"OCCT same accuracy fresh", "ours fresh"},
       {"OCCT tolerance 0.001 fresh", "ours fresh"}});
  return 0;
}
