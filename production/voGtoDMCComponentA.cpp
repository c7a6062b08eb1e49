/*
 * Turns one G-code file into a controller program on disk. Execute checks the names, reads the
 * whole input, copies its properties into a settings record and hands both to ConvertGCodeToDMC.
 * The returned program is written whatever its result code, and the same run supplies the message
 * and the return value.
 */
#include "production/voGtoDMCComponentA.h"

#include <fstream>
#include <vector>

#include "foundation/util/FileUtils.h"
#include "platform/Exceptions.h"
#include "platform/Reflection.h"
#include "platform/Streams.h"
#include "production/voGtoDMCConversionUnit.h"

WB_REGISTER_CLASS(TvoGtoDMCComponentA);

int32_t TvoGtoDMCComponentA::Execute() {
  MessageText.clear();
  auto fail = [this](const std::string& text) {
    MessageText = text;
    return -1;
  };
  if (GFileName.empty()) return fail("no g-code file specified");
  if (!FileExists(GFileName)) return fail("specified g-code file " + GFileName + " does not exist");
  if (DMCFileName.empty()) return fail("no dmc-code file specified");
  // Taken before the output stream creates the file; afterwards the converter could not be told
  // whether one was already there.
  const bool exists = FileExists(DMCFileName);
  if (exists && !OverWriteDMC) return fail("specified dmc-code file " + DMCFileName + " already exists");

  std::vector<uint8_t> input;
  try {
    // Read before the output is opened, since opening truncates it and a failed read would
    // otherwise cost the existing program.
    input = ReadWholeFile(GFileName);
  } catch (const EFOpenError& e) {
    throw EInOutError(e.what());
  }
  std::ofstream out(DMCFileName, std::ios::binary | std::ios::trunc);
  if (!out) throw EInOutError("cannot create the dmc-code file \"" + DMCFileName + "\"");

  TGtoDMCSettings settings;
  settings.TicksPerRotation = TicksPerRotation_;
  settings.TicksXAxis = TicksXAxis_;
  settings.TicksYAxis = TicksYAxis_;
  settings.MaxSpeed = MaxSpeed_;
  settings.MinSpeed = MinSpeed_;
  settings.YAxisSign = YAxisSign_;
  settings.VectorSpeed = VectorSpeed_;
  settings.VectorAccel = VectorAccel_;
  settings.RelativeMoves = RelativeMoves;
  settings.VectorMotion = VectorMotion;
  const TGtoDMCResult run = ConvertGCodeToDMC(settings, input, exists);
  out << run.Program;
  out.close();
  if (!out) throw EInOutError("cannot write the dmc-code file \"" + DMCFileName + "\"");

  MessageText = GtoDMCMessage(run, DMCFileName);
  return run.Result;
}
