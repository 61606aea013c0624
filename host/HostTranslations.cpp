/*
 * Installs up to three translation catalogues into the running Qt application and picks the locale
 * for numbers. The constructor keeps each installed translator and the destructor removes it
 * again, so the application object must exist first and outlive this one. The two free functions
 * share no state with the class.
 */
#include "host/HostTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>

namespace qv::host {

namespace {

QString QtTranslationsFolder() {
#if QT_VERSION >= QT_VERSION_CHECK(6, 0, 0)
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#else
    return QLibraryInfo::location(QLibraryInfo::TranslationsPath);
#endif
}

// The file names' stems: Qt's widgets, the page, the host.
constexpr const char* kCatalogues[] = {"qtbase", "initialvaluepage", "qv-dialog-host"};

}  // namespace

HostTranslations::HostTranslations(const QLocale& locale, const QString& folder) {
    for (const char* catalogue : kCatalogues) {
        for (const QString& place : {folder, QtTranslationsFolder()}) {
            auto translator = std::make_unique<QTranslator>();
            // The first place that loads and installs wins, so a catalogue in the given folder
            // hides Qt's copy; a failed translator is freed before the next try.
            if (translator->load(locale, QString::fromLatin1(catalogue), QStringLiteral("_"),
                                 place) &&
                QCoreApplication::installTranslator(translator.get())) {
                translators.push_back(std::move(translator));
                break;
            }
        }
    }
}

HostTranslations::~HostTranslations() {
    for (const auto& translator : translators) {
        QCoreApplication::removeTranslator(translator.get());
    }
}

QStringList HostTranslations::Files() const {
    QStringList files;
    for (const auto& translator : translators) {
        files.append(translator->filePath());
    }
    return files;
}

QString TranslationsFolder() {
    return QCoreApplication::applicationDirPath() + QStringLiteral("/translations");
}

QLocale UiLocale(const QLocale& formats, const QString& uiLanguage) {
    const QLocale language(uiLanguage);
    // A changed separator alone counts as different: German formats with a decimal point yield to
    // plain German's comma.
    const bool same = formats.language() == language.language() &&
                      formats.decimalPoint() == language.decimalPoint() &&
                      formats.groupSeparator() == language.groupSeparator();
    return uiLanguage.isEmpty() || same ? formats : language;
}

}  // namespace qv::host
