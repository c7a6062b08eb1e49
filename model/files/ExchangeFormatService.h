#pragma once
// The exchange formats a model is loaded from and saved to by its file
// name's extension (IGES, VRML, DXF, PLY, HPS, Z3), beside the model's own
// files (STL, the point files, difference maps, EMF). TSysModel's LoadFromFile
// and SaveToFile take the model's own steps before and after; the reading and
// writing themselves are the exchange formats' (formats/), which register
// them by extension at start (RegisterModelFileFormats in
// formats/ModelFileFormats.h). A load or save of a format without a
// registered reader or writer raises.

#include <cstdint>
#include <string>
#include <string_view>

class TGauge;
class TSysModel;

// The file a reader or writer is given.
struct TModelFileIO {
  // As the caller gave it, and its native path.
  std::string FileName;
  std::string Name;
  TGauge* Gauge = nullptr;
  int32_t ProgressFrom = 0;
  int32_t ProgressTo = 100;
  // The model's name in the formats that name it (the VRML node).
  std::string NodeName;
};

using TModelFileReader = void (*)(TSysModel& Model, const TModelFileIO& File);
using TModelFileWriter = void (*)(TSysModel& Model, const TModelFileIO& File);

// Ext is the extension in upper case without its dot ("Z3"); a later
// registration replaces an earlier one, nil unregisters.
void RegisterModelFileReader(std::string_view Ext, TModelFileReader Reader);
void RegisterModelFileWriter(std::string_view Ext, TModelFileWriter Writer);

// Runs the registered reader or writer of the extension; raises
// EInvalidOperation ("No reader for ".Z3" files ...") when none is
// registered.
void ReadModelFile(std::string_view Ext, TSysModel& Model, const TModelFileIO& File);
void WriteModelFile(std::string_view Ext, TSysModel& Model, const TModelFileIO& File);
