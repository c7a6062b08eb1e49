#pragma once
// Single-line edits for one number that evaluate whatever the user types as
// an expression (view/ExpressionEval.h), keep the value within its range,
// colour the text when it is no usable value and, with an increment, carry a
// small spin button whose halves (and the up and down keys) step the value.
//
// Text the program writes (SetValue, the bounds, the format) never fires
// OnChangeValue. The user's text fires it when it becomes invalid (once, the
// value kept), when it is out of range and the nearer bound changes the value
// (the text stays, in the invalid colour), and on every valid change within
// the range. A QLineEdit never wraps its text, so a right-aligned edit keeps
// its alignment with a spin button. The
// numeric edits of the older forms keep their class names as descendants:
// TPBNumEdit and TPBSuperSpin hold a float, TPBSpinEdit an integer.

#include <QLineEdit>
#include <cstdint>
#include <functional>
#include <string>

#include "platform/Alignment.h"
#include "platform/Color.h"
#include "platform/ObjectRoot.h"

class TSymbolTable;
class TValueEditSpinButton;

class TValueEdit : public QLineEdit, public TObject {
  Q_OBJECT
 public:
  explicit TValueEdit(QWidget* parent = nullptr);
  ~TValueEdit() override;

  TAlignment GetAlignment() const { return alignment_; }
  void SetAlignment(TAlignment value);
  TColor GetInvalidTextColor() const { return invalidTextColor_; }
  void SetInvalidTextColor(TColor value);
  // When set, the text is read as a plain number and not evaluated.
  bool SimpleValue = false;
  // The whole text is selected when the edit gets the focus without a selection.
  bool AutoSelect = true;
  // Null evaluates against the global table.
  TSymbolTable* SymbolTable = nullptr;
  std::function<void(TObject* sender)> OnChangeValue;

  // True while the shown text is a usable value.
  bool TextValid() const { return textValid_; }
  // The spin button; null without an increment.
  QWidget* SpinButton() const;
  static constexpr int kSpinWidth = 15;
  static constexpr int kSpinHeight = 17;

  virtual void StepUp() = 0;
  virtual void StepDown() = 0;
  // Fires OnChangeValue, as a user's change of the value does.
  void ChangeValue();

 protected:
  // Shows the value; the change handler is detached meanwhile, so that no
  // evaluation runs.
  void UpdateText();
  virtual std::string ValueText() const = 0;
  // The value the text reads as; false when it is no usable value.
  virtual bool ParseText(const std::string& text, long double& result) const = 0;
  // -1 below the range, 1 above (a not-a-number too), 0 within.
  virtual int RangeOf(long double value) const = 0;
  // The value takes the lower or upper bound; true when that changed it.
  virtual bool TakeBound(bool lower) = 0;
  virtual void StoreValue(long double value) = 0;
  // An evaluation of the text as the expression language reads it.
  bool Evaluate(const std::string& text, long double& result) const;
  void SetSpinPresent(bool present);
  // After a step: the caret at the end and the change announced.
  void Stepped();

  void keyPressEvent(QKeyEvent* event) override;
  void focusInEvent(QFocusEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void TextChanged();
  void SetTextState(bool valid);
  void SetEditRect();
  void PlaceSpinButton();
  void ConnectTextChanged();

  TAlignment alignment_ = taLeftJustify;
  TColor invalidTextColor_ = RGBColor(128, 0, 0);
  bool textValid_ = true;
  TValueEditSpinButton* spin_ = nullptr;
  QMetaObject::Connection textChanged_;
};

// The value, its range and its step, common to both edits.
template <class T>
class TRangeEdit : public TValueEdit {
 public:
  explicit TRangeEdit(QWidget* parent) : TValueEdit(parent) {}

  T GetValue() const { return value_; }
  // Clamped to the range (a not-a-number becomes MaxValue) and shown, with
  // no OnChangeValue. A float edit does nothing when the value is the stored
  // one and its text is valid.
  void SetValue(T value);
  T GetMinValue() const { return min_; }
  void SetMinValue(T value);
  T GetMaxValue() const { return max_; }
  void SetMaxValue(T value);
  T GetIncrement() const { return increment_; }
  // Non-zero brings the spin button, zero removes it.
  void SetIncrement(T value);

  void StepUp() override;
  void StepDown() override;

 protected:
  int RangeOf(long double value) const override;
  bool TakeBound(bool lower) override;
  void StoreValue(long double value) override;

 private:
  void Step(long double delta);
  T min_ = 0, max_ = 100, increment_ = 0, value_ = 0;
};

extern template class TRangeEdit<int32_t>;
extern template class TRangeEdit<long double>;

class TIntegerEdit : public TRangeEdit<int32_t> {
  Q_OBJECT
 public:
  explicit TIntegerEdit(QWidget* parent = nullptr);

 protected:
  std::string ValueText() const override;
  // The evaluated result counts when it lies within 1e-4 of an integer.
  bool ParseText(const std::string& text, long double& result) const override;
};

class TFloatEdit : public TRangeEdit<long double> {
  Q_OBJECT
 public:
  explicit TFloatEdit(QWidget* parent = nullptr);

  // The pattern the value is shown in ("0.##": up to two decimals).
  std::string GetFormatString() const { return formatString_; }
  void SetFormatString(const std::string& value);
  // The count of '0's after the pattern's point when nothing else follows
  // it, else -1; setting n > 0 makes "0." and n zeros, 0 makes "0", and a
  // negative value changes nothing.
  int32_t GetDecimals() const;
  void SetDecimals(int32_t value);

 protected:
  std::string ValueText() const override;
  bool ParseText(const std::string& text, long double& result) const override;

 private:
  std::string formatString_ = "0.##";
};

// The older forms' numeric edits, stored in tree files and form defaults by
// these classes: a float as a single, an integer as a 32-bit integer.
class TPBNumEdit : public TFloatEdit {
  Q_OBJECT
 public:
  using TFloatEdit::TFloatEdit;
};

class TPBSuperSpin : public TFloatEdit {
  Q_OBJECT
 public:
  using TFloatEdit::TFloatEdit;
};

class TPBSpinEdit : public TIntegerEdit {
  Q_OBJECT
 public:
  using TIntegerEdit::TIntegerEdit;
};
