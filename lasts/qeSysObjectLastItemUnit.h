#pragma once
// A prepared last turned into trimmed B-spline surfaces for exchange files:
// from the last's named curves (inTopCrv, outTopCrv, inFeathCrv, outFeathCrv,
// centreCrv, heelCrv, opticalCentreCrv) further curves are derived, every
// patch gets rows of plane sections of the mesh, a surface is fitted through
// them (lasts/qeNurbsSurfaceUnit.h) and trimmed by a loop of the curves, and
// the work model is left holding only the surfaces. Failures are
// ELastItemError with English messages; Execute turns them into -1 and
// ErrorText.

#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Exceptions.h"
#include "platform/ObjectRoot.h"
#include "platform/StringList.h"

class TGauge;
class TSysModel;
class TSysSpline;
class TSysSplineList;
class TqeNurbsSurface;

WB_DECLARE_EXCEPTION(ELastItemError, Exception);

class TqePrivateBaseClass : public TObject {
 public:
  // May stay nil: then no progress is shown.
  TGauge* Gauge = nullptr;
  TSysModel* InputModel = nullptr;
  TSysModel* WorkModel = nullptr;
};

class TqeSysObjectBaseItem : public TqePrivateBaseClass {
 public:
  TqeSysObjectBaseItem();
  ~TqeSysObjectBaseItem() override;
  TqeSysObjectBaseItem(const TqeSysObjectBaseItem&) = delete;
  TqeSysObjectBaseItem& operator=(const TqeSysObjectBaseItem&) = delete;

  virtual void GetRequiredSplineNames(TStringList& List) = 0;
  // 0 on success, -1 on failure.
  virtual int32_t Execute() = 0;

  int32_t DegreeU = 3;
  int32_t DegreeV = 3;
  int32_t DataPointsU = 20;
  int32_t DataPointsV = 20;
  int32_t PatchesU = 10;
  int32_t PatchesV = 10;
  uint8_t ExtractionMethod = 4;
  std::unique_ptr<TStringList> RequiredSplines;
  std::unique_ptr<TSysSplineList> Curves;
  std::unique_ptr<TSysSplineList> Rows;
  std::unique_ptr<TqeNurbsSurface> Surface;
};

class TqeSysObjectLastItem : public TqeSysObjectBaseItem {
 public:
  TqeSysObjectLastItem();
  ~TqeSysObjectLastItem() override;

  // The whole extraction: the work model (a copy of the input model when
  // both are given) ends holding only the trimmed surfaces. Surfaces added
  // before a failure stay. Method 4 gives four patches, method 5 nine.
  int32_t Execute() override;
  // Raises "extraction method not defined" unless the method is 4 or 5.
  void GetRequiredSplineNames(TStringList& List) override;
  // "spline name list is empty", else "specified spline (<name>) is not
  // available in model" for the first name the work model lacks.
  void CheckRequiredSplines();
  // Curves := copies of the required curves, each (the model's own too)
  // turned to start at its end nearer Reference.
  void CopyRequiredSplines(const TVector3f& Reference);
  void ConfigureSurface();

  // The row builders, public for the tests that count their planes: each
  // appends rows (new curves) to Rows. Side 0 is the first side (W = Up x
  // Along), 1 the second.
  void SideRows(int32_t Side, const TSysSpline& GuideA, const TSysSpline& Mid, const TSysSpline& GuideB);
  void LadderRows(const TSysSpline& A, const TSysSpline& B, const TSysSpline& Mid);
  void AddEndRows(const TSysSpline& Mid, int32_t Count, float Step);
  void ExtendRows(int32_t Count, float Step);
  // The nine-patch rows (Side as for SideRows).
  void FeatherBandRows(int32_t Side);
  void TopBandRows(int32_t Side);
  void BottomRows();
  void TopCapRows();
  void ToeCapRows();
  // The planes SideRows tried in its three stages (fan, middle, toe).
  int32_t SideFanPlanes = 0;
  int32_t SideMiddlePlanes = 0;
  int32_t SideToePlanes = 0;

  float OffsetDistance = 1.0f;
  TVector3f Up{0, 1, 0};
  TVector3f Along{1, 0, 0};
  TVector3f ToePoint{}, HeelPoint{}, TopFrontPoint{}, TopBackPoint{};
  TVector3f CentreTop10{}, CentreTop90{};
  TVector3f Optical10{}, Optical90{}, Optical66{}, Optical70{}, Optical80{};
  TVector3f ToeUpPoint{}, ToeInwPoint{}, HeelUpPoint{}, HeelInwPoint{};
  std::string ErrorText;

 private:
  void CommonStart();
  void PrepareCurves();
  void BuildFourPatches();
  void PrepareNinePatchCurves();
  void BuildNinePatches();
  // A closed offset of the closed curve K by D, inward (in the surface, along
  // Up x the tangent) or upward, projected and smoothed; added to Curves.
  void AddOffsetCurve(const TSysSpline& K, float D, bool Upward, const char* Name);
  // The rows between the crossings of the two guides with the planes of a
  // fan and a middle run (FeatherBandRows and TopBandRows). A centre outside
  // either guide seen from above is moved halfway from the inner guide's
  // middle to its end on that side.
  void BandRows(int32_t Side, const TSysSpline& GuideA, const TSysSpline& GuideB, TVector3f HeelCentre,
                int32_t HeelPlanes, TVector3f MiddleTo, int32_t MiddleQ, TVector3f ToeCentre, int32_t ToePlanes);
  // Rows between the points at equal fractions of two curves.
  void PairRows(const TSysSpline& First, const TSysSpline& Second);
  // One patch: its trim loop from Curves by name with (UStart, UEnd,
  // VStart, VEnd) each, the first curve turned to start nearer FirstFrom,
  // and the surface through Rows added to the work model.
  struct TLoopCurve {
    const char* Name;
    float U0, U1, V0, V1;
  };
  void AddPatch(const TLoopCurve* Loop, int32_t Count, const TVector3f* FirstFrom, const char* Missing, int32_t Patches,
                bool Project = false);
  // Curves: its curve of that name replaced by (or given) a new one.
  void SetCurve(const char* Name, TSysSpline* Curve);
  void SetProgress(int32_t Value);
  TSysSpline* NamedCurve(const char* Name) const;
};
