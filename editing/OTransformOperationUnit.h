#pragma once
// The transform form's computation: the model flowing through the form's
// place in the tree is moved rigidly by one current 4 x 4 matrix, and the
// transform type decides where that matrix comes from (typed values, the
// interactive tools, the centre of mass, another transform, principal axes,
// a VRML file, two points). The two interactive types rebuild through a fast
// path that writes transformed positions and normals into the output instead
// of copying the model, so that dragging stays interactive. The form
// (editing/qt) holds the controls and hands their values in; nothing here
// needs a window.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editing/OTransformLastAlignmentUnit.h"
#include "foundation/math/wyMath3DTypes.h"
#include "tools/lyPCAComponentA.h"

class IFeatureMatrix;
class TGauge;
class TSysModel;
class TvoSelectionComponentA;

// The items of the type combo, by index (stored in the tree file).
enum TTransformType : uint8_t {
  ttFixed = 0,
  ttFree = 1,
  ttCenterOfMass = 2,
  ttTemplate = 3,
  ttRegister = 4,
  ttPCA = 5,
  ttRegisterICP = 6,
  ttExtendedPCA = 7,
  ttLastAlignment = 8,
  ttLandmarkCorrelation = 9,
  ttDimensionsLastAlignment = 10,
  ttRegisterRBF = 11,
  ttAutomaticLastAlignment = 12,
  ttFromFile = 13,
  ttPointToPoint = 14,
  ttSplineICP = 15,
  ttRegistrationPenalized = 16,
  ttewRegistration = 17,
};
constexpr int32_t kTransformTypeCount = 18;
// The types that register the model to a reference model.
bool IsRegistrationTransformType(uint8_t type);

// The six edits: translation in mm, rotation angles aX, aY, aZ in degrees.
struct TTransformEdits {
  float XTrans = 0, YTrans = 0, ZTrans = 0;
  float ARot = 0, BRot = 0, CRot = 0;
};

// Rz(aZ) Ry(aY) Rx(aX) with the translation in column 3: a point is turned
// about X first, then Y, then Z, then moved.
TMatrix4x4f MatrixOfEdits(const TTransformEdits& edits);
// The edits that show a pose: its translation and its angles in degrees.
TTransformEdits EditsOfMatrix(const TMatrix4x4f& m);

// The registration types' settings: the reference model and the edits of
// the registration panel.
struct TTransformRegistration {
  // The model of the RegisterModel node; nil when none is linked.
  TSysModel* Reference = nullptr;
  int32_t MaxIterations = 10;
  double StopStepDist = 0.001;
  double OffsetDist = 0;
  bool HighPrecision = false;
  double ReduceStart = 20, ReduceEnd = 1;
  // A skip box of the alignment panels is on: types 4, 6, 11 and 16 give
  // the identity.
  bool Skip = false;
  bool ShowProgress = true, ShowProgressChart = true;
  // When set, type 6 starts from this pose instead of the identity, so that
  // applying again refines the last result: the passes it allows settle
  // well short of the fit on a smooth, long model.
  std::optional<TMatrix4x4f> Start;
  // Redraws the main view while a registration runs.
  std::function<void()> UpdateGraphics;
};

// What type 17 measured on its last run.
struct TTransformRegistrationResult {
  bool HasStatistics = false;
  double Mean = 0, Std = 0;
};

// What a rebuild reads besides the matrix.
struct TTransformRebuildInput {
  TTransformEdits Edits;
  // Type 3: the referenced transform, nil when none.
  const IFeatureMatrix* Template = nullptr;
  bool Invert = false;
  // Type 13.
  std::string FileName;
  // Type 14: the first and the second point.
  TVector3f Point1{}, Point2{};
  // Type 0 takes its matrix from the edits, unless an undo step set it.
  bool TakeEdits = true;
  // Types 8 and 9: the hit points of the alignment selection in picking
  // order (toe and heel; the six landmarks), refreshed on the input.
  std::vector<TVector3f> AlignmentPicks;
  // When set, the picks come from replaying it on the output copy.
  TvoSelectionComponentA* AlignmentSelection = nullptr;
  // Type 9: the text of the parent model node, for the landmark record.
  std::string ParentText;
  bool Visible = false;
  TGauge* Gauge = nullptr;
  TTransformRegistration Registration;
};

