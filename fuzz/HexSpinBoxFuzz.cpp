// HexSpinBox over arbitrary text: validate neither changes its input nor its
// cursor and accepts only "0x" and up to eight hexadecimal digits, fixup
// changes only the bare prefix, value reads what validate accepts, and what
// setValue shows is accepted and read back.
//
// Input: UTF-16 code units (little-endian pairs), so that any text reaches it.
#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QString>
#include <QValidator>
#include <QtGlobal>

#include <cstddef>
#include <cstdlib>
#include <cstdint>
#include <cstring>

#include "dialog/plugins/initialvalue/HexSpinBox.h"
#include "fuzz/FuzzCheck.h"

namespace {

using qv::variable::dialog::plugins::HexSpinBox;

// The spin box exposes its line edit to subclasses only.
class InspectedHexSpinBox : public HexSpinBox {
  public:
    QLineEdit* Edit() const { return lineEdit(); }
};

InspectedHexSpinBox* box = nullptr;

bool IsHexDigit(QChar c) {
    const ushort u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'a' && u <= 'f') || (u >= 'A' && u <= 'F');
}

// The number that the hexadecimal digits right after the prefix spell; false
// when there are none. The toolkit's conversion may accept a text that goes on
// after them (blanks, or anything after a null character), but never reads
// more than them.
bool LeadingHexNumber(const QString& text, std::uint64_t& number) {
    number = 0;
    int i = 2;
    for (; i < text.size() && IsHexDigit(text[i]); ++i) {
        number = number * 16 + static_cast<std::uint64_t>(QString(text[i]).toUInt(nullptr, 16));
    }
    return i > 2;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QLocale::setDefault(QLocale::c());
    static QApplication application(*argc, *argv);
    box = new InspectedHexSpinBox;
    // Before the application goes, so that the toolkit lets go of its fonts.
    std::atexit([] { delete box; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    QString text;
    for (std::size_t i = 0; i + 1 < size; i += 2) {
        text.append(QChar(static_cast<ushort>(data[i] | (data[i + 1] << 8))));
    }

    QString input = text;
    int pos = static_cast<int>(size % 13);
    const int posBefore = pos;
    const QValidator::State state = box->validate(input, pos);
    QV_FUZZ_CHECK(input == text && pos == posBefore, "validate changes neither text nor cursor");
    if (text.size() < 2 || text.size() > 10 || !text.startsWith(QLatin1String("0x"))) {
        QV_FUZZ_CHECK(state == QValidator::Invalid,
                      "a text without the prefix or too long is Invalid");
    } else if (text.size() == 2) {
        QV_FUZZ_CHECK(state == QValidator::Intermediate, "the bare prefix is Intermediate");
    } else if (state == QValidator::Acceptable) {
        std::uint64_t number = 0;
        QV_FUZZ_CHECK(LeadingHexNumber(text, number) && number <= 0xFFFFFFFFu,
                      "an Acceptable text has digits right after the prefix and fits 32 bits");
    }

    QString fixed = text;
    box->fixup(fixed);
    QV_FUZZ_CHECK(
        text == QLatin1String("0x") ? fixed == QLatin1String("0x00000000") : fixed == text,
        "fixup changes only the bare prefix");

    // value reads the shown text, in which the line edit puts a blank for
    // each character it cannot show: read what validate accepts there.
    box->Edit()->setText(text);
    const std::uint32_t read = box->value();
    QString shown = box->text();
    int shownPos = 0;
    if (box->validate(shown, shownPos) == QValidator::Acceptable) {
        std::uint64_t expected = 0;
        QV_FUZZ_CHECK(LeadingHexNumber(shown, expected),
                      "an Acceptable text has digits right after the prefix");
        QV_FUZZ_CHECK(expected == read, "value reads the digits of an Acceptable text");
    } else if (shown.size() == 2) {
        QV_FUZZ_CHECK(read == 0, "value of a two-character text is 0");
    }

    // Whatever the input, the value it leaves is shown in the stored form.
    std::uint32_t number = 0;
    std::memcpy(&number, data, size < sizeof number ? size : sizeof number);
    box->setValue(number);
    QString written = box->Edit()->text();
    int at = 0;
    QV_FUZZ_CHECK(written.size() == 10 && box->validate(written, at) == QValidator::Acceptable,
                  "setValue shows an Acceptable text");
    QV_FUZZ_CHECK(box->value() == number, "value reads what setValue showed");
    return 0;
}
