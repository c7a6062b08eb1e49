#pragma once
// The IGES import: reads the global section's delimiters and the directory,
// then creates an object for every independent entry the object model knows
// (dependent entries only through the references of others), each reading
// its own parameters through the component's parameter reader, and applies
// the matrix entity an entry names. The objects go to the output model's
// object list.

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "foundation/math/wyMath3DTypes.h"
#include "model/operations/OperationComponentUnit.h"
#include "platform/StringList.h"

class TSysObject;

struct TvoIGESDirectoryEntry {
  int32_t EntityType = 0;
  int32_t ParameterData = 0;
  int32_t Structure = 0;
  int32_t LineFontPattern = 0;
  int32_t Level = 0;
  int32_t View = 0;
  int32_t TransformationMatrix = 0;
  int32_t LabelDisplay = 0;
  // 0 independent, 1 physically, 2 logically dependent, 3 both.
  int32_t SubordinateSwitch = 0;
  int32_t LineWeight = 0;
  int32_t ColorNumber = 0;
  int32_t ParameterLineCount = 0;
  int32_t FormNumber = 0;
  std::string EntityLabel;
  int32_t EntitySubscript = 0;
  // The sequence number of the entry's first D line: how references name it.
  int32_t SequenceNumber = 0;
};

class TvoIGESImportComponentA : public TOperationComponent {
  WB_CLASS(TvoIGESImportComponentA, TOperationComponent)
  TvoIGESImportComponentA() = default;

  // 0 on success; -1 with MessageText for a missing output model, file name
  // or file, and for any error while reading (the objects created until
  // then stay in the output model). Unsupported entity types are named in
  // one warning at the end.
  int32_t Execute() override;
  bool CanExecute() const override { return true; }

  std::string FileName;

  static void DeclareProperties(TPropertyTable<TvoIGESImportComponentA>& p) { WB_FIELD(FileName); }

  // The steps of Execute, open for the tests of the file layout.
  void LoadLines(const TStringList& Source);
  void ReadGlobalSection();
  void ReadDirectory();
  void CreateEntities();
  // The object of a directory entry, read with its references; nullptr for a
  // type the object model does not know. The caller owns it. A cycle of
  // references, nesting beyond kMaxNesting, or references that multiply past
  // the file's size raise EIGESError.
  TSysObject* CreateEntity(int32_t Number);
  // The next non-empty parameter of the entity being read; empty text once
  // its record delimiter is reached. Data that run past the last P line
  // without the delimiter raise EIGESError naming the entity, and so do
  // reads that together take far more P lines than the file holds.
  void NextParameter(std::string& Parameter);
  // Points the parameter reader at the start of an entry's parameter data;
  // false when there is no such entry.
  bool StartParameters(int32_t Number);
  TMatrix4x4f ReadTransformationMatrix(int32_t Number);
  const TvoIGESDirectoryEntry* FindDirectoryEntry(int32_t Number) const;

  char ParameterDelimiter = ',';
  // IGES's default, kept for a file whose global section is empty.
  char RecordDelimiter = ';';
  std::vector<std::unique_ptr<TvoIGESDirectoryEntry>> Directory;
  std::set<int32_t> UnsupportedTypes;

  static constexpr int32_t kMaxNesting = 64;

 private:
  struct TReaderState {
    std::string Text;
    size_t Position = 0;
    int32_t NextLine = 0;
    const TvoIGESDirectoryEntry* Entry = nullptr;
  };
  // The line of a section letter and sequence number, as IGESFindLine finds
  // it, from an index built once; nullptr when none.
  const std::string* FindLine(char Letter, int32_t Number) const;
  std::string EntityName(const TvoIGESDirectoryEntry* Entry) const;

  TStringList Lines;
  std::unordered_map<uint64_t, std::vector<int32_t>> LineIndex;
  TReaderState Reader;
  std::vector<int32_t> Nesting;
  int64_t CreationBudget = 0;
  int64_t ParameterLineBudget = 0;
};
