#include "dialog/plugins/initialvalue/AnsiText.h"

#include <QStringView>

#include <cstdint>
#include <cstring>

#include "platform/CodePage.h"
#include "qv/zel/NumericCast.h"

namespace qv::variable::dialog::plugins {

using zel::DllString;
using zel::DllWString;

QString AnsiToText(const DllString& text) {
    const DllWString wide(text.Text());
    return QString::fromUtf16(wide.Text(),
                              zel::NumericCast<std::int32_t>(std::int64_t{wide.Size()}));
}

DllString TextToAnsi(const QString& text) {
    QStringView view(text);
    const auto zero = view.indexOf(QChar(0));
    if (zero >= 0) {
        view = view.left(zero);
    }
    const DllWString wide(view.utf16(),
                          zel::NumericCast<std::uint32_t>(static_cast<std::uint64_t>(view.size())));
    return DllString(wide);
}

std::string BytesChangedByShowing(const DllString& text, const QString& shown) {
    const std::size_t size = std::strlen(text.Text());
    const DllString stored = TextToAnsi(shown);
    if (stored.Size() == size && std::memcmp(stored.Text(), text.Text(), size) == 0) {
        return std::string();
    }
    return std::string(text.Text(), size);
}

std::uint32_t AnsiCodePage() {
    return platform::GetACP();
}

bool HoldsInAnsi(const QString& text) {
    return AnsiToText(TextToAnsi(text)) == text;
}

}  // namespace qv::variable::dialog::plugins
