#include "features/qt/PartSourceRecordsUnit.h"

#include <QCheckBox>
#include <memory>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/PModelFeatureUnit.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/PFacetmodelFeatureFormUnit.h"
#include "features/qt/SCopyFeatureFormUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "features/qt/TreeFileFixedRecordUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/FormatText.h"
#include "platform/MessageSink.h"

namespace {

constexpr int32_t kModelBlockSize = 224;
constexpr int32_t kFileBlockSize = 288;
constexpr int32_t kCopyBlockSize = 480;
constexpr size_t kFileNameField = 255;

TSysModel* ModelOf(TFeatureTreeItem& item) {
  if (auto* node = dynamic_cast<IModelNodeForm*>(item.GetData())) return node->GetNodeModel();
  if (auto* node = dynamic_cast<TPModelFeature*>(item.GetData())) return node->GetModel();
  return nullptr;
}

// A model attribute byte of the record's twelve: written from and read into
// the node's model.
TFixedField ModelByte(int32_t offset, uint8_t TSysModel::*attribute) {
  TFixedField field;
  field.Offset = offset;
  field.Type = TFixedFieldType::Byte;
  field.Get = [attribute](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (TSysModel* model = ModelOf(item)) value.Int = model->*attribute;
    return value;
  };
  field.Set = [attribute](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TSysModel* model = ModelOf(item)) model->*attribute = static_cast<uint8_t>(value.Int);
  };
  return field;
}

std::vector<TFixedField> ModelAttributeFields() {
  TFixedField color;
  color.Offset = 0;
  color.Type = TFixedFieldType::Int32;
  color.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (TSysModel* model = ModelOf(item)) value.Int = static_cast<int32_t>(model->Color);
    return value;
  };
  color.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (TSysModel* model = ModelOf(item)) model->Color = static_cast<uint32_t>(value.Int);
  };
  return {color,
          ModelByte(4, &TSysModel::ColorFlags),
          ModelByte(5, &TSysModel::SmoothAngle),
          ModelByte(6, &TSysModel::TransparencyLevel),
          ModelByte(7, &TSysModel::EdgeLineWidth),
          ModelByte(8, &TSysModel::BoundaryLineWidth),
          ModelByte(9, &TSysModel::PointSize),
          ModelByte(10, &TSysModel::DisplayFlags)};
}

TTreeFileKindHandler ModelFormRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afPModel;
  layout.BlockSize = kModelBlockSize;
  layout.Fields = ModelAttributeFields();
  layout.AfterRead = [](TFeatureTreeItem& item) {
    if (auto* form = dynamic_cast<TPFacetmodelFeatureForm*>(item.GetData())) form->GetSettingsFromModel();
  };
  return FixedRecord(layout);
}

TTreeFileKindHandler ModelObjectRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afPModelFeature;
  layout.WriteVersion = 0;
  layout.Fields = ModelAttributeFields();
  return FixedRecord(layout);
}

TTreeFileKindHandler FileFormRecord(TAssyFeature kind) {
  TFixedRecordLayout layout;
  layout.Kind = kind;
  layout.BlockSize = kFileBlockSize;
  const TFixedField swap = ControlField(256, TFixedFieldType::Bool, "ChBoxSwapNormals");
  const TFixedField centre = ControlField(257, TFixedFieldType::Bool, "ChBoxBringToCenter");
  TFixedField name;
  name.Offset = 0;
  name.Type = TFixedFieldType::Text;
  name.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) {
    TFixedFieldValue value;
    if (auto* form = dynamic_cast<TSFileFeatureForm*>(item.GetData())) value.Text = form->GetFileName();
    return value;
  };
  name.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (auto* form = dynamic_cast<TSFileFeatureForm*>(item.GetData())) form->SetFileName(value.Text);
  };
  // The check boxes go first, then the name.
  layout.Fields = {swap, centre, name};
  layout.BeforeWrite = [](TFeatureTreeItem& item) {
    auto* form = dynamic_cast<TSFileFeatureForm*>(item.GetData());
    if (form && ShortStringFieldText(form->GetFileName()).size() >= kFileNameField &&
        form->GetFileName().size() > kFileNameField)
      ShowWarning(Format("The file name of \"%s\" is longer than 255 characters and is saved cut: %s",
                         {item.GetText(), form->GetFileName()}));
  };
  return FixedRecord(layout);
}

TTreeFileKindHandler CopyFormRecord() {
  TFixedRecordLayout layout;
  layout.Kind = afSCopy;
  layout.WriteVersion = 2;
  layout.FirstReadVersion = 1;
  layout.LastReadVersion = 2;
  layout.BlockSize = kCopyBlockSize;
  TFixedField link;
  link.Offset = 0;
  link.Type = TFixedFieldType::Int32;
  link.Get = [](TFeatureTreeItem& item, const TTreeFileWriteContext& context) {
    TFixedFieldValue value;
    if (auto* form = dynamic_cast<TSCopyFeatureForm*>(item.GetData()))
      value.Int = context.ReferenceOf(form->LinkedItem());
    return value;
  };
  link.Set = [](TFeatureTreeItem& item, const TFixedFieldValue& value) {
    if (auto* form = dynamic_cast<TSCopyFeatureForm*>(item.GetData()))
      form->ParkedReference = static_cast<int32_t>(value.Int);
  };
  const TFixedField clear = ControlField(4, TFixedFieldType::Bool, "ChBoxClearRefModel", 2);
  layout.Fields = {link, clear};
  layout.ResolveReferences = [](TFeatureTreeItem& item, const TTreeFileReadContext& context) {
    auto* form = dynamic_cast<TSCopyFeatureForm*>(item.GetData());
    if (!form) return;
    const int32_t reference = form->ParkedReference;
    form->ParkedReference = 0;
    if (reference != 0) form->AddFeatureLink(context.ItemAt(reference));
  };
  return FixedRecord(layout);
}

template <class TForm>
void RegisterForm(const char* className) {
  RegisterFeatureClass(className, [](TAssyForm* document) { return std::make_unique<TForm>(document); });
}

}  // namespace

void RegisterPartAndSourceForms() {
  RegisterForm<TPFacetmodelFeatureForm>("TPFacetmodelFeatureForm");
  RegisterForm<TSFileFeatureForm>("TSFileFeatureForm");
  RegisterForm<TSInputFileFeatureForm>("TSInputFileFeatureForm");
  RegisterForm<TSReferenceFileFeatureForm>("TSReferenceFileFeatureForm");
  RegisterForm<TSCopyFeatureForm>("TSCopyFeatureForm");
  RegisterForm<TSNewModelFeatureForm>("TSNewModelFeatureForm");
  RegisterTreeFileKind(afPModel, ModelFormRecord());
  RegisterTreeFileKind(afPModelFeature, ModelObjectRecord());
  for (TAssyFeature kind : {afSFile, afSInputFile, afSReferenceFile}) RegisterTreeFileKind(kind, FileFormRecord(kind));
  RegisterTreeFileKind(afSCopy, CopyFormRecord());
  RegisterTreeFileKind(afSNewModel, ComponentStateRecord(afSNewModel, 1));
}
