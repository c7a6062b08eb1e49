// The feature-tree record of the 2-D slice view: version 3 holds the form's
// component-state stream at the data offset and the profile spline as one
// spline record behind it; version 2 holds the stream alone and version 1
// nothing that is read.

#include <memory>
#include <vector>

#include "features/AssyFormUnit.h"
#include "features/SplineRecordUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/wySaveqvmFileUnit.h"
#include "inspection/qt/P2DSliceFeatureFormUnit.h"
#include "model/core/kuSysCoreUnitSplines.h"
#include "platform/Streams.h"

namespace {

constexpr uint16_t kWrittenVersion = 3;
// The spline record's own format version: the head and the points, no name.
constexpr int32_t kSplineRecordVersion = 1;
constexpr int64_t kRecordVersionAt = 10;

TTreeFileKindHandler P2DSliceRecord() {
  TTreeFileKindHandler h;
  h.Write = [](TStream& stream, TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    const TTreeFileCode code = *GetTreeFileCode(afP2DSlice);
    const int64_t start = stream.GetPosition();
    auto* form = dynamic_cast<TP2DSliceFeatureForm*>(item.GetData());
    if (!form) {
      WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset), 0, code.KindCode, code.Group);
      stream.SetPosition(start + kTreeFileDataOffset);
      return;
    }
    // Both parts go to memory first, so that a refused entry leaves nothing
    // half written.
    TMemoryStream block;
    WriteComponentState(*form, block);
    WriteSplineToStream(form->Section().ProfileSpline, block, kSplineRecordVersion);
    const std::vector<uint8_t>& data = block.Bytes();
    WriteRecordHeader(stream, static_cast<uint32_t>(kTreeFileDataOffset + data.size()), kWrittenVersion, code.KindCode,
                      code.Group);
    stream.SetPosition(start + kTreeFileDataOffset);
    stream.WriteBuffer(data.data(), data.size());
  };
  h.Read = [](TStream& record, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TP2DSliceFeatureForm*>(item.GetData());
    if (!form || record.GetSize() < context.DataOffset()) return;
    uint8_t v[2];
    record.SetPosition(kRecordVersionAt);
    record.ReadBuffer(v, 2);
    const uint16_t version = static_cast<uint16_t>(v[0] | (v[1] << 8));
    if (version != 2 && version != 3) return;
    record.SetPosition(context.DataOffset());
    {
      form->SetStreamLoading(true);
      struct TDone {
        TP2DSliceFeatureForm* Form;
        ~TDone() { Form->SetStreamLoading(false); }
      } done{form};
      ReadComponentState(*form, record);
    }
    if (version == 3) {
      TSysSpline points;
      ReadSplineFromStream(points, record, kSplineRecordVersion);
      form->SetProfilePoints(points);
    }
    form->SetChangeStamp(-1);
  };
  return h;
}

}  // namespace

void RegisterP2DSliceForm() {
  RegisterFeatureClass("TP2DSliceFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TP2DSliceFeatureForm>(document); });
  RegisterTreeFileKind(afP2DSlice, P2DSliceRecord());
}

namespace {
const bool kP2DSliceFeatureFormRecordRegistered = (RegisterP2DSliceForm(), true);
}  // namespace
