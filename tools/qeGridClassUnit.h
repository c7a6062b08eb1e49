#pragma once
// A rectangular array of mesh vertices, rows by columns, with a state per
// cell (its vertex's tag): the scratch surface that the shape generators fill
// point by point before they stitch facets between neighbouring cells. A
// grid made inside a model holds the model's own vertices; a free grid's
// vertices belong to its user, who frees them or hands them to a model.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/core/SysMeshWalk.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ObjectRoot.h"

class TqeGridClass : public TObject {
 public:
  // The cell states.
  static constexpr int32_t TagUnset = -1;
  static constexpr int32_t TagValid = 0;
  static constexpr int32_t TagGap = 1;
  static constexpr int32_t TagRemoved = 10;
  // Where a never assigned cell stands; the average filters skip it.
  static constexpr float UnsetCoordinate = -20000.0f;

  using TFacetRange = decltype(FacetsOf(static_cast<const TSysVertex*>(nullptr)));

  // Rows x Cols free vertices, owned by the caller.
  TqeGridClass(int32_t ARows, int32_t ACols);
  // Rows x Cols vertices added to Model, which owns them.
  TqeGridClass(TSysModel& Model, int32_t ARows, int32_t ACols);
  // The arrays only; vertices are never freed here.
  ~TqeGridClass() override = default;
  TqeGridClass(const TqeGridClass&) = delete;
  TqeGridClass& operator=(const TqeGridClass&) = delete;

  void Clear();
  void FreeVertices();
  void FreeRowVertices(int32_t Row);
  void FreeRemovedVertices();

  int32_t RowCount() const { return Rows; }
  int32_t ColCount() const { return Cols; }

  TSysVertex* GetVertex(int32_t Row, int32_t Col) const;
  TVector3f GetPoint(int32_t Row, int32_t Col) const;
  TFacetRange GetFacets(int32_t Row, int32_t Col) const;
  int32_t GetTag(int32_t Row, int32_t Col) const;

  void SetPoint(int32_t Row, int32_t Col, const TVector3f& P);
  void SetPointTagged(int32_t Row, int32_t Col, const TVector3f& P, int32_t Tag);
  void SetX(int32_t Row, int32_t Col, float Value);
  void SetY(int32_t Row, int32_t Col, float Value);
  void SetZ(int32_t Row, int32_t Col, float Value);
  void SetPointWithFacets(int32_t Row, int32_t Col, TFacetRange Facets, const TVector3f& P);
  void MarkCell(int32_t Row, int32_t Col, int32_t Tag);
  void ResetCell(int32_t Row, int32_t Col, int32_t Tag);

  // The walks along a row to the first valid cell, wrapping at the ends. A
  // row without a valid cell raises after one turn.
  TSysVertex* ValidVertexAtOrBefore(int32_t Row, int32_t Col) const;
  TVector3f ValidPointAtOrBefore(int32_t Row, int32_t Col) const;
  TSysVertex* ValidVertexAtOrAfter(int32_t Row, int32_t Col) const;
  TVector3f ValidPointAtOrAfter(int32_t Row, int32_t Col) const;
  int32_t NextValidColumn(int32_t Row, int32_t Col) const;

  void RemoveShortEdges(int32_t Row, float MinLength);
  void AverageFilter(int32_t Window, bool Cyclic);
  void AverageFilterRows(int32_t Window, int32_t SkipRows, bool Cyclic);

  int32_t Rows = 0;
  int32_t Cols = 0;
  // Per-row counts kept by the grid's users; the grid never reads them.
  std::vector<int32_t> RowLength;

 private:
  void Check(int32_t Row, int32_t Col) const;
  TSysVertex*& Cell(int32_t Row, int32_t Col);
  int32_t PreviousValidColumn(int32_t Row, int32_t Col) const;

  std::vector<std::vector<TSysVertex*>> Cells;
};
