#include "meshops/puMorphComponentA.h"

#include <chrono>
#include <cmath>
#include <vector>

#include "geometry/TextureCoordUnit.h"
#include "geometry/VertexEdgeDataUnit.h"
#include "geometry/kuUtilUnit.h"
#include "geometry/pu3DUtilUnit.h"
#include "meshops/puSelfIntersectComponentA.h"
#include "model/core/ibSysTexture.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "model/search/SysSearchCubes.h"
#include "model/search/puFacetIntersectUnit.h"
#include "model/search/puSearchCubeUnit.h"
#include "platform/FormatText.h"

WB_REGISTER_CLASS(TpuMorphComponentA);

namespace {

constexpr uint32_t kCrease = 4;
constexpr uint32_t kPending = 64;

void RecalcFacetNormals(TSysModel& Model) { Model.RecalcNormals(nullptr, /*FacetNormals=*/true, false); }

int32_t CountFolds(TSysModel& Model, float Angle) { return FindSharpEdgeFacets(&Model, 0, Angle)->Count(); }

// Adds the seconds from its making to its end to Total.
class TStageClock {
 public:
  explicit TStageClock(double& Total) : Total(Total), Start(std::chrono::steady_clock::now()) {}
  ~TStageClock() { Total += std::chrono::duration<double>(std::chrono::steady_clock::now() - Start).count(); }
  TStageClock(const TStageClock&) = delete;
  TStageClock& operator=(const TStageClock&) = delete;

 private:
  double& Total;
  std::chrono::steady_clock::time_point Start;
};

int32_t RoundHalfEven(double X) { return static_cast<int32_t>(std::nearbyint(X)); }

void Accept(TSysVertex* V, TvdtMorphData& D) {
  V->Flags &= ~kPending;
  V->SetPosition(VectorAdd3f(D.RestPosition, D.Displacement));
  D.DisplacementLength = VectorLength3f(D.Displacement);
}

// (Value - Lo) / (Hi - Lo), 0 for an empty range (a flat model).
float Normalised(float Value, float Lo, float Hi) { return Hi > Lo ? (Value - Lo) / (Hi - Lo) : 0.0f; }

}  // namespace

TpuMorphComponentA::TpuMorphComponentA() : OwnedTexturedCopy(std::make_unique<TSysModel>()) {
  TexturedCopy = OwnedTexturedCopy.get();
}

TpuMorphComponentA::~TpuMorphComponentA() = default;

void TpuMorphComponentA::ComputeDescriptors(TSysModel& Model, const TpuBoundBox7f& Box) {
  for (TSysVertex* v : Model.Vertices) {
    TvdtMorphData* d = MorphDataOf(v);
    if (!d) continue;
    d->Reset(v, 3);
    const TVector3f p = v->Position();
    const float pos[3] = {p.X, p.Y, p.Z}, n[3] = {d->Normal.X, d->Normal.Y, d->Normal.Z};
    for (int32_t i = 0; i < 3; ++i) {
      d->Descriptor[i] = Normalised(pos[i], Box.Min[i], Box.Max[i]) * PositionWeight;
      d->Descriptor[3 + i] = (n[i] + 1) / 2 * NormalWeight;
    }
    const float c = d->Curvature, lo = Box.Min[6], hi = Box.Max[6];
    float k = 0.0f;
    if (c >= 0)
      k = hi > 0 ? c / hi : 0.0f;
    else
      k = lo < 0 ? -c / lo : 0.0f;
    d->Descriptor[6] = k * CurvatureWeight;
  }
}

int32_t TpuMorphComponentA::ProjectListOntoTarget(bool Smooth, bool NewNormals) {
  int32_t unhit = 0;
  for (TSysVertex* v : VertexList) {
    TvdtMorphData& d = *MorphDataOf(v);
    v->Flags |= kPending;
    if (Smooth) SmoothDisplacement(d, 0);
    if (NewNormals) EstimateVertexNormalWeighted(v, vnwAngle, d.Normal);
    TSysFacet* facet = nullptr;
    TVector3f hit;
    const TVector3f p = v->Position();
    if (TargetModel->Facets.Count > 0 && NearestModelHitAlongLine(p, d.Normal, *TargetModel, facet, hit)) {
      d.ScratchDistance = VectorDistance3f(p, hit);
      d.Displacement = VectorSub3f(hit, d.RestPosition);
    } else {
      d.ScratchDistance = 0.0f;
      v->Flags &= ~kPending;
      ++unhit;
    }
  }
  return unhit;
}

