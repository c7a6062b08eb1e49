#pragma once
// The modify-silhouette feature reshapes a model by dragging its outline as
// seen in the view: each drag grabs the outline point nearest to the
// mouse-down ray and moves it, within a radius of influence, to where the
// last mouse ray meets the plane through it facing the viewer. The drags are
// kept as items and replayed, oldest first, on a fresh copy of the input.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "features/OModelOperationFeatureUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "foundation/persistence/XMLPropertyHooks.h"
#include "foundation/persistence/niPropertyUnit.h"

class TniMorph_PointToPoint;
class TSysSplineList;

// One drag: the view direction, the mouse-down and the last mouse ray, and
// the radius of influence.
class TModifySilhouetteItem : public TVirtualPersistent {
  WB_CLASS(TModifySilhouetteItem, TVirtualPersistent)
  // The vectors "ViewDir", "ptMouseStart", "vMouseStart", "ptMouseEnd" and
  // "vMouseEnd".
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // The morph that moves Grabbed onto the end ray's point on the plane
  // through Grabbed facing ViewDir; nil when the end ray runs parallel to
  // that plane and so names no target.
  std::unique_ptr<TniMorph_PointToPoint> MorphFor(const TVector3f& grabbed) const;

  TVector3f ViewDir{0, 0, 1};
  TVector3f ptMouseStart{};  // NOLINT(readability-identifier-naming)
  TVector3f vMouseStart{};   // NOLINT(readability-identifier-naming)
  TVector3f ptMouseEnd{};    // NOLINT(readability-identifier-naming)
  TVector3f vMouseEnd{};     // NOLINT(readability-identifier-naming)
  float Radius = 20.0f;
  static void DeclareProperties(TPropertyTable<TModifySilhouetteItem>& p) { WB_FIELD(Radius); }
};

class TOModifySilhouetteFeature : public TOModelOperationFeature, public IXMLPropertyHooks {
  WB_CLASS(TOModifySilhouetteFeature, TOModelOperationFeature)
 public:
  explicit TOModifySilhouetteFeature(TAssemblyForm* document = nullptr);
  ~TOModifySilhouetteFeature() override;

  void Rebuild() override;
  std::string FormClass() const override { return "TOModifySilhouetteFeatureBaseForm"; }
  void GetTypeName(std::string& name) override { name = "Modify silhouette"; }

  // Version 1: the property block, then the item count and each item's
  // radius and five vectors, so that a reopened tree replays the drags.
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // A "ModifySilhouetteItems" element with one "ModifySilhouetteItem" per
  // item; reading replaces the items.
  void WriteToXML(pugi::xml_node node) const override;
  void ReadFromXML(pugi::xml_node node) override;

  // The outline of Model seen along ViewDir (open-boundary edges left out).
  virtual std::unique_ptr<TSysSplineList> GetSilhouettes(TSysModel& model, const TVector3f& viewDir);
  // The item replayed on the output model; an item without target is
  // passed over.
  virtual void ApplyItem(const TModifySilhouetteItem& item);
  // The item's morph of Source written vertex by vertex into the output.
  virtual void PreviewModel(const TModifySilhouetteItem& item, TSysModel& source, const TVector3f& grabbed);
  // The same morph of Splines' control points written into Target, a list
  // of the same shape.
  virtual void PreviewSplines(const TModifySilhouetteItem& item, const TSysSplineList& splines,
                              const TVector3f& grabbed, TSysSplineList& target);

  // Takes ownership of a finished drag.
  void AddItem(std::unique_ptr<TModifySilhouetteItem> item);
  void ClearItems() { Items.clear(); }
  // Every item on the output in order, with progress.
  void ApplyItems();

  float Radius = 20.0f;
  float MinRadius = 10.0f;
  float MaxRadius = 40.0f;
  static void DeclareProperties(TPropertyTable<TOModifySilhouetteFeature>& p) {
    WB_FIELD(Radius);
    WB_FIELD(MinRadius);
    WB_FIELD(MaxRadius);
  }

  std::vector<std::unique_ptr<TModifySilhouetteItem>> Items;
};

void RegisterModifySilhouetteFeature();
