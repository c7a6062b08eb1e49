// The calibration component: its models, the "Calibrations" document and
// the maps between scanner-head and object coordinates.

#include "scanner/calibration/kuCalibrationComponentA.h"

#include <cmath>
#include <utility>

#include "foundation/math/wyMath3DUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "foundation/util/StringUtils.h"
#include "meshops/ecPlaneExtractionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/curves/VeDataPermUnit.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Reflection.h"
#include "scanner/calibration/CalibrationXMLUnit.h"
#include "scanner/calibration/FixedStructuredLightModel.h"
#include "scanner/calibration/ijLaserCalObjUnit.h"
#include "scanner/calibration/zeCameraModelStandardUnit.h"

// Holds the camera, laser, axis and lag models of one scanner and converts points between image,
// scanner head and object. An image point becomes a scanner point through its camera and laser,
// and then an object point through the linear, swing and rotation steps; the inverse maps take
// these in reverse. Axis set 0 means the main axes, and higher numbers pick entries of the
// numbered lists. A document is read into a copy of the component, whose models are swapped in
// after the whole read has succeeded.
WB_REGISTER_CLASS(TkuCalibrationComponentA);

namespace {

// The models are held through a base class, so the concrete type must be found before copying. An
// unknown type throws, since copying the base part alone would lose its parameters.
std::unique_ptr<TkuCameraModelBase> CopyCamera(const TkuCameraModelBase& camera) {
  if (auto* standard = dynamic_cast<const TzeCameraModelStandard*>(&camera))
    return std::make_unique<TzeCameraModelStandard>(*standard);
  throw Exception("Unknown camera calibration model");
}

// Works like CopyCamera: the copy has the concrete laser type, and a type not handled here throws.
std::unique_ptr<TkuLaserCalObjBase> CopyLaser(const TkuLaserCalObjBase& laser) {
  if (auto* epipolar = dynamic_cast<const TijLaserCalObj*>(&laser)) return std::make_unique<TijLaserCalObj>(*epipolar);
  throw Exception("Unknown laser calibration model");
}

// Copies by the static type T, so the elements must be non-null and exactly of that type; a
// derived element would lose its own part. Cameras and lasers therefore have their own copy
// functions.
template <class T>
std::vector<std::unique_ptr<T>> CopyAll(const std::vector<std::unique_ptr<T>>& models) {
  std::vector<std::unique_ptr<T>> copies;
  copies.reserve(models.size());
  for (const std::unique_ptr<T>& m : models) copies.push_back(std::make_unique<T>(*m));
  return copies;
}

// The elements Name_1, Name_2, ... up to the first missing number, each
// read into a new model made by Make(k).
template <class T, class Make>
void ReadNumbered(const TXMLHandler& handler, pugi::xml_node root, const char* name,
                  std::vector<std::unique_ptr<T>>& models, Make make) {
  for (int32_t k = 1;; ++k) {
    // Numbering has to be contiguous: with _1, _2 and _4 present, two models are read and _4 is
    // ignored.
    const pugi::xml_node node = handler.FindChild(root, Format("%s_%d", {name, k}), 0);
    if (!node) return;
    std::unique_ptr<T> model = make(k);
    model->ReadFromXML(handler, node);
    // Added after its read, so a model whose read throws never enters the list.
    models.push_back(std::move(model));
  }
}

// Element names count from 1, so index 0 becomes Name_1, where ReadNumbered starts.
template <class T>
void WriteNumbered(TXMLHandler& handler, pugi::xml_node root, const char* name,
                   const std::vector<std::unique_ptr<T>>& models) {
  for (size_t k = 0; k < models.size(); ++k)
    models[k]->WriteToXML(handler,
                          CalibrationWriteGroup(handler, root, Format("%s_%d", {name, static_cast<int32_t>(k + 1)})));
}

// Where the base name of a calibration file ends: at the first "_" of the
// file's own name, else at the first ".cal" or ".xml" there. Folders are
// never cut.
size_t BaseNameEnd(const std::string& fileName) {
  const size_t slash = fileName.find_last_of("/\\");
  const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  // The marks are tried in this order over the whole name, so an underscore wins wherever it
  // stands: "scan_a/head_01.cal" ends after "scan_a/head", and "head.cal_old" after "head.cal".
  for (const char* mark : {"_", ".cal", ".xml"}) {
    const size_t at = fileName.find(mark, nameStart);
    if (at != std::string::npos) return at;
  }
  return fileName.size();
}

}  // namespace

