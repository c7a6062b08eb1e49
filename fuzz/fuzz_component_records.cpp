// Fuzz target of the placement components' records: the first byte chooses
// the class (its value modulo 13) and the version of the enclosing feature
// record (1 to 8, from its high bits), the rest is the record read into a
// fresh component of that class. A component read is written again and that
// record must read back to its end. A selection or spline cut short may be
// refused with the system's read error; anything else (a crash, a read past
// the input, a record its own reader cannot take) is a fault.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "hearing/placement/HearingInstrumentComponentsUnit.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

std::unique_ptr<TdovComponent> NewComponent(int kind) {
  switch (kind) {
    case 0:
      return std::make_unique<TdovFreeFloatingComponent>();
    case 1:
      return std::make_unique<TdovGenericSurfaceComponent>();
    case 2:
      return std::make_unique<TdovAttachedComponent>();
    case 3:
      return std::make_unique<TdovReferenceComponent>();
    case 4:
      return std::make_unique<THearingInstrumentMainElectronicsComponent>();
    case 5:
      return std::make_unique<THearingInstrumentTransducerComponent>();
    case 6:
      return std::make_unique<THearingInstrumentInitialVentComponent>();
    case 7:
      return std::make_unique<THearingInstrumentFreeFloatingComponent>();
    case 8:
      return std::make_unique<THearingInstrumentExtraElectronicsComponent>();
    case 9:
      return std::make_unique<THearingInstrumentGenericSurfaceComponent>();
    case 10:
      return std::make_unique<THearingInstrumentFaceplateComponent>();
    case 11:
      return std::make_unique<THearingInstrumentAttachedComponent>();
    default:
      return std::make_unique<THearingInstrumentFixedComponent>();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  if (size < 1) return 0;
  const int kind = data[0] % 13;
  const int32_t version = 1 + ((data[0] >> 4) & 7);
  TReadOnlyMemoryStream in(std::span<const uint8_t>(data + 1, size - 1));
  std::unique_ptr<TdovComponent> component = NewComponent(kind);
  try {
    component->LoadFromStream(in, version);
  } catch (const EReadError&) {
    return 0;
  }
  if (in.GetPosition() > static_cast<int64_t>(size - 1)) __builtin_trap();

  TMemoryStream out;
  component->SaveToStream(out);
  std::vector<uint8_t> bytes(static_cast<size_t>(out.GetSize()));
  out.SetPosition(0);
  out.ReadBuffer(bytes.data(), bytes.size());
  TReadOnlyMemoryStream again(std::span<const uint8_t>(bytes.data(), bytes.size()));
  std::unique_ptr<TdovComponent> back = NewComponent(kind);
  back->LoadFromStream(again, 8);
  if (again.GetPosition() != static_cast<int64_t>(bytes.size())) __builtin_trap();
  return 0;
}
