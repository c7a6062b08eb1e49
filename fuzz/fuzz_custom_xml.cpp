// Fuzz target of the customisation-file readers and the 2-D profiles
// reader. The first byte chooses the reader, the rest is the file (written
// to a scratch file, since the readers take file names). The vent reader
// also writes its section back. A reader may refuse its input with one of
// the system's exceptions or a message; anything else (a crash, an
// out-of-bounds read, a foreign exception) is a fault.

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "hearing/data/wyInterfaceTo2DProfilesXMLUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLUnit.h"
#include "hearing/data/wyInterfaceToCustomXMLVents.h"
#include "platform/Exceptions.h"
#include "platform/MessageSink.h"

namespace {

class TSilentSink : public IMessageSink {
 public:
  int32_t Show(const TMessageRequest& request) override { return CautiousAnswer(request.Buttons); }
};

// Every vent is walked, so that whatever was read is consistent.
void CheckVents(const TCustomVentsXML& vents) {
  for (int32_t i = 0; i < vents.VentCount(); ++i) {
    const TVentItem* vent = vents.GetVent(i);
    TVentItem copy;
    copy.Assign(*vent);
    if (auto* c = dynamic_cast<const TCollectionVentData*>(vent->VentData.get()))
      for (int32_t p = 0; p < c->ProfileCount(); ++p)
        for (int32_t k = 0; k < c->GetProfile(p)->PointCount(); ++k) (void)c->GetProfile(p)->GetPoint(k)->X;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static TSilentSink sink;
  static TScopedMessageSink quiet(sink);
  static const std::string name = "/tmp/fuzz_custom_xml_" + std::to_string(::getpid()) + ".xml";
  if (size < 1) return 0;
  const unsigned reader = data[0] % 5;
  std::FILE* out = std::fopen(name.c_str(), "wb");
  if (!out) return 0;
  std::fwrite(data + 1, 1, size - 1, out);
  std::fclose(out);
  try {
    switch (reader) {
      case 0: {
        TCustomVentsXML vents(name);
        CheckVents(vents);
        vents.SaveToFile();
        TCustomVentsXML again(name);
        CheckVents(again);
        break;
      }
      case 1: {
        TCustomSoundBoresXML bores(name);
        CheckVents(bores);
        break;
      }
      case 2: {
        T2DProfilesXML profiles(name);
        for (int32_t i = 0; i < profiles.Count(); ++i) (void)profiles.GetProfile(i)->IsEqual(*profiles.GetProfile(0));
        break;
      }
      case 3: {
        TCustomFoldersXML folders(name);
        std::string text = folders.SaveDir;
        folders.SetStartDir(folders.OptionsDir);
        folders.CollapseMacros(text);
        folders.ExpandMacros(text);
        break;
      }
      default: {
        TSLASLSModelsCustomXML models(name);
        break;
      }
    }
  } catch (const Exception&) {
    // A refused file.
  }
  std::remove(name.c_str());
  return 0;
}
