// The locale that the stream conversions run under, chosen by name, and the
// stream they run in.
#pragma once

#include <cstring>
#include <ios>
#include <locale>
#include <mutex>
#include <optional>
#include <string>

namespace qv::zel::osdep::detail {

// Null selects the process-wide default locale; any other name is made into a
// locale for all categories, which throws std::runtime_error for a name the
// standard library does not know.
inline std::locale LocaleByName(const char* localeName) {
    return localeName != nullptr ? std::locale(localeName) : std::locale();
}

// True when the locale that the name selects is the classic "C" locale, in
// which the standard formatted input and output read and write numbers as
// std::from_chars and std::to_chars do: a point, no grouping.
inline bool IsClassicLocale(const char* localeName) {
    if (localeName == nullptr) {
        return std::locale() == std::locale::classic();
    }
    return std::strcmp(localeName, "C") == 0;
}

// A string stream for one conversion: the one the process keeps for reuse
// when no other call holds it, else one of its own. Making a stream and a
// named locale and imbuing the one with the other cost several times what
// the conversion itself does, so the kept stream stays imbued with the
// locale of the last name it was given. The process-wide default (null) and
// the environment's locale ("") can change at any time: they are asked for
// anew each time.
template <class Stream>
class ConversionStream {
  public:
    ConversionStream() : lock(Kept().mutex, std::try_to_lock) {
        if (lock.owns_lock()) {
            kept = &Kept();
            stream = &kept->stream;
            // As a new stream is.
            stream->clear();
            stream->str(std::string());
            stream->flags(std::ios_base::skipws | std::ios_base::dec);
            stream->width(0);
            stream->precision(6);
            stream->fill(stream->widen(' '));
        } else {
            stream = &own.emplace();
        }
    }
    ConversionStream(const ConversionStream&) = delete;
    ConversionStream& operator=(const ConversionStream&) = delete;

    Stream& operator*() { return *stream; }
    Stream* operator->() { return stream; }

    // Runs the stream under the named locale (LocaleByName); throws
    // std::runtime_error for a name the standard library does not know.
    void Imbue(const char* localeName) {
        const bool lasting = localeName != nullptr && *localeName != '\0';
        if (kept != nullptr && lasting && kept->localeName == localeName) {
            return;
        }
        const std::locale locale = LocaleByName(localeName);
        if (!(stream->getloc() == locale)) {
            stream->imbue(locale);
        }
        if (kept != nullptr) {
            kept->localeName = lasting ? localeName : "";
        }
    }

  private:
    struct Slot {
        std::mutex mutex;
        Stream stream;
        std::string localeName;  // the lasting name it is imbued for, or empty
    };
    static Slot& Kept() {
        static Slot slot;
        return slot;
    }

    std::unique_lock<std::mutex> lock;
    Slot* kept = nullptr;
    std::optional<Stream> own;
    Stream* stream = nullptr;
};

}  // namespace qv::zel::osdep::detail
