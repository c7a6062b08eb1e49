/*
 * Keeps hand-drawn curves on a copy of the input mesh and carries them through rebuilds and the
 * tree file. Rebuild copies the mesh only into an empty output, moves in the curves that a load
 * left in FPending and points the edit component at the output's list; the mouse methods forward
 * to that component. Saving and loading use a length-prefixed record, and CurvesToSave and
 * CurvesLoaded let a derived feature put its own list in place of the output's.
 */
#include "hearing/features/OSplineEditFeatureUnit.h"

#include "features/AssemblyFormUnit.h"
#include "features/AssyFormUnit.h"
#include "features/SplineRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/LinkedRegistrar.h"
#include "platform/Streams.h"

WB_REGISTER_CLASS(TOSplineEditFeature);

namespace {
// The spline record version that carries the name.
constexpr int32_t kSplineRecordVersion = 2;
}  // namespace

TOSplineEditFeature::TOSplineEditFeature(TAssemblyForm* document)
    : TOFeature(document), Component(std::make_unique<TpuSplineEditComponentA>()) {}

TOSplineEditFeature::~TOSplineEditFeature() = default;

// Null both when there is no output and when the output is of another model type, so callers test
// the result.
TSysModel* TOSplineEditFeature::OutputMesh() const { return dynamic_cast<TSysModel*>(FOutputModel); }

void TOSplineEditFeature::Rebuild() {
  SetRebuildSucceeded(false);
  try {
    if (!BeginRebuild(3)) return;
    TSysModel* output = OutputMesh();
    if (FInputModel && output) {
      // Curves drawn on an existing output survive later rebuilds. Curves on
      // an output without a mesh stay too: a tree file's curves reach the
      // output at a rebuild that may come before the input is loaded.
      if (output->Facets.Count == 0) CopyInputKeepingCurves();
      if (FPending) {
        // Loaded curves replace those in the output instead of joining them, which also removes
        // curves that came with the input copy.
        output->Splines->Clear();
        output->Splines->AddList(*FPending);
        // Once handed over, the curves must not wait any longer, or the next rebuild would
        // overwrite later edits with the loaded state.
        FPending.reset();
      }
      Component->SplineList = output->Splines.get();
      output->Splines->UpdateLengths(output);
      if (TAssemblyForm* document = GetAssemblyForm()) document->InvalidateView();
      output->RenderInvalid = 1;
      // Reached only with both models present; otherwise the rebuild still ends normally, but
      // stays marked as not succeeded.
      SetRebuildSucceeded(true);
    }
    EndRebuild(3);
  } catch (const EAbort&) {
    throw;
  } catch (const std::exception& e) {
    throw Exception(std::string("SplineEdit error:") + e.what());
  }
}

void TOSplineEditFeature::CopyInputKeepingCurves() {
  TSysModel* output = OutputMesh();
  if (!FInputModel || !output || FInputModel == output) return;
  TSysSplineList kept;
  // Copied aside before Assign, which replaces the output's contents, curves included.
  kept.AddList(*output->Splines);
  output->Assign(*FInputModel);
  // With no curves of its own, the output keeps what Assign brought from the input.
  if (kept.SplineCount == 0) return;
  output->Splines->Clear();
  output->Splines->AddList(kept);
}

void TOSplineEditFeature::ResetOutputForEditor() {
  // The curves are this feature's data: the editor edits them, and a reset
  // from the input would drop every curve drawn on earlier visits.
  CopyInputKeepingCurves();
}

bool TOSplineEditFeature::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  return Component->MouseDown(Button, Shift, X, Y);
}

bool TOSplineEditFeature::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  return Component->MouseMove(Shift, X, Y);
}

bool TOSplineEditFeature::MouseUp() {
  PointMoved = Component->MouseUp();
  return PointMoved;
}

// ---- Tree file