// The main axes, lags and summary exist from the start, and other methods use them without a null
// test. The numbered lists and the structured light model start empty, which means not present.
TkuCalibrationComponentA::TkuCalibrationComponentA()
    : LinearAxis(std::make_unique<TkuLinearAxisBase>()),
      SwingAxis(std::make_unique<TijSwingAxisBase>()),
      RotationLag(std::make_unique<TzeRotationLag>()),
      LinearLag(std::make_unique<TzeLinearLag>()),
      Summary(std::make_unique<TijCalibrationSummary>()),
      PlaneExtractionModel(std::make_unique<TSysModel>()),
      PlaneExtraction(std::make_unique<TecPlaneExtractionComponentA>()) {
  // The vectors are filled to the two counts. Camera and Laser check an index against the count
  // alone and rely on this.
  for (int32_t i = 0; i < laserCount_; ++i) LaserModels.push_back(std::make_unique<TijLaserCalObj>());
  for (int32_t i = 0; i < cameraCount_; ++i) CameraModels.push_back(std::make_unique<TzeCameraModelStandard>());
}

// Defined here because unique_ptr can delete only a complete type, and the headers of the owned
// classes are included in this unit.
TkuCalibrationComponentA::~TkuCalibrationComponentA() = default;

// Copies the calibration deeply, so that changes to the copy leave the source alone; loading
// depends on that. The plane extraction and its work model are scratch space and start new. A
// model member added to the class has to be added here and in TakeOver as well.
TkuCalibrationComponentA::TkuCalibrationComponentA(const TkuCalibrationComponentA& other)
    : TOperationComponent(other),
      IScannerCalibration(other),
      WriteLogData(other.WriteLogData),
      ColourError(other.ColourError),
      StdDev(other.StdDev),
      LinearAxis(std::make_unique<TkuLinearAxisBase>(*other.LinearAxis)),
      LinearAxes(CopyAll(other.LinearAxes)),
      RotationAxes(CopyAll(other.RotationAxes)),
      SwingAxes(CopyAll(other.SwingAxes)),
      SwingAxis(std::make_unique<TijSwingAxisBase>(*other.SwingAxis)),
      RotationLag(std::make_unique<TzeRotationLag>(*other.RotationLag)),
      LinearLag(std::make_unique<TzeLinearLag>(*other.LinearLag)),
      DotPlates(CopyAll(other.DotPlates)),
      Summary(std::make_unique<TijCalibrationSummary>(*other.Summary)),
      PlaneExtractionModel(std::make_unique<TSysModel>()),
      PlaneExtraction(std::make_unique<TecPlaneExtractionComponentA>()),
      cameraCount_(other.cameraCount_),
      laserCount_(other.laserCount_),
      calObj_(other.calObj_),
      cameraModel_(other.cameraModel_),
      gravikVersion_(other.gravikVersion_),
      turnAngle_(other.turnAngle_),
      turnSin_(other.turnSin_),
      turnCos_(other.turnCos_) {
  for (const auto& camera : other.CameraModels) CameraModels.push_back(CopyCamera(*camera));
  for (const auto& laser : other.LaserModels) LaserModels.push_back(CopyLaser(*laser));
  if (other.FixedStructuredLight)
    FixedStructuredLight = std::make_unique<TFixedStructuredLightModel>(*other.FixedStructuredLight);
}

// Swapping pointers and vectors does not throw, so a load cannot stop halfway through here. The
// other component receives the old models and destroys them with itself, which ends references
// obtained earlier from Camera or Laser. The camera and laser counts need no exchange, since the
// staged copy took them from this component.
void TkuCalibrationComponentA::TakeOver(TkuCalibrationComponentA& other) {
  std::swap(CameraModels, other.CameraModels);
  std::swap(LaserModels, other.LaserModels);
  std::swap(FixedStructuredLight, other.FixedStructuredLight);
  std::swap(LinearAxis, other.LinearAxis);
  std::swap(LinearAxes, other.LinearAxes);
  std::swap(RotationAxes, other.RotationAxes);
  std::swap(SwingAxes, other.SwingAxes);
  std::swap(SwingAxis, other.SwingAxis);
  std::swap(RotationLag, other.RotationLag);
  std::swap(LinearLag, other.LinearLag);
  std::swap(DotPlates, other.DotPlates);
  std::swap(Summary, other.Summary);
  calObj_ = other.calObj_;
  cameraModel_ = other.cameraModel_;
}

void TkuCalibrationComponentA::DeclareProperties(TPropertyTable<TkuCalibrationComponentA>& p) {
  // Computed from the models' flags at each query, hence without a setter.
  p.ReadOnly("IsValid", &Self::IsValid);
}

// ---------------------------------------------------------------------------
// Models and validity

bool TkuCalibrationComponentA::IsValid() const {
  // One valid camera and one valid laser are enough, and they need not belong together. The main
  // axes and both lags must all be valid, while numbered axes, dot plates and structured light do
  // not count.
  bool camera = false, laser = false;
  for (const auto& c : CameraModels) camera = camera || c->Valid;
  for (const auto& l : LaserModels) laser = laser || l->Valid;
  return camera && laser && LinearAxis->Valid && RotationLag->Valid && LinearLag->Valid && SwingAxis->Valid;
}

