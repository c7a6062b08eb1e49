// Lookups in a model's object list.

#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuUtilUnitCore.h"
#include "model/core/niSysObjectUnit.h"

// Tries each object in list order and returns the first that casts to a point cloud scan, or null.
TSysObjectPointCloudScanData* FindScanDataPointCloud(const TSysObjectList& List) {
  for (TSysObject* o : List)
    if (auto* cloud = dynamic_cast<TSysObjectPointCloudScanData*>(o)) return cloud;
  return nullptr;
}
