#pragma once
// The computing side of the 2-D slice view: a profile plane through three
// points placed on the shown models, the models' sections with that plane
// in plane coordinates (x along u, y along v), the sketch of polylines that
// shows them, up to two measuring points that stay on the sections, and the
// sections written as a 2-D DXF file. The form (inspection/qt) feeds it the
// models and the mouse; nothing here needs a window.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/ibQuaternion.h"
#include "foundation/math/wyMath3DTypes.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSketches.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/MouseInput.h"

class TFeatureTree;
class TFeatureTreeItem;
class TAssemblyForm;

class TP2DSliceSection {
 public:
  TP2DSliceSection();
  ~TP2DSliceSection();
  TP2DSliceSection(const TP2DSliceSection&) = delete;
  TP2DSliceSection& operator=(const TP2DSliceSection&) = delete;

  // The work model becomes copies of Models and the reference model the
  // last of them. Without facets the profile is cleared; otherwise its
  // points go back onto the surface (along the rays they were placed with,
  // else to the closest point).
  void GatherModels(const std::vector<TSysModel*>& Models);
  // The sections of Models with the profile plane moved by OffsetPosition / 5
  // along its normal; with fewer than three profile points none (and no
  // miniature rotation). The measuring points snap to the new sections.
  void ComputeSection(const std::vector<TSysModel*>& Models, int32_t OffsetPosition);

  // A click of the 3-D view with its pick ray, handed to the profile spline
  // over the work model; true when the spline took it. The all-set flag
  // rises with the third point.
  bool ProfileMouseDown(TMouseButton Button, TShiftState Shift, const TVector3f& RayOrigin,
                        const TVector3f& RayDirection);
  // Clears the profile and places three points where rays 10000 mm outside
  // the work model's vertex mean, along -x, +x and +y through it, first
  // meet the work model. Without vertices the profile stays empty.
  void DefaultProfile();
  void ClearProfile();
  int32_t ProfilePointCount() const { return ProfileSpline.PointCount; }
  std::vector<TVector3f> ProfilePoints() const;

  // Measuring in plane coordinates. Down: a measuring point within
  // GrabDistance of P starts a drag; otherwise, with fewer than two
  // points, the section point nearest to P becomes one. True when
  // something changed.
  bool MeasureDown(const TVector3f& P, float GrabDistance);
  // While dragging, the point goes to the section point nearest to P minus
  // the grab offset.
  bool MeasureMove(const TVector3f& P);
  bool MeasureUp();
  bool Dragging() const { return FDragged != nullptr; }
  void ClearMeasure();
  // Every measuring point to the nearest point of the sections.
  void SnapMeasure();
  // The nearest point of the sections; false when there is none.
  bool SnapToSections(const TVector3f& P, TVector3f& Q) const;
  // The two measuring points' distance; 0 with fewer than two.
  float MeasureDistance() const;

  bool HasSection() const { return Sections.SplineCount > 0; }
  // A copy of the sections scaled by Scaling as R12 2-D polylines. Raises
  // the file error when the file cannot be written; the file is replaced
  // only once it is complete. Nothing is written without a section.
  void SaveSections(const std::string& FileName, float Scaling) const;

  TSysSpline ProfileSpline;
  TSysModel WorkModel;
  // The model of the last shown model node; not owned.
  TSysModel* ReferenceModel = nullptr;
  TSysSplineList Sections;
  TSysSpline MeasureSpline;
  TSysSketch Sketch;
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 1};
  TVector3f PlaneU{1, 0, 0};
  TVector3f PlaneV{0, 1, 0};
  TMatrix4x4f WorldToPlane{};
  float SectionRadius = 0;
  TQuaternion ViewRotation{0, 0, 0, 0};

 private:
  TSysVertex* FDragged = nullptr;
  TVector3f FGrabOffset{0, 0, 0};
};

// The model nodes whose profiles show: items of the model kinds (the older
// model form and the model node feature) that are visible and either at the
// top level or under an expanded parent, in tree order.
std::vector<TFeatureTreeItem*> ShownModelNodes(const TFeatureTree& Tree);
// Their models (nodes without one are passed over).
std::vector<TSysModel*> ShownModels(TAssemblyForm& Document, const TFeatureTree& Tree);
// The change stamp over those nodes: each model's vertex count plus the
// item's index under its parent, summed.
int32_t ShownModelStamp(TAssemblyForm& Document, const TFeatureTree& Tree);