void TkuCalibrationComponentA::SetCameraModel(TCameraModels value) {
  // Returning early keeps the cameras' parameters when the kind does not change.
  if (value == cameraModel_ && !CameraModels.empty() && CameraModels[0]) return;
  if (value != ccmStandard) throw Exception("Unknown camera calibration model");
  // The new cameras start with default parameters; unlike in SetCalObj, nothing is carried over.
  for (auto& camera : CameraModels) camera = std::make_unique<TzeCameraModelStandard>();
  cameraModel_ = value;
}

void TkuCalibrationComponentA::SetCalObj(TCalObj value) {
  if (value == calObj_ && !LaserModels.empty() && LaserModels[0]) return;
  if (value != cmEpipolar) throw Exception("Unknown laser calibration model");
  for (auto& laser : LaserModels) {
    // A laser that already has the right kind keeps its object, so lasers read earlier from the
    // same document survive a later call.
    if (laser && laser->CalibrationKind() == value) continue;
    auto replacement = std::make_unique<TijLaserCalObj>();
    // Carries the old laser's values into the replacement; an empty slot simply gets a new model.
    if (laser) replacement->Assign(*laser);
    laser = std::move(replacement);
  }
  calObj_ = value;
}

void TkuCalibrationComponentA::SetGravikVersion(const std::string& text) {
  gravikVersion_ = text;
  // The summary keeps its own copy of the text, so both are set together.
  Summary->SetGravikVersion(text);
}

// Clears flags and leaves the parameters in place. The swing axis keeps its flag, but IsValid is
// false all the same because the other models are required too.
void TkuCalibrationComponentA::Invalidate() {
  for (auto& camera : CameraModels) camera->SetValid(false);
  for (auto& laser : LaserModels) laser->Valid = false;
  LinearAxis->Valid = false;
  RotationLag->Valid = false;
  LinearLag->Valid = false;
}

// A const method that hands out a modifiable model, since the constness of the component does not
// reach through its pointers. An index outside the count throws.
TkuCameraModelBase& TkuCalibrationComponentA::Camera(int32_t i) const {
  if (i < 0 || i >= cameraCount_) throw EInvalidArgument(Format("kuCalibrationComponent: There is no camera %d", {i}));
  return *CameraModels[static_cast<size_t>(i)];
}

TkuLaserCalObjBase& TkuCalibrationComponentA::Laser(int32_t i) const {
  if (i < 0 || i >= laserCount_) throw EInvalidArgument(Format("kuCalibrationComponent: There is no laser %d", {i}));
  return *LaserModels[static_cast<size_t>(i)];
}

// A camera's plane coordinates belong to the laser it was calibrated with, which need not have the
// same number: camera 1 may refer to laser 0. Both indices are checked on the way.
TkuLaserCalObjBase& TkuCalibrationComponentA::CameraLaser(int32_t i) const {
  return Laser(Camera(i).LaserUsedForCalibration);
}

// ---------------------------------------------------------------------------
// The document

void TkuCalibrationComponentA::LoadFromFile(const std::string& fileName) {
  // The last three characters without the dot. The length test matters because size() - 3 is
  // unsigned and would wrap for a shorter name.
  const std::string kind = fileName.size() >= 3 ? fileName.substr(fileName.size() - 3) : fileName;
  const std::string upper = UpperCaseAscii(kind);
  // The copy starts with the present values, so optional elements missing from the file leave
  // their models as they were.
  TkuCalibrationComponentA staged(*this);
  if (upper == "CAL") {
    staged.SetCameraModel(ccmTsai);
  } else if (upper == "XML") {
    TXMLHandler handler;
    handler.LoadFromFile(fileName);
    staged.ReadDocument(handler);
  } else {
    throw Exception("Can not load calibration files of type ." + kind);
  }
  // Reading alone does not prove a usable calibration. When this throws, the staged copy is
  // discarded and this component is unchanged.
  if (!staged.IsValid()) throw Exception("No (valid) calibration parameters file found!");
  TakeOver(staged);
}

// Staged like LoadFromFile but without the demand for validity, so an incomplete calibration can
// be read as well.
void TkuCalibrationComponentA::ReadFromXML(const TXMLHandler& handler) {
  TkuCalibrationComponentA staged(*this);
  staged.ReadDocument(handler);
  TakeOver(staged);
}

