#include "dialog/plugins/initialvalue/HexSpinBox.h"

#include <QLatin1Char>
#include <QLatin1String>
#include <QLineEdit>

namespace qv::variable::dialog::plugins {

namespace {
const QLatin1String kPrefix("0x");
}  // namespace

HexSpinBox::HexSpinBox(QWidget* parent) : QAbstractSpinBox(parent) {
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

std::uint32_t HexSpinBox::value() const {
    const QString shown = text();
    if (shown.size() == 2) {
        return 0;
    }
    return shown.toUInt(nullptr, 16);
}

void HexSpinBox::setValue(std::uint32_t value) {
    lineEdit()->setText(QString::fromLatin1("0x%1").arg(value, 8, 16, QLatin1Char('0')));
}

QValidator::State HexSpinBox::validate(QString& input, int& /*pos*/) const {
    // Ten characters are the prefix and eight digits: every Acceptable text fits 32 bits.
    if (input.size() < 2 || input.size() > 10) {
        return QValidator::Invalid;
    }
    if (!input.startsWith(kPrefix, Qt::CaseSensitive)) {
        return QValidator::Invalid;
    }
    if (input.size() == 2) {
        return QValidator::Intermediate;
    }
    bool ok = false;
    input.toUInt(&ok, 16);
    return ok ? QValidator::Acceptable : QValidator::Invalid;
}

void HexSpinBox::fixup(QString& input) const {
    if (input == kPrefix) {
        input = QString::fromLatin1("0x00000000");
    }
}

void HexSpinBox::stepBy(int /*steps*/) {}

QAbstractSpinBox::StepEnabled HexSpinBox::stepEnabled() const {
    return StepNone;
}

}  // namespace qv::variable::dialog::plugins
