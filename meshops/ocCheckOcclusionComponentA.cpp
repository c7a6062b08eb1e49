/*
 * Decides for each scan point whether its camera could have seen it, and deletes those whose sight
 * line the mesh itself crosses. Execute prepares the output model, Run sets up laser and camera
 * positions in scanner coordinates, and the passes alternate MarkAndCollect with DeleteTrusted. A
 * vertex carries its state through a run: the verified bit in Flags, and in LinkTarget the facet
 * that blocks it. Each deletion also takes facets away, so the next pass may find a sight line
 * open that was blocked before.
 */
#include "meshops/ocCheckOcclusionComponentA.h"

#include <cmath>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/ScannerCalibrationService.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "model/search/SysSearchCubes.h"
#include "platform/Exceptions.h"

WB_REGISTER_CLASS(TocCheckOcclusionComponentA);

namespace {

// This bit is cleared when a run starts, not when it ends, so vertices still carry it afterwards.
constexpr uint32_t kVerified = 0x40;
// Colours as stored, red in the low byte.
constexpr uint32_t kMarkerYellow = 0xFFFF00;
constexpr uint32_t kMarkerMagenta = 0xFF00FF;
constexpr uint32_t kMarkerBlue = 0xFF0000;
constexpr uint32_t kMarkerGreen = 0x00FF00;
constexpr uint32_t kMarkerDarkGreen = 0x8000;
constexpr uint32_t kBlockedRed = 255;

TVector3f ToF(const TVector3d& p) { return Vector3dTo3f(p); }
TVector3d ocCheckOcclusionComponentAToD(const TVector3f& p) { return Vector3fTo3d(p); }

// Worked out from the corners, not read from the facet. A facet without area gives the zero
// vector, whose dot product with a sight line is 0, so HasGrazingFacet counts it as grazing and
// its points get the full sight test.
TVector3f UnitFacetNormal(const TSysFacet& F) {
  const TVector3f a = F.Vertex[0]->Position(), b = F.Vertex[1]->Position(), c = F.Vertex[2]->Position();
  const TVector3f n = VectorCross3f(VectorSub3f(b, a), VectorSub3f(c, a));
  const float l = VectorLength3f(n);
  return l > 0 ? VectorScale3f(n, 1 / l) : TVector3f{};
}

}  // namespace

TocCheckOcclusionComponentA::TocCheckOcclusionComponentA() = default;
TocCheckOcclusionComponentA::~TocCheckOcclusionComponentA() = default;

int32_t TocCheckOcclusionComponentA::Execute() {
  if (!OModel) {
    MessageText = "output model is nil";
    SetProgressPercent(100);
    return -1;
  }
  const int32_t result = RunGuarded([&] {
    if (IModel) {
      OModel->Clear();
      OModel->Assign(*IModel);
    }
    // The facets around a vertex are reached through these links, both for the grazing test and
    // for the facet count in MarkAndCollect.
    if (!OModel->LinksBuilt) OModel->BuildVertexFacetLinks(true);
    SetProgressPercent(0);
    Run(*OModel);
    MessageText.clear();
  });
  // A calibration loaded for this run is not kept for the next one, which
  // may name another file.
  ownedCalibration_.reset();
  calibration_ = nullptr;
  SetProgressPercent(100);
  return result;
}

void TocCheckOcclusionComponentA::Run(TSysModel& Model) {
  // Written as a negated range so that a NaN half-width is refused too.
  if (!(LaserHalfWidth > 0 && LaserHalfWidth < 5))
    throw Exception("Invalid laser half-width (must be strictly between 0 and 5)");
  SetUpGeometry();
  for (TSysVertex* v : Model.Vertices) {
    v->LinkTarget = nullptr;
    v->Tag = -1;
    v->VertexColor = 0;
  }
  candidates_.clear();
  passCount_ = 0;
  if (DebugIterations == -1) {
    Model.Vertices.AndFlags(~kVerified);
    int32_t previous = -1;
    for (;;) {
      const int32_t count = MarkAndCollect(Model);
      ++passCount_;
      // A pass leaves every point with scan data either verified or a candidate, and verified
      // points stay so. Later candidates therefore come only from the present ones, and the count
      // cannot grow. With counts 12, 9, 9 the loop stops in the third pass, and the 9 still
      // blocked are deleted below whatever their blocking facets' corners are.
      if (count == 0 || count == previous) break;
      DeleteTrusted(Model);
      previous = count;
    }
    for (TSysVertex* v : candidates_) Model.DeleteVertex(v, false);
    // The pointers name deleted vertices by now, so Candidates() is empty after a normal run.
    candidates_.clear();
    if (DebugSteps == -1)
      for (TSysVertex* v : Model.Vertices)
        if (TExtendedScanData* d = ExtendedScanDataOf(v)) d->ScanQuality = kOcclusionCheckedQuality;
  } else {
    DebugRun(Model);
  }
  // LinkTarget still names facets, which may be cleared just below. VertexColor is left alone so
  // that the debug colours survive.
  for (TSysVertex* v : Model.Vertices) {
    v->LinkTarget = nullptr;
    v->Tag = -1;
  }
  if (!OcclusionCheckKeepFacets) {
    Model.FreeVertexFacetLinks();
    Model.FreeEdgeList();
    Model.Facets.Clear();
  }
}