void TkuCalibrationComponentA::ReadDocument(const TXMLHandler& handler) {
  // Writes straight into this object and can throw after part of the models have changed; callers
  // therefore run it on a staged copy.
  const pugi::xml_node root = handler.GetFirstChild();

  const std::string kind = handler.ReadRequiredText(root, "Camera_model", 0);
  const std::string upper = UpperCaseAscii(kind);
  if (upper == "TSAI")
    SetCameraModel(ccmTsai);
  else if (upper == "STANDARD")
    SetCameraModel(ccmStandard);
  else
    throw Exception("kuCalibrationComponent: Unknown camera model type (" + TextExcerpt(kind) +
                    ") in calibration file.");

  for (int32_t i = 0; i < cameraCount_; ++i) {
    const pugi::xml_node node = handler.FindChild(root, Format("Camera_%d", {i}), 0);
    // A missing camera element leaves the model as it is.
    if (!node) continue;
    TkuCameraModelBase& camera = *CameraModels[static_cast<size_t>(i)];
    camera.ReadFromXML(handler, node);
    // Every map of the camera goes through its laser's frame.
    if (camera.LaserUsedForCalibration < 0 || camera.LaserUsedForCalibration >= laserCount_)
      throw Exception(Format("kuCalibrationComponent: Camera %d is calibrated with laser %d, which does not exist.",
                             {i, camera.LaserUsedForCalibration}));
  }

  for (int32_t i = 0; i < laserCount_; ++i) {
    const pugi::xml_node node = handler.FindChild(root, Format("Laser_%d", {i}), 0);
    if (!node) continue;
    // The version is read first because SetCalObj may replace the laser object. The model is
    // looked up again afterwards for the read, so no reference is held across the change.
    const int32_t version = XMLReadInt("Version", handler, node);
    if (version == 450)
      SetCalObj(cmEpipolar);
    else if (version == 400)
      SetCalObj(cmRotationSymmetricSolid);
    else
      throw Exception(Format("kuCalibrationComponent: Unknown laser version %d in calibration file.", {version}));
    LaserModels[static_cast<size_t>(i)]->ReadFromXML(handler, node);
  }

  if (pugi::xml_node node = handler.FindChild(root, "Linear_axis", 0)) LinearAxis->ReadFromXML(handler, node);
  if (pugi::xml_node node = handler.FindChild(root, "Swing_axis", 0)) SwingAxis->ReadFromXML(handler, node);
  if (pugi::xml_node node = handler.FindChild(root, "Linear_lag", 0)) LinearLag->ReadFromXML(handler, node);
  if (pugi::xml_node node = handler.FindChild(root, "Rotation_lag", 0)) RotationLag->ReadFromXML(handler, node);

  // The numbered models come from the document alone, so the copied ones are dropped first. The
  // main axes and lags above instead keep their values when their element is missing.
  DotPlates.clear();
  RotationAxes.clear();
  LinearAxes.clear();
  SwingAxes.clear();
  // The first plate has no number, so index 0 is "Dot_plate" and index 1 is "Dot_plate_1".
  // Numbered plates are not looked for when the plain one is missing.
  if (pugi::xml_node first = handler.FindChild(root, "Dot_plate", 0)) {
    DotPlates.push_back(std::make_unique<TijDotPlateTransform>());
    DotPlates.back()->ReadFromXML(handler, first);
    ReadNumbered(handler, root, "Dot_plate", DotPlates,
                 [](int32_t) { return std::make_unique<TijDotPlateTransform>(); });
  }
  ReadNumbered(handler, root, "Rotation_axis", RotationAxes,
               [](int32_t k) { return std::make_unique<TzeRotationAxisBase>(k); });
  ReadNumbered(handler, root, "Linear_axis", LinearAxes, [](int32_t) { return std::make_unique<TkuLinearAxisBase>(); });
  ReadNumbered(handler, root, "Swing_axis", SwingAxes, [](int32_t) { return std::make_unique<TijSwingAxisBase>(); });

  // Without this element a model that is already present stays.
  if (pugi::xml_node node = handler.FindChild(root, "FixedStructuredLightModel", 0)) {
    if (!FixedStructuredLight) FixedStructuredLight = std::make_unique<TFixedStructuredLightModel>();
    FixedStructuredLight->ReadFromXML(handler, node);
  }
}

