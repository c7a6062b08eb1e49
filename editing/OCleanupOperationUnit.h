#pragma once
// The clean-up operation: thirteen kinds of mesh faults, each found, counted
// and coloured, or removed, by one mesh check run in place on the model,
// always in the same order. While the form shows, a rebuild inspects: it
// colours and counts every kind and repairs the ticked kinds (the first
// seven only once the user applied); hidden, it silently repairs the ticked
// kinds. A facet that uses one vertex twice stops the run after the first
// kind, since every later check expects three corners per facet.
//
// The rows, in order: multiple vertex use, bad configuration (winding),
// equal coordinates, line triangles, folding triangles, duplicate facets,
// complexes, invalid facets (hanging on by a corner), slivers, planar
// slivers, small facets, superfluous vertices, dents.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "platform/Color.h"

class TSysModel;

constexpr int32_t kCleanupRows = 13;

// The colours the checks give to what they find, per row (0-based); 0 for
// the rows that mark nothing.
constexpr std::array<uint32_t, kCleanupRows> kCleanupMarkerColours = {
    0, 0x000081, 0xFFFF00, 0x000080, 0x000083, 0x808000, 0x0000FF, 0x008000, 0xFF0000, 0x00FFFF, 0xFFFFFF, 0x800080, 0};

struct TCleanupSettings {
  std::array<bool, kCleanupRows> Colour{};
  std::array<bool, kCleanupRows> Delete{false, false, false, false, false, true};
  float EqualCoords = 0.0015f;
  float LineTriangles = 0.001f;
  float FoldingTriangles = 10.0f;
  float Slivers = 0.1f;
  float PlanarSlivers = 0.01f;
  float SmallFacets = 0.5f;
  float SuperfluousFacets = 0.9999f;
  float Normals = 0.999999f;
};

// What an inspection run shows per row; empty for a row it did not reach.
using TCleanupCounts = std::array<std::optional<int32_t>, kCleanupRows>;

class TOCleanupOperation {
 public:
  // Colours every facet grey and, when a colour box of the rows 7 to 12 is
  // ticked, makes the model coloured per facet; then runs the rows. The
  // first seven rows repair their ticked faults only with ApplyDeletions,
  // the others whenever ticked. Progress (a percentage) is told after each
  // of the rows 6 to 13. The model needs its vertex-facet links.
  TCleanupCounts Inspect(TSysModel& Model, bool ApplyDeletions, const std::function<void(float)>& Progress) const;
  // Repairs the ticked rows, nothing coloured or counted.
  void RunSilent(TSysModel& Model) const;

  TCleanupSettings Settings;

 private:
  // Runs one row; Found and Removed for the rows 1 to 5, the check's result
  // in Found for the others.
  void RunRow(TSysModel& Model, int32_t Row, bool Repair, bool Mark, int32_t& Found, int32_t& Removed) const;
};

// What the form draws over the model for the rows 9, 3, 4, 5 and 2.
struct TCleanupArrow {
  TVector3f From{};
  TVector3f To{};
  TColor Shaft = 0;
  TColor Head = 0;
  float HeadLength = 0;
  float ShaftRadius = 0;
};
struct TCleanupSphere {
  TVector3f Centre{};
  TColor Colour = 0;
};
// A row is drawn when its colour box is ticked and its count is below 500,
// so that a badly broken mesh does not flood the view. With BigShow every
// marked facet also gets a sphere at its first corner. Row 2 needs the
// model's vertex-facet links.
void CleanupMarks(const TSysModel& Model, const std::array<bool, kCleanupRows>& Colour, const TCleanupCounts& Counts,
                  bool BigShow, std::vector<TCleanupArrow>& Arrows, std::vector<TCleanupSphere>& Spheres);