void TocCheckOcclusionComponentA::SetUpGeometry() {
  calibration_ = Calibration;
  if (!calibration_) {
    ownedCalibration_ = ScannerCalibrationLoader()(CalibFile);
    calibration_ = ownedCalibration_.get();
  }
  if (!calibration_->LaserIsValid(0)) throw Exception("The calibration has no valid laser model");
  laserNormal_ = VectorNormalize3d(calibration_->LaserNormal(0));
  const TVector3d s = calibration_->LaserPositionWorld(0);
  laserSource_ = ToF(s);
  // The two edges of the laser line are modelled as two sources, shifted along the laser plane's
  // normal by the half-width, 0.65 to either side by default.
  laserMinus_ = ToF(VectorSub3d(s, VectorScale3d(laserNormal_, LaserHalfWidth)));
  laserPlus_ = ToF(VectorAdd3d(s, VectorScale3d(laserNormal_, LaserHalfWidth)));
  for (int32_t k = 0; k < 2; ++k) {
    cameraValid_[k] = calibration_->CameraIsValid(k);
    if (!cameraValid_[k]) continue;
    TVector3d c;
    calibration_->GetCameraPosition(k, c);
    cameras_[k] = ToF(c);
  }
  // One valid camera is enough to start. A point that needs the other one makes CameraInObject
  // throw later, which ends the run.
  if (!cameraValid_[0] && !cameraValid_[1]) throw Exception("The calibration has no valid camera 0 or 1");
}

TVector3f TocCheckOcclusionComponentA::CameraInObject(const TExtendedScanData& D, int32_t& Camera) {
  // Bit 0 of the mask wins: masks 1 and 3 give camera 0, while 2, and also 0, give camera 1. The
  // position is converted per point because it depends on the point's own axis position.
  Camera = (D.GetCameraMask() & 1) != 0 ? 0 : 1;
  if (!cameraValid_[Camera]) throw Exception("Camera " + std::to_string(Camera) + " of the calibration is not valid");
  TVector3d o;
  calibration_->ScannerToObject(ocCheckOcclusionComponentAToD(cameras_[Camera]), D.GetAxisPosition(), o);
  return ToF(o);
}

bool TocCheckOcclusionComponentA::HasGrazingFacet(const TSysVertex& V, const TVector3f& Cam,
                                                  TSysFacet** Grazing) const {
  // With the default threshold of 0.4 a facet is grazing when its normal stands more than about 66
  // degrees off the sight line, on either side, as the sign is dropped. The first such facet ends
  // the search.
  const TVector3f e = VectorNormalize3f(VectorSub3f(Cam, V.Position()));
  for (TSysFacet* f : FacetsOf(&V))
    if (std::fabs(VectorDot3f(UnitFacetNormal(*f), e)) < OcclusionCheckDotProdThresh) {
      if (Grazing) *Grazing = f;
      return true;
    }
  return false;
}

TSysFacet* TocCheckOcclusionComponentA::SightBlocked(TSysModel& Model, const TVector3f& P, const TVector3f& Cam) const {
  const TVector3f to = VectorSub3f(Cam, P);
  const float l = VectorLength3f(to);
  // The search starts a little way along the line, since the facets that meet at P would otherwise
  // be hit at P itself. A camera no farther off than that step counts as unblocked, and for a step
  // of zero or more this also keeps the division below from a zero length.
  if (!(l > OcclusionCheckInitStep)) return nullptr;
  const TVector3f e = VectorScale3f(to, 1 / l);
  TSysFacet* facet = nullptr;
  TVector3f hit;
  Model.Facets.GetSearchCube()->IntersectLine(P, e, OcclusionCheckInitStep, l, facet, hit);
  return facet;
}

