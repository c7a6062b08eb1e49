#pragma once
// A prism extruded from a closed (or open) polyline: the points, optionally
// subdivided, are copied HeightLayers times along Direction over Height,
// joined by side walls, and the first and last copies closed. The walls
// face outward when the polyline runs so that (next - point) x Direction
// points away from its inside.

#include <cstdint>
#include <memory>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"

class TSysVertex;
class TqeGridClass;

class TqeCreateGeometricFigureB : public TOperationComponent {
  WB_CLASS(TqeCreateGeometricFigureB, TOperationComponent)
  TqeCreateGeometricFigureB();
  ~TqeCreateGeometricFigureB() override;

  // The defaults and an empty point list.
  void Reset();
  void AddPoint(const TVector3f& P);
  bool CanExecute() const override { return true; }
  // 0 with no point (nothing done) or the figure built in OModel; -1 with
  // the reason in MessageText (shown through the message sink). Fewer than
  // three points or no layer is refused before OModel is touched.
  int32_t Execute() override;

  bool RefineInput = false;
  int32_t RefineNumber = 1;
  bool CyclicList = true;
  float Height = 1.0f;
  int32_t HeightLayers = 2;
  bool RemoveListOnExit = true;
  bool CloseBottom = true;
  bool CloseTop = true;

  // The polyline: free vertices owned here.
  std::vector<std::unique_ptr<TSysVertex>> Points;
  TVector3f Direction{0, 1, 0};

  static void DeclareProperties(TPropertyTable<TqeCreateGeometricFigureB>& p) {
    WB_FIELD(RefineInput);
    WB_FIELD(RefineNumber);
    WB_FIELD(CyclicList);
    WB_FIELD(Height);
    WB_FIELD(HeightLayers);
    WB_FIELD(RemoveListOnExit);
    WB_FIELD(CloseBottom);
    WB_FIELD(CloseTop);
  }

 private:
  void Refine();
  void Build();
  void CloseColumn(TqeGridClass& Grid, int32_t Column, bool Bottom);
};
