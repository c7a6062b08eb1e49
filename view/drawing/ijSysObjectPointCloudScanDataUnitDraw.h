#pragma once
// The view's half of the scan-data point cloud
// (model/core/ijSysObjectPointCloudScanDataUnit): its points drawn as OpenGL
// points.

// Installs the cloud's hook; the view's start-up runs it
// (InstallKernelDrawing).
void InstallPointCloudDrawing();