void TpuMorphComponentA::AcceptNearest(int32_t FirstHit, int32_t AcceptBelow) {
  VertexList.Sort([](TSysVertex* a, TSysVertex* b) {
    const float da = MorphDataOf(a)->ScratchDistance, db = MorphDataOf(b)->ScratchDistance;
    return da < db ? -1 : da > db ? 1 : 0;
  });
  for (int32_t k = FirstHit; k < VertexList.Count(); ++k) {
    TSysVertex* v = VertexList.Get(k);
    TvdtMorphData& d = *MorphDataOf(v);
    if (k < AcceptBelow)
      Accept(v, d);
    else
      SmoothDisplacement(d, kPending);
  }
}

void TpuMorphComponentA::ComputeTargets(int32_t ProgressFrom, int32_t ProgressTo) {
  const float a = float(ProgressFrom), span = float(ProgressTo - ProgressFrom);
  TSysModel& source = *OModel;
  SetProgressPercent(a);
  VertexList.Clear();
  for (TSysVertex* v : source.Vertices)
    if (TvdtMorphData* d = MorphDataOf(v)) {
      VertexList.Add(v);
      FindMorphCandidates(*d, v, *TargetCube);
    }
  SetProgressPercent(a + 0.1f * span);
  for (TSysVertex* t : TargetModel->Vertices)
    if (TvdtMorphData* d = MorphDataOf(t)) {
      FindMorphCandidates(*d, t, *SourceCube);
      RegisterReverseCandidates(*d, t);
    }
  SetProgressPercent(a + 0.3f * span);
  for (TSysVertex* v : VertexList) {
    TVector3f t;
    ComputeMorphTarget(*MorphDataOf(v), *TargetModel, t);
    v->SetPosition(t);
  }
  SetProgressPercent(a + 0.4f * span);
  VertexList.Sort([](TSysVertex* x, TSysVertex* y) {
    const float dx = MorphDataOf(x)->DisplacementLength, dy = MorphDataOf(y)->DisplacementLength;
    return dx < dy ? -1 : dx > dy ? 1 : 0;
  });
  SetProgressPercent(a + 0.5f * span);
  for (TSysVertex* v : VertexList) {
    TvdtMorphData& d = *MorphDataOf(v);
    SmoothDisplacement(d, 0);
    d.Neighbourhood = GetVertexRings(v, 1, 0);
  }
  SetProgressPercent(a + 0.6f * span);
  const int32_t unhit = ProjectListOntoTarget(/*Smooth=*/false, /*NewNormals=*/true);
  SetProgressPercent(a + 0.8f * span);
  AcceptNearest(unhit, RoundHalfEven(VertexList.Count() * 0.6));
  SetProgressPercent(a + 0.9f * span);
  SetProgressPercent(float(ProgressTo));
}

void TpuMorphComponentA::Relax(float Percent) {
  const int32_t unhit = ProjectListOntoTarget(/*Smooth=*/true, /*NewNormals=*/false);
  AcceptNearest(unhit, RoundHalfEven(double(Percent) * VertexList.Count() / 100.0));
}

int32_t TpuMorphComponentA::FixFolds() {
  TSysModel& source = *OModel;
  RecalcFacetNormals(source);
  int32_t i = 0;
  auto smoothCorners = [](TPointerList<TSysFacet>& list, bool average) {
    for (TSysFacet* f : list)
      for (TSysVertex* c : f->Vertex)
        if (TvdtMorphData* d = MorphDataOf(c)) {
          if (average)
            AverageRingPosition(*d);
          else
            SmoothDisplacement(*d, 0);
        }
  };
  for (;;) {
    auto list = FindSharpEdgeFacets(&source, 0, FoldAngle);
    for (;;) {
      if (list->IsEmpty() || i >= 50) return list->Count();
      const int32_t before = list->Count();
      smoothCorners(*list, /*average=*/false);
      RecalcFacetNormals(source);
      list = FindSharpEdgeFacets(&source, 0, FoldAngle);
      ++i;
      if (list->Count() == before) break;
    }
    smoothCorners(*list, /*average=*/true);
    RecalcFacetNormals(source);
  }
}

void TpuMorphComponentA::CreateSplineMorphData() {
  if (!OModel->Splines) return;
  for (TSysSpline* s : *OModel->Splines)
    for (TSysVertex* p : s->Points()) {
      auto* d = new TvdtMorphData();
      d->RestPosition = p->Position();
      p->SetData(d);
      TVector3f r;
      MorphPoint(d->RestPosition, r, 1.0f);
      d->Displacement = VectorSub3f(r, d->RestPosition);
      d->DisplacementLength = VectorLength3f(d->Displacement);
    }
}

