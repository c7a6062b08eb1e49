#pragma once
// The binary feature-tree file (".qvm"): one document's tree with each item's
// text and its feature's parameters. A 512-byte header block (magic, revision,
// the writer's edition, build and three document settings) is followed by one
// record per tree item in tree order, each framed by a valid flag, its length,
// a group and kind code and the version of its data block.
//
// Feature objects store their kind name and their own stream. The forms that
// are the feature store a data block of their own: each form kind brings its
// record writer, reader and reference hook through RegisterTreeFileKind. The
// root record is written here.
//
// Form kinds that have no file code (close holes, mesh optimisation, the
// paint sketch and the others the code table lacks) are kept in records of
// this program's own: valid flag kTreeFileOwnRecordFlag, the group of the
// kind's family, kind code 0 and version kTreeFileOwnRecordVersion; the data
// block holds the kind's name and 0xA3 as an object record's does, then the
// kind's own data. Readers that know only the valid flag 1 skip such a
// record by its length without a word, so they read the tree without these
// items (and a link to an item behind one resolves one item further on).
//
// A record that nothing in this build reads (an object kind without its
// class, a form kind without its reader) still adds its item, which keeps
// the record's bytes: saving writes them back unchanged at the item's place,
// with the item's text in the name field, so that a tree written by a fuller
// build loses nothing here.
//
// Settings that a record's version has no field for travel behind the
// record's own data in a record extension (WriteRecordExtension), which
// readers of that version never reach: they go on at the record's end.
//
// Every record is read from a view that ends at the record's end (or the
// file's), so a damaged record never spills into the next one; a damaged file
// keeps what was read before the damage, wired as usual, and says so. A read
// is complete only when no record was lost: a record skipped for its valid
// flag (other than 1 and the own flag), records behind a content flag that
// says none follow, bytes behind a record's data that are neither zeros nor
// record extensions (a length grown by damage hides records there), and a
// last record cut where its reader takes data are each named as damage.
//
// Main thread only; each call keeps its state to itself.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "features/AssemblyFormUnit.h"

class TAssyForm;
class TFeature;
class TFeatureTreeItem;
class TObject;
class TStream;
struct TGlobalMordanaProperty;

constexpr uint16_t kTreeFileRevision = 6;
// The header: the magic as a length byte and its characters at offset 0, the
// revision at kTreeFileHeaderAt and the settings behind it.
constexpr std::string_view kTreeFileMagic = "QUORINTREEFILE";
constexpr int64_t kTreeFileHeaderAt = 256;
constexpr int64_t kTreeFileRecordsStart = 512;
// Where an edition that knows its own trees by name finds that name: a
// length byte and the name, in the reserved bytes behind the magic.
constexpr int64_t kTreeFileEditionNameAt = 32;
// The name written there for Edition; empty for the editions that write none.
std::string_view TreeFileEditionName(uint8_t edition);
// Where the name field of a record lies, and the data block behind it.
constexpr int64_t kTreeFileNameOffset = 32;
constexpr int64_t kTreeFileDataOffset = 288;
// The data block of revision-3 files, which have no name field.
constexpr int64_t kTreeFileDataOffsetRevision3 = 32;
// Separates an object record's kind name from the feature's own data.
constexpr uint8_t kTreeFileKindNameEnd = 0xA3;
// The valid flag and record version of the records of kinds without a file
// code.
constexpr uint16_t kTreeFileOwnRecordFlag = 0x4F51;
constexpr uint16_t kTreeFileOwnRecordVersion = 1;

// The record groups.
enum TTreeFileGroup : uint16_t {
  tgPartForm = 1,
  tgSourceForm = 2,
  tgOperationForm = 3,
  tgInspectionForm = 4,
  tgFolder = 5,
  tgPartObject = 6,
  tgSourceObject = 7,
  tgOperationObject = 8,
  tgInspectionObject = 12,
};

