#pragma once
// Runs one custom-shape sequence of the materials file on a shell: each
// step's shape (a text, a model file, an ID tag, a faceplate fixture) is
// built as a mesh, placed from the user's picks or from the faceplate plane
// cut, and added to or cut out of the shell with the mesh boolean.
//
// IModel is the shell the run starts from, OModel the shell it builds. The
// owner (the custom-shapes feature or the hearing-shell skin) sets the
// macros' values, the materials file, the plane cut and the pick slots.
// Geometry steps report their failures through the message sink and leave
// the shell as it was; ID-tag and fixture steps raise, and RunBuild then
// resets the shell to the input.

#include <array>
#include <cstdint>
#include <functional>
#include <random>
#include <string>

#include "foundation/math/wyMath3DUnit.h"
#include "meshops/puCavityComponentB.h"
#include "model/operations/OperationComponentUnit.h"

class THearingInstrumentMaterialsFile;
class TSequence;
class TShapeItem;
class TSysModel;
class TstFaceplateFixtureData;
class TstGeometryOnShellData;
class TstIDTagData;
class TgtTextData;
class TOrientationData;

// One pick: the view ray, the point it hit and the screen's horizontal
// direction at the time.
struct TBoolShapeSelection {
  TVector3f RayOrigin{0, 0, 0};
  TVector3f RayDirection{0, 0, 0};
  TVector3f PickedPoint{0, 0, 0};
  TVector3f RightDirection{0, 0, 0};
  // A pick was made: the ray direction is longer than 0.9.
  bool IsSet() const { return VectorLength3f(RayDirection) > 0.9f; }
};

class TwyCustomBoolShapesXMLComponentA : public TOperationComponent {
  WB_CLASS(TwyCustomBoolShapesXMLComponentA, TOperationComponent)
  TwyCustomBoolShapesXMLComponentA() = default;

  static constexpr int32_t SelectionCount = 21;

  // The whole sequence SequenceID, from a copy of the input; 0, or -1 when
  // an exception escaped. A sequence ID that names no sequence leaves the
  // copy.
  int32_t Execute() override;
  bool CanExecute() const override { return false; }

  // One step (Index within the sequence's builds): 0, or -1 after a
  // failure, with the shell reset to the input.
  int32_t RunBuild(TSequence& Sequence, int32_t Index);

  // "#START_DIR" (the program folder), then "#FACEPLATE_DIR", then
  // "#SHELL_TAG", any letter case.
  std::string ExpandMacros(const std::string& Text) const;

  // The slot a selection variable names: the number after "#SELECTION_",
  // limited to 0 .. 20. False when the text holds no "#SELECTION_".
  static bool SelectionSlotOf(const std::string& Variable, int32_t& Slot);

  THearingInstrumentMaterialsFile* GetMaterialsFile() const { return MaterialsFile; }
  void SetMaterialsFile(THearingInstrumentMaterialsFile* Value) { MaterialsFile = Value; }

  // The text mesh of a text shape in the step's frame: the caption's macro
  // expansion in the font of the program's Fonts folder, turned, centred,
  // mirrored and turned over as the shape says. False when nothing was
  // built (a missing font, an empty text).
  bool BuildTextGeometry(const TgtTextData& Text, TSysModel& Model) const;

  // The cavity run of BooleanOnce; tests replace it to provoke failures.
  using TCavityRun = std::function<int32_t(TSysModel& A, TSysModel& B, TCavityMethod Method, TSysModel& Result)>;
  TCavityRun CavityRun;

  // Up to 6 attempts, moving A by a random step of 0.01 after each
  // failure; the generator restarts at every call so that runs repeat.
  int32_t BooleanWithRetries(TSysModel& A, TSysModel& B, TCavityMethod Method, TSysModel& Result);
  int32_t BooleanOnce(TSysModel& A, TSysModel& B, TCavityMethod Method, TSysModel& Result);

  bool StartFromInput = true;
  std::string SequenceID;
  std::string ShellTag = "xxxx";
  std::string FacePlateDir;
  THearingInstrumentMaterialsFile* MaterialsFile = nullptr;
  std::array<TBoolShapeSelection, SelectionCount> Selections{};
  TVector3f PlaneCutPoint{0, 0, 0};
  TVector3f PlaneCutNormal{0, 1, 0};
  TVector3f PlaneCutRight{1, 0, 0};

 private:
  TSysModel& Shell() const;
  void CopyInputToShell() const;
  void BuildGeometryOnShell(TstGeometryOnShellData& Data);
  void BuildIDTag(TstIDTagData& Data);
  void BuildFaceplateFixture(TstFaceplateFixtureData& Data);
  bool OrientShape(TSysModel& Shape, const TBoolShapeSelection& Slot, const TOrientationData& Orientation, TVector3f& N,
                   TVector3f& P) const;
  void ApplyShapeToShell(TSysModel& Shape, const TVector3f& N, const TVector3f& P, float Height, float CutDepth,
                         bool ConstHeight);
  void ApplyAlongSurface(TSysModel& Shape, const TVector3f& N, const TVector3f& P, float Height, float CutDepth);
  // The main part of Model reached from Reference before the shell.
  void KeepMainPart(TSysModel& Model, const TVector3f& Reference, const char* NotFound, const char* Empty) const;
  // Model minus the flipped offset shell: what of Model lies outside it.
  void CutByOffsetShell(TSysModel& Model, float Offset);
  void UniteWithShell(TSysModel& Model);
  std::string FontFile(const std::string& FontType) const;

  std::mt19937 random_;
};