class TOTransformOperation {
 public:
  TOTransformOperation();

  // Types 1 and 8 keep the matrix; every other type takes the edits.
  void MatrixFromEdits(const TTransformEdits& edits);

  // The rebuild's work on Output from Input (nil when there is none): the
  // fast path for types 0 and 1 when both models exist, otherwise Output
  // becomes a copy of Input, the type's matrix is computed and applied.
  // Answers whether the fast path ran. A failure raises; CurrentMatrix is
  // then what it was before the failing step.
  bool Run(TSysModel& output, TSysModel* input, const TTransformRebuildInput& in);

  // The fast path copies the input first when the output's lists cannot
  // take the input's elements one for one (or when the form is hidden, the
  // output is transparent or carries sketches).
  static bool FastPathNeedsCopy(const TSysModel& input, const TSysModel& output, bool visible);
  // Output := Input moved by M, written element by element: normals and
  // corner normals turned, positions moved, spline points copied and moved,
  // system objects and sketches moved, the facet centre carried along. A
  // large model's facets and vertices are written on up to four OpenMP
  // threads, with the same result as on one.
  static void FastTransform(TSysModel& input, TSysModel& output, const TMatrix4x4f& m, bool visible);
  // Output moved by M in place: normals turned and normalised, positions
  // (and scan directions) moved, splines with their built models, system
  // objects.
  static void ApplyMatrixToOutput(TSysModel& output, const TMatrix4x4f& m);

  // The translation that moves the centre of mass to the origin: of the
  // facets (area-weighted) when there are any, else of the vertices.
  static TMatrix4x4f CenterOfMassMatrix(TSysModel& model);
  // The first Transform node of a VRML file; identity without one. Raises
  // when the file cannot be read.
  static TMatrix4x4f MatrixFromVRMLFile(const std::string& fileName, TGauge* gauge);

  // The lock plane of the current pose: its translation and its own y axis.
  void TakeLockPlane();
  // Keeps the pose in the lock plane: only turns about the plane's normal
  // and moves within the plane (KeepTranslation leaves the translation).
  void ConstrainToLockPlane(bool keepTranslation = false);

  TMatrix4x4f CurrentMatrix{};
  TMatrix4x4f PreviousMatrix{};
  uint8_t TypeIndex = ttFree;
  float StepSize = 1.0f;
  TVector3f LockPoint{0, 0, 0};
  TVector3f LockNormal{0, 1, 0};
  TlyPCAComponentA PCA;
  TTransformRegistrationResult RegistrationResult;
  // Types 8 and 12: shoe size, springs, heel turn and what the last system
  // found last time.
  TLastAlignmentState LastAlignment;
  // Type 8's last rebuild: its matrix, the picks where they lie on the
  // output, and the heel frame of the two (valid with two points).
  TMatrix4x4f AlignFrame{};
  std::vector<TVector3f> AlignPoints;
  THeelFrame HeelFrame;

 private:
  // The registration types: CurrentMatrix from registering Input onto the
  // reference (Output then a copy of Input again where the component moved
  // it), or, for type 17, Output moved by the component itself.
  void Register(TSysModel& output, TSysModel& input, const TTransformRegistration& r);
  // Steps of the full path by type; types of later tools leave the matrix.
  void ComputeTypeMatrix(TSysModel& output, TSysModel* input, const TTransformRebuildInput& in);
};

// Of the vertices of Model, the one nearest to the line through Origin
// along the unit Direction, when its squared distance is below Best (which
// then takes it): true when one was found.
bool NearestVertexToRay(const TSysModel& model, const TVector3f& origin, const TVector3f& direction, float& best,
                        TVector3f& point);

// Keeps M in the plane through Point with unit normal Normal: its x axis
// loses the normal's part, its y axis becomes the normal, its translation
// is projected onto the plane unless KeepTranslation.
void ConstrainMatrixToPlane(TMatrix4x4f& m, const TVector3f& point, const TVector3f& normal, bool keepTranslation);