void TkuCalibrationComponentA::WriteToXML(TXMLHandler& handler) const {
  pugi::xml_node root = handler.AddElement({}, "Calibrations");
  handler.AppendIndent(root);
  if (cameraModel_ == ccmTsai)
    CalibrationWriteText(handler, root, "Camera_model", "tsai");
  else if (cameraModel_ == ccmStandard)
    CalibrationWriteText(handler, root, "Camera_model", "standard");
  for (int32_t i = 0; i < cameraCount_; ++i) {
    const TkuCameraModelBase& camera = *CameraModels[static_cast<size_t>(i)];
    // Invalid cameras are not written; on reading, the missing element leaves that camera's model
    // untouched.
    if (camera.Valid) camera.WriteToXML(handler, CalibrationWriteGroup(handler, root, Format("Camera_%d", {i})));
  }
  // Every laser is written, valid or not, in the versioned form, since ReadDocument chooses the
  // laser type by its version.
  for (int32_t i = 0; i < laserCount_; ++i)
    LaserModels[static_cast<size_t>(i)]->WriteVersionedXML(
        handler, CalibrationWriteGroup(handler, root, Format("Laser_%d", {i})));
  LinearAxis->WriteToXML(handler, CalibrationWriteGroup(handler, root, "Linear_axis"));
  SwingAxis->WriteToXML(handler, CalibrationWriteGroup(handler, root, "Swing_axis"));
  LinearLag->WriteToXML(handler, CalibrationWriteGroup(handler, root, "Linear_lag"));
  RotationLag->WriteToXML(handler, CalibrationWriteGroup(handler, root, "Rotation_lag"));
  for (size_t k = 0; k < DotPlates.size(); ++k) {
    // The index is used unshifted here, unlike in WriteNumbered, to match the reading side: three
    // plates become Dot_plate, Dot_plate_1 and Dot_plate_2.
    const std::string name = k == 0 ? std::string("Dot_plate") : Format("Dot_plate_%d", {static_cast<int32_t>(k)});
    DotPlates[k]->WriteToXML(handler, CalibrationWriteGroup(handler, root, name));
  }
  // The numbered axes start at _1, which is also their axis set number; the unnumbered elements
  // above belong to set 0.
  WriteNumbered(handler, root, "Rotation_axis", RotationAxes);
  WriteNumbered(handler, root, "Linear_axis", LinearAxes);
  WriteNumbered(handler, root, "Swing_axis", SwingAxes);
  // The model indents its own element.
  if (FixedStructuredLight)
    FixedStructuredLight->WriteToXML(handler, handler.AddElement(root, "FixedStructuredLightModel"));
}

void TkuCalibrationComponentA::SaveToFile(const std::string& fileName, std::string& savedName) const {
  TXMLHandler handler;
  WriteToXML(handler);
  // The suffix from the first underscore on is dropped: "head_01.cal" is saved as "head.xml".
  const std::string name = fileName.substr(0, BaseNameEnd(fileName)) + ".xml";
  handler.SaveToFile(name);
  // Set after the save, so a save that throws leaves the caller's string unchanged.
  savedName = name;
}

// ---------------------------------------------------------------------------
// Coordinate maps

void TkuCalibrationComponentA::TakeTurn(double angle) {
  // Angle, sine and cosine must change together, because the matrix and derivative methods read
  // the stored sine and cosine right after SetTurn.
  turnAngle_ = angle;
  turnSin_ = std::sin(angle);
  turnCos_ = std::cos(angle);
}

void TkuCalibrationComponentA::NumberedScannerToObject(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& q) {
  TVector3d a, b;
  // Set 1 is index 0. Set 0 would wrap to a huge index and fail the test below; a set missing from
  // one of the three lists gives the origin.
  const size_t k = pos.AxisSet - 1u;
  if (k >= LinearAxes.size() || k >= SwingAxes.size() || k >= RotationAxes.size()) {
    q = {};
    return;
  }
  // The order is linear, swing, rotation, and ObjectToScanner undoes it from the other end. Mind
  // the arguments: the linear axis takes its position before the result, the other two take the
  // angle after it.
  LinearAxes[k]->TransformPoint(p, pos.Linear, a);
  SwingAxes[k]->TransformPoint(a, b, pos.Swing);
  RotationAxes[k]->ToAxisFrame(b, q, pos.Rotation);
}

void TkuCalibrationComponentA::ObjectToScanner(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& q) {
  TVector3d a, b;
  if (pos.AxisSet == 0) {
    // TurnBack relies on the stored turn, so the angle has to be set first.
    SetTurn(pos.Rotation);
    a = TurnBack(p);
    SwingAxis->InverseTransformPoint(a, b, pos.Swing);
    LinearAxis->InverseTransformPoint(b, pos.Linear, q);
    return;
  }
  const size_t k = pos.AxisSet - 1u;
  if (k >= LinearAxes.size() || k >= SwingAxes.size() || k >= RotationAxes.size()) {
    // The same answer as the forward map gives for a missing set: the origin, without an error.
    q = {};
    return;
  }
  RotationAxes[k]->FromAxisFrame(p, a, pos.Rotation);
  SwingAxes[k]->InverseTransformPoint(a, b, pos.Swing);
  LinearAxes[k]->InverseTransformPoint(b, pos.Linear, q);
}

