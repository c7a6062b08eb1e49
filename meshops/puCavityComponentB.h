#pragma once
// Booleans of two closed triangle meshes along the curves where their
// facets cross: union, subtraction, intersection, or one side of the first
// mesh only. IModel is mesh A, ProbeModel mesh B (the cutting mesh), OModel
// the result. The crossings are found with the collision search, both meshes
// are cut along them into OModel with the facet cutter, sharing the cut
// vertices; meshes that do not cross are combined by which one a ray test
// finds inside the other.
//
// While a run lasts, every crossed facet of A and of B carries the list of
// its records in its TraceData: B's lists own the records, A's refer to
// them. The run frees them all, once, and clears the pointers, however it
// ends.

#include <cstdint>
#include <memory>

#include "meshops/puCollisionBaseComponentA.h"

class TSysBoundaryList;
class TpuFacetCutComponentA;

WB_ENUM(TCavityMethod, uint8_t, cmSUB, cmOR, cmAND, cmInside, cmOutside, cmInsideAnd);

class TpuCavityComponentB : public TpuCollisionBaseComponentA {
  WB_CLASS(TpuCavityComponentB, TpuCollisionBaseComponentA)
  TpuCavityComponentB();
  ~TpuCavityComponentB() override;

  // -1 without a message when A or B is missing. Otherwise from the facet
  // cutter's result: 0, 1 (a cut boundary met twice), -1 for a failed cut
  // (its text in MessageText) or when the run raised (the exception's text).
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  // The cut curve as loops of output vertices, with CreateCutBoundaries.
  TSysBoundaryList* GetCutBoundaryList() const;

  TCavityMethod CavityMethod = cmSUB;
  // Cut points nearer than this are merged by the facet cutter.
  double MinVertexDist = 1e-4;
  // MinVertexDist becomes 1e-7 of the diagonal of B's vertex bounds.
  bool AutoMinVertexDist = true;
  bool UseCutLimits = false;
  // Stored only.
  bool ExternalSearchCube = false;
  bool CreateCutBoundaries = false;
  // OModel is emptied when the run raises.
  bool ClearByException = false;

  // The cut limits: only crossings reaching beyond UpperLimitPoint along
  // LimitDirection are cut.
  TVector3f LimitDirection{0, 0, 1};
  TVector3f LowerLimitPoint{0, 0, -10};
  TVector3f UpperLimitPoint{0, 0, 10};
  // Flag bit 6 of A and B is not cleared before the run (it is after).
  bool KeepMarks = false;
  // The facet cutter's result of the last run (the worse of its two cuts).
  int32_t CutterResult = 0;
  bool IntersectionsFound = false;
  // The corner normals are recomputed at the end too.
  bool UpdateNormalsFully = true;

  static void DeclareProperties(TPropertyTable<TpuCavityComponentB>& p) {
    WB_FIELD(CavityMethod);
    WB_FIELD(MinVertexDist);
    WB_FIELD(AutoMinVertexDist);
    WB_FIELD(UseCutLimits);
    WB_FIELD(ExternalSearchCube);
    WB_FIELD(CreateCutBoundaries);
    WB_FIELD(ClearByException);
  }

 private:
  void Cut(TSysModel& A, TSysModel& B);
  void FindIntersections(TSysModel& A, TSysModel& B);
  void CombineWithoutCrossings(TSysModel& A, TSysModel& B);

  std::unique_ptr<TpuFacetCutComponentA> Cutter;
};

// Whether the ray from the first corner of Inner's first facet along that
// facet's normal meets Outer first from inside: the nearest facet it hits
// faces along the ray.
bool CavityRayInside(TSysModel& Inner, TSysModel& Outer);
