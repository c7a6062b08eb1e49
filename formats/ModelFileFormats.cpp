/*
 * Adapts the exchange-format calls to one common shape, a function taking a model and a
 * TModelFileIO, so that they can be registered under an extension and called alike. Each adapter
 * passes on the file name and those further fields its format call takes. The IGES, DXF and HPS
 * readers and the HPS writer turn a failure result into an exception carrying the message the call
 * was given to fill.
 */
#include "formats/ModelFileFormats.h"

#include <string>

#include "formats/lyFileFormatUnit.h"
#include "formats/niFileFormatunit.h"
#include "formats/niVRMLFileFormatUnit.h"
#include "formats/wyCompressionComponentA.h"
#include "formats/wyHPSCompressionComponentA.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/files/ExchangeFormatService.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"

namespace {

void ReadIGES(TSysModel& Model, const TModelFileIO& File) {
  std::string message;
  // Zero is the only success value here; any other result raises.
  if (LoadModelFromIGES(File.FileName, &Model, File.Gauge, &message) != 0) throw EReadError(message);
}

void WriteIGES(TSysModel& Model, const TModelFileIO& File) { SaveModelToIGES(File.FileName, &Model); }

void ReadVRML(TSysModel& Model, const TModelFileIO& File) {
  TniVRMLfile file;
  // The file is parsed into a local object before Model is touched, so an exception while loading
  // leaves the model as it was.
  file.LoadFromFile(File.FileName, File.Gauge, File.ProgressFrom, File.ProgressTo);
  file.ToModel(Model);
}

void WriteVRML(TSysModel& Model, const TModelFileIO& File) {
  SaveModelToVRML(File.FileName, Model, File.NodeName, File.Gauge, File.ProgressFrom, File.ProgressTo,
                  /*PerCornerTexCoords=*/false, /*CropTexture=*/false);
}

void ReadDXF(TSysModel& Model, const TModelFileIO& File) {
  // The reader has shown its message already; a failed drawing must not
  // pass for an empty one.
  std::string message;
  if (!LoadDXF(File.Name, Model.Splines.get(), File.Gauge, File.ProgressFrom, File.ProgressTo, &message))
    throw EAbort(message);
}

void WriteDXF(TSysModel& Model, const TModelFileIO& File) { SaveSplineListToDXF(File.Name, Model.Splines.get()); }

void ReadPLY(TSysModel& Model, const TModelFileIO& File) { LoadPLY(File.Name, &Model, File.Gauge); }

void ReadHPS(TSysModel& Model, const TModelFileIO& File) {
  std::string message;
  // Unlike the IGES loader, only a negative result is a failure: 0 or 3 passes, -1 raises.
  if (LoadModelFromHPS(File.Name, &Model, File.Gauge, &message) < 0) throw EReadError(message);
}

void WriteHPS(TSysModel& Model, const TModelFileIO& File) {
  std::string message;
  if (SaveModelToHPS(File.Name, &Model, File.Gauge, &message) < 0) throw EWriteError(message);
}

void ReadZ3(TSysModel& Model, const TModelFileIO& File) {
  TwyCompressionComponentA z3;
  z3.LoadFromFile(File.Name, &Model);
}

void WriteZ3(TSysModel& Model, const TModelFileIO& File) {
  // As the save commands write it: every position exact.
  TwyCompressionComponentA z3;
  // These settings belong to this one z3 object and must be in place before SaveToFile runs.
  z3.Accuracy = 0.0001f;
  z3.LossLess = true;
  z3.Gauge = File.Gauge;
  z3.SaveToFile(&Model, File.Name);
}

}  // namespace

void RegisterModelFileFormats() {
  RegisterModelFileReader("IGS", &ReadIGES);
  RegisterModelFileWriter("IGS", &WriteIGES);
  RegisterModelFileReader("WRL", &ReadVRML);
  RegisterModelFileWriter("WRL", &WriteVRML);
  RegisterModelFileReader("DXF", &ReadDXF);
  RegisterModelFileWriter("DXF", &WriteDXF);
  // PLY gets a reader alone; the other five extensions are registered in pairs.
  RegisterModelFileReader("PLY", &ReadPLY);
  RegisterModelFileReader("HPS", &ReadHPS);
  RegisterModelFileWriter("HPS", &WriteHPS);
  RegisterModelFileReader("Z3", &ReadZ3);
  RegisterModelFileWriter("Z3", &WriteZ3);
}

WB_LINKED_REGISTRAR(ModelFileFormats, RegisterModelFileFormats());
