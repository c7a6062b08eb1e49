// Fuzz target of the order-file readers. The input is the file: the ear and
// path helpers read it, and an order that the full reader reads is written
// again and must read back. The reader may refuse its input with one of the
// system's exceptions or a false answer; anything else (a crash, an
// out-of-bounds read, a foreign exception, a written order that does not
// read) is a fault. The same bytes are also a milling tree to patch, which
// must keep its size.

#include <cstdint>
#include <filesystem>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "hearing/orders/HollinEarOrderUnit.h"
#include "hearing/orders/HollinOrderFileUnit.h"
#include "platform/Exceptions.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  QuietMessages();
  static const TFuzzScratch scratch("fuzz_order_files");
  const std::string file = scratch.Write("order.xml", std::span(data, size));
  if (file.empty()) return 0;
  {
    THNItem_Ear ear;
    std::string haClass, first, second;
    ReadEarFromOrderFile(file, ear, haClass);
    ReadOrderFileTreePaths(file, first, second);
    ReadOrderFileScanPaths(file, first, second);
  }
  const std::string tree = scratch.Write("tree.qvm", std::span(data, size));
  if (!tree.empty()) {
    SetTreeFileInputPath(tree, "model.stl");
    std::error_code error;
    if (std::filesystem::file_size(tree, error) != size) __builtin_trap();
  }
  THNItem_Ear ear;
  THNItem_Journal journal;
  THNItemList_EarOptionalComponent components;
  THNItem_Clinic clinic;
  THNItem_Person person;
  float version = 0;
  std::string otherSide;
  try {
    if (!ReadOrderFileVersioned(file, version, &ear, otherSide, &components, &clinic, &person, &journal)) return 0;
  } catch (const Exception&) {
    return 0;  // a refused file
  }
  const std::string again = scratch.File("again.xml");
  try {
    WriteOrderFile(again, &ear, &journal, otherSide, &components, &clinic, &person);
  } catch (const EStreamError&) {
    return 0;  // the scratch folder is full
  }
  THNItem_Ear ear2;
  if (!ReadOrderFileVersioned(again, version, &ear2, otherSide, &components, &clinic, &person, &journal))
    __builtin_trap();
  return 0;
}