// Uses the main axes whatever axis set the position names. The factors apply from right to left,
// so the linear motion comes first, as in the point maps.
void TkuCalibrationComponentA::ScannerToObjectMatrix4x4d(const TScanAxisPosition& pos, TMatrix4x4d& m) {
  SetTurn(pos.Rotation);
  const TMatrix4x4d turn = RotationMatrixY4x4d(-turnSin_, turnCos_);
  m = MatrixMultiply4x4d(
      turn, MatrixMultiply4x4d(SwingAxis->ForwardTransform(pos.Swing), LinearAxis->ForwardTransformAt(pos.Linear)));
}

// The inverse has the factors in reverse order, and the sine keeps its sign where the forward turn
// negates it.
void TkuCalibrationComponentA::ObjectToScannerMatrix4x4d(const TScanAxisPosition& pos, TMatrix4x4d& m) {
  SetTurn(pos.Rotation);
  const TMatrix4x4d turnBack = RotationMatrixY4x4d(turnSin_, turnCos_);
  m = MatrixMultiply4x4d(LinearAxis->InverseTransformAt(pos.Linear),
                         MatrixMultiply4x4d(SwingAxis->InverseTransform(pos.Swing), turnBack));
}

void TkuCalibrationComponentA::ScannerToObjectMatrix(const TScanAxisPosition& pos, TMatrix4x4f& m) {
  TMatrix4x4d d;
  ScannerToObjectMatrix4x4d(pos, d);
  // Multiplied in double and narrowed once at the end, so float rounding does not build up through
  // the factors.
  m = Matrix4x4dTo4x4f(d);
}

void TkuCalibrationComponentA::ObjectToScannerMatrix(const TScanAxisPosition& pos, TMatrix4x4f& m) {
  TMatrix4x4d d;
  ObjectToScannerMatrix4x4d(pos, d);
  m = Matrix4x4dTo4x4f(d);
}

void TkuCalibrationComponentA::RotationDerivative(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& d) {
  TVector3d a, b;
  LinearAxis->TransformPoint(p, pos.Linear, a);
  SwingAxis->TransformPoint(a, b, pos.Swing);
  SetTurn(pos.Rotation);
  // The derivative by the angle of (cos X - sin Z, Y, sin X + cos Z), per radian. At angle 0 the
  // point (10, 5, 2) gives (-2, 0, 10); Y does not change.
  d = {-turnSin_ * b.X - turnCos_ * b.Z, 0, turnCos_ * b.X - turnSin_ * b.Z};
}

void TkuCalibrationComponentA::SwingDerivative(const TVector3d& p, const TScanAxisPosition& pos, TVector3d& d) {
  TVector3d a, b;
  LinearAxis->TransformPoint(p, pos.Linear, a);
  // The linear step does not depend on the swing angle, so the derivative simply takes the place
  // of the swing step. The turn after it is a pure rotation and applies to the derivative as it
  // does to a point.
  SwingAxis->DerivativePoint(a, b, pos.Swing);
  SetTurn(pos.Rotation);
  d = Turn(b);
}

void TkuCalibrationComponentA::GetRotationAxis(int32_t k, TVector3d& direction, TVector3d& point) {
  // The main rotation axis is by definition the object's Y axis through the origin.
  if (k == 0) {
    direction = {0, 1, 0};
    point = {0, 0, 0};
    return;
  }
  // Numbers count from 1, so the size itself is still allowed. The negative test comes before the
  // cast, which would turn such a number into a huge one.
  if (k < 0 || static_cast<size_t>(k) > RotationAxes.size()) throw Exception("Wrong rotation axis number.");
  TzeRotationAxisBase& axis = *RotationAxes[static_cast<size_t>(k) - 1];
  TVector3d along;
  axis.FromAxisFrame({0, 0, 0}, point, 0);
  axis.AxisPoint(along);
  // The difference of two points, not scaled to unit length here.
  direction = VectorSub3d(along, point);
}

// ---------------------------------------------------------------------------
// Cameras and lasers

void TkuCalibrationComponentA::GetCameraPosition(int32_t i, TVector3d& p) {
  TkuCameraModelBase& camera = Camera(i);
  const TkuLaserCalObjBase& laser = CameraLaser(i);
  // The cached position depends on the laser's frame as well as on the camera. It is stored with
  // the laser's change counter, so a changed laser leads to a new computation.
  if (camera.IsCached(laser.ChangeCounter)) {
    camera.GetCachedVector(p);
    return;
  }
  TVector3d c;
  camera.GetPosition(c);
  laser.PlaneFrameToWorld(c, p);
  camera.SetCachedVector(p, laser.ChangeCounter);
}

// The camera's direction is given in its laser's plane frame and turned into the scanner frame as
// a direction, without the frame's offset. The two axis getters below work alike.
void TkuCalibrationComponentA::GetCameraViewDirection(int32_t i, TVector3f& d) const {
  TVector3d v;
  Camera(i).GetViewDirection(v);
  d = Vector3dTo3f(CameraLaser(i).PlaneDirectionToWorld(v));
}

