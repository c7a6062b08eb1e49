#pragma once
// Rounding a sharp edge of a mesh as a rolling ball would: a ball of the
// fillet radius rolled along a closed loop of edge vertices touches the two
// surfaces that meet there; its positions and contacts define an implicit
// fillet surface, onto which the band of mesh around the edge is pulled
// (organically: band selection, refinement, optimisation, decimation and
// swapping; straight: cut along the contact curves, then refinement and
// optimisation), and the band is welded back into the model.
//
// Set IModel, OModel, EdgeVertexPtrList (a closed loop of IModel's
// vertices), Radius and FilletShape; after Execute the result arrays hold
// the edge samples, contacts and ball centres of the final solutions. Every
// failure leaves OModel a copy of IModel and answers -1 with the text. The
// gauge, when given, is shared with the meshing's steps; a cancel through it
// fails the step it stops.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/math/kuImplicitFuncsUnit.h"
#include "foundation/math/voDownhillSimplexUnit.h"
#include "foundation/math/wyMath3DUnit.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Exceptions.h"

class TSearch3D;
class TSysEdgeVertexPtrList;
class TSysFacet;
class TSysModel;
class TSysSpline;
class TSysVertex;

WB_ENUM(TFilletShape, uint8_t, fs_Round, fs_Flat);

using TPointList = std::vector<TVector3d>;

// The text of every failure that a smaller radius may mend.
inline constexpr const char* kFilletFailedText = "Failed to fillet edge. Try with a smaller radius.";

// One ball position; owns the cross sections densified from it to the next.
class TijSolution : public TObject {
 public:
  TijSolution() = default;
  TijSolution(const TijSolution&) = delete;
  TijSolution& operator=(const TijSolution&) = delete;

  // Every field, the sub-solutions deep-copied.
  void Assign(const TijSolution& Source);
  std::unique_ptr<TijSolution> Copy() const;
  // The fields of a cross section (no sub-solutions), for lookups that must
  // not allocate.
  void AssignSection(const TijSolution& Source);
  // normalise((Contact1 - Centre) x (Contact2 - Centre)).
  void UpdatePlaneNormal();

  bool Valid = false;
  TVector3f Centre{};
  TVector3f Contact1{};
  TVector3f Contact2{};
  TVector3f EdgePoint{};
  TVector3f PlaneNormal{};
  int32_t Index1 = 0;
  int32_t Index2 = 0;
  // 2 for a ball between two facets.
  int32_t Kind = 0;
  std::vector<std::unique_ptr<TijSolution>> SubSolutions;
  TSysFacet* Facet1 = nullptr;
  TSysFacet* Facet2 = nullptr;
};

// A ball solution in the 2-D frame of its cross-section plane.
struct Tij2DSolution {
  TVector2f Centre{};
  TVector2f Contact1{};
  TVector2f Contact2{};
};

// A segment of a cross-section contour in the plane's 2-D frame.
class TijLine {
 public:
  TijLine(const TVector2f& AP1, const TVector2f& AP2, bool ABeforeNearest);

  // The signed distance of A (positive on the normal's side): to the foot on
  // the segment when A projects inside it, else to the nearer end point with
  // the sign of the line distance; 3.4e38 when the line distance reaches H.
  float SegmentDistance(const TVector2f& A, float H, TVector2f& Foot) const;

  TVector2f P1{};
  TVector2f P2{};
  // Unit normal (D.Y, -D.X) and unit direction of P1 -> P2.
  TVector2f N{};
  TVector2f D{};
  float Offset = 0;
  // Lies before the contour vertex nearest to the edge sample.
  bool BeforeNearest = false;
};

// The surface of the rolling ball: zero on the fillet between the contact
// curves, measured in the cross section at the point.
class TijImplicitFilletSurface : public TkuImplicitFuncBase {
 public:
  TijImplicitFilletSurface(TFilletShape AShape, TSysModel* AModel);
  ~TijImplicitFilletSurface() override;
  TijImplicitFilletSurface(const TijImplicitFilletSurface&) = delete;
  TijImplicitFilletSurface& operator=(const TijImplicitFilletSurface&) = delete;

  // |X - M| - (|M - Contact1| + |M - Contact2|) / 2 at the cross section of X.
  double Value(const TVector3f& p) override;
  // The pull onto the fillet in the cross section of X: the value and the
  // direction towards the zero set (both 0 outside the sector between the
  // contacts, and for NaN).
  void ValueAndGradient(const TVector3f& p, float& value, TVector3f& gradient) override;