int32_t TpuMorphComponentA::Execute() {
  RemainingFolds = 0;
  StageSeconds = {};
  if (!OModel || !TargetModel) {
    MessageText = "OModel = nil, OR DModel=nil";
    return -1;
  }
  bool pointCloud = false;
  const int32_t result = RunGuarded([this, &pointCloud] {
    TSysModel& source = PrepareOutputModel();
    if (source.IsPointCloud() || TargetModel->Vertices.Count == 0) {
      pointCloud = true;
      return;
    }
    TSysModel& target = *TargetModel;
    MorphReady = false;
    auto descriptorClock = std::make_unique<TStageClock>(StageSeconds.Descriptors);
    SetProgressPercent(0);
    CreateMorphData(source);
    SetProgressPercent(1);
    CreateMorphData(target);
    SetProgressPercent(2);
    const float ds = FacetCubeDiagonal(source);
    SetProgressPercent(3);
    const float dt = FacetCubeDiagonal(target);
    SetProgressPercent(4);
    MarkMorphCreases(source, 8, 0.03f);

    float lo = 0, hi = 0, mean = 0;
    ComputeCurvature(source, lo, ds / 20, hi, mean, 5, 6);
    SourceCube = std::make_unique<T7DsearchCube>(source, lo, hi);
    ComputeCurvature(target, lo, dt / 20, hi, mean, 8, 9);
    TargetCube = std::make_unique<T7DsearchCube>(target, lo, hi);

    SetProgressPercent(9);
    ComputeDescriptors(source, SourceCube->Box);
    SourceCube->Fill(source);
    SetProgressPercent(10);
    ComputeDescriptors(target, TargetCube->Box);
    TargetCube->Fill(target);
    SetProgressPercent(11);
    descriptorClock.reset();

    {
      TStageClock clock(StageSeconds.Matching);
      ComputeTargets(11, 50);
    }
    target.Vertices.FreeVertexData();

    const int32_t goal = RoundHalfEven(source.Facets.Count * 0.02);
    int32_t i = 0;
    int32_t folds = 0;
    do {
      TStageClock clock(StageSeconds.Relaxation);
      Relax(99);
      Relax(99);
      RecalcFacetNormals(source);
      folds = CountFolds(source, FoldAngle);
      ++i;
      SetProgressPercent(float(50 + 2 * i));
    } while (folds >= goal && i <= 10);

    auto fixFolds = [this, &source] {
      TStageClock clock(StageSeconds.Folds);
      RemainingFolds = FixFolds();
      source.Facets.FreeSearchCube();
      source.Vertices.FreeSearchCube();
    };
    fixFolds();

    SelfIntersectionFinder->IModel = &source;
    auto selfIntersects = [this] {
      TStageClock clock(StageSeconds.SelfIntersections);
      return SelfIntersectionFinder->FindSelfIntersections(/*Store=*/false) >= 1;
    };
    while (i < 20 && selfIntersects()) {
      {
        TStageClock clock(StageSeconds.Relaxation);
        Relax(99);
        Relax(99);
      }
      fixFolds();
      ++i;
      SetProgressPercent(float(50 + 2 * i));
    }
    for (TSysVertex* v : source.Vertices) v->Flags &= ~kPending;

    SetProgressPercent(90);
    RecalcFacetNormals(source);
    SetProgressPercent(92);
    MorphReady = true;
    CreateSplineMorphData();
    MorphSplines(1.0f);
    SetProgressPercent(93);

    if (TextureSource) {
      TexturedCopy->Assign(source);
      TexturedCopy->TextureHandler = TextureSource->TextureHandler;
      if (TexturedCopy->TextureHandler)
        for (TTextureImage* image : TextureSource->Textures)
          TexturedCopy->Textures.push_back(TexturedCopy->TextureHandler->AddImageRef(image));
      TransferTextureCoordinates(*TextureSource, *TexturedCopy, /*OnlyMissing=*/false);
    }
    SetProgressPercent(100);
  });
  SourceCube.reset();
  TargetCube.reset();
  if (result != 0) return result;
  if (pointCloud) {
    MessageText = "cannot operate on point clouds";
    return 1;
  }
  return MorphFoldOutcome(RemainingFolds, MessageText);
}

float FacetCubeDiagonal(TSysModel& Model) {
  if (Model.Facets.Count == 0) return 0.0f;
  const TpuBoundBox3f* box = Model.Facets.GetSearchCube()->GetBoundBox();
  return box ? box->DiagonalLength() : 0.0f;
}

int32_t MorphFoldOutcome(int32_t RemainingFolds, std::string& Message) {
  if (RemainingFolds <= 20) return 0;
  Message = Format("Morph was unable to clean %d errors in mesh", {RemainingFolds});
  return 1;
}
