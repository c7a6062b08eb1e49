/*
 * Extends the plain component-state record with a caller's tail by wrapping its write function and
 * replacing its read function. Writing runs the wrapped writer, appends the tail and then goes
 * back to correct the header; reading checks the version and takes state and tail in the same
 * order.
 */
#include "lasts/qt/LastFormRecordUnit.h"

#include <QWidget>
#include <optional>

#include "editing/qt/OperationFormRecordsUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "platform/Streams.h"

TTreeFileKindHandler LastFormRecordWithTail(TAssyFeature kind, uint16_t version, TLastFormTailWrite writeTail,
                                            TLastFormTailRead readTail) {
  TTreeFileKindHandler record = ComponentStateRecord(kind, version);
  // The capture copies the old writer before the assignment replaces it, so the lambda calls that
  // one and not itself.
  record.Write = [kind, version, write = record.Write, writeTail = std::move(writeTail)](
                     TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    const int64_t start = stream.GetPosition();
    write(stream, item, context);
    auto* form = dynamic_cast<QWidget*>(item.GetData());
    if (!form) return;
    writeTail(*form, stream);
    const int64_t end = stream.GetPosition();
    const std::optional<TTreeFileCode> code = GetTreeFileCode(kind);
    // The header was written before the tail existed. With a start of 100 and an end of 400 it now
    // gets length 300.
    stream.SetPosition(start);
    WriteRecordHeader(stream, static_cast<uint32_t>(end - start), version, code ? code->KindCode : 0,
                      code ? code->Group : 0);
    // Without this the next record would overwrite the state.
    stream.SetPosition(end);
  };
  record.Read = [version, readTail = std::move(readTail)](TStream& stream, TFeatureTreeItem& item,
                                                          const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<QWidget*>(item.GetData());
    if (!form || stream.GetSize() < context.DataOffset()) return;
    if (FixedRecordVersion(stream) != version) return;
    ReadWithFormLoading(form, [&] {
      stream.SetPosition(context.DataOffset());
      ReadComponentState(*form, stream);
      readTail(*form, stream);
    });
  };
  return record;
}
