#include "editing/qt/OperationFormRecordsUnit.h"

#include <QWidget>

#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "model/selection/voSelectionComponentA.h"
#include "platform/Exceptions.h"
#include "platform/Streams.h"

namespace {

constexpr int64_t kOperationFormRecordsRecordVersionAt = 10;

}  // namespace

void ReadWithFormLoading(QWidget* form, const std::function<void()>& read) {
  auto* loading = dynamic_cast<IStreamLoadingForm*>(form);
  struct TGuard {
    IStreamLoadingForm* form;
    explicit TGuard(IStreamLoadingForm* f) : form(f) {
      if (form) form->SetStreamLoading(true);
    }
    ~TGuard() {
      if (form) form->SetStreamLoading(false);
    }
    TGuard(const TGuard&) = delete;
    TGuard& operator=(const TGuard&) = delete;
  } guard(loading);
  read();
}

TTreeFileKindHandler OperationFormRecord(TAssyFeature kind, uint16_t version, TFixedRecordLayout older,
                                         std::function<void(QWidget& form)> afterRead) {
  older.Kind = kind;
  older.WriteVersion = 0;
  const TTreeFileKindHandler current = ComponentStateRecord(kind, version);
  const TTreeFileKindHandler fixed = FixedRecord(std::move(older));
  TTreeFileKindHandler record;
  record.Write = current.Write;
  // Each reader takes only the versions it knows.
  record.Read = [current, fixed, afterRead](TStream& stream, TFeatureTreeItem& item,
                                            const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<QWidget*>(item.GetData());
    ReadWithFormLoading(form, [&] { fixed.Read(stream, item, context); });
    current.Read(stream, item, context);
    if (form && afterRead) afterRead(*form);
  };
  record.ResolveReferences = current.ResolveReferences;
  return record;
}

TTreeFileKindHandler NamedControlRecord(TAssyFeature kind, uint16_t version, std::vector<std::string> names,
                                        std::vector<TNamedControlVersion> namesRead, int32_t blockSize,
                                        TFixedRecordLayout older, std::function<void(QWidget& form)> afterRead) {
  older.Kind = kind;
  older.WriteVersion = 0;
  const TTreeFileKindHandler fixed = FixedRecord(std::move(older));
  TTreeFileKindHandler record;
  record.Write = [kind, version, names, blockSize](TStream& stream, TFeatureTreeItem& item,
                                                   const TTreeFileWriteContext&) {
    const std::optional<TTreeFileCode> code = GetTreeFileCode(kind);
    const int64_t start = stream.GetPosition();
    std::vector<uint8_t> block(static_cast<size_t>(blockSize), 0);
    if (auto* form = dynamic_cast<QWidget*>(item.GetData())) {
      TMemoryStream values;
      WriteNamedControls(*form, names, values);
      if (values.Bytes().size() > block.size())
        throw EWriteError("The settings of " + item.GetText() + " do not fit their record");
      std::copy(values.Bytes().begin(), values.Bytes().end(), block.begin());
    }
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + blockSize), version,
                      code ? code->KindCode : 0, code ? code->Group : 0);
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(block.data(), block.size());
  };
  record.Read = [names, namesRead, fixed, afterRead](TStream& stream, TFeatureTreeItem& item,
                                                     const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<QWidget*>(item.GetData());
    if (!form || stream.GetSize() < context.DataOffset()) return;
    uint8_t v[2];
    stream.SetPosition(kOperationFormRecordsRecordVersionAt);
    stream.ReadBuffer(v, 2);
    const auto read = static_cast<uint16_t>(v[0] | (v[1] << 8));
    bool known = false;
    ReadWithFormLoading(form, [&] {
      for (const TNamedControlVersion& entry : namesRead)
        if (entry.Version == read) {
          known = true;
          const size_t count = std::min(entry.Names, names.size());
          stream.SetPosition(context.DataOffset());
          ReadNamedControls(*form, std::vector<std::string>(names.begin(), names.begin() + count), stream);
        }
      if (!known) fixed.Read(stream, item, context);
    });
    if (afterRead) afterRead(*form);
  };
  return record;
}

TTreeFileKindHandler LoadingFixedRecord(TFixedRecordLayout layout) {
  TTreeFileKindHandler record = FixedRecord(std::move(layout));
  record.Read = [fixed = record.Read](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    ReadWithFormLoading(dynamic_cast<QWidget*>(item.GetData()), [&] { fixed(stream, item, context); });
  };
  return record;
}

TTreeFileKindHandler FixedRecordWithSelectionStream(
    TFixedRecordLayout layout, std::function<int32_t(uint16_t version)> streamAt,
    std::function<TvoSelectionComponentA*(TFeatureTreeItem&)> selection) {
  const TAssyFeature kind = layout.Kind;
  const uint16_t version = layout.WriteVersion;
  const uint16_t first = layout.FirstReadVersion;
  TTreeFileKindHandler handler = FixedRecord(std::move(layout));
  handler.Write = [write = handler.Write, kind, version, streamAt, selection](TStream& stream, TFeatureTreeItem& item,
                                                                              const TTreeFileWriteContext& context) {
    const int64_t start = stream.GetPosition();
    write(stream, item, context);
    TvoSelectionComponentA* component = selection(item);
    if (!component) return;
    // The stream follows the block; the header then gets the whole length.
    stream.SetPosition(start + static_cast<int64_t>(kTreeFileDataOffset) + streamAt(version));
    component->SaveToStream(stream);
    const int64_t end = stream.GetPosition();
    const std::optional<TTreeFileCode> code = GetTreeFileCode(kind);
    stream.SetPosition(start);
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), version, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    stream.SetPosition(end);
  };
  handler.Read = [read = handler.Read, version, first, streamAt, selection](TStream& record, TFeatureTreeItem& item,
                                                                            const TTreeFileReadContext& context) {
    const uint16_t stored = FixedRecordVersion(record);
    ReadWithFormLoading(dynamic_cast<QWidget*>(item.GetData()), [&] {
      read(record, item, context);
      TvoSelectionComponentA* component = selection(item);
      if (!component || stored < first || stored > version) return;
      const int64_t at = context.DataOffset() + streamAt(stored);
      if (at >= record.GetSize()) return;
      record.SetPosition(at);
      // Kept as rays: they are shot at the model by the next rebuild.
      component->ClearSelections();
      component->IModel = nullptr;
      component->OModel = nullptr;
      component->LoadFromStream(record);
    });
  };
  return handler;
}