// Ps is in scanner coordinates and the answer in object coordinates. Point and source are shifted
// by the same offset, so the edge ray runs parallel to the ray through the point itself.
TVector3f TocCheckOcclusionComponentA::LaserEdgePoint(TSysModel& Model, const TVector3d& Ps, const TExtendedScanData& D,
                                                      int32_t Sigma) {
  const TScanAxisPosition pos = D.GetAxisPosition();
  const TVector3d d = VectorNormalize3d(VectorSub3d(Ps, ocCheckOcclusionComponentAToD(laserSource_)));
  const TVector3d side = VectorScale3d(laserNormal_, Sigma * static_cast<double>(LaserHalfWidth));
  const TVector3d pe = VectorAdd3d(Ps, side);
  TVector3d q, far, source;
  calibration_->ScannerToObject(pe, pos, q);
  // The search runs from halfway between source and edge point to 25 units behind the edge point:
  // for a point 300 units from the source, from 150 to 325. Surface in front of the point is thus
  // found as well as surface behind it.
  calibration_->ScannerToObject(VectorAdd3d(pe, VectorScale3d(d, 25)), pos, far);
  calibration_->ScannerToObject(ocCheckOcclusionComponentAToD(Sigma > 0 ? laserPlus_ : laserMinus_), pos, source);
  const TVector3f m = ToF(VectorScale3d(VectorAdd3d(q, source), 0.5));
  const TVector3f toFar = VectorSub3f(ToF(far), m);
  const float l = VectorLength3f(toFar);
  if (l > 0) {
    TSysFacet* facet = nullptr;
    TVector3f hit;
    Model.Facets.GetSearchCube()->IntersectLine(m, VectorScale3f(toFar, 1 / l), 0, l, facet, hit);
    if (facet) return hit;
  }
  // Without a surface on the ray, the shifted point itself stands in for the edge point.
  return ToF(q);
}

TSysFacet* TocCheckOcclusionComponentA::TestPoint(TSysModel& Model, TSysVertex& V, const TExtendedScanData& D,
                                                  const TVector3f& Cam, int32_t& Side, TVector3f& Edge) {
  // Side stays 0, and Edge unset, when the sight from the point itself is blocked. Callers may
  // read Edge only when Side is not 0.
  Side = 0;
  if (TSysFacet* f = SightBlocked(Model, V.Position(), Cam)) return f;
  TVector3d ps;
  calibration_->ObjectToScanner(ocCheckOcclusionComponentAToD(V.Position()), D.GetAxisPosition(), ps);
  int32_t camera = 0;
  // Called for the camera's index only; its position in object coordinates is already in Cam.
  CameraInObject(D, camera);
  // The laser edge on the camera's side of the point is tested first. For a point that is seen,
  // Side and Edge end up describing the opposite edge.
  const int32_t first =
      VectorDot3d(laserNormal_, VectorSub3d(ocCheckOcclusionComponentAToD(cameras_[camera]), ps)) > 0 ? 1 : -1;
  for (const int32_t sigma : {first, -first}) {
    Side = sigma;
    Edge = LaserEdgePoint(Model, ps, D, sigma);
    if (TSysFacet* f = SightBlocked(Model, Edge, Cam)) return f;
  }
  return nullptr;
}

int32_t TocCheckOcclusionComponentA::MarkAndCollect(TSysModel& Model) {
  candidates_.clear();
  // Only the first vertex is checked here, and an empty model fails as well. Later vertices
  // without scan data are passed over, becoming neither verified nor candidates.
  if (Model.Vertices.First == nullptr || !ExtendedScanDataOf(Model.Vertices.First))
    throw Exception("Failed to triangulate points. No extended scan data assigned to points.");
  for (TSysVertex* v : Model.Vertices) {
    TExtendedScanData* d = ExtendedScanDataOf(v);
    if (!d) continue;
    // Points stamped by an earlier run get the verified bit without a test, so they count as good
    // corners in DeleteTrusted.
    if (d->ScanQuality == kOcclusionCheckedQuality || (v->Flags & kVerified) != 0) {
      v->Flags |= kVerified;
      continue;
    }
    int32_t camera = 0;
    const TVector3f cam = CameraInObject(*d, camera);
    // The cheap way out: a point whose facets all face the camera well enough is taken as seen
    // without a line search. A point without facets has nothing to judge by and goes on to the
    // sight tests.
    if (FacetCountOf(v) > 0 && !HasGrazingFacet(*v, cam, nullptr)) {
      v->Flags |= kVerified;
      continue;
    }
    int32_t side = 0;
    TVector3f edge;
    if (TSysFacet* blocking = TestPoint(Model, *v, *d, cam, side, edge)) {
      v->LinkTarget = blocking;
      candidates_.push_back(v);
    } else {
      v->Flags |= kVerified;
    }
  }
  return static_cast<int32_t>(candidates_.size());
}

