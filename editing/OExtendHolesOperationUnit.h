#pragma once
// The extend-holes operation: the small holes of the mesh that flows through
// its place in the tree are widened by the extend-holes component, so that a
// later hole closing works on cleaner rims; "small" is a limit on a loop's
// vertex count or on its length. The preview marks and counts the loops the
// limit takes; after the component ran, the mesh is cleaned.

#include <cstdint>
#include <string>

#include "meshops/qeExtendHolesComponentA.h"

class TSysModel;

struct TExtendHolesSettings {
  // 0 by the number of boundary vertices, 1 by the boundary length.
  int32_t Threshold = 1;
  int32_t MinBoundaryFacets = 5;
  float MinBoundaryLength = 4;
  int32_t NumExtensions = 1;
  bool ContractSplit = true;
  bool CurvatureCheck = true;
  float MaxCurvature = 1.0f;
  float IslandThreshold = -1.0f;
  bool DeleteLoops = false;
};

struct TExtendHolesPreview {
  int32_t Boundaries = 0;
  int32_t Selected = 0;
};

class TOExtendHolesOperation {
 public:
  TOExtendHolesOperation();

  // Output becomes a copy of Input; its loops are found, and those within
  // the limit are highlighted and counted.
  TExtendHolesPreview ShowBoundaryThresholds(TSysModel& output, TSysModel& input) const;
  // The component on Output in place, then new normals, links and the mesh
  // clean-up. Raises ModelIsAPointCloud for a point cloud and
  // CannotRebuild followed by " qeExtendHolesComponent" when the component
  // fails (the texts are the callers' translations).
  void Run(TSysModel& output, const std::string& modelIsAPointCloud, const std::string& cannotRebuild);

  TExtendHolesSettings Settings;
  TqeExtendHolesComponentA qeExtendHolesComponentA1;
};
