/*
 * Thins a point cloud by the method that Settings.Type selects. Run first settles on a source that
 * is never the output itself, then copies the settings into the chosen component or routine, which
 * writes to the output. Attributes are carried over at the end, and only from a separate input.
 * The slider functions are independent of Run and convert between a panel position and distances.
 */
#include "editing/OReduceOperationUnit.h"

#include <cmath>
#include <memory>

#include "geometry/ScanPointHelpersUnit.h"
#include "geometry/ijPointReductionUnit.h"
#include "geometry/kuUtilUnit.h"
#include "meshops/ecReductionComponentA.h"
#include "model/core/ijSysObjectPointCloudScanDataUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/niSysObjectUnit.h"
#include "platform/Exceptions.h"
#include "scanner/settings/ScannerSettingsStoreUnit.h"
#include "scanproc/ijReduceComponentA.h"
#include "scanproc/ijSurfaceReduceComponentA.h"

namespace {

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t Rounded(double value) { return static_cast<int32_t>(std::nearbyint(value)); }

void RunQualityReduction(TSysModel& Source, TSysModel& Output, TGauge* Gauge, const TReduceSettings& s, bool optimal) {
  TijReduceComponentA c;
  c.IModel = &Source;
  c.OModel = &Output;
  c.Gauge = Gauge;
  c.PointDistance = s.PointDistance;
  c.MinClusterSize = Rounded(s.MinClusterSize);
  c.GaugeStartVal = 0;
  c.GaugeEndVal = 100;
  c.Selection = s.OnlySelected;
  c.OptimalReduce = optimal;
  // The setting is passed on one higher, 2 as 3 for instance; the plain run leaves the limit at
  // the component's own value.
  if (optimal) c.PointQualityLimit = PointQualityIndexToValue(s.PointQuality + 1);
  c.Execute();
}

}  // namespace

TOReduceOperation::TOReduceOperation() {
  wyReduceComponentA1.GaugeStartVal = 0;
  wyReduceComponentA1.GaugeEndVal = 100;
  wyReduceComponentA1.PointDistance = 0.3f;
  wyReduceComponentA1.Selection = false;
  wyReduceComponentA1.MinClusterSize = 1;
  wyReduceComponentA1.WeightedMean = false;
}

// The three scales run over 0.2 to 0.6, 0.08 to 0.16 and 0.8 to 2.0. The default position 60 gives
// 0.3, 0.1 and 1.1.
double TOReduceOperation::SliderPointDistance(int32_t P) { return P * 0.4 / kSliderMax + 0.2; }
double TOReduceOperation::SliderMinPointDistance(int32_t P) { return P * 0.08 / kSliderMax + 0.08; }
double TOReduceOperation::SliderAverageDistance(int32_t P) { return (P * 0.24 / kSliderMax + 0.16) * 5; }

int32_t TOReduceOperation::SliderFromDistances(double PointDistance, double MinPointDistance) {
  // Each distance is turned back into a fraction of the slider and the two are averaged: 0.3 and
  // 0.1 give (0.25 + 0.25) * 240 / 2 = 60. Nothing is clamped, so distances beyond the scales give
  // positions outside 0 to 240.
  return Rounded(((PointDistance - 0.2) / 0.4 + (MinPointDistance - 0.08) / 0.08) * kSliderMax / 2);
}

void TOReduceOperation::Run(TSysModel* Input, TSysModel& Output, TGauge* Gauge) {
  const TReduceSettings& s = Settings;
  // Second in a segment the operation has no input of its own: it thins a
  // copy of what the output holds.
  std::unique_ptr<TSysModel> copy;
  TSysModel* source = Input;
  if (!source || source == &Output) {
    copy = std::make_unique<TSysModel>();
    // Only the vertices are copied. The copy must be separate because types 0 to 2 clear the
    // output before they read the source, and it has to outlive the switch, as the components hold
    // plain pointers to it.
    copy->Vertices.Assign(Output.Vertices);
    source = copy.get();
  }
  switch (s.Type) {
    case 6: {
      TijSurfaceReduceComponentA c;
      c.IModel = source;
      c.OModel = &Output;
      c.PointDistance = s.PointDistance;
      c.MinClusterWeight = Rounded(s.MinClusterSize);
      c.Triangulate = s.Triangulate;
      c.MaxEdgeLength = s.MaxEdgeLength;
      c.ProgressGauge = Gauge;
      c.ProgressStart = 0;
      c.ProgressEnd = 100;
      c.Selection = s.OnlySelected;
      c.Iterations = Rounded(s.Iterations);
      // The form is handed no calibration: the scan is then meshed through
      // the scanner's default one, the calibration the scan form starts from.
      c.Calibration = Calibration;
      c.CalibrationFile = Calibration || !CalibrationFile.empty() ? CalibrationFile : DefaultCalibrationFileSetting();
      c.Execute();
      break;
    }
    case 5:
      RunQualityReduction(*source, Output, Gauge, s, /*optimal=*/true);
      break;
    case 4: {
      TSysObjectPointCloudScanData* cloud = Output.SysObjects ? FindScanDataPointCloud(*Output.SysObjects) : nullptr;
      // With a scan-data cloud on the output, that cloud is thinned in place and turned into
      // vertices, and the source is not read. Without one the quality reduction runs with no
      // quality limit.
      if (cloud) {
        ReduceScanDataPointCloud(*cloud, Rounded(s.MinClusterSize), Gauge, s.PointDistance, 0, 100);
        ConvertScanDataPointCloudToVertices(Output);
      } else {
        RunQualityReduction(*source, Output, Gauge, s, /*optimal=*/false);
      }
      break;
    }
    case 3: {
      TecReductionComponentA c;
      c.IModel = source;
      c.OModel = &Output;
      c.ProgressGauge = Gauge;
      c.ReductionMethod = rmPlaneExtraction;
      c.MinPointDistance = s.PlaneMinDistance;
      c.MaxPointDistance = s.PlaneMaxDistance;
      c.CentroidReduceFirst = false;
      c.RemoveNoise = false;
      c.LSEMethod = 0;
      c.NeighbourhoodRadius = 0;
      c.Selection = false;
      c.Execute();
      break;
    }
    case 2:
      // The target is the output's vertex list: facets over it would be left
      // with vertices that are gone.
      Output.ClearMesh();
      ReducePointCloud(source->Vertices, Output.Vertices, Gauge, s.RemoveNoise, s.MeanReduceFirst, s.LSEMethod,
                       s.NeighbourhoodSize, s.MinPointDistance, s.PointDistance);
      break;
    // Types 0 and 1 land here, as does any number without a case of its own.
    default: {
      Output.ClearMesh();
      TwyReduceComponentA& c = wyReduceComponentA1;
      c.IVertexList = &source->Vertices;
      c.OVertexList = &Output.Vertices;
      c.Gauge = Gauge;
      c.GaugeStartVal = 0;
      c.GaugeEndVal = 100;
      c.PointDistance = s.PointDistance;
      c.MinClusterSize = Rounded(s.MinClusterSize);
      c.WeightedMean = s.WeightedMean;
      const int32_t result = c.Execute();
      // This component is a member and outlives the call, while the source may be the local copy.
      // The pointers are cleared before the throw so that a failed run leaves none behind either.
      c.IVertexList = c.OVertexList = nullptr;
      if (result < 0) throw Exception(c.GetMessageString());
      break;
    }
  }
  if (Input && Input != &Output) Output.AssignAttributes(*Input);
}
