#pragma once
// The services of the mesh operations that the core and the geometry reach
// through the interfaces they declare: the mesh checks
// (model/operations/MeshCheckService.h), the planar-hole closer
// (model/operations/PlanarHoleCloserService.h), the spline tube
// (model/core/SplineTubeService.h) and the cut by a probe model
// (model/selection/ProbeCutService.h).
//
// They register themselves at start in every program that links the mesh
// operations (WB_LINKED_REGISTRAR, WB_REGISTRARS_meshops).

// Registers every service; calling it again changes nothing.
void RegisterMeshopsServices();
