// Replaces the process-wide default C++ locale for one test, and facets that
// make the standard stream conversions behave in ways the stock locales never do.
#pragma once

#include <cstdlib>
#include <cstring>
#include <ios>
#include <locale>
#include <stdexcept>
#include <string>

namespace qv::test {

class ScopedGlobalLocale {
  public:
    explicit ScopedGlobalLocale(const std::locale& replacement)
        : previous(std::locale::global(replacement)) {}
    ~ScopedGlobalLocale() { std::locale::global(previous); }
    ScopedGlobalLocale(const ScopedGlobalLocale&) = delete;
    ScopedGlobalLocale& operator=(const ScopedGlobalLocale&) = delete;

  private:
    std::locale previous;
};

// The classic conventions with a decimal comma.
class DecimalComma : public std::numpunct<char> {
  protected:
    char do_decimal_point() const override { return ','; }
};

// Number output that fails as a stream failure: the stream catches the error
// and reports it as its bad state.
class RefusingNumPut : public std::num_put<char> {
  protected:
    using std::num_put<char>::do_put;
    iter_type do_put(iter_type, std::ios_base&, char, double) const override {
        throw std::runtime_error("number output refused");
    }
    iter_type do_put(iter_type, std::ios_base&, char, unsigned long) const override {
        throw std::runtime_error("number output refused");
    }
};

// Number input that fails in the same way.
class RefusingNumGet : public std::num_get<char> {
  protected:
    using std::num_get<char>::do_get;
    iter_type do_get(iter_type, iter_type, std::ios_base&, std::ios_base::iostate&,
                     double&) const override {
        throw std::runtime_error("number input refused");
    }
    iter_type do_get(iter_type, iter_type, std::ios_base&, std::ios_base::iostate&,
                     unsigned int&) const override {
        throw std::runtime_error("number input refused");
    }
};

// Number input as some standard libraries have it: the longest run of
// characters that can make a number, read as by strtod, so that a number that
// begins with 0x is read as hexadecimal.
class HexadecimalNumGet : public std::num_get<char> {
  protected:
    using std::num_get<char>::do_get;
    iter_type do_get(iter_type in, iter_type end, std::ios_base&, std::ios_base::iostate& state,
                     double& value) const override {
        std::string text;
        for (; in != end && *in != '\0' &&
               std::strchr("0123456789abcdefxABCDEFX+-.pP", *in) != nullptr;
             ++in) {
            text.push_back(*in);
        }
        char* stop = nullptr;
        const double read = std::strtod(text.c_str(), &stop);
        if (stop == text.c_str()) {
            state |= std::ios_base::failbit;
        } else {
            value = read;
        }
        if (in == end) {
            state |= std::ios_base::eofbit;
        }
        return in;
    }
};

// The classic locale with one facet replaced; the locale owns the facet.
template <class Facet>
std::locale ClassicWith() {
    return std::locale(std::locale::classic(), new Facet);
}

}  // namespace qv::test