  // Appends a copy.
  void AddSolution(const TijSolution& Solution);
  // The contact curves over Model, made anew from the solutions (owned by
  // the surface). A contact without a facet in reach raises the failure text.
  TSysSpline* ContactSpline1();
  TSysSpline* ContactSpline2();
  // Makes the contact curve, traces it over Model and chains the crossings
  // into CrossingPoints1 (2), oriented like the curve. The trace records stay
  // on Model's facets (freed with FreeFacetIntersectLists); Crossed, when
  // given, receives the facets the curve crosses. Raises the failure text
  // when the trace or the chain fails.
  void SetCrossings1(std::vector<TSysFacet*>* Crossed);
  void SetCrossings2(std::vector<TSysFacet*>* Crossed);
  // Plane normals and crossing indices of the solutions, then the
  // sub-solutions of each solution towards its successor.
  void Densify();
  // The interpolated cross section at X into Section (its sub-solutions
  // untouched); allocates nothing. Raises the failure text when no pair of
  // planes brackets X.
  void FindCrossSection(const TVector3f& X, TijSolution& Section) const;

  TFilletShape FilletShape;
  TPointList CrossingPoints1;
  TPointList CrossingPoints2;
  std::vector<std::unique_ptr<TijSolution>> Solutions;
  std::unique_ptr<TSysSpline> Curve1;
  std::unique_ptr<TSysSpline> Curve2;
  // Not owned; the meshing steps point it at the current work model.
  TSysModel* Model;

 private:
  std::unique_ptr<TSysSpline> MakeContactSpline(bool First);
  void SetCrossings(bool First, std::vector<TSysFacet*>* Crossed);
  void DensifyPair(TijSolution& S, const TijSolution& T);
};

// The objective of the ball optimisation at a centre X (three parameters):
// |X - P|^2 + 1000 ((d1 + R)^2 + (d2 + R)^2), d1 and d2 the signed distances
// to the nearest facets of the two searches.
class TijOffsetSurfaceEvaluation : public TSimplexEvaluationClass {
 public:
  double Evaluate(const TParameterVector& params) override;

  TVector3f EdgePoint{};
  TSearch3D* Search1 = nullptr;
  TSearch3D* Search2 = nullptr;
  float Radius = 0;
  TSysModel* Model = nullptr;
};

class TijFilletComponentA : public TOperationComponent {
  WB_CLASS(TijFilletComponentA, TOperationComponent)
  TijFilletComponentA();
  ~TijFilletComponentA() override;

  // 0 on success; -1 with "OModel = nil", "IModel = nil" or the failure's
  // text, the output then a copy of the input.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The surface of the last run; nil before the first and after a failure
  // that came before it was made.
  TijImplicitFilletSurface* GetSurface() const { return surface_.get(); }

  // The groups of Simplified averaging of Count solutions down to Points:
  // the base index and the members First .. Last - 1 of each group with
  // members.
  struct TSimplifiedGroup {
    int32_t Base;
    int32_t First;
    int32_t Last;
  };
  static std::vector<TSimplifiedGroup> SimplifiedGroups(int32_t Count, int32_t Points);
  // The ball centre at sample P against the facets with unit normals N1, N2
  // through V1, V2 (R behind both, in the plane through P across the edge),
  // pulled back to 4 R from P; false when the facets are parallel or the
  // system is singular.
  static bool BallCentre(const TVector3f& N1, const TVector3f& V1, const TVector3f& N2, const TVector3f& V2,
                         const TVector3f& P, float R, TVector3f& M);

  // The direction the closed loop Loop bends about at its vertex Segment:
  // the first cross product longer than 0.3 of two chords from that vertex,
  // widened round the loop on the side nearer to P first; false once the
  // chords have gone round the whole loop (a loop along a line).
  static bool BendingDirection(const std::vector<TVector3f>& Loop, int32_t Segment, const TVector3f& P, TVector3f& B);

  // Not owned.
  TSysEdgeVertexPtrList* EdgeVertexPtrList = nullptr;
  float Radius = 3.0f;
  // Stored for the feature form; the run does not read it.
  float MinPntDist = 0.1f;
  bool Simplified = true;
  bool Organic = true;
  TFilletShape FilletShape = fs_Round;
  int32_t NumberOfPoints = 20;
  bool OnlyCalcVectors = false;

  std::vector<TVector3f> EdgePoints;
  std::vector<TVector3f> ContactPoints1;
  std::vector<TVector3f> ContactPoints2;
  std::vector<TVector3f> BallCentres;
  std::vector<TVector3f> CrossingPoints1;
  std::vector<TVector3f> CrossingPoints2;

  static void DeclareProperties(TPropertyTable<TijFilletComponentA>& p) {
    WB_FIELD(Radius);
    WB_FIELD(MinPntDist);
    WB_FIELD(Simplified);
    WB_FIELD(Organic);
    WB_FIELD(FilletShape);
    WB_FIELD(NumberOfPoints);
    WB_FIELD(OnlyCalcVectors);
  }

 private:
  class TRun;
  std::unique_ptr<TijImplicitFilletSurface> surface_;
};
