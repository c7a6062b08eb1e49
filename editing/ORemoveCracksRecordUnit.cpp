/*
 * Stores a component's artefact items as a packed run of entries and reads them back. The writer
 * walks the linked list and emits a fixed head, then the first region present in the order curve,
 * plane, paint, with the head's flags recording that choice. The reader copies the bounded bytes
 * into memory, decodes each entry into a detached item and appends it once its region is complete.
 * Both directions rely on the same field order and the same leading size word, so a change to one
 * needs the matching change in the other.
 */
#include "editing/ORemoveCracksRecordUnit.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "meshops/voRemoveCracksComponentA.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/ByteIO.h"
#include "platform/Exceptions.h"
#include "platform/FormatText.h"
#include "platform/Streams.h"

namespace {

// Must equal what WriteHead emits, padding included: seven groups of four bytes, 7 x 4 = 28.
constexpr int64_t kHead = 28;
constexpr int64_t kPlaneBlock = 72;

void WriteHead(TByteWriter& Out, const TRemoveCrackPtr& Item) {
  Out.WriteU8(Item.Reverse ? 1 : 0);
  Out.WriteU8(Item.SmoothGrid ? 1 : 0);
  Out.WriteZeros(2);
  Out.WriteI32(Item.WindowSize);
  Out.WriteF32(Item.EdgeLength);
  Out.WriteU8(Item.RefineClosure ? 1 : 0);
  Out.WriteU8(Item.DecimateClosure ? 1 : 0);
  Out.WriteZeros(2);
  Out.WriteI32(Item.Percentage);
  Out.WriteI32(Item.Extends);
  Out.WriteU8(Item.DecimateFirst ? 1 : 0);
  Out.WriteU8(Item.SplineSel ? 1 : 0);
  // A curve takes precedence over a plane, as in the branches of WriteCrackEntries. With both
  // flags 0 the reader takes the region for paint.
  Out.WriteU8(!Item.SplineSel && Item.PlaneCut ? 1 : 0);
  Out.WriteZeros(1);
}

// The region's operation taken out of a one-operation scratch component.
template <class T>
std::unique_ptr<T> TakeRegion(TvoSelectionComponentA& Scratch) {
  std::unique_ptr<TssaSelectionPtr> op = Scratch.ExtractLast();
  // The type check has to come before the cast below, which hands ownership of the data from the
  // operation to the caller.
  if (!op || !op->DataAs<T>()) throw EReadError("The selection data is corrupt: a region of another kind");
  return std::unique_ptr<T>(static_cast<T*>(op->SelData.release()));
}

}  // namespace

int64_t WriteCrackEntries(const TvoRemoveCracksComponentA& Component, TStream& Stream) {
  int64_t total = 0;
  for (const TRemoveCrackPtr* item = Component.First; item; item = item->Next) {
    {
      TByteWriter out(Stream);
      WriteHead(out, *item);
      // Flushed before the region writers use the stream themselves, so that the head lands in
      // front of its region.
      out.Flush();
    }
    total += kHead;
    // A block of the selection stream starts with the run's total, which
    // for a single operation is its own size.
    auto lead = [&Stream](int32_t Size) {
      TByteWriter out(Stream);
      out.WriteI32(Size);
      out.Flush();
    };
    if (const TssaSplineSelection* curve = item->SplineSel.get()) {
      const int64_t at = Stream.GetPosition();
      // The curve's size is known only after it is written, so a zero holds the place; the code
      // then goes back, overwrites it and returns to the end for the next entry.
      lead(0);
      const int32_t size = TvoSelectionComponentA::WriteSplineBlockExt(false, true, *curve, Stream);
      const int64_t end = Stream.GetPosition();
      Stream.SetPosition(at);
      lead(size);
      Stream.SetPosition(end);
      total += size;
    } else if (const TRemoveCrackPlaneCut* plane = item->PlaneCut.get()) {
      total += plane->WriteToStream(Stream);
    } else if (const TssaPaintSelection* paint = item->PaintSel.get()) {
      // Paint size can be computed beforehand: three closest selections give 24 + 24 * 3 = 96, a
      // null list gives 24.
      const int32_t size = 24 + 24 * (paint->ClosestSelections ? paint->ClosestSelections->Count : 0);
      lead(size);
      TvoSelectionComponentA::WritePaintBlock(false, true, *paint, Stream);
      total += size;
    }
  }
  return total;
}

