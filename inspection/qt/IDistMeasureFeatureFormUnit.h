#pragma once
// The distance measure: between the points of two point features (pair by
// pair, optionally signed by the first point's surface normal) or between
// two plane features (the smallest and the largest distance of the first
// plane's outline from the second plane). Each reference's result is moved
// by its own model's placement. The result shows in the form, in the
// billboard labels with black dimension lines, and in the report pairs.
// Point-to-plane and 2-D slice distances are offered but not measured.

#include <cstdint>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "inspection/qt/IMeasureFeatureFormUnit.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPushButton;

class TIDistMeasureFeatureForm : public TIMeasureFeatureForm {
  Q_OBJECT
  WB_CLASS(TIDistMeasureFeatureForm, TIMeasureFeatureForm)

 public:
  explicit TIDistMeasureFeatureForm(TComponent* owner = nullptr, TComponent* creator = nullptr,
                                    QWidget* window = nullptr);
  ~TIDistMeasureFeatureForm() override;

  // References: point, plane and 2-D slice features; other kinds raise
  // "distance measure not available for selected geometric feature".
  void OpenGLDraw(int32_t mode) override;
  void MouseDown(TMouseButton button, TShiftState shift, int32_t x, int32_t y) override {
    ReferenceMouseDown(button, shift, x, y);
  }
  bool FreeMouseMove(TShiftState shift, int32_t x, int32_t y) override { return ReferenceMouseMove(shift, x, y); }
  void GetBookmarkNames(int32_t reportType, std::string& parentBookmark, std::string& ownBookmark) override;
  bool GetReportData(int32_t reportType, std::string& caption, std::vector<std::string>& values,
                     std::vector<std::string>& names, std::vector<std::string>& bookmarks,
                     std::string& tableCaption) override;
  void UpdateResultLine() override;

  void BtnClearDistanceRefClick() { BtnClearReferencesClick(); }
  void ComboBoxMeasureMethodChange();
  // Whether the references make a pair the chosen method measures (sets
  // PairKind: 0 point/point, 1 point/plane, 2 plane/plane). Two point
  // features of unequal counts raise an error; a pair the method does not
  // take shows the requirements message.
  bool CheckReferences() override;

  // ---- Results of the last rebuild (world coordinates)
  std::vector<TVector3f> Points1, Points2;
  TVector3f MaxPoint{}, MaxFoot{};
  TVector3f MinPoint{}, MinFoot{};
  TVector3f MinSide{}, MaxSide{};
  TMatrix4x4f Transform1{}, Transform2{};
  TMatrix3x3f Rotation1{}, Rotation2{};
  float MaxDistance = 0, MinDistance = 0;
  std::vector<float> Distances;

  QGroupBox* GroupBoxDistanceMeasureMethod = nullptr;
  QComboBox* ComboBoxMeasureMethod = nullptr;
  QGroupBox* GroupBoxDistanceReferences = nullptr;
  QListWidget* ListBoxDistMeasureRefForm = nullptr;
  QPushButton* BtnClearDistanceRef = nullptr;
  QGroupBox* GroupBoxPointPoint = nullptr;
  QLabel* LabelPointPointDistText = nullptr;
  QLabel* LabelPointPointDist = nullptr;
  QCheckBox* CheckBoxSignedDist = nullptr;
  QGroupBox* GroupBoxPlanePlane = nullptr;
  QLabel* LabelPlanePlaneMinDistText = nullptr;
  QLabel* LabelPlanePlaneMinDist = nullptr;
  QLabel* LabelPlanePlaneMaxDistText = nullptr;
  QLabel* LabelPlanePlaneMaxDist = nullptr;
  QGroupBox* GroupBox2Dslice2Dslice = nullptr;           // NOLINT(readability-identifier-naming)
  QLabel* Label2DSlice2DSliceMeanAbsDistText = nullptr;  // NOLINT(readability-identifier-naming)
  QLabel* Label2DSlice2DSliceMeanAbsDist = nullptr;      // NOLINT(readability-identifier-naming)
  QLabel* Label2DSlice2DSliceMaxDistText = nullptr;      // NOLINT(readability-identifier-naming)
  QLabel* Label2DSlice2DSliceMaxDist = nullptr;          // NOLINT(readability-identifier-naming)

 protected:
  void FormShow() override;
  void Measure() override;
  const char* RebuildFailureText() const override { return "Unable to rebuild distance measure (%s)"; }

 private:
  void MeasurePointPoint();
  void MeasurePlanePlane();
};

void RegisterDistMeasureForm();
