// Lookups in a model's object list.

#include "formats/ijSysObjectPointCloudScanDataUnit.h"
#include "geometry/kuUtilUnit.h"
#include "model/core/niSysObjectUnit.h"

// A derived class of the scan cloud matches too; the first match in list order is returned, or
// nil.
TSysObjectPointCloudScanData* FindScanDataPointCloud(const TSysObjectList& List) {
  for (TSysObject* o : List)
    if (auto* cloud = dynamic_cast<TSysObjectPointCloudScanData*>(o)) return cloud;
  return nullptr;
}
