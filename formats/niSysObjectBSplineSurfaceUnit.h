#pragma once
// The polynomial tensor-product B-spline surface: points and partial
// derivatives over two knot vectors and a grid of control points, point
// projection, the patch grid of its tessellation, drawing through GLU, and
// the pass that orients the surfaces of a model that share edges.

#include <cstdint>
#include <functional>
#include <vector>

#include "formats/niSysObjectSurfacesUnit.h"
#include "formats/qeSysObjectUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "geometry/niSurfaceUnit.h"

// SKL[k][l] is the derivative of order k in U and l in V.
using TNurbsDerivPointArray = std::vector<std::vector<TVector3f>>;
using TNurbsDerivSingleArray = std::vector<std::vector<float>>;

// The derivatives up to Order (in each direction and in sum, SKL being
// (Order + 1) x (Order + 1)) of the surface whose control point of U index i
// and V index j is Points[i + j * CountU]. U and V are clamped to the knot
// ranges; entries above a degree or above Order in sum are zero. Raises
// EBSplineError for counts that do not fit, a knot range that runs
// backwards or a NaN parameter.
void BSplineSurfaceDerivatives(const std::vector<float>& KnotsU, int32_t DegreeU, int32_t CountU,
                               const std::vector<float>& KnotsV, int32_t DegreeV, int32_t CountV,
                               const std::vector<TVector3f>& Points, int32_t Order, float U, float V,
                               TNurbsDerivPointArray& SKL);

// Fills SKL (at least 2 x 2) with the surface's derivatives up to order 1 at (U, V).
using TSurfaceDerivatives = std::function<void(float U, float V, TNurbsDerivPointArray& SKL)>;

// The parameter range that a projection keeps its iterates in.
struct TSurfaceDomain {
  float U0 = 0, U1 = 1, V0 = 0, V1 = 1;
};

// Point inversion by Gauss-Newton steps from (U, V) over Domain (values
// leaving it are clamped, or wrapped in a closed direction; an inverted
// range is ignored). Converged when the point is within Eps1, when the offset
// is within Eps2 (cosine) of perpendicular to both tangents, or when a step moves the surface point less than Eps1. U,
// V and Q hold the last iterate; Distance, when given, the distance, negative when P lies opposite to the normal Su x
// Sv. False when not converged in MaxIterations steps or when a step cannot be solved (flat tangents).
bool ProjectPointOnSurface(const TSurfaceDerivatives& Derivatives, bool ClosedU, bool ClosedV, const TVector3f& P,
                           float& U, float Eps1, float Eps2, float& V, TVector3f& Q, int32_t MaxIterations,
                           float* Distance, const TSurfaceDomain& Domain = {});

// The knot indices i whose interval Knots[i] .. Knots[i + 1] is one span of
// the parameter range Knots[Degree] .. Knots[Count] (a repeated knot counts
// once). Raises EBSplineError "B-spline surface error: Descending knot
// values" when a knot is below the one before it.
std::vector<int32_t> BSplineDistinctSpans(const std::vector<float>& Knots, int32_t Degree, int32_t Count);

class TSysObjectBSplineSurface;

// A patch of the surface's tessellation: its halves are patches of the same
// surface, and its points come from the surface's Evaluate.
class TSysBSplineSurfacePatch : public TniBinaryDividedBox_FuncST {
 public:
  explicit TSysBSplineSurfacePatch(TSysObjectBSplineSurface* ASurface);
  TSysBSplineSurfacePatch(TSysObjectBSplineSurface* ASurface, TSysVertex* C0, TSysVertex* C1, TSysVertex* C2,
                          TSysVertex* C3, float AU0, float AU1, float AV0, float AV1);

  TSysObjectBSplineSurface* Surface = nullptr;

 protected:
  std::unique_ptr<TniBinaryDividedBox_FuncST> NewHalf() const override;
};

// The largest control grid accepted (a count read from a file must not
// become an allocation beyond memory).
inline constexpr int64_t kMaxBSplineSurfacePoints = int64_t(1) << 24;

class TSysObjectBSplineSurface : public TSysObjectParametricSurface {
  WB_CLASS(TSysObjectBSplineSurface, TSysObjectParametricSurface)
  TSysObjectBSplineSurface();
  ~TSysObjectBSplineSurface() override;
  TSysObjectBSplineSurface(const TSysObjectBSplineSurface&) = delete;
  TSysObjectBSplineSurface& operator=(const TSysObjectBSplineSurface&) = delete;

