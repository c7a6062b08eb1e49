#pragma once
// Removing cracks and artefacts from a scan by an ordered list of drawn
// items: a closed curve round the artefact, an open curve whose tube is cut
// away, paint strokes, or three picks that define a cutting plane. Each item
// deletes what it marks and the hole is closed again (the grid hole closer
// for curves and paint; for a plane the local cut, the planar closer, a
// smoothing fillet along the seam and the piece at the cut kept).
//
// Every item keeps a copy of the model as it was before the item was last
// applied, so that after an edit a run starts at the edited item (the start
// index) from the nearest cache at or before it. The items are shown one
// line each in an optional list box that the component fills.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "model/selection/voSelectionComponentA.h"

class TSysModel;
class TStream;

// The three picks of a plane item: points and view directions.
class TRemoveCrackPlaneCut : public TVirtualPersistent {
  WB_CLASS(TRemoveCrackPlaneCut, TVirtualPersistent)
  // Six "Vector" elements "pt1", "pt2", "pt3", "vn1", "vn2", "vn3". Reading
  // raises EReadError when one is missing or not three numbers, leaving
  // the picks as they were.
  void WriteToXML(pugi::xml_node Node) const override;
  void ReadFromXML(pugi::xml_node Node) override;
  // 72 bytes: pt1, vn1, pt2, vn2, pt3, vn3, three little-endian singles
  // each; answers the bytes written. Reading a stream with fewer bytes left
  // raises EReadError and changes nothing.
  int32_t WriteToStream(TStream& Stream) const;
  void ReadFromStream(TStream& Stream);
  void Assign(const TPersistent& Source) override;

  TVector3f pt1{}, pt2{}, pt3{};
  TVector3f vn1{}, vn2{}, vn3{};
};

// The hole-closing settings an item is made with, in the order the adders
// take them.
struct TRemoveCrackClosing {
  bool SmoothGrid = true;
  int32_t WindowSize = 1;
  bool DecimateFirst = false;
  int32_t Extends = 2;
  int32_t Percentage = 75;
  bool DecimateClosure = true;
  bool RefineClosure = true;
  float EdgeLength = 100.0f;
};

// One item of the list. A valid item holds exactly one of SplineSel,
// PaintSel and PlaneCut.
class TRemoveCrackPtr : public TVirtualPersistent {
  WB_CLASS(TRemoveCrackPtr, TVirtualPersistent)
  TRemoveCrackPtr();
  ~TRemoveCrackPtr() override;
  TRemoveCrackPtr(const TRemoveCrackPtr&) = delete;
  TRemoveCrackPtr& operator=(const TRemoveCrackPtr&) = delete;

  // Deep copies of the selections and the plane, and every setting; the
  // cache and the links are not copied.
  void Assign(const TPersistent& Source) override;
  void SetClosing(const TRemoveCrackClosing& Closing);

  TRemoveCrackPtr* Next = nullptr;
  TRemoveCrackPtr* Prev = nullptr;

  std::unique_ptr<TssaSplineSelection> SplineSel;
  std::unique_ptr<TssaPaintSelection> PaintSel;
  std::unique_ptr<TRemoveCrackPlaneCut> PlaneCut;
  // A closed curve's points taken backwards; a plane's normal flipped.
  bool Reverse = false;
  bool SmoothGrid = true;
  int32_t WindowSize = 1;
  // Percent of the model's mean facet side.
  float EdgeLength = 100.0f;
  bool RefineClosure = true;
  bool DecimateClosure = true;
  int32_t Percentage = 75;
  // Rings by which the selection round the hole is grown.
  int32_t Extends = 2;
  bool DecimateFirst = false;

  // The model before this item was last applied; nil until then.
  std::unique_ptr<TSysModel> Cache;

  static void DeclareProperties(TPropertyTable<TRemoveCrackPtr>& p) {
    WB_FIELD(SplineSel);
    WB_FIELD(PaintSel);
    WB_FIELD(PlaneCut);
    WB_FIELD(Reverse);
    WB_FIELD(SmoothGrid);
    WB_FIELD(WindowSize);
    WB_FIELD(EdgeLength);
    WB_FIELD(RefineClosure);
    WB_FIELD(DecimateClosure);
    WB_FIELD(Percentage);
    WB_FIELD(Extends);
    WB_FIELD(DecimateFirst);
  }
};

class TvoRemoveCracksComponentA : public TOperationComponent {
  WB_CLASS(TvoRemoveCracksComponentA, TOperationComponent)
  TvoRemoveCracksComponentA();
  ~TvoRemoveCracksComponentA() override;
  TvoRemoveCracksComponentA(const TvoRemoveCracksComponentA&) = delete;
  TvoRemoveCracksComponentA& operator=(const TvoRemoveCracksComponentA&) = delete;

  // Applies the items from the start index on (see the file comment). 0;
  // -1 with "OModel = nil", with "voRemoveCracksComponentA does not work
  // on point clouds", or with "could not rebuild qeCloseHolesComponentA"
  // after a hole that could not be closed (the items before it stay
  // applied, the rest are skipped). A plane item whose closing or piece
  // selection fails raises an Exception with the plane caption.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The item list ------------------------------------------------------------