void TkuCalibrationComponentA::GetCameraXAxis(int32_t i, TVector3f& d) const {
  TVector3d v;
  Camera(i).GetXAxis(v);
  d = Vector3dTo3f(CameraLaser(i).PlaneDirectionToWorld(v));
}

void TkuCalibrationComponentA::GetCameraYAxis(int32_t i, TVector3f& d) const {
  TVector3d v;
  Camera(i).GetYAxis(v);
  d = Vector3dTo3f(CameraLaser(i).PlaneDirectionToWorld(v));
}

void TkuCalibrationComponentA::ScannerPointToImage(const TVector3d& p, int32_t i, TVector2d& q) {
  TVector3d c;
  GetCameraPosition(i, c);
  TVector2d planePoint;
  // The line from the camera centre through the point is cut with the laser plane, because the
  // camera model projects plane points. The point itself therefore need not lie in the plane.
  CameraLaser(i).IntersectLine(c, p, planePoint);
  Camera(i).ProjectPlanePoint(planePoint, q);
}

void TkuCalibrationComponentA::ScannerPointToImage(const TVector3f& p, int32_t i, TVector2f& q) {
  TVector2d d;
  ScannerPointToImage(Vector3fTo3d(p), i, d);
  q = {static_cast<float>(d.X), static_cast<float>(d.Y)};
}

bool TkuCalibrationComponentA::CameraIsValid(int32_t i) const {
  // A bad index or empty slot answers false here, where Camera would throw. LaserIsValid behaves
  // the same way.
  return i >= 0 && i < static_cast<int32_t>(CameraModels.size()) && CameraModels[static_cast<size_t>(i)] &&
         CameraModels[static_cast<size_t>(i)]->Valid;
}

bool TkuCalibrationComponentA::LaserIsValid(int32_t i) const {
  return i >= 0 && i < static_cast<int32_t>(LaserModels.size()) && LaserModels[static_cast<size_t>(i)] &&
         LaserModels[static_cast<size_t>(i)]->Valid;
}

TVector3d TkuCalibrationComponentA::LaserNormal(int32_t i) const { return Laser(i).GetNormal(); }

TVector3d TkuCalibrationComponentA::LaserPositionWorld(int32_t i) const { return Laser(i).GetPositionWorld(); }

bool TkuCalibrationComponentA::GetLinearAxisOrientation(TVector3d& orientation) const {
  // On false the caller's vector is left untouched.
  if (!LinearAxis || !LinearAxis->Valid) return false;
  orientation = LinearAxis->Orientation;
  return true;
}

void TkuCalibrationComponentA::ImageToScanner(const TVector2d& q, int32_t i, TVector3d& p, int32_t laser) {
  TkuCameraModelBase& camera = Camera(i);
  const TkuLaserCalObjBase& own = CameraLaser(i);
  TVector3d c;
  GetCameraPosition(i, c);
  // With a structured light model the pixel's ray is triangulated directly, and the laser number
  // goes to that model instead of selecting an entry of LaserModels.
  if (FixedStructuredLight) {
    TVector3d ray;
    camera.PixelToRay(q, ray);
    FixedStructuredLight->Triangulate(laser, own.PlaneDirectionToWorld(ray), c, p);
    return;
  }
  const TkuLaserCalObjBase& lit = Laser(laser);
  TVector2d planePoint;
  camera.PixelToPlanePoint(q, planePoint);
  // Compared by address: when the light comes from the camera's own laser, the plane point already
  // belongs to the right frame and one step is enough.
  if (&lit == &own) {
    own.PlaneToSurface(planePoint, c, p);
    return;
  }
  // The point on the own laser's sheet fixes the viewing line.
  TVector3d onOwn;
  own.PlaneToSurface(planePoint, c, onOwn);
  TVector2d litPoint;
  // The viewing line is cut with the lit laser's plane, and the result is then placed on that
  // laser's surface. For a camera calibrated with laser 0 and light from laser 1, the line comes
  // from laser 0 and the point from laser 1.
  lit.IntersectLine(c, onOwn, litPoint);
  lit.PlaneToSurface(litPoint, c, p);
}

void TkuCalibrationComponentA::ImageToObject(const TVector2d& q, int32_t i, TVector3d& p, const TScanAxisPosition& pos,
                                             int32_t laser) {
  TVector3d s;
  ImageToScanner(q, i, s, laser);
  ScannerToObject(s, pos, p);
}

