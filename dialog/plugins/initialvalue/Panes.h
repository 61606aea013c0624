// The four editor panes of the Initial Value page: one widget per kind of
// value, each reached by the page through the same two-operation interface.
#pragma once

#include <QVariant>
#include <QWidget>

#include <string>

class QDoubleSpinBox;
class QLineEdit;
class QRadioButton;

namespace qv::variable::dialog {
struct DataType;
}

namespace qv::variable::dialog::plugins {

class HexSpinBox;

// The panes keep the leading underscore of their names: the host sees them
// as the widgets' class names, and the host's translators find the panes'
// texts under them, as their translation contexts.

// The page reads and writes a pane's value as a variant. The page never
// deletes a pane through this interface (the widgets belong to the host's
// container), hence no virtual destructor.
class _Pane {
  public:
    virtual QVariant GetValue() = 0;
    // A variant of the wrong kind is ignored: the pane keeps what it shows.
    virtual void SetValue(const QVariant& value) = 0;

  protected:
    ~_Pane() = default;
};

// Numbers, in a floating-point spin box that follows the variable's numeric type.
class _AnalogPane : public QWidget, public _Pane {
    Q_OBJECT

  public:
    _AnalogPane();

    // The value the field shows: a text that is not yet a number is first put
    // right on screen, to the value the field last held.
    QVariant GetValue() override;
    // Also forgets the kept text.
    void SetValue(const QVariant& value) override;

    // Decimals, step and range of a number type's entry in kDataTypes; any
    // other entry, and null (a type without an editor), sets whole-number
    // steps and leaves the range. The type the spin box is set up for already
    // changes nothing.
    void ConfigureForType(const DataType* type);

    // The stored text, which reads as `value`, to store in place of the shown
    // value while the field holds that value (edits undone count as none), so
    // that loading and storing alone write the stored bytes again. Not kept
    // when the field shows another value (rounded or clamped for the type).
    void KeepStoredText(std::string text, double value) noexcept;
    // That text, or null when there is none or the field holds another value.
    const std::string* KeptText() const;

    QDoubleSpinBox* spinBox = nullptr;

  private:
    std::string kept;  // empty: none
    double keptValue = 0.0;

    // Setting up is not free: the spin box rounds its range to the decimals,
    // and the double range at 8 decimals is a 309-digit number each time.
    bool configured = false;
    const DataType* configuredType = nullptr;
};

// 32-bit bit patterns, in hexadecimal. Takes unsigned 32-bit variants only.
class _BitArrayPane : public QWidget, public _Pane {
    Q_OBJECT

  public:
    _BitArrayPane();

    // The value the field shows; the bare prefix is first put right on screen.
    QVariant GetValue() override;
    void SetValue(const QVariant& value) override;

    HexSpinBox* hexSpinBox = nullptr;
};

// Booleans, as two exclusive radio buttons; false while neither is on.
class _BooleanPane : public QWidget, public _Pane {
    Q_OBJECT

  public:
    _BooleanPane();

    QVariant GetValue() override;
    void SetValue(const QVariant& value) override;

    QRadioButton* trueButton = nullptr;
    QRadioButton* falseButton = nullptr;
};

// Text, in a single-line edit.
class _StringPane : public QWidget, public _Pane {
    Q_OBJECT

  public:
    _StringPane();

    QVariant GetValue() override;
    // Also forgets the kept bytes, and makes the edit editable again.
    void SetValue(const QVariant& value) override;

    // For a data type without an editor: the stored text, read-only, in an
    // edit that tells assistive tools why it cannot be edited.
    void ShowReadOnly(const QString& text);

    // Bytes to store in place of the shown text while the user leaves the edit
    // as it was given (edits undone count as none): the stored text, when
    // showing it changed it, so that a mere store writes it back unchanged.
    void KeepStoredBytes(std::string bytes) noexcept;
    // Those bytes, or null when there are none or the user has edited the text.
    const std::string* KeptBytes() const;

    QLineEdit* valueEdit = nullptr;

  private:
    std::string kept;  // empty: none (an empty text always stores as itself)
};

}  // namespace qv::variable::dialog::plugins
