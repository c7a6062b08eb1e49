// Fuzz target of the XML property files. The first byte chooses how the
// document is read: into a new object of whatever registered class it names,
// or into an existing object with a property of every kind, a list and the
// hooks' elements, from the text or (second bit) from a scratch stream that
// is parsed where it lies; its high bit turns the Utf8 option on. Whatever was read
// is written again and read back. A reader may refuse its input with one of
// the system's exceptions; anything else (a crash, an out-of-bounds read, a
// leak, a foreign exception) is a fault.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/persistence/niPropertyUnit.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"
#include "tests/support/PropertyFixtures.h"

WB_REGISTER_CLASS(TPropChild);
WB_REGISTER_CLASS(TPropChildSpecial);
WB_REGISTER_CLASS(TPropNode);
WB_REGISTER_CLASS(TPropEverything);

namespace {

// Objects made by class name may be lists, whose items nobody else frees.
void Free(std::unique_ptr<TObject>& object) {
  if (auto* list = dynamic_cast<TVirtualCustomObjectList*>(object.get())) FreeNestedLists(*list);
  object.reset();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_property_files");
  if (size < 1) return 0;
  const bool existing = (data[0] & 1) != 0;
  const bool utf8 = (data[0] & 0x80) != 0;
  const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string file = scratch.File("again.xml");
  try {
    if (existing) {
      TPropEverything object;
      if (data[0] & 2) {
        TScratchMemoryStream stream(std::vector<uint8_t>(data + 1, data + size));
        ReadObjectFromXMLStream(stream, &object, "EverythingFile", "1.00", utf8);
      } else {
        LoadObjectFromXMLText(text, &object, nullptr, "EverythingFile", "1.00", utf8);
      }
      SaveObjectToXMLFile(file, &object, "EverythingFile", "1.00", utf8);
      TPropEverything back;
      ReadObjectFromXMLFile(file, &back, "EverythingFile", "1.00", utf8);
    } else {
      std::unique_ptr<TObject> object;
      try {
        LoadObjectFromXMLText(text, nullptr, &object, "EverythingFile", "1.00", utf8);
      } catch (...) {
        Free(object);
        throw;
      }
      SaveObjectToXMLFile(file, object.get(), "EverythingFile", "1.00", utf8);
      std::unique_ptr<TObject> back;
      try {
        LoadObjectFromXMLFile(file, back, "EverythingFile", "1.00", utf8);
      } catch (const Exception&) {
      }
      Free(back);
      Free(object);
    }
  } catch (const Exception&) {
    // A refused document, or an object that cannot be written (a class with
    // a read-only text property), which the file could name.
  }
  return 0;
}
