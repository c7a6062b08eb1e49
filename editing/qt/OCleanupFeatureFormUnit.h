#pragma once
// The Cleanup Mesh operation form: the feature that finds thirteen kinds of
// mesh faults, one row each with a colour box, a count, thresholds and a
// Delete box. While it shows, every rebuild counts and colours; the first
// seven kinds are repaired only by Apply and OK (showing the form repairs
// nothing there). Hidden, a rebuild silently repairs the ticked kinds. Over
// the view it draws arrows along the facets of a few kinds while they are
// few.

#include <array>
#include <string>

#include "editing/OCleanupOperationUnit.h"
#include "features/qt/OFeatureFormUnit.h"

class QLabel;
class TPBNumEdit;

class TOCleanUpFeatureForm : public TOFeatureForm {
  Q_OBJECT
  WB_CLASS(TOCleanUpFeatureForm, TOFeatureForm)

 public:
  explicit TOCleanUpFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr, QWidget* window = nullptr);
  ~TOCleanUpFeatureForm() override;

  void Rebuild() override;
  void OpenGLDraw(int32_t mode) override;
  void RegisterLanguageKeys(const std::string& filter) override;
  void BtnOKClick() override;
  void BtnApplyClick() override;

  // The settings as the controls hold them.
  TCleanupSettings Settings() const;
  // What the view shows for the counts the labels hold.
  void Marks(std::vector<TCleanupArrow>& arrows, std::vector<TCleanupSphere>& spheres) const;
  bool GetApplyDeletions() const { return FApplyDeletions; }

  // Per row, in the order of the rows.
  std::array<QCheckBox*, kCleanupRows> ColourBoxes{};
  std::array<QCheckBox*, kCleanupRows> DeleteBoxes{};
  std::array<QLabel*, kCleanupRows> CountLabels{};
  TPBNumEdit* EditEqualCoords = nullptr;
  TPBNumEdit* EditLineTriangles = nullptr;
  TPBNumEdit* EditFoldingTriangles = nullptr;
  TPBNumEdit* EditSlivers = nullptr;
  TPBNumEdit* EditPlanarSlivers = nullptr;
  TPBNumEdit* EditSmallFacets = nullptr;
  TPBNumEdit* EditSuperfluousFacets = nullptr;
  TPBNumEdit* EditNormals = nullptr;
  QCheckBox* ChBoxBigShow = nullptr;
  QCheckBox* chboxSkip = nullptr;

 protected:
  void FormShow() override;

 private:
  TOCleanupOperation FOperation;
  // Whether the first seven kinds may be repaired by the next rebuild.
  bool FApplyDeletions = true;
};

// Makes the form known to the document's factory and its record (kind
// afOCleanup) to the tree file.
void RegisterCleanupForm();
