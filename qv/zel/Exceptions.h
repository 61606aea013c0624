// The error family of the utility layer. Every error carries a fixed code and
// text per type, plus the source text and line of its throw site.
#pragma once

#include <cstdint>
#include <exception>

namespace qv::zel::exception {

class Exception : public std::exception {
  public:
    Exception() noexcept = default;
    Exception(const Exception&) noexcept = default;
    Exception& operator=(const Exception&) noexcept = default;
    ~Exception() override;

    const char* what() const noexcept override;
    virtual std::int32_t GetErrorCode() const noexcept;

    std::int32_t GetLine() const noexcept { return line; }
    // Not owned: throw sites pass static texts, and copies share the pointer.
    const char* GetFile() const noexcept { return file; }

    void SetLocation(const char* sourceFile, std::int32_t sourceLine) noexcept {
        file = sourceFile;
        line = sourceLine;
    }

  private:
    std::int32_t line = 0;
    const char* file = nullptr;
};

// Stamps an error with the fixed identifier of the site that raised it, a
// source text and a number that logs and callers compare. Sites pass their own
// constants, never __FILE__/__LINE__, so the identifiers stay put when the
// code moves.
template <class Error>
Error WithLocation(Error error, const char* file, std::int32_t line) {
    error.SetLocation(file, line);
    return error;
}

#define QV_PLAIN_ERROR(Name)                                 \
    class Name : public Exception {                          \
      public:                                                \
        Name() noexcept = default;                           \
        Name(const Name&) noexcept = default;                \
        ~Name() override;                                    \
        const char* what() const noexcept override;          \
        std::int32_t GetErrorCode() const noexcept override; \
    }

QV_PLAIN_ERROR(OutOfRange);
QV_PLAIN_ERROR(UnableToConvert);
QV_PLAIN_ERROR(InvalidArgument);
QV_PLAIN_ERROR(ObjectAlreadyExists);
QV_PLAIN_ERROR(InvalidOperation);
QV_PLAIN_ERROR(InvalidLocale);

#undef QV_PLAIN_ERROR

}  // namespace qv::zel::exception