// The file code of a form kind: group, kind code and the record version this
// program writes. ReadOnly codes are only read.
struct TTreeFileCode {
  uint16_t Group = 0;
  uint16_t KindCode = 0;
  uint16_t Version = 0;
  bool ReadOnly = false;
};

// The code of a form kind, or of the root item (afILogo, group 4, code 1);
// none for a kind that forms of this file do not store.
std::optional<TTreeFileCode> GetTreeFileCode(TAssyFeature kind);
// Whether items of the kind are kept in a record of this program's own: a
// form kind without a file code.
bool IsOwnRecordKind(TAssyFeature kind);
// The kind of a form record; afNone for a code the table does not hold.
TAssyFeature GetKindFromTreeFileCode(uint16_t group, uint16_t kindCode);
// The kind's name in object records ("OVentFeature"), and back (afNone when
// unknown).
std::string GetKindFileName(TAssyFeature kind);
TAssyFeature GetKindFromFileName(std::string_view name);

// The 12-byte frame at the stream's position: valid flag 1, record length,
// group, kind code, record version. The stream is left behind it.
void WriteRecordHeader(TStream& stream, uint32_t recordLength, uint16_t recordVersion, uint16_t kindCode,
                       uint16_t group);

// What a form kind's record writer is given.
class TTreeFileWriteContext {
 public:
  virtual ~TTreeFileWriteContext() = default;
  virtual TAssyForm& Document() const = 0;
  // The stored value of a link to Item: its index among the stored records
  // (the root being 0), 0 for none and for items that are not stored.
  virtual int32_t ReferenceOf(const TFeatureTreeItem* item) const = 0;
};

// What a form kind's record reader and reference hook are given.
class TTreeFileReadContext {
 public:
  virtual ~TTreeFileReadContext() = default;
  virtual TAssyForm& Document() const = 0;
  virtual uint16_t Revision() const = 0;
  // The data block's offset in a record: 288, or 32 in revision 3.
  virtual int64_t DataOffset() const = 0;
  // The item a stored link points to; null for 0 and outside the tree.
  virtual TFeatureTreeItem* ItemAt(int32_t reference) const = 0;
};

// The record pair and reference hook of one form kind.
//
// Write is called with the stream at the record's start, the name field
// already written; it writes the frame (WriteRecordHeader) and its data block
// and leaves the stream at the record's end.
//
// Read gets a stream over this record alone (position 0 is the record's
// start); reading past it raises EReadError. It leaves the stream behind the
// last byte of the record that it took: what lies behind must be zeros or
// record extensions. A reader that runs out of bytes before its data ends
// raises EReadError (the load names the item), rather than keeping defaults
// for the rest. A version it does not know is left alone, and the feature
// keeps its defaults. It parks references.
//
// ResolveReferences turns the parked references into links once the whole
// tree has been read.
//
// For a kind kept in a record of this program's own (IsOwnRecordKind) the
// file writes the frame and the kind's name: Write gets the stream where
// the kind's data goes and writes that data alone; Read gets a stream over
// that data alone (position 0 is its start).
struct TTreeFileKindHandler {
  std::function<void(TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context)> Write;
  std::function<void(TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context)> Read;
  std::function<void(TFeatureTreeItem& item, const TTreeFileReadContext& context)> ResolveReferences;
  // For a kind whose items are feature objects now while older files hold
  // form records of it: makes the form such a record is read into, in place
  // of the object. That item keeps the record as read, and saving writes it
  // back unchanged (this build writes no form record of the kind).
  std::function<std::unique_ptr<TObject>(TAssyForm& document)> MakeRecordForm;
};

// The settings a record's version has no field for, carried behind the
// record's own data: length (u32, the whole extension), version (u16), then
// the data, which later versions only lengthen, so that a reader takes what
// its version knows and leaves the rest.
struct TTreeFileRecordExtension {
  uint16_t Version = 1;
  std::vector<uint8_t> Data;
};
void WriteRecordExtension(TStream& stream, const TTreeFileRecordExtension& extension);
// The extension at the stream's position in a record; none when the record
// ends there (or only zeros follow). One that does not fit the record raises
// EReadError.
std::optional<TTreeFileRecordExtension> ReadRecordExtension(TStream& record);

