/*
 * Writes a model to disk in the format that the file extension selects. Save settles the name and
 * the overwrite question first, then hands the model to one writer; the VRML branch composes its
 * scene from settings, linked models and transforms. Scaling is applied to a temporary copy, so
 * the caller's model keeps its size. The written name is cleared at the start and set only after a
 * writer has returned, so it stays empty after a refusal or an exception.
 */
#include "editing/OSaveModelOperationUnit.h"

#include <memory>

#include "formats/LastCurveUnit.h"
#include "formats/niFileFormatunit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "foundation/math/wyMath3DUnit.h"
#include "foundation/util/FileUtils.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

constexpr const char* kOverwriteQuestion = " already exists. Do you want to overwrite this file?";
constexpr const char* kPointCloudQuestion =
    "The model is a point cloud and consequently can only be saved as points. Do you want to save the model as "
    "points?";

// Anything but an explicit Yes counts as a refusal.
bool AskWarningYesNo(const std::string& text) {
  return MessageDlgWide(text, TMsgDlgType::mtWarning, mbYes | mbNo) == mrYes;
}

// A copy of Source, scaled when the settings ask for it.
std::unique_ptr<TSysModel> OutputCopy(TOSaveModelOperation& op, TSysModel& Source) {
  auto copy = std::make_unique<TSysModel>();
  copy->Assign(Source);
  copy->AssignAttributes(Source);
  if (op.Settings.ScaleModel) op.ScaleModel(*copy, op.Settings.ScalingFactor);
  return copy;
}

}  // namespace

TOSaveModelOperation::TOSaveModelOperation() {
  irScaleComponentA1.Selection = false;
  irScaleComponentA1.ScaleFactor = 1.0f;
}

void TOSaveModelOperation::ScaleModel(TSysModel& Model, float Factor) {
  // With no input model set, the component scales the output model in place.
  irScaleComponentA1.IModel = nullptr;
  irScaleComponentA1.OModel = &Model;
  irScaleComponentA1.ScaleFactor = Factor;
  irScaleComponentA1.Center = {0, 0, 0};
  const int32_t result = irScaleComponentA1.Execute();
  // Cleared before the result is checked, so the component does not keep a pointer to the caller's
  // model when the exception is raised.
  irScaleComponentA1.OModel = nullptr;
  if (result != 0) throw Exception("cannot rebuild irScaleComponentA1");
}

TMatrix4x4f TOSaveModelOperation::ComposeTransforms(const std::vector<TMatrix4x4f>& Transforms) {
  TMatrix4x4f t = IdentityMatrix4x4f;
  // Each matrix goes on the left of what is gathered so far: T1, then T2 x T1, then T3 x T2 x T1.
  // An empty list gives the identity.
  for (const TMatrix4x4f& m : Transforms) t = MatrixMultiply4x4f(m, t);
  return t;
}

TSaveModelResult TOSaveModelOperation::Save(TSysModel& M, const TSaveModelLinks& Links, TGauge* Gauge, int32_t Mark,
                                            int32_t ProgressMin, int32_t ProgressMax) {
  FWrittenFileName.clear();
  std::string fileName = Settings.FileName;
  // The question comes up only for a named file that exists while OverWrite is off. An empty name
  // drops through to the next test.
  if (!fileName.empty() && FileExists(NativePath(fileName)) && !Settings.OverWrite &&
      !AskWarningYesNo(fileName + kOverwriteQuestion))
    return TSaveModelResult::smDeclined;
  if (fileName.empty()) return TSaveModelResult::smNoFileName;

  const std::string ext = ExtractFileExtUpper(fileName);
  if (ext == "STL") {
    if (M.IsPointCloud()) {
      if (!AskWarningYesNo(kPointCloudQuestion)) return TSaveModelResult::smDeclined;
      // Cuts the three letters of the extension and keeps the dot: "scan.stl" becomes "scan." and
      // then "scan.pts". The new name is also the one reported as written.
      fileName = fileName.substr(0, fileName.size() - 3) + "pts";
      M.SavePointFile(fileName, Gauge, 0, 100);
    } else {
      M.SaveToSTLFile(fileName, Gauge);
    }
  } else if (ext == "PTS" || ext == "PTA") {
    M.SavePointFile(fileName, Gauge, Mark, ProgressMax);
  } else if (ext == "Z3") {
    auto compression = std::make_unique<TwyCompressionComponentA>();
    compression->Accuracy = 0.0001f;
    compression->LossLess = true;
    compression->SaveToFile(&M, fileName);
  } else if (ext == "EMF") {
    M.SaveToEMF(fileName);
  } else if (ext == "DXF") {
    SaveSplineListToDXF2D(fileName, M.Splines.get(), nullptr);
  } else if (ext == "WRL") {
    SaveVRML(M, Links, Gauge, ProgressMin, ProgressMax);
  } else if (ext == "IGS") {
    // The scale settings take effect in this branch and in the VRML one; the other writers get M
    // at its own size. The copy is made only when scaling is on.
    if (Settings.ScaleModel) {
      std::unique_ptr<TSysModel> scaled = OutputCopy(*this, M);
      SaveModelToIGES(fileName, scaled.get());
    } else {
      SaveModelToIGES(fileName, &M);
    }
  } else if (ext == "HPS") {
    std::string message;
    // This writer reports failure by a negative result, turned here into an exception carrying its
    // message.
    if (SaveModelToHPS(fileName, &M, Gauge, &message) < 0) throw Exception(message);
  } else {
    return TSaveModelResult::smUnknownExtension;
  }
  FWrittenFileName = fileName;
  return TSaveModelResult::smWritten;
}

void TOSaveModelOperation::SaveVRML(TSysModel& M, const TSaveModelLinks& Links, TGauge* Gauge, int32_t ProgressMin,
                                    int32_t ProgressMax) {
  TniVRMLfile file;
  if (Settings.VRMLforDimensions) file.AddNode(CreateLastInfoNode());
  if (Settings.SaveModel) {
    // M itself is written only when no models are linked; otherwise the linked ones take its
    // place. Its texture name follows the file, "part.wrl" giving "part.bmp", while linked models
    // get an empty one.
    if (Links.Models.empty()) {
      std::unique_ptr<TSysModel> copy = OutputCopy(*this, M);
      file.AddModel(*copy, "facetModel", ChangeFileExt(Settings.FileName, ".bmp"), /*PerCornerTexCoords=*/false,
                    /*CropTexture=*/false);
    } else {
      for (const TSaveModelLink& link : Links.Models) {
        // The first empty link ends the list: of A, empty, B only A is written.
        if (!link.Model) break;
        std::unique_ptr<TSysModel> copy = OutputCopy(*this, *link.Model);
        file.AddModel(*copy, link.Name, std::string(), /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
      }
    }
  }
  // Does not depend on SaveModel, so a file can hold the transform without a model.
  if (!Links.Transforms.empty()) file.AddTransform(ComposeTransforms(Links.Transforms), "transform");
  SaveVRMLFile(file, Settings.FileName, Gauge, Settings.CompressedVRML, ProgressMin, ProgressMax);
}