TCrackEntriesRead ReadCrackEntries(TvoRemoveCracksComponentA& Component, TStream& Stream, int32_t Count,
                                   uint16_t Version, int64_t End) {
  TCrackEntriesRead result;
  const int64_t start = Stream.GetPosition();
  // With a start of 512, an End of 700 and a stream of 600 bytes, 88 bytes are available. An End
  // before the start gives 0, so the first entry then fails in Require.
  const int64_t available = std::clamp<int64_t>(std::min(End, Stream.GetSize()) - start, 0, INT32_MAX);
  // The record's bytes alone: no block can read past its end.
  std::vector<uint8_t> bytes(static_cast<size_t>(available));
  if (!bytes.empty()) Stream.ReadBuffer(bytes.data(), bytes.size());
  TMemoryStream body(std::move(bytes));
  TvoSelectionComponentA scratch;
  scratch.Selection = false;
  for (; result.Read < Count; ++result.Read) {
    try {
      auto item = std::make_unique<TRemoveCrackPtr>();
      bool spline = false, plane = false;
      {
        TByteReader in(body);
        in.Require(kHead);
        item->Reverse = in.ReadU8() != 0;
        item->SmoothGrid = in.ReadU8() != 0;
        in.Skip(2);
        item->WindowSize = in.ReadI32();
        item->EdgeLength = in.ReadF32();
        item->RefineClosure = in.ReadU8() != 0;
        item->DecimateClosure = in.ReadU8() != 0;
        in.Skip(2);
        item->Percentage = in.ReadI32();
        item->Extends = in.ReadI32();
        item->DecimateFirst = in.ReadU8() != 0;
        spline = in.ReadU8() != 0;
        // Older records know no plane items.
        plane = in.ReadU8() != 0 && Version >= 3;
        in.Skip(1);
      }
      if (spline || !plane) {
        // The block readers start after the run's total.
        if (body.Remaining() < 4) throw EReadError("The selection data is cut off: no block");
        // The total is skipped without being used. Plane blocks have none, which is why they do
        // not come through here.
        body.SetPosition(body.GetPosition() + 4);
      }
      if (spline) {
        if (Version == 1)
          scratch.ReadSplineBlock(ssaef_Facets, body);
        else
          scratch.ReadSplineBlockExt(ssaef_Facets, body);
        item->SplineSel = TakeRegion<TssaSplineSelection>(scratch);
      } else if (plane) {
        item->PlaneCut = std::make_unique<TRemoveCrackPlaneCut>();
        item->PlaneCut->ReadFromStream(body);
      } else {
        body.SetPosition(scratch.ReadPaintBlock(ssaef_Facets, body));
        item->PaintSel = TakeRegion<TssaPaintSelection>(scratch);
      }
      // Reached only when head and region were both read, so a failing entry leaves no half-filled
      // item in the component.
      TRemoveCrackPtr* added = Component.AddItem();
      added->Assign(*item);
    } catch (const EReadError& e) {
      // Read has not yet counted the failing entry: with Count 5 and two entries taken, the
      // message says 3 of 5. Exceptions of other kinds pass through to the caller.
      result.Message =
          Format("%d of %d artefact items could not be read: %s", {Count - result.Read, Count, std::string(e.what())});
      break;
    }
  }
  Component.RefreshListBox();
  // The stream stays behind the last entry taken: what follows in the
  // record is its extension, or damage that the caller names.
  Stream.SetPosition(start + body.GetPosition());
  return result;
}
