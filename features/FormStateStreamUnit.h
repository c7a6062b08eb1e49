#pragma once
// The self-describing streams that the feature-tree file embeds for the
// forms that are the feature: entries of a name ended by the byte 0xA3, a
// 16-bit size and the value, read back by name so that properties and
// controls may come and go between versions. This unit holds what needs no
// window: the entry format, the published-property entries, and the streams
// of a tree node's state (TFeatureFormState and descendants) with the nested
// 2-D view state. The control part of a form's stream is in
// features/qt/FormComponentStreamUnit.h.
//
// Readers never read past the stream's end and never past an entry's size:
// an entry they cannot apply is skipped by its size, and a stream that ends
// early ends the read. Messages go through the message sink.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "features/FeatureInterfaceUnit.h"
#include "view/ni2DWindowUnitState.h"

class TAssemblyForm;
class TStream;

// The node states that carry a 2-D view.
class TP2DSliceFeatureFormState : public TFeatureFormState {
  WB_CLASS(TP2DSliceFeatureFormState, TFeatureFormState)
 public:
  TP2DSliceFeatureFormState() : State2D(std::make_unique<TFeatureFormState2D>()) {}
  std::unique_ptr<TFeatureFormState2D> State2D;

  static void DeclareProperties(TPropertyTable<TP2DSliceFeatureFormState>& p);
};

class TOLastStandardAlignmentFeatureFormState : public TFeatureFormState {
  WB_CLASS(TOLastStandardAlignmentFeatureFormState, TFeatureFormState)
 public:
  TOLastStandardAlignmentFeatureFormState() : State2D(std::make_unique<TFeatureFormState2D>()) {}
  std::unique_ptr<TFeatureFormState2D> State2D;
  int32_t DifferencePlot = 0;

  static void DeclareProperties(TPropertyTable<TOLastStandardAlignmentFeatureFormState>& p);
};

// Links that a reader found in "_SAVELINK" properties, which hold an object
// and so cannot take the stored tree-item reference: property name and
// reference, for the tree file's reference pass to turn into links.
using TParkedLinks = std::vector<std::pair<std::string, int32_t>>;

// The value a "_SAVEREF" integer property holds for a feature (its identity;
// 0 for none). After a read the property holds the stored tree-item
// reference until the reference pass replaces it with FeatureRefValue of the
// item's feature.
int64_t FeatureRefValue(const TObject* feature);

// The node-state stream: size 4 and the state's AssyFeature (-1 for a class
// without one), every published property as an entry ("State2D" as size 4
// and a nested 2-D state stream), then "END_PROPERTIES". Answers the bytes
// written.
uint32_t WriteFormState(const TObject& state, TStream& stream);
// Reads from behind the AssyFeature value (the caller reads that first to
// pick the state's class) up to "END_PROPERTIES".
void ReadFormState(TObject& state, TStream& stream, TParkedLinks* links = nullptr);
// The 2-D state stream, ended by "END_2DPROPERTIES".
uint32_t Write2DFormState(const TObject& state2D, TStream& stream);
void Read2DFormState(TObject& state2D, TStream& stream);

// The entry format, shared with the form streams of features/qt.
namespace form_stream {

constexpr uint8_t kNameEnd = 0xA3;
// The largest value one entry can hold.
constexpr size_t kMaxEntrySize = 65535;

void WriteName(TStream& stream, std::string_view name);
// The bytes up to the next 0xA3 (taken) or the stream's end. Complete tells a
// name cut by the end from a complete one.
std::string ReadName(TStream& stream, bool* complete = nullptr);
void WriteSize(TStream& stream, size_t size);
// A 4-byte little-endian integer.
void WriteI32(TStream& stream, int32_t v);
// The size field; nothing when fewer than two bytes remain.
bool ReadSize(TStream& stream, uint16_t& size);
// Up to Count bytes, fewer where the stream ends first.
std::vector<uint8_t> ReadUpTo(TStream& stream, size_t count);
bool AtEnd(TStream& stream);
bool Contains(std::string_view text, std::string_view part);

// Who writes or reads, for the texts of the messages.
enum class TStreamKind { Form, FormState, State2D };

// Writes the entry of one published property when its kind can be stored:
// integers and enumerations (size 4), floats (80-bit, size 10), texts
// (code page 1252 and 0xA3), "_SAVEREF" and "_SAVELINK" references (size
// 4); a nested 2-D state for a "State2D" class property of a node state.
// Another kind writes nothing and shows the save error. Document finds the
// items that references point to (null: none found).
void WritePropertyEntry(TStream& stream, const TObject& obj, const TPropInfo& prop, TStreamKind kind,
                        TAssemblyForm* document);
// Reads the value of a property's entry of Size bytes at the stream's
// position and sets it; an entry that does not fit the property is passed
// over. The stream is left behind the entry (or at its end).
void ReadPropertyEntry(TStream& stream, TObject& obj, const TPropInfo& prop, uint16_t size, TStreamKind kind,
                       TParkedLinks* links);
// Skips Count bytes, or to the end.
void Skip(TStream& stream, size_t count);
// Reads name, size, value entries into Obj (null: every entry is unknown and
// skipped) up to a name containing EndName. Answers the last name read, or
// nothing when a size field was cut by the end of the stream.
std::string ReadPropertyEntries(TObject* obj, TStream& stream, std::string_view endName, TStreamKind kind,
                                const std::string& unknownText, TParkedLinks* links);

}  // namespace form_stream
