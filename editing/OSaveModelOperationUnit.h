#pragma once
// The save-model operation: the model that flows through its place in the
// feature tree is written to a file whose extension chooses the format
// (binary STL, point files, Z3, EMF, DXF, VRML with linked models and
// transforms, IGES, HPS). The form that is the feature fills the settings
// from its controls and calls Save on every rebuild. Every writer replaces an
// existing file only once the new one is complete, so a failed save keeps
// what was saved before. Questions (overwrite, a point cloud under .stl) go
// through the message sink.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "meshops/irScaleComponentA.h"

class TGauge;
class TSysModel;

struct TSaveModelSettings {
  std::string FileName;
  bool OverWrite = false;
  bool ScaleModel = false;
  float ScalingFactor = 5.0f;
  bool SaveModel = true;
  bool VRMLforDimensions = false;
  bool CompressedVRML = false;
};

// A model linked into the VRML file, under the name its list shows.
struct TSaveModelLink {
  TSysModel* Model = nullptr;
  std::string Name;
};

// What the VRML composition takes besides the settings: the linked models
// and the linked transforms' matrices, each in slot order up to the first
// empty slot.
struct TSaveModelLinks {
  std::vector<TSaveModelLink> Models;
  std::vector<TMatrix4x4f> Transforms;
};

enum class TSaveModelResult : uint8_t {
  smWritten,
  // The overwrite or the point-cloud question was answered No.
  smDeclined,
  smNoFileName,
  // Nothing written; the caller reports "unknown file extension".
  smUnknownExtension,
};

class TOSaveModelOperation {
 public:
  TOSaveModelOperation();

  // Scales Model in place about the origin; raises "cannot rebuild
  // irScaleComponentA1" when the scale component fails.
  void ScaleModel(TSysModel& Model, float Factor);
  // The product of the transforms, later ones applied after earlier ones:
  // T3 x T2 x T1 for three.
  static TMatrix4x4f ComposeTransforms(const std::vector<TMatrix4x4f>& Transforms);
  // Writes M as the settings say. The gauge (may be nil) moves from Mark to
  // ProgressMax. Raises when a writer fails; the file then stays as it was.
  TSaveModelResult Save(TSysModel& M, const TSaveModelLinks& Links, TGauge* Gauge, int32_t Mark, int32_t ProgressMin,
                        int32_t ProgressMax);
  // The name last written (".pts" in place of ".stl" for a point cloud).
  const std::string& WrittenFileName() const { return FWrittenFileName; }

  TSaveModelSettings Settings;
  TirScaleComponentA irScaleComponentA1;

 private:
  void SaveVRML(TSysModel& M, const TSaveModelLinks& Links, TGauge* Gauge, int32_t ProgressMin, int32_t ProgressMax);

  std::string FWrittenFileName;
};