  TSysObject* Clone() const override;
  using TSysObject::Assign;
  // Copies the surface data; the tessellation of the old data is freed.
  TSysObject* Assign(const TSysObject& Source) override;
  // Moves the control points and frees the tessellation, which no longer
  // matches.
  void Transform(const TMatrix4x4f& M) override;
  // The tessellations and knot lines, and the control points.
  void Scale(float Factor) override;
  // Over the control points, from 1000000 and -1000000.
  void GetBounds(float& MinX, float& MaxX, float& MinY, float& MaxY, float& MinZ, float& MaxZ) const override;
  // Through GLU when the owner's object-display flags ask for it, else the
  // tessellation with the knot lines in front.
  void Draw(const TVector3f& ViewPosition, uint8_t Pass, TSysModel* Owner, bool Outline,
            TCoreRenderer* Renderer) override;
  // Mirrors the U direction, which turns the normal Su x Sv round, and frees
  // the tessellation (its facets face the old way).
  void FlipNormals() override;
  // One NURBS surface (between the caller's begin and end of a surface).
  void AddToNurbsRenderer(GLUnurbs* Target) override;
  // The view's halves of the drawing through GLU (view/drawing), installed
  // at its start; unset, nothing is drawn.
  static inline TSysObjectNurbsHook<TSysObjectBSplineSurface> AddToNurbsRendererHook = nullptr;
  static inline void (*DrawNurbsHook)(TSysObjectBSplineSurface& Surface, TSysModel* Owner, bool Outline,
                                      uint8_t Flags) = nullptr;
  // Entity 128, polynomial: counts, degrees and knots are checked while
  // reading; the domain becomes the knots' range. A surface without valid
  // data is not written.
  void ReadIGES(const std::function<TSysObject*(int32_t)>& CreateEntity,
                const std::function<void(std::string&)>& NextParameter) override;
  void WriteIGES(TStringList& Lines, int32_t& DInsert, int32_t& DNext, int32_t& PNext, bool Dependent) override;

  // One patch per span of the parameter range (a repeated knot counts
  // once), joined round a closed direction. Raises "B-spline surface error:
  // Descending knot values", and EBSplineError for counts that do not fit.
  void BuildPatches() override;
  // U and V are clamped to the domain; NaN, data whose counts do not fit or
  // a knot range that runs backwards leave P unchanged.
  void Evaluate(TVector3f& P, float U, float V) const override;
  // Every vertex (x, y) moves to the surface point of (U = x, V = y), and
  // every facet corner gets the surface normal there.
  void MapParameterModel(TSysModel& Model) const override;
  // P and the unit normal Su x Sv ((1, 0, 0) where it vanishes).
  void EvaluateWithNormal(TVector3f& P, TVector3f& N, float U, float V) const;
  // SKL[k][l], the derivative of order k in U and l in V, for k, l up to
  // Order; zero above a degree. Raises EBSplineError for NaN, counts that
  // do not fit or a knot range that runs backwards.
  void Derivatives(int32_t Order, TNurbsDerivPointArray& SKL, float U, float V) const;
  float StartU() const override { return FirstU; }
  float EndU() const override { return LastU; }
  float StartV() const override { return FirstV; }
  float EndV() const override { return LastV; }

  int32_t FindSpanU(float U) const;
  int32_t FindSpanV(float V) const;
  void BasisFunctionsU(int32_t Span, float U, std::vector<float>& N) const;
  void BasisFunctionsV(int32_t Span, float V, std::vector<float>& N) const;
  void BasisDerivativesU(int32_t Span, int32_t Order, TNurbsDerivSingleArray& Ders, float U) const;
  void BasisDerivativesV(int32_t Span, int32_t Order, TNurbsDerivSingleArray& Ders, float V) const;

  // Raises EBSplineError for an index outside the grid.
  void SetControlPoint(int32_t I, int32_t J, const TVector3f& P);
  const TVector3f& GetControlPoint(int32_t I, int32_t J) const;
  // Sizes the knot vectors and the grid from the counts and degrees. Raises
  // EBSplineError, changing nothing, for a degree outside 0 to 99, a count
  // not above its degree or a grid beyond kMaxBSplineSurfacePoints.
  void ResizeArrays();
  // Counts, degrees and array sizes fit each other (what evaluation needs).
  bool HasValidData() const;

  // Point inversion from (U, V) within the domain FirstU .. LastU, FirstV ..
  // LastV (clamped, or wrapped where the surface is closed). Distance, when
  // given, is negative when P lies opposite to the normal. False when not
  // converged; U, V and Q then hold the last iterate.
  bool ProjectPoint(const TVector3f& P, float& U, float Eps1, float Eps2, float& V, TVector3f& Q, int32_t MaxIterations,
                    float* Distance) const;

  std::vector<float> KnotsU;
  std::vector<float> KnotsV;
  std::vector<TVector3f> ControlPoints;
  int32_t DegreeU = 0;
  int32_t DegreeV = 0;
  float FirstU = 0.0f;
  float LastU = 0.0f;
  float FirstV = 0.0f;
  float LastV = 0.0f;
  int32_t CountV = 0;
  int32_t CountU = 0;
  bool ClosedU = false;
  bool ClosedV = false;

  TSysObjectNurbsRenderer Nurbs;

 private:
  void DrawNurbs(TSysModel* Owner, bool Outline, uint8_t Flags);
};

// Whether the domain boundaries of A and B have a segment in common (points
// within 0.00001), and whether both run it the same way.
bool BSplineSurfacesShareBoundary(const TSysObjectBSplineSurface& A, const TSysObjectBSplineSurface& B, bool& Same);
// Makes the normals of B-spline surfaces that share edges point to the same
// side: from each surface not yet reached, every surface sharing an edge
// with one reached is flipped when both run the edge the same way.
void OrientBSplineSurfacePatches(TSysModel& Model);
