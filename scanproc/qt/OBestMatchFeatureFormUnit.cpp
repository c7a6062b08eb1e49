/*
 * Builds the settings tab of the best-match form and registers the form and its tree-file record
 * when the program loads. The form's rebuild hands the shared rebuild cycle an empty operation, so
 * neither the file name nor the grid has a say in the result. The grid's texts travel through a
 * pair of hooks, one writing and one reading the same byte layout, so a change to either needs the
 * matching change in the other.
 */
#include "scanproc/qt/OBestMatchFeatureFormUnit.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <memory>
#include <optional>
#include <string>

#include "features/AssyFormUnit.h"
#include "features/FeatureTree.h"
#include "features/qt/FeatureWindowsQt.h"
#include "features/qt/FormComponentStreamUnit.h"
#include "platform/ByteIO.h"

WB_REGISTER_CLASS(TOBestMatchFeatureForm);

TOBestMatchFeatureForm::TOBestMatchFeatureForm(TComponent* owner, TComponent* creator, QWidget* window)
    : TOFeatureForm(owner, creator, window) {
  setWindowTitle(QStringLiteral("Best match"));
  auto* settings = new QVBoxLayout(PanelSettings);
  auto* file = new QGridLayout;
  file->addWidget(NewLabel(PanelSettings, "LabelSetupFile", "Setup filename"), 0, 0, 1, 2);
  EditSetupFile = new QLineEdit(PanelSettings);
  EditSetupFile->setObjectName(QStringLiteral("EditSetupFile"));
  file->addWidget(EditSetupFile, 1, 0);
  BtnBrowse = NewButton(PanelSettings, "BtnBrowse", "Browse...", nullptr);
  file->addWidget(BtnBrowse, 1, 1);
  settings->addLayout(file);
  // The size set here also limits what a tree file can bring back, since the read hook never grows
  // the grid.
  StringGridParameters = new QTableWidget(4, 3, PanelSettings);
  StringGridParameters->setObjectName(QStringLiteral("StringGridParameters"));
  // The first column is the grid's fixed one.
  StringGridParameters->setHorizontalHeaderLabels({QString(), QStringLiteral("Name"), QStringLiteral("Parameters")});
  StringGridParameters->verticalHeader()->hide();
  settings->addWidget(StringGridParameters, 1);
}

void TOBestMatchFeatureForm::Rebuild() {
  TRebuildCycle cycle;
  // The user sees the fixed text only, not the failure's own.
  cycle.Report = {TRebuildReportStyle::rsPlain, "Unable to perform best match", ""};
  cycle.Operate = [](TSysModel&, TGauge*) {};
  RunRebuildCycle(cycle);
}

namespace {

// Behind the controls, the texts of the parameter grid, row by row: the
// grid's row and column counts (u16 each), then each cell's UTF-8 text with
// its length (u32). A reader takes the cells its grid has.
TTreeFileExtensionHooks ParameterGridExtension() {
  TTreeFileExtensionHooks hooks;
  // An item whose data is not this form gets no extension at all, rather than an empty one.
  hooks.Write = [](TFeatureTreeItem& item, const TTreeFileWriteContext&) -> std::optional<TTreeFileRecordExtension> {
    auto* form = dynamic_cast<TOBestMatchFeatureForm*>(item.GetData());
    if (!form) return std::nullopt;
    const QTableWidget& grid = *form->StringGridParameters;
    TTreeFileRecordExtension extension;
    TByteWriter out(extension.Data);
    // An untouched 4 by 3 grid takes 2 + 2 bytes for the counts and 12 lengths of 4 bytes, 52 in
    // all.
    out.WriteU16(static_cast<uint16_t>(grid.rowCount()));
    out.WriteU16(static_cast<uint16_t>(grid.columnCount()));
    for (int row = 0; row < grid.rowCount(); ++row)
      for (int column = 0; column < grid.columnCount(); ++column) {
        // Qt returns null for a cell that was never given an item; it is written as a text of
        // length 0.
        const QTableWidgetItem* cell = grid.item(row, column);
        const std::string text = cell ? cell->text().toStdString() : std::string();
        out.WriteU32(static_cast<uint32_t>(text.size()));
        out.WriteBytes(text.data(), text.size());
      }
    out.Flush();
    return extension;
  };
  hooks.Read = [](TFeatureTreeItem& item, const TTreeFileRecordExtension& extension) {
    auto* form = dynamic_cast<TOBestMatchFeatureForm*>(item.GetData());
    if (!form) return;
    QTableWidget& grid = *form->StringGridParameters;
    TByteReader in(extension.Data);
    const int rows = in.ReadU16();
    const int columns = in.ReadU16();
    for (int row = 0; row < rows; ++row)
      for (int column = 0; column < columns; ++column) {
        const uint32_t length = in.ReadU32();
        // The length comes from the file, so it is checked with the reader before the string is
        // sized by it.
        in.Require(length);
        std::string text(length, '\0');
        in.ReadBytes(text.data(), length);
        // A text is read even when its cell has no place here, so the next length is found where
        // it should be. From a record of 5 rows, the texts of row 4 are read and dropped. The grid
        // owns the new item and deletes the one it replaces.
        if (row < grid.rowCount() && column < grid.columnCount())
          grid.setItem(row, column, new QTableWidgetItem(QString::fromStdString(text)));
      }
  };
  return hooks;
}

}  // namespace

void RegisterBestMatchForm() {
  RegisterFeatureClass("TOBestMatchFeatureForm",
                       [](TAssyForm* document) { return std::make_unique<TOBestMatchFeatureForm>(document); });
  RegisterTreeFileKind(afOBestMatch, OwnComponentStateRecord(ParameterGridExtension()));
}

namespace {
// The comma expression gives the constant its value and runs the registration during static
// initialisation.
const bool kOBestMatchFeatureFormRegistered = (RegisterBestMatchForm(), true);
}  // namespace
