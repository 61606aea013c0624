// Replaces the process-wide default C++ locale for one test, and facets that
// make the standard stream conversions behave in ways the stock locales never do.
#pragma once

#include <ios>
#include <locale>
#include <stdexcept>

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

// The classic locale with one facet replaced; the locale owns the facet.
template <class Facet>
std::locale ClassicWith() {
    return std::locale(std::locale::classic(), new Facet);
}

}  // namespace qv::test
