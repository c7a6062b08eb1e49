#pragma once
// Tree-file records whose data block has a fixed layout: a table of fields,
// each at an offset into the block, of one type, held by a control of the
// form (found by name) or by an accessor, and present in a range of record
// versions. The writer starts from a block of zeros, so bytes no field
// covers are 0 in the file; the reader takes the fields of the record's
// version in table order and ignores a version it does not read.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "features/AssemblyFormUnit.h"
#include "features/wySaveqvmFileUnit.h"

enum class TFixedFieldType {
  Int32,     // signed 32-bit integer
  Byte,      // unsigned 8-bit
  Bool,      // Boolean byte
  Single,    // 32-bit float
  Text,      // short string of 256 bytes (length byte, 255 characters)
  Int16,     // signed 16-bit integer
  Extended,  // 80-bit extended real in 10 bytes
};

struct TFixedFieldValue {
  int64_t Int = 0;
  double Float = 0;
  std::string Text;
};

struct TFixedField {
  // Bytes from the data block's start.
  int32_t Offset = 0;
  TFixedFieldType Type = TFixedFieldType::Byte;
  // The control that holds the value; empty when Get and Set do.
  std::string Control;
  uint16_t FirstVersion = 1;
  uint16_t LastVersion = 0xFFFF;
  std::function<TFixedFieldValue(TFeatureTreeItem& item, const TTreeFileWriteContext& context)> Get;
  std::function<void(TFeatureTreeItem& item, const TFixedFieldValue& value)> Set;
};

// A field held by the named control, from FirstVersion on.
TFixedField ControlField(int32_t offset, TFixedFieldType type, const char* control, uint16_t firstVersion = 1);

struct TFixedRecordLayout {
  TAssyFeature Kind = afNone;
  // The version written; 0 for a kind that is only read.
  uint16_t WriteVersion = 1;
  uint16_t FirstReadVersion = 1;
  uint16_t LastReadVersion = 1;
  // Size of the written data block.
  int32_t BlockSize = 0;
  std::vector<TFixedField> Fields;
  // A part of variable length behind the block, at TailOffset from the
  // record's start whatever the file's data offset (the block of a written
  // record then ends there): WriteTail answers its bytes, ReadTail takes them
  // from a stream over the record set at TailOffset, after the fields.
  int64_t TailOffset = 0;
  std::function<std::vector<uint8_t>(TFeatureTreeItem& item)> WriteTail;
  std::function<void(TStream& record, TFeatureTreeItem& item)> ReadTail;
  // Settings that the record's version has no field for, in a record
  // extension behind the block (or the tail); its Read runs after the tail
  // was taken, before AfterRead.
  TTreeFileExtensionHooks Extension;
  // Runs after the fields of a record were taken.
  std::function<void(TFeatureTreeItem& item)> AfterRead;
  // Runs only before writing: a chance to warn about what the fields cut.
  std::function<void(TFeatureTreeItem& item)> BeforeWrite;
  std::function<void(TFeatureTreeItem& item, const TTreeFileReadContext& context)> ResolveReferences;
};

// The record handler of a layout; register it with RegisterTreeFileKind.
TTreeFileKindHandler FixedRecord(TFixedRecordLayout layout);

// A record extension of Version whose data is a block of Size bytes holding
// Fields (offsets from the data's start, in the versions they name): a
// reader takes the fields that its version knows and that the data holds,
// so a later version may only add fields behind them.
TTreeFileExtensionHooks FieldsExtension(uint16_t version, int32_t size, std::vector<TFixedField> fields);

// The version a record's header carries; 0 for a record too short to hold one.
uint16_t FixedRecordVersion(TStream& record);