// How a record handler asks for its extension: Write answers it (none:
// nothing is written), Read is given the one a record holds.
struct TTreeFileExtensionHooks {
  std::function<std::optional<TTreeFileRecordExtension>(TFeatureTreeItem& item, const TTreeFileWriteContext& context)>
      Write;
  std::function<void(TFeatureTreeItem& item, const TTreeFileRecordExtension& extension)> Read;
  explicit operator bool() const { return Write || Read; }
};

// A text as a short-string field of a record holds it: single-byte
// (Windows-1252), cut to 255 bytes.
std::string ShortStringFieldText(const std::string& text);

// Installs the handler of a form kind with a file code; replaces an earlier
// one. A kind with a code but no handler is stored with its text only.
void RegisterTreeFileKind(TAssyFeature kind, TTreeFileKindHandler handler);
void UnregisterTreeFileKind(TAssyFeature kind);

// The value a stored link to Item takes: while a tree file is written, its
// index among the stored records; otherwise its absolute index. 0 for null.
// Feature objects that keep links call it in their SaveToStream.
int32_t TreeItemReference(const TFeatureTreeItem* item);

// The whole file for the document's tree. Items of kinds that cannot be
// stored are left out; their texts are added to Unsaved when it is given.
// The texts of the items kept in records of this program's own, which
// older readers skip, go to OwnRecords when it is given.
std::vector<uint8_t> BuildTreeFile(TAssyForm& document, const TGlobalMordanaProperty& settings,
                                   std::vector<std::string>* unsaved = nullptr,
                                   std::vector<std::string>* ownRecords = nullptr);
// Writes the document's tree to FileName, replacing the file only once it has
// been written completely; EFCreateError when it cannot be created. Items
// that could not be stored, and those that older versions of the program
// will not read, are named in a warning.
void WriteTreeFile(TAssyForm& document, const std::string& fileName);
void WriteTreeFile(TAssyForm& document, const std::string& fileName, const TGlobalMordanaProperty& settings);

// What one read did.
struct TTreeFileReadResult {
  // The header was accepted (magic, revision).
  bool Accepted = false;
  // Every record up to the end of the list was read without damage.
  bool Complete = false;
  int32_t ItemsAdded = 0;
  uint16_t Revision = 0;
  // The damage found, one line each; shown to the user in one message.
  std::vector<std::string> Problems;
  // The kinds (by their names in object records) of records that nothing in
  // this build reads: their items keep the records, which saving writes
  // back unchanged. NotKept: those of a revision-3 file whose data cannot
  // be moved into this writer's layout. Both are named in the message.
  std::vector<std::string> KeptUnread;
  std::vector<std::string> NotKept;
};

// Reads a tree file into the document, adding its items behind the root item
// (the caller clears the document first). With ALLOW FILE RESET on, the
// settings take the header's values. Refused files (no magic, unknown
// revision) change nothing and say so.
TTreeFileReadResult ReadTreeFile(TAssyForm& document, const std::string& fileName);
TTreeFileReadResult ReadTreeFile(TAssyForm& document, const std::string& fileName, TGlobalMordanaProperty& settings);
// The same for a file already in memory; Source names it in messages.
TTreeFileReadResult ReadTreeFileBytes(TAssyForm& document, std::span<const uint8_t> bytes,
                                      TGlobalMordanaProperty& settings, const std::string& source = std::string());

// The six-character build stamp of the last tree file read; empty before any.
std::string GetLastTreeFileBuildStamp();

// Registers the texts a read may show with the document's language store.
void RegisterTreeFileTexts(TAssyForm& document, const std::string& filter);

// Installs WriteTreeFile and ReadTreeFile as the document's save and load.
void ConnectTreeFile(TAssyForm& document);
