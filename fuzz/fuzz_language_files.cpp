// Fuzz target of the language files and the XML handler they are read
// with. The input is the file; whatever the store took from it is looked up,
// written as a language file again and read back, and the handler's typed
// readers are asked for the root's children. A reader may refuse its input
// with one of the system's exceptions or a false answer; anything else (a
// crash, an out-of-bounds read, a foreign exception) is a fault.

#include <cstdint>
#include <string>
#include <vector>

#include "foundation/language/voMultiLanguageSupportUnit.h"
#include "foundation/persistence/XMLUtilUnit.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_language_files");
  const std::string file = scratch.Write("input.xml", std::span(data, size));
  if (file.empty()) return 0;
  {
    TvoMultiLanguageSupport store;
    store.SetDisplayLanguage(voLanguage_German);
    store.LoadFromXML(file);
    for (int32_t i = 0; i < store.GetCount(); ++i) {
      TvoMultiLanguageSupportItem* item = store.GetKeyItem(i);
      if (store.FindKey(item->Key) != item) __builtin_trap();
      store.Translate(item->Key, "default");
    }
    std::vector<std::string> languages;
    store.GetLanguages(languages);
    const std::string again = scratch.File("again.xml");
    if (store.SaveToXML(again)) {
      TvoMultiLanguageSupport back;
      back.LoadFromXML(again);
      if (back.GetCount() < store.GetCount()) __builtin_trap();
    }
  }
  TXMLHandler xml;
  try {
    if (!xml.LoadFromFile(file)) return 0;
    pugi::xml_node root = xml.GetFirstChild();
    for (pugi::xml_node child = root.first_child(); child; child = child.next_sibling()) {
      const std::string name = child.name();
      if (name.empty()) continue;
      try {
        xml.ReadRequiredText(root, name, 0);
        XMLReadInt(name, xml, root);
      } catch (const Exception&) {
      }
      try {
        XMLReadFloat(name, xml, root);
      } catch (const Exception&) {
      }
      try {
        std::vector<double> values;
        XMLReadDoubleArray(values, name, xml, root);
        double m[9];
        XMLReadDoubles(m, 9, name, xml, root);
      } catch (const Exception&) {
      }
    }
    xml.FindElementByAttribute("Item", "ID", "x");
  } catch (const Exception&) {
  }
  return 0;
}
