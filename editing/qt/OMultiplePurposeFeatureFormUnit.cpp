/*
 * Converts every matching file in the folder of a linked file source while the feature rebuilds,
 * and looks after that link. AddFeatureLink sets the link, from a drop or from the tree reader,
 * and registers this form's item as a dependant of the source. Rebuild resolves the link anew
 * through LinkedItem, so a source deleted meanwhile counts as no link. In the tree file the link
 * is a reference number, turned back into an item in a second step after reading.
 */
#include "editing/qt/OMultiplePurposeFeatureFormUnit.h"

#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <map>
#include <memory>
#include <optional>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "features/qt/SFileFeatureFormUnit.h"
#include "model/core/kuSysCoreUnit.h"
#include "platform/ByteIO.h"
#include "platform/MessageSink.h"

WB_REGISTER_CLASS(TOMultiplePurposeFeatureForm);

TOMultiplePurposeFeatureForm::TOMultiplePurposeFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Multiple Purpose"));
  auto* settings = new QVBoxLayout(PanelSettings);
  settings->addWidget(NewLabel(PanelSettings, "LabelConvert", "Convert all files  in a directory"));
  ListBoxRefModel = new QListWidget(PanelSettings);
  ListBoxRefModel->setObjectName(QStringLiteral("ListBoxRefModel"));
  ListBoxRefModel->setFixedHeight(24);
  settings->addWidget(ListBoxRefModel);
  settings->addStretch(1);
}

TOMultiplePurposeFeatureForm::~TOMultiplePurposeFeatureForm() = default;

// The stored pointer is only compared with the items now in the tree and is not dereferenced
// before a match, as its item may have been deleted. The check on GetData covers an item at the
// same address that holds another feature: it counts as unlinked.
TFeatureTreeItem* TOMultiplePurposeFeatureForm::LinkedItem() const {
  if (!FLinkedItem || !FAssemblyForm) return nullptr;
  for (int32_t i = 0; TFeatureTreeItem* item = FAssemblyForm->GetItemByIndex(i); ++i)
    if (item == FLinkedItem) return item->GetData() == FLinkedFeature ? item : nullptr;
  return nullptr;
}

void TOMultiplePurposeFeatureForm::AddFeatureLink(TFeatureTreeItem* item) {
  if (!item || !item->GetData() || TAssyForm::KindOf(item) != afSFile) return;
  // A hidden form accepts the link whatever page is current, which the tree reader needs when it
  // restores a link.
  if (isVisible() && TC1->currentWidget() != PanelSettings) return;
  // The form no longer waits for a source it no longer reads.
  if (TFeatureTreeItem* old = LinkedItem(); old && old != item && FTreeItem)
    if (IFeatureInterface* linked = GetItemFeatureInterface(old)) linked->RemoveDependant(FTreeItem);
  FLinkedItem = item;
  FLinkedFeature = item->GetData();
  if (IFeatureInterface* linked = GetItemFeatureInterface(item); linked && FTreeItem) linked->AddDependant(FTreeItem);
  ListBoxRefModel->clear();
  ListBoxRefModel->addItem(QString::fromStdString(item->GetText()));
}

void TOMultiplePurposeFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  cycle.InputCopyWhenHidden = true;
  cycle.RestoreOnFailure = false;
  cycle.Operate = [this](TSysModel& output, TGauge* gauge) {
    FFailures.clear();
    TFeatureTreeItem* linked = LinkedItem();
    // Without a link source is null, the conversion is skipped, and only the normals of the model
    // already in output are computed.
    const auto* source = linked ? dynamic_cast<const TSFileFeatureForm*>(linked->GetData()) : nullptr;
    if (source) {
      ConvertFolderToSTL(FolderOfFileName(source->EditSFile->text().toStdString()), output, gauge, FFailures);
      // One unreadable file does not stop the others; the user learns which
      // were left out.
      if (!FFailures.empty()) {
        std::string text = "Some files were not converted:";
        for (const TConversionFailure& f : FFailures) text += "\n" + f.File + " (" + f.Reason + ")";
        ShowMessageWide(text);
      }
    }
    output.RecalcNormals(nullptr, /*FacetNormals=*/true, /*VertexNormals=*/true);
  };
  // A failure only clears the succeeded flag.
  cycle.Report = {TRebuildReportStyle::rsSilent, "", ""};
  RunRebuildCycle(cycle);
}

namespace {

// Behind the controls, the linked source as a tree-item reference, linked
// again once the tree has been read.
TTreeFileKindHandler MultiplePurposeRecord() {
  // Shared by the read hook and the link step: a reference is parked under its item when the
  // record is read and taken out once when linking. The shared pointer keeps the map alive as long
  // as either lambda.
  auto parked = std::make_shared<std::map<TFeatureTreeItem*, int32_t>>();
  TTreeFileExtensionHooks link;
  link.Write = [](TFeatureTreeItem& item,
                  const TTreeFileWriteContext& context) -> std::optional<TTreeFileRecordExtension> {
    auto* form = dynamic_cast<TOMultiplePurposeFeatureForm*>(item.GetData());
    if (!form) return std::nullopt;
    TTreeFileRecordExtension extension;
    TByteWriter out(extension.Data);
    // Without a valid link LinkedItem gives null here; on reading, a reference of 0 or below
    // leaves the form unlinked.
    out.WriteI32(context.ReferenceOf(form->LinkedItem()));
    out.Flush();
    return extension;
  };
  link.Read = [parked](TFeatureTreeItem& item, const TTreeFileRecordExtension& extension) {
    TByteReader in(extension.Data);
    // An extension shorter than the four bytes of the reference is ignored, and the form comes
    // back unlinked.
    if (in.Remaining() >= 4) (*parked)[&item] = in.ReadI32();
  };
  return OwnComponentStateRecord(
      link, [parked](TFeatureTreeItem& item, const TTreeFileReadContext& context, const TParkedLinks&) {
        auto it = parked->find(&item);
        if (it == parked->end()) return;
        const int32_t reference = it->second;
        parked->erase(it);
        auto* form = dynamic_cast<TOMultiplePurposeFeatureForm*>(item.GetData());
        if (form && reference > 0) form->AddFeatureLink(context.ItemAt(reference));
      });
}

}  // namespace

void RegisterMultiplePurposeForm() {
  RegisterFeatureClass("TOMultiplePurposeFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOMultiplePurposeFeatureForm>(document); });
  RegisterTreeFileKind(afOMultiplePurpose, MultiplePurposeRecord());
}

namespace {
// The comma expression runs the registration while the program's static objects are initialised,
// so no caller is needed.
const bool kOMultiplePurposeFeatureFormRegistered = (RegisterMultiplePurposeForm(), true);
}  // namespace