double TkuCalibrationComponentA::LinearPositionForPoint(const TVector3d& p, int32_t laser,
                                                        const TScanAxisPosition& pos) {
  TScanAxisPosition atZero = pos;
  // The scanner point is taken with the linear axis at 0, so the result is an absolute axis
  // position and not a step from the current one.
  atZero.Linear = 0;
  TVector3d s;
  ObjectToScanner(p, atZero, s);
  // Along the displacement per unit of axis position, so that the line
  // parameter is the axis position itself.
  const size_t k = pos.AxisSet - 1u;
  // The index is used only for a nonzero set, since it wraps for set 0. A set without a linear
  // axis of its own takes the main axis's direction.
  const TVector3d& direction =
      pos.AxisSet != 0 && k < LinearAxes.size() ? LinearAxes[k]->Orientation : LinearAxis->Orientation;
  const TkuLaserCalObjBase& plane = Laser(laser);
  const TVector3d n = plane.GetNormal();
  const double along = VectorDot3d(n, direction);
  // The motion runs along the laser plane and never meets it. The limit scales with the
  // direction's length, so the units of the axis do not matter, and a zero direction is refused
  // too.
  if (std::fabs(along) <= 1e-12 * VectorLength3d(direction))
    throw Exception("Failed to find linear motion to scan point");
  // Solves for the t at which s + t * direction lies in the plane. With normal (0, 0, 1),
  // direction (0, 0, 0.5), plane height 30 and s at height 10, t is 20 / 0.5 = 40.
  return VectorDot3d(n, VectorSub3d(plane.GetPlanePoint(), s)) / along;
}

double TkuCalibrationComponentA::LinearPositionForPoint(const TVector3f& p, int32_t laser,
                                                        const TScanAxisPosition& pos) {
  return LinearPositionForPoint(Vector3fTo3d(p), laser, pos);
}

// ---------------------------------------------------------------------------
// Scan data

void TkuCalibrationComponentA::MapCalibrationPoints(TSysVertexList& list, int32_t lagAxis, double reference) {
  TSysVertex* v = list.First;
  for (int32_t n = 0; n < list.Count && v != nullptr; ++n, v = v->Next) {
    // Vertices without calibration data keep their position. The kind test is also what permits
    // the cast below.
    if (v->Data == nullptr || v->Data->Kind() != vdkCalibData) continue;
    const auto& data = static_cast<const TCalibData&>(*v->Data);
    // A local copy: the lag correction does not alter the vertex's recorded position, so the list
    // can be mapped again with another lag.
    TScanAxisPosition pos = data.GetAxisPosition();
    // With lag reference 12, reference 2 and lag 0.01 the position is reduced by 0.1. For a
    // lagAxis other than 0 or 1 the shift is unused.
    const double shift = static_cast<double>(data.GetLagReference()) - reference;
    if (lagAxis == 0)
      pos.Rotation = static_cast<float>(pos.Rotation - shift * RotationLag->Lag);
    else if (lagAxis == 1)
      pos.Linear = static_cast<float>(pos.Linear - shift * LinearLag->Lag);
    TVector3d q;
    // Starts from the stored scanner point, so new axes take effect here but new camera or laser
    // parameters do not; RecomputeCalibrationVertex starts from the image point for those.
    ScannerToObject(Vector3fTo3d(data.GetScannerPoint()), pos, q);
    v->SetPosition(Vector3dTo3f(q));
  }
}

void TkuCalibrationComponentA::RecomputeCalibrationVertex(TSysVertex& vertex) {
  // One vertex was asked for explicitly, so missing data is an error here and is not skipped as in
  // MapCalibrationPoints.
  if (vertex.Data == nullptr || vertex.Data->Kind() != vdkCalibData)
    throw EInvalidArgument("kuCalibrationComponent: The vertex carries no calibration data");
  const auto& data = static_cast<const TCalibData&>(*vertex.Data);
  const TVector2f image = data.GetImagePoint();
  TVector3d p;
  // Uses the axis position as recorded, without a lag correction.
  ImageToObject({image.X, image.Y}, data.GetCameraIndex(), p, data.GetAxisPosition(), data.GetLaserIndex());
  vertex.SetPosition(Vector3dTo3f(p));
}

// ---------------------------------------------------------------------------
// The calibration files that the mesh operations read

namespace {

// A failed load leaves by exception, and the half-built component is freed by its pointer. The
// caller receives sole ownership through the interface.
std::unique_ptr<IScannerCalibration> LoadCalibrationFile(const std::string& FileName) {
  auto calibration = std::make_unique<TkuCalibrationComponentA>();
  calibration->LoadFromFile(FileName);
  return calibration;
}

}  // namespace

// Registers the loader, so that the mesh operations can obtain a calibration through the interface
// without depending on this class.
WB_LINKED_REGISTRAR(kuCalibrationComponentA, RegisterScannerCalibrationLoader(&LoadCalibrationFile));
