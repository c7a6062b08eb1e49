#include "view/qt/voSelectionListBoxQt.h"

#include <QListWidget>

TSelectionListBoxQt::TSelectionListBoxQt(QListWidget* Widget) : Widget_(Widget) {}

void TSelectionListBoxQt::AppendLine(const std::string& Text) {
  if (Widget_) Widget_->addItem(QString::fromStdString(Text));
}

void TSelectionListBoxQt::DeleteLine(int32_t Index) {
  if (Widget_ && Index >= 0 && Index < Widget_->count()) delete Widget_->takeItem(Index);
}

void TSelectionListBoxQt::ClearLines() {
  if (Widget_) Widget_->clear();
}

int32_t TSelectionListBoxQt::LineCount() const { return Widget_ ? Widget_->count() : 0; }

std::string TSelectionListBoxQt::LineText(int32_t Index) const {
  const QListWidgetItem* item = Widget_ ? Widget_->item(Index) : nullptr;
  return item ? item->text().toStdString() : std::string();
}

bool TSelectionListBoxQt::IsLineSelected(int32_t Index) const {
  const QListWidgetItem* item = Widget_ ? Widget_->item(Index) : nullptr;
  return item && item->isSelected();
}
