/*
 * Fits a template to the scan in stages that share the scan and the loaded template. The template
 * copy yields a first matrix and leaves the template's splines on the scan; ICP then refines the
 * inverse of that matrix against the template's register band. The offset rebuilds the scan last,
 * so the three splines to be kept are copied before it and appended after it.
 */
#include "scanproc/registration/RegisterTemplateBySplinesUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/voTemplateOffsetComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Exceptions.h"
#include "platform/Gauge.h"
#include "scanproc/registration/puICPRegisterComponentA.h"
#include "scanproc/registration/puTemplateCopyComponentA.h"

namespace {

// Owns a spline copy, so that an exception before the final hand-over does not leak it.
struct TSplineCopy {
  explicit TSplineCopy(TSysSpline* S) : Spline(S) {}
  ~TSplineCopy() { TSysSpline::FreeSpline(Spline); }
  TSplineCopy(const TSplineCopy&) = delete;
  TSplineCopy& operator=(const TSplineCopy&) = delete;
  // Hands the spline over; the copy no longer frees it.
  TSysSpline* Release() { return std::exchange(Spline, nullptr); }
  TSysSpline* Spline;
};

// A copy (with its tube) of Model's spline Name; raises when there is none.
TSysSpline* CopyTemplateSpline(const TSysModel& Model, const char* Name) {
  const TSysSpline* s = Model.Splines->FindByName(Name);
  if (s == nullptr) throw Exception(std::string("Template Spline ") + Name + " was not found on template model");
  return TSysSpline::CreateCopy(*s, true);
}

class TProgress {
 public:
  TProgress(TGauge* Gauge, int32_t Start, int32_t End) : gauge_(Gauge), start_(Start), end_(End) {}
  // Percent is clamped and an end below the start counts as zero width, so the result never falls
  // below the start. For a range of 20 to 80, 50 percent gives 20 + 30 = 50.
  int32_t At(double Percent) const {
    const double p = std::clamp(Percent, 0.0, 100.0);
    return start_ + static_cast<int32_t>(std::nearbyint(std::max(0, end_ - start_) * p / 100.0));
  }
  void Report(double Percent) const {
    if (gauge_ != nullptr) gauge_->SetProgress(At(Percent));
  }
  int32_t Current() const { return gauge_ != nullptr ? gauge_->GetProgress() : start_; }
  // The gauge and the slice from the current position to Percent for Inner.
  void Share(TOperationComponent& Inner, double Percent) const {
    // The slice starts where the gauge stands, so consecutive steps join without a jump back.
    Inner.ProgressGauge = gauge_;
    Inner.ProgressStart = Current();
    Inner.ProgressEnd = At(Percent);
  }

 private:
  TGauge* gauge_;
  int32_t start_, end_;
};

}  // namespace

void RegisterTemplateBySplines(TSysModel& Model, const std::string& TemplateFile, bool Mirror, int32_t ReduceFacets,
                               TGauge* Gauge, int32_t ProgressStart, int32_t ProgressEnd, TMatrix4x4f& M) {
  // Set first, so that a raise further down leaves the caller an identity and not an old
  // transform.
  M = IdentityMatrix4x4f;
  const TProgress progress(Gauge, ProgressStart, ProgressEnd);
  progress.Report(0);
  auto templ = std::make_unique<TSysModel>();
  templ->LoadFromFile(TemplateFile, nullptr, 0, 100, false);
  progress.Report(1);

  TMatrix4x4f m0 = IdentityMatrix4x4f;
  {
    TpuTemplateCopyComponentA copy;
    copy.TemplateModel = templ.get();
    copy.OModel = &Model;
    copy.Mirror = Mirror;
    progress.Share(copy, 60);
    copy.Execute();
    m0 = copy.Matrix;
  }

  const TSysSpline* centre = Model.Splines->FindByName("CenterLineDot");
  if (centre == nullptr) throw Exception("Template Spline CenterLineDot was not found on template model");
  TSplineCopy centreCopy(TSysSpline::CreateCopy(*centre, true));

  // The refinement looks only at the band of the template between its two
  // register cuts, where template and scan are meant to agree.
  {
    // Both curves are copied before the first cut, because the cuts change the model that owns
    // them.
    TSplineCopy top(CopyTemplateSpline(*templ, "RegisterCutTop"));
    TSplineCopy bottom(CopyTemplateSpline(*templ, "RegisterCutBottom"));
    progress.Report(61);
    top.Spline->CutModel(templ.get());
    progress.Report(65);
    bottom.Spline->CutModel(templ.get());
    progress.Report(70);
  }
  // Fetched ahead of the offset, so a missing spline raises before the scan is rebuilt.
  TSplineCopy topCopy(CopyTemplateSpline(Model, "RegisterCutTop"));
  TSplineCopy bottomCopy(CopyTemplateSpline(Model, "RegisterCutBottom"));

  TMatrix4x4f inverse = m0;
  MatrixInvert4x4f(inverse);
  {
    // The ICP works on a moved copy; the scan itself stays in its own frame. The inverse brings
    // the copy into the template's frame, and M therefore applies the inverse first and the ICP's
    // correction second.
    TSysModel work;
    work.Assign(Model, 0, false);
    work.TransformBy(inverse, true);
    TpuICPRegisterComponentA icp;
    icp.OModel = &work;
    icp.DestinationModel = templ.get();
    icp.Iterations = 5;
    icp.SetMaxRotation(35);
    icp.SetMaxTranslation(10);
    progress.Share(icp, 80);
    icp.Execute();
    M = MatrixMultiply4x4f(icp.Matrix, inverse);
  }
  templ.reset();

  {
    TvoTemplateOffsetComponentA offset;
    offset.OModel = &Model;
    offset.PostSmoothing = false;
    // A model of 50000 facets is reduced for a budget of 40000 but not for one of 60000.
    offset.Reduce = ReduceFacets < Model.Facets.Count;
    offset.SetReduceFacets(ReduceFacets);
    offset.ProgressGauge = Gauge;
    offset.ProgressStart = progress.Current();
    offset.ProgressEnd = ProgressEnd;
    offset.Execute();
  }

  Model.Splines->Add(centreCopy.Release());
  Model.Splines->Add(topCopy.Release());
  Model.Splines->Add(bottomCopy.Release());
  Model.Splines->Visible = false;
}
