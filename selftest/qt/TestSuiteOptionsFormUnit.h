#pragma once
// The selection window of the built-in test suite ("ActiveTestUnits"): a
// check list of "Run all tests" and the units the runner has registered, and
// the two options of the cavity-tree unit. The choice is stored when the
// window loses the focus.

#include <QWidget>

class QCheckBox;
class QListWidget;

class TActiveTestUnits : public QWidget {
  Q_OBJECT
 public:
  // Fills the list from the runner window (testsuite); freed with Parent.
  explicit TActiveTestUnits(QWidget* parent = nullptr);

  // Nothing without a runner window.
  void FillList();
  // The check marks into the selection file and the two options into the
  // options file.
  void StoreSelection();

  QListWidget* activeTestUnits = nullptr;
  QCheckBox* PauseAfterTreeLoad = nullptr;
  QCheckBox* AnswerYesAll = nullptr;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void FormCreate();
  void CloseForm();
};
