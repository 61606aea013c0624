// The demo host's translations: Qt's own, the page's catalogue and the host's,
// for the user's UI language, as a Qt application installs them.
#pragma once

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTranslator>

#include <memory>
#include <vector>

namespace qv::host {

class HostTranslations {
  public:
    // Installs the catalogues for the locale's UI languages, each from
    // `folder` (where the build puts the page's and the host's, and the
    // Windows build Qt's) or else from Qt's own translations folder. A
    // language without a catalogue leaves its texts in English.
    HostTranslations(const QLocale& locale, const QString& folder);
    ~HostTranslations();
    HostTranslations(const HostTranslations&) = delete;
    HostTranslations& operator=(const HostTranslations&) = delete;

    // The files installed, in the order they were installed.
    QStringList Files() const;

  private:
    std::vector<std::unique_ptr<QTranslator>> translators;
};

// The folder beside the demo host that holds the catalogues.
QString TranslationsFolder();

// The locale the dialog writes and reads numbers in: that of the UI language,
// whose words it shows. `formats` (the system's, with the user's own settings)
// when it writes numbers as that language does, else the language's own (on
// Linux the UI language may be German while LC_NUMERIC is English).
QLocale UiLocale(const QLocale& formats, const QString& uiLanguage);

}  // namespace qv::host