  TRemoveCrackPtr* AddItem();
  TRemoveCrackPtr* AddItemWithClosing(bool SmoothGrid, int32_t WindowSize, bool DecimateFirst, int32_t Extends,
                                      int32_t Percentage, bool DecimateClosure, bool RefineClosure, float EdgeLength);
  // A closed curve (Spline) or an open one with round ends (Tube) through
  // the hits of Points' picks, with the caller's curve settings.
  TRemoveCrackPtr* AddSplineItem(bool Reverse, bool SelectSmallest, bool CutFacets, float Radius, float SplineParameter,
                                 const TvoSelectionComponentA& Points, float PointSize, float DragParameter,
                                 float DragScaleFactor, float Precision, const TRemoveCrackClosing& Closing);
  TRemoveCrackPtr* AddTubeItem(bool SelectSmallest, bool CutFacets, float Radius, float SplineParameter,
                               const TvoSelectionComponentA& Points, float PointSize, float DragParameter,
                               float DragScaleFactor, float Precision, const TRemoveCrackClosing& Closing);
  // A paint item on the output model with its first stroke (marked there).
  TRemoveCrackPtr* AddPaintItem(const TVector3f& P, const TVector3f& Dir, float PaintRadius,
                                const TRemoveCrackClosing& Closing);
  // Nil, and nothing added, unless Picks holds exactly three operations.
  TRemoveCrackPtr* AddPlaneItem(bool Reverse, const TvoSelectionComponentA& Picks, const TRemoveCrackClosing& Closing);

  // Nil outside 0 .. Count - 1.
  TRemoveCrackPtr* ItemAt(int32_t Index) const;
  // Ignored outside 0 .. Count - 1.
  void DeleteItem(int32_t Index);
  void DeleteItemAndRefresh(int32_t Index);
  void DeleteSelectedItems();
  void ClearItems();
  void RefreshListBox();
  void FreeItemCaches();
  void SetStartItem(int32_t Index);
  int32_t GetStartItem() const { return StartItem; }
  // The list line of an item: its kind's caption, "???" for none.
  std::string CaptionOf(const TRemoveCrackPtr& Item) const;

  // The curve of the list-box-selected item whose control point lies
  // nearest to the line through P along Dir, when that line meets the
  // output model; nil without list box or hit.
  TssaSplineSelection* PickSplineItem(const TVector3f& P, const TVector3f& Dir) const;

  // Stored and handed to the curve of every item that has one.
  void SetSplineDragParameter(float Value);
  float GetSplineDragParameter() const { return SplineDragParameter; }
  void SetSplineScaleFactor(float Value);
  float GetSplineScaleFactor() const { return SplineScaleFactor; }

  // Copying and persistence ---------------------------------------------------

  void Assign(const TPersistent& Source) override;
  // A "Property" named "RemoveCracksItems" with one "Object"
  // "RemoveCracksItem" per item.
  void WriteToXML(pugi::xml_node Node) const override;
  // Replaces the items by those of "RemoveCracksItems"; without that child
  // the list stays empty.
  void ReadFromXML(pugi::xml_node Node) override;

  void UpdateLanguage(TvoMultiLanguageSupport& Support) override;
  void RegisterLanguageKeys(TvoMultiLanguageSupport& Support, const std::string& Filter) override;

  // Marks a paint item's strokes on Work's model again, the first through
  // MarkPaint and the rest added to it; Strokes gets the item's own stroke
  // points. Nil when the item holds no strokes.
  static TssaPaintSelection* ReplayPaintStrokes(TvoSelectionComponentA& Work, const TssaPaintSelection& Paint,
                                                std::vector<TssaClosestSelection*>& Strokes);

  bool DynamicCubeGridSize = false;
  ISelectionListBox* ListBox = nullptr;
  int32_t Count = 0;
  TRemoveCrackPtr* First = nullptr;
  TRemoveCrackPtr* Last = nullptr;

  enum TCaption : uint8_t { CaptionSpline, CaptionTube, CaptionPaint, CaptionPlane, CaptionCount };
  std::array<std::string, CaptionCount> Captions;

  static void DeclareProperties(TPropertyTable<TvoRemoveCracksComponentA>& p) {
    WB_PROPERTY(SplineDragParameter);
    WB_PROPERTY(SplineScaleFactor);
    WB_FIELD(DynamicCubeGridSize);
  }

 private:
  TRemoveCrackPtr* Append(std::unique_ptr<TRemoveCrackPtr> Item);
  void AddCaption(TCaption Caption);
  TRemoveCrackPtr* AddCurveItem(TCaption Caption, bool Closed, bool RoundEnds, bool SelectSmallest, bool CutFacets,
                                float Radius, float SplineParameter, const TvoSelectionComponentA& Points,
                                float PointSize, float DragParameter, float DragScaleFactor, float Precision,
                                const TRemoveCrackClosing& Closing);

  float SplineDragParameter = 0;
  float SplineScaleFactor = 0.1f;
  int32_t StartItem = 0;
};
