#pragma once
// A Qt list widget as the list box of a selection component: the component
// keeps one line per operation in it and reads back which lines the user
// selected. The widget belongs to the form; once it is gone the lines are
// no more and every call does nothing.

#include <QPointer>

#include "model/selection/voSelectionComponentA.h"

class QListWidget;

class TSelectionListBoxQt : public ISelectionListBox {
 public:
  explicit TSelectionListBoxQt(QListWidget* Widget);

  void AppendLine(const std::string& Text) override;
  void DeleteLine(int32_t Index) override;
  void ClearLines() override;
  int32_t LineCount() const override;
  std::string LineText(int32_t Index) const override;
  bool IsLineSelected(int32_t Index) const override;

 private:
  QPointer<QListWidget> Widget_;
};
