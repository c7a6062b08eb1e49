#pragma once
// Points with surface normals taken from a mesh, for measures and
// alignments: the first selected vertex, the hits of picked rays (with the
// direction in the surface away from the nearest open boundary), the
// boundary vertices that best match reference points and normals, or the
// surface points nearest to reference points.
//
// The component works on OModel in place (a copy of IModel first when both
// are given). The matching methods raise their failures (EPointExtraction)
// to the caller; the other failures are messages or MessageText, as each
// method says.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/Exceptions.h"

class TSearch3D;
class TvoSelectionComponentA;

WB_ENUM(TPointExtractionMethod, uint8_t, emUseFirstSelected, emUseAllSelected, emClosestSurfacePoint,
        emBestBoundaryMatch, emClosestSurfaceMatch);

WB_DECLARE_EXCEPTION(EPointExtraction, Exception);

class TqePointExtractionComponentA : public TOperationComponent {
  WB_CLASS(TqePointExtractionComponentA, TOperationComponent)
  TqePointExtractionComponentA();
  ~TqePointExtractionComponentA() override;
  TqePointExtractionComponentA(const TqePointExtractionComponentA&) = delete;
  TqePointExtractionComponentA& operator=(const TqePointExtractionComponentA&) = delete;

  // 0 after a run (also after a message), -1 with "OModel = nil". Raises
  // EPointExtraction for "Model has no boundaries.", "Reference boundary
  // normal not defined." and "No closest surface match found.".
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The Closest operations whose rays the ray extraction follows; not owned.
  void SetSelectionSource(TvoSelectionComponentA* Selection) { SelectionSource = Selection; }
  void SetReferencePoints(const std::vector<TVector3f>& Points) { ReferencePoints = Points; }

  TPointExtractionMethod ExtractionMethod = emUseFirstSelected;
  TvoSelectionComponentA* SelectionSource = nullptr;
  // World coordinates; one normal per point for the boundary match.
  std::vector<TVector3f> ReferencePoints;
  std::vector<TVector3f> ReferenceNormals;
  // Only while a closest-surface-match run lasts.
  std::unique_ptr<TSearch3D> SearchGrid;

  // Results, one entry per extracted point: model coordinates, and the same
  // under OModel's placement (points by its matrix, directions by its
  // rotation). A ray that misses the model gives no entry.
  std::vector<TVector3f> Points;
  std::vector<TVector3f> BoundaryNormals;
  std::vector<TVector3f> SurfaceNormals;
  std::vector<TVector3f> WorldPoints;
  std::vector<TVector3f> WorldBoundaryNormals;
  std::vector<TVector3f> WorldSurfaceNormals;

  static void DeclareProperties(TPropertyTable<TqePointExtractionComponentA>& p) { WB_FIELD(ExtractionMethod); }
};
