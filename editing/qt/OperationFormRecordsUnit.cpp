#include "editing/qt/OperationFormRecordsUnit.h"

#include <QWidget>

#include "features/FeatureTree.h"
#include "features/qt/FormComponentStreamUnit.h"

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

TTreeFileKindHandler LoadingFixedRecord(TFixedRecordLayout layout) {
  TTreeFileKindHandler record = FixedRecord(std::move(layout));
  record.Read = [fixed = record.Read](TStream& stream, TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    ReadWithFormLoading(dynamic_cast<QWidget*>(item.GetData()), [&] { fixed(stream, item, context); });
  };
  return record;
}