void TOSplineEditFeature::SaveToStream(TStream& stream) {
  TOFeature::SaveToStream(stream);
  const int64_t start = stream.GetPosition();
  {
    TByteWriter w(stream);
    // Placeholder for the record length, which is known only after the properties and curves are
    // written.
    w.WriteU16(0);
    w.WriteU16(kRecordVersion);
    // Flushed before the properties go directly to the stream, so the bytes stay in order.
    w.Flush();
  }
  WritePublishedProperties(stream);
  const TSysSplineList* curves = CurvesToSave();
  const int32_t count = curves ? curves->SplineCount : 0;
  // The count is stored in 16 bits: 65536 curves would be written as 0.
  if (count > 0xFFFF) throw EWriteError("The spline edit feature has too many curves to be saved");
  {
    TByteWriter w(stream);
    w.WriteU16(static_cast<uint16_t>(count));
    w.Flush();
  }
  if (curves)
    for (const TSysSpline* s : *curves) WriteSplineToStream(*s, stream, kSplineRecordVersion);
  const int64_t end = stream.GetPosition();
  // The length counts from its own two bytes: a record from position 100 to 116 stores 16.
  if (end - start > 0xFFFF) throw EWriteError("The spline edit feature's record is too long to be saved");
  stream.SetPosition(start);
  TByteWriter w(stream);
  w.WriteU16(static_cast<uint16_t>(end - start));
  w.Flush();
  // Back behind the record, so whatever is saved next does not overwrite it.
  stream.SetPosition(end);
}

const TSysSplineList* TOSplineEditFeature::CurvesToSave() const {
  // Curves still waiting for a rebuild are the feature's curves.
  if (FPending) return FPending.get();
  TSysModel* output = OutputMesh();
  return output ? output->Splines.get() : nullptr;
}

// The curves are held here instead of going to the output, which the next rebuild may still have
// to fill from the input.
void TOSplineEditFeature::CurvesLoaded(std::unique_ptr<TSysSplineList> Curves) { FPending = std::move(Curves); }

void TOSplineEditFeature::LoadFromStream(TStream& stream) {
  TOFeature::LoadFromStream(stream);
  const int64_t start = stream.GetPosition();
  uint16_t length = 0;
  {
    TByteReader r(stream);
    length = r.ReadU16();
  }
  // The length is measured from the record's start: at position 100 in a stream of 120 bytes, up
  // to 20 is accepted.
  if (length > stream.GetSize() - start)
    throw EReadError("The spline edit feature's record passes the end of its data");
  const int64_t end = start + length;
  // Length and version take 4 bytes together; a shorter record has no room for a version and is
  // stepped over with nothing more read.
  if (length >= 4) {
    uint16_t version = 0;
    {
      TByteReader r(stream);
      version = r.ReadU16();
    }
    ReadPublishedProperties(stream, end);
    // The curve count is read only if its two bytes still lie inside the record.
    if (version >= 2 && stream.GetPosition() + 2 <= end) {
      uint16_t count = 0;
      {
        TByteReader r(stream);
        count = r.ReadU16();
      }
      // Read whole before anything replaces the curves: a damaged record
      // leaves the feature as it was.
      auto read = std::make_unique<TSysSplineList>();
      for (uint16_t i = 0; i < count; ++i) {
        // The fixed head is checked before reading; the full size of a curve shows only
        // afterwards, hence the second check below.
        if (stream.GetPosition() + kSplineRecordHeadSize > end)
          throw EReadError("The spline edit feature's curves pass the end of its record");
        auto spline = std::make_unique<TSysSpline>();
        ReadSplineFromStream(*spline, stream, kSplineRecordVersion);
        if (stream.GetPosition() > end) throw EReadError("The spline edit feature's curves pass the end of its record");
        // The list takes over ownership; until this point the unique pointer frees the curve if
        // reading throws.
        read->Add(spline.release());
      }
      CurvesLoaded(std::move(read));
    }
  }
  // Goes to the stated end whatever was read, so unread bytes in the record do not shift the data
  // that follows.
  stream.SetPosition(end);
}

void RegisterSplineEditFeature() {
  RegisterFeatureClass("TOSplineEditFeature", [](TAssyForm* d) { return std::make_unique<TOSplineEditFeature>(d); });
}

WB_LINKED_REGISTRAR(OSplineEditFeatureUnit, RegisterSplineEditFeature());
