// The bit-array editor: a field that shows a 32-bit pattern as "0x" and eight
// hexadecimal digits. A spin box in form only: it has no buttons and never steps.
#pragma once

#include <QAbstractSpinBox>
#include <QString>
#include <QValidator>

#include <cstdint>

namespace qv::variable::dialog::plugins {

class HexSpinBox : public QAbstractSpinBox {
    Q_OBJECT

  public:
    explicit HexSpinBox(QWidget* parent = nullptr);
    ~HexSpinBox() override;

    // The shown text read in base 16; 0 for the bare prefix or a text that
    // does not convert.
    std::uint32_t value() const;
    void setValue(std::uint32_t value);

    QValidator::State validate(QString& input, int& pos) const override;
    void fixup(QString& input) const override;
    void stepBy(int steps) override;

  protected:
    StepEnabled stepEnabled() const override;
    // Selects the digits alone, so that what is typed replaces them and the prefix stays.
    void focusInEvent(QFocusEvent* event) override;
    // What is typed over a selection that takes in the prefix replaces the
    // digits alone (the validator refuses a text without the prefix).
    void keyPressEvent(QKeyEvent* event) override;

  private:
    // The accessibility interface reads the shown text through the line edit.
    friend class HexSpinBoxAccessible;
};

}  // namespace qv::variable::dialog::plugins
