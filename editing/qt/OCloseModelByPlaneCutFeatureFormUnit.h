#pragma once
// The close-model-by-plane-cut operation form: the feature that closes the
// open model flowing through its place in the tree along a plane, with a
// flat cap after the plane of a linked plane-cut-and-offset feature, or with
// a loft to a cap beyond the plane of a linked transform. The shell skin may
// clear its links and write the plane itself.

#include <cstdint>
#include <string>

#include "editing/HearingShellStepFormsUnit.h"
#include "editing/OCloseModelByPlaneCutOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QCheckBox;
class QListWidget;
class TFeatureTreeItem;
class TPBNumEdit;

class TOCloseModelByPlaneCutFeatureForm : public TOFeatureForm, public IHearingShellClosingPlane {
  Q_OBJECT
  WB_CLASS(TOCloseModelByPlaneCutFeatureForm, TOFeatureForm)

 public:
  explicit TOCloseModelByPlaneCutFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                             QWidget* window = nullptr);
  ~TOCloseModelByPlaneCutFeatureForm() override;

  void Rebuild() override;
  void RegisterLanguageKeys(const std::string& filter) override;
  // A transformation becomes the transform link, a plane-cut-and-offset
  // feature the plane-cut link; other kinds are ignored. No rebuild follows.
  void AddFeatureLink(TFeatureTreeItem* item) override;
  void ClearLinks();
  // The hearing-shell skin's close option is "Use transform".
  void SetCloseOption(bool checked) override;
  bool GetCloseOption() const override;
  void SetClosingPlane(const TVector3f& point, const TVector3f& direction) override;
  // The transform link alone; the plane fields then hold the plane.
  void UnlinkTransform();
  TCloseModelByPlaneCutSettings Settings() const;
  // The linked items while they are still in the tree; nil otherwise.
  TFeatureTreeItem* PlaneCutItem() const;
  TFeatureTreeItem* TransformItem() const;

  QListWidget* ListBoxPlaneCut = nullptr;
  TPBNumEdit* EditOffset = nullptr;
  QListWidget* ListBoxTransform = nullptr;
  TPBNumEdit* EditLoftOffset = nullptr;
  TPBNumEdit* EditBoundaryOffset = nullptr;
  QCheckBox* ChBoxUseTransform = nullptr;
  QCheckBox* ChBoxPenalty = nullptr;
  QCheckBox* ChBoxDoNothing = nullptr;

  // The links in the tree file: the linked feature's identity while
  // linked, the stored tree position right after a read.
  int64_t refPlaneCut_SAVEREF = 0;   // NOLINT(readability-identifier-naming)
  int64_t refTransform_SAVEREF = 0;  // NOLINT(readability-identifier-naming)
  static void DeclareProperties(TPropertyTable<TOCloseModelByPlaneCutFeatureForm>& p) {
    WB_FIELD(refPlaneCut_SAVEREF);
    WB_FIELD(refTransform_SAVEREF);
  }

  // The plane of the last close, or as the owner wrote it.
  TVector3f PlanePoint{0, 0, 0};
  TVector3f PlaneNormal{0, 0, 0};

 private:
  struct TLink {
    TFeatureTreeItem* Item = nullptr;
    TObject* Feature = nullptr;
  };
  TFeatureTreeItem* LiveItem(const TLink& link) const;
  void SetLink(TLink& link, QListWidget* list, int64_t& reference, TFeatureTreeItem* item);

  TLink FPlaneCut;
  TLink FTransform;
};

// Makes the form known to the document's factory and its record (kind
// afOCloseModelByPlaneCut) to the tree file.
void RegisterCloseModelByPlaneCutForm();
