#pragma once
// The annotations inspection feature: points placed on the surface of the
// models the document shows, each with a few lines of text drawn as a white
// label box joined to its point by a leader line. The feature produces no
// model and keeps nothing in the stored document.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "inspection/IFeatureSharedUnit.h"
#include "platform/MouseInput.h"

class TniUserControlledPoint;
class TSysModel;

class TqeAnnotation {
 public:
  TqeAnnotation();
  ~TqeAnnotation();
  TqeAnnotation(const TqeAnnotation&) = delete;
  TqeAnnotation& operator=(const TqeAnnotation&) = delete;

  // The initial values; the point becomes unset.
  void Reset();
  // The label box, its text and the leader line to Anchor; nothing when
  // hidden or without a document to draw in.
  void Draw(const TVector3f& Anchor, bool EditorVisible, TAssemblyForm* Document);

  std::unique_ptr<TniUserControlledPoint> Point;
  // Label box position in pixels from the anchor's window position, y up.
  int32_t LabelOffsetX = 10;
  int32_t LabelOffsetY = 10;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
  bool Dragging = false;
  bool Visible = true;
  std::vector<std::string> Lines;
  bool Selected = false;
  // The display list of the label box, replaced at every draw.
  uint32_t ListId = 0;
};

class TIAnnotationsFeature : public TIMarkerFeature {
  WB_CLASS(TIAnnotationsFeature, TIMarkerFeature)
 public:
  explicit TIAnnotationsFeature(TAssemblyForm* document = nullptr);
  ~TIAnnotationsFeature() override;

  // Gathers the shown models again; a failure is reported as "Unable to
  // build Annotations".
  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void GetTypeName(std::string& name) override { name = "Annotations"; }
  std::string FormClass() const override { return "TIAnnotationsFeatureBaseForm"; }

  int32_t Count() const { return static_cast<int32_t>(FAnnotations.size()); }
  // Null outside the list.
  TqeAnnotation* GetAnnotation(int32_t index) const;
  TqeAnnotation* GetSelectedAnnotation() const { return GetAnnotation(SelectedIndex); }
  void SelectAnnotation(int32_t index);
  // The selection index stays as it is.
  void DeleteAnnotation(int32_t index);
  void ClearAnnotations();
  // Appends an unset annotation sized for the work model and answers it.
  TqeAnnotation* AddAnnotation();

  // The work model becomes a copy of every model the document shows; set
  // anchors are placed again along their rays (unset when the ray misses).
  void GatherModels();
  void CollectModels() { GatherModels(); }
  const TFeatureLinkList* GatheredFeatures() const { return FGathered.get(); }

  // The anchors of all annotations in list order.
  TIFeatureMarkers Markers() const override;

  // -1 when none; may point past the end after a deletion.
  int32_t SelectedIndex = -1;
  // Set by ClearAnnotations, read and reset by the scanning workflow.
  bool Cleared = false;

 private:
  std::vector<std::unique_ptr<TqeAnnotation>> FAnnotations;
  std::unique_ptr<TFeatureLinkList> FGathered;
};

void RegisterInspectionAnnotationsFeature();
