#pragma once
// Bevels a mesh along an edge line: the band of facets within the radius of
// the edge is selected, its inner vertices are pressed onto the plane that
// spans the band's two rims and then relaxed; and the spline cut, which
// grooves the band out with a tube around the edge so that a rounding can
// follow the groove's two rims.

#include <cstdint>

#include "tools/puEdgeSelectComponentA.h"

class TpuChamferComponentA : public TpuEdgeSelectComponentA {
  WB_CLASS(TpuChamferComponentA, TpuEdgeSelectComponentA)
  TpuChamferComponentA();

  // -1 "OModel = nil" without input or output model or with a radius not
  // above 0; 1 "cannot operate on point clouds"; -1 "cannot find two rims
  // of the selected band" when the band has no two separate rims; else 0.
  int32_t Execute() override;

  // Each inner vertex onto the plane through three of the four nearest rim
  // points (two per rim), then RelaxInner.
  void FlattenSelection();
  // The same, but each inner vertex is mirrored through that plane.
  void RoundSelection();
  // Loops rounds of moving every inner vertex halfway to the mean of its
  // neighbours; normals recomputed.
  void RelaxInner();
  // Short-edge collapse and sliver removal with the given length, on the
  // selected band only.
  void CleanBand(float Length);
  // Grooves the model along the thinned edge points with a round tube of
  // radius R (subtracted; the groove's facets stay selected) and makes
  // Boundary1 and Boundary2 the groove's two rims. True when both were
  // found.
  bool SplineCut(float R);
  // Raises the rim failure's text.
  [[noreturn]] void RaiseNoRims();

  // Relaxation rounds.
  int32_t Loops = 1;

  static void DeclareProperties(TPropertyTable<TpuChamferComponentA>& p) { WB_FIELD(Loops); }

 protected:
  // Moves the inner vertices onto (Factor 1) or through (Factor 2) the rims'
  // plane; a vertex without a plane of nearest rim points stays.
  void PressOntoRimPlane(float Factor);
  // The stop watch's text through the message sink.
  static void ShowTime(const std::string& Text);
};
