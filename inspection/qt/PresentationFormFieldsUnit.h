#pragma once
// What the presentation forms of the measuring nodes share: a numeric edit
// with a maximum and a count of decimals, and a tree-file field that a form
// writes from its getter and reads back through its setter.

#include <cstdint>
#include <functional>
#include <limits>

#include <QString>

#include "features/FeatureTree.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "view/qt/ValueEdits.h"

// Decimals below 0 keep the edit's own pattern.
inline TPBNumEdit* NewLimitedNumEdit(QWidget* parent, const char* name, double value, double max, int decimals) {
  auto* edit = new TPBNumEdit(parent);
  edit->setObjectName(QString::fromLatin1(name));
  if (decimals >= 0) edit->SetDecimals(decimals);
  edit->SetMinValue(-std::numeric_limits<double>::max());
  edit->SetMaxValue(max);
  edit->SetValue(value);
  return edit;
}

// A field of a form of class F: a Single goes as a real, anything else as
// an integer.
template <class F>
TFixedField SetterField(int32_t offset, TFixedFieldType type, std::function<double(F&)> get,
                        std::function<void(F&, double)> set) {
  TFixedField field;
  field.Offset = offset;
  field.Type = type;
  const bool real = type == TFixedFieldType::Single;
  field.Get = [get, real](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (auto* form = dynamic_cast<F*>(item.GetData())) {
      if (real)
        value.Float = get(*form);
      else
        value.Int = static_cast<int64_t>(get(*form));
    }
    return value;
  };
  field.Set = [set, real](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (auto* form = dynamic_cast<F*>(item.GetData())) set(*form, real ? value.Float : double(value.Int));
  };
  return field;
}