// Must follow MarkAndCollect directly, while the facets in LinkTarget still exist. Corners are
// counted once the whole pass is over, so the result does not hang on the order of the vertices.
// With the default of 2, a facet with corners verified, verified, blocked is enough to delete the
// point.
void TocCheckOcclusionComponentA::DeleteTrusted(TSysModel& Model) {
  std::vector<TSysVertex*> trusted, rest;
  for (TSysVertex* v : candidates_) {
    const auto* f = static_cast<const TSysFacet*>(v->LinkTarget);
    int32_t good = 0;
    for (TSysVertex* c : f->Vertex) good += (c->Flags & kVerified) != 0;
    (good >= NumOfGoodVeInFa ? trusted : rest).push_back(v);
  }
  // Decided first, deleted after: a deletion takes facets that other
  // candidates name as their blocking facet.
  for (TSysVertex* v : trusted) Model.DeleteVertex(v, false);
  candidates_ = std::move(rest);
}

void TocCheckOcclusionComponentA::DebugRun(TSysModel& Model) {
  Model.Vertices.AndFlags(~kVerified);
  int32_t previous = -1;
  // The same passes as in a normal run, but capped, and the candidates left at the end are neither
  // deleted nor stamped. A limit of 0 goes straight to the drawing.
  for (int32_t i = 0; i < DebugIterations; ++i) {
    const int32_t count = MarkAndCollect(Model);
    ++passCount_;
    if (count == 0 || count == previous) break;
    DeleteTrusted(Model);
    previous = count;
  }
  // The run of vertices to draw: pass over DebugSteps runs of one scan line
  // and sub-scan.
  TSysVertex* v = Model.Vertices.First;
  for (int32_t step = 0; step < DebugSteps && v; ++step) {
    const TExtendedScanData* d0 = ExtendedScanDataOf(v);
    if (!d0) break;
    const uint16_t line = d0->GetScanLine();
    const int32_t subscan = d0->GetSubscan();
    while (v) {
      const TExtendedScanData* d = ExtendedScanDataOf(v);
      if (!d || d->GetScanLine() != line || d->GetSubscan() != subscan) break;
      v = v->Next;
    }
  }
  if (!v || !ExtendedScanDataOf(v)) return;
  const uint16_t line = ExtendedScanDataOf(v)->GetScanLine();
  // Gathered before anything is drawn, because the markers are added as vertices to the same model
  // that is being walked.
  std::vector<TSysVertex*> run;
  for (; v; v = v->Next) {
    const TExtendedScanData* d = ExtendedScanDataOf(v);
    if (!d || d->GetScanLine() != line) break;
    run.push_back(v);
  }
  const auto marker = [&](const TVector3f& p, uint32_t colour) { Model.AddVertex(p)->VertexColor = colour; };
  for (TSysVertex* rv : run) {
    const TExtendedScanData& d = *ExtendedScanDataOf(rv);
    int32_t camera = 0;
    const TVector3f cam = CameraInObject(d, camera);
    const TVector3f p = rv->Position();
    int32_t side = 0;
    TVector3f edge;
    if (TSysFacet* blocking = TestPoint(Model, *rv, d, cam, side, edge)) {
      rv->VertexColor = kBlockedRed;
      rv->LinkTarget = blocking;
      candidates_.push_back(rv);
      // Dividing by 1000 draws only the first tenth of the way to the camera, as 100 closely
      // spaced points.
      for (int32_t i = 1; i <= 100; ++i)
        marker(VectorAdd3f(p, VectorScale3f(VectorSub3f(cam, p), i / 1000.0f)), kMarkerYellow);
      TSysFacet* grazing = nullptr;
      if (HasFacetLinks(rv) && HasGrazingFacet(*rv, cam, &grazing)) {
        const TVector3f n = UnitFacetNormal(*grazing);
        for (int32_t i = 1; i <= 100; ++i) marker(VectorAdd3f(p, VectorScale3f(n, i / 100.0f)), kMarkerMagenta);
      }
    }
    // A side other than 0 means that Edge was computed, which is also so for a point that is seen.
    if (side != 0) {
      const int32_t from = side < 0 ? 3 : 1;
      const uint32_t toEdge = side < 0 ? kMarkerBlue : kMarkerDarkGreen;
      const uint32_t toCamera = side < 0 ? kMarkerGreen : kMarkerYellow;
      for (int32_t i = from; i <= 100; ++i) {
        marker(VectorAdd3f(p, VectorScale3f(VectorSub3f(edge, p), i / 100.0f)), toEdge);
        marker(VectorAdd3f(edge, VectorScale3f(VectorSub3f(cam, edge), i / 1000.0f)), toCamera);
      }
    }
    rv->VertexColor = kMarkerDarkGreen;
  }
}
