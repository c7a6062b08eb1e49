#pragma once
// Preparing the holes of a scanned mesh for closing: the chosen holes are
// widened by deleting a few rings of facets around them (scan data at a
// hole rim is often ragged), only the main piece of the mesh is kept, and
// the new rims are made regular (short rim edges collapsed, long ones
// split). Optionally only holes whose rim is strongly curved are widened,
// and small loops that touch another loop at one vertex are deleted.
//
// Works in place on OModel. Bit 0 of facets is the working selection.

#include <cstdint>

#include "model/core/kuSysCoreUnit.h"
#include "model/operations/OperationComponentUnit.h"

WB_ENUM(TqeThresholdType, uint8_t, stThresholdNumberFacets, stThresholdBoundaryLength);

class TqeExtendHolesComponentA : public TOperationComponent {
  WB_CLASS(TqeExtendHolesComponentA, TOperationComponent)
  TqeExtendHolesComponentA();

  // 0; -1 when something failed, with "Unable to extend holes (...)" shown
  // and in MessageText. The model keeps what was already changed.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  TqeThresholdType ThresholdType = stThresholdNumberFacets;
  // With stThresholdNumberFacets: loops with at most this many vertices.
  int32_t MinBoundaryFacets = 5;
  // With stThresholdBoundaryLength: loops not longer than this.
  float MinBoundaryLength = 5.0f;
  // Rings of facets removed around each chosen loop; 0 or less: nothing.
  int32_t NumExtension = 2;
  // Set by the callers from their options; every run sets it and
  // regularises the new rims, as stored trees expect.
  bool ContractSplit = false;
  bool CurvatureCheck = false;
  float MaxCurvature = 1.0f;
  bool DeleteLoops = false;
  // When 0 or more, the pieces with more area are kept after the deletion,
  // otherwise only the largest piece.
  float MinPieceArea = -1.0f;

  static void DeclareProperties(TPropertyTable<TqeExtendHolesComponentA>& p) {
    WB_FIELD(ThresholdType);
    WB_FIELD(MinBoundaryFacets);
    WB_FIELD(MinBoundaryLength);
    WB_FIELD(NumExtension);
    WB_FIELD(ContractSplit);
    WB_FIELD(CurvatureCheck);
    WB_FIELD(MaxCurvature);
    WB_FIELD(DeleteLoops);
  }

  void Extend();
  // Collects the facets around the loop and NumExtension - 1 rings more.
  void MarkExtension(TSysEdgeVertexPtrList* Loop);
  // Closes the loop for a moment and tells whether a rim vertex is curved
  // more than MaxCurvature; the closing is undone.
  bool CurvatureTooHigh(TSysEdgeVertexPtrList* Loop);
  void DeleteCollected();
  void DeleteTouchingLoops();

  // The facets to delete.
  TSysFacetPtrList CollectedFacets;
};
