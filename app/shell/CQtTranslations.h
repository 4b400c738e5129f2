// Qt's own texts (the standard buttons of boxes, the print, page set-up and print preview dialogs) in a language.
#pragma once

#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class CLogger;
class QTranslator;

// Holds the one translator of Qt's own texts installed in the application, replaced by each Apply and removed
// with the object. Qt sends QEvent::LanguageChange to every widget at each change, so Qt's dialogs and buttons
// that are open take the new texts. User-interface thread only; without a QCoreApplication nothing is installed.
class CQtTranslations
{
public:
    // `folder` holds Qt's translation files ("qtbase_uk.qm"); empty: the folder Qt was built with
    // (QLibraryInfo::TranslationsPath, "/usr/share/qt6/translations" from Debian's qt6-translations-l10n).
    explicit CQtTranslations(QString folder = {});
    ~CQtTranslations();

    CQtTranslations(const CQtTranslations&) = delete;
    CQtTranslations& operator=(const CQtTranslations&) = delete;

    // Qt's texts in `language` (a Windows language identifier): none installed for 0, English or a language
    // without a known locale, so Qt's own English shows. False when the language's file cannot be loaded:
    // Qt's texts are English then, and one WARNING line says why, the first time only.
    bool Apply(std::uint16_t language);
    // Where the warning goes; one held back until a log is given is written then. Null holds it back again.
    void SetLog(CLogger* log);

private:
    void WriteWarning();

    QString m_folder;
    std::unique_ptr<QTranslator> m_translator;
    CLogger* m_log = nullptr;
    std::wstring m_pendingWarning;
    bool m_warned = false;
};
