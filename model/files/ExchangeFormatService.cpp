/*
 * Keeps one table from extension to a reader and a writer function, and passes each load or save
 * on to the function found there. Registration fills the two halves of an entry separately, so a
 * format may have just one of them, and both runners check the entry and then their own half
 * before the call.
 */
#include "model/files/ExchangeFormatService.h"

#include <map>

#include "platform/Exceptions.h"

namespace {

struct TFormat {
  TModelFileReader Reader = nullptr;
  TModelFileWriter Writer = nullptr;
};

// Filled by the registrations at start, which may run before this unit's
// own statics are made.
std::map<std::string, TFormat, std::less<>>& Formats() {
  static std::map<std::string, TFormat, std::less<>> formats;
  return formats;
}

const TFormat* Find(std::string_view Ext) {
  // The transparent comparator takes the view without building a string. The match is exact: "z3"
  // does not find "Z3".
  const auto it = Formats().find(Ext);
  return it == Formats().end() ? nullptr : &it->second;
}

[[noreturn]] void RaiseMissing(const char* What, std::string_view Ext) {
  throw EInvalidOperation(std::string("No ") + What + " for \"." + std::string(Ext) +
                          "\" files is registered: the exchange formats are not part of this program");
}

}  // namespace

void RegisterModelFileReader(std::string_view Ext, TModelFileReader Reader) {
  Formats()[std::string(Ext)].Reader = Reader;
}

void RegisterModelFileWriter(std::string_view Ext, TModelFileWriter Writer) {
  Formats()[std::string(Ext)].Writer = Writer;
}

void ReadModelFile(std::string_view Ext, TSysModel& Model, const TModelFileIO& File) {
  const TFormat* format = Find(Ext);
  if (format == nullptr || format->Reader == nullptr) RaiseMissing("reader", Ext);
  format->Reader(Model, File);
}

void WriteModelFile(std::string_view Ext, TSysModel& Model, const TModelFileIO& File) {
  const TFormat* format = Find(Ext);
  if (format == nullptr || format->Writer == nullptr) RaiseMissing("writer", Ext);
  format->Writer(Model, File);
}
