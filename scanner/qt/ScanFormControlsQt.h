#pragma once
// Small makers of the named controls that the scanner's forms share: the
// control names are those the feature-tree file and the skins' settings
// files store.

#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

// A value edit of the older forms (TPBNumEdit, TPBSuperSpin) with its range,
// decimals and value.
template <class T>
T* NewValueEdit(QWidget* parent, const char* name, double min, double max, double value, int decimals) {
  auto* edit = new T(parent);
  edit->setObjectName(QString::fromLatin1(name));
  edit->SetDecimals(decimals);
  edit->SetMinValue(min);
  edit->SetMaxValue(max);
  edit->SetValue(value);
  return edit;
}

inline QLineEdit* NewEdit(QWidget* parent, const char* name, const char* text) {
  auto* edit = new QLineEdit(QString::fromUtf8(text), parent);
  edit->setObjectName(QString::fromLatin1(name));
  return edit;
}

inline QComboBox* NewCombo(QWidget* parent, const char* name, const QStringList& items, int index) {
  auto* box = new QComboBox(parent);
  box->setObjectName(QString::fromLatin1(name));
  box->addItems(items);
  box->setCurrentIndex(index);
  return box;
}
