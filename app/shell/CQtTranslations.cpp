// Loading Qt's translation of its own texts for the program's language and putting it in the application.
#include "app/shell/CQtTranslations.h"

#include "app/shell/DisplayDates.h"
#include "foundation/CLogger.h"
#include "foundation/ResourceStrings.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

constexpr std::uint32_t IDS_QT_TEXTS_MISSING = 46507;
constexpr int kWarningLevel = 2;
// The catalogue of Qt's base modules, Widgets and Print Support among them.
const char* const kCatalogue = "qtbase";

}

// An empty folder means the translations path of the Qt build in use.
CQtTranslations::CQtTranslations(QString folder)
    : m_folder(folder.isEmpty() ? QLibraryInfo::path(QLibraryInfo::TranslationsPath) : std::move(folder))
{
}

CQtTranslations::~CQtTranslations()
{
    if (m_translator != nullptr)
        QCoreApplication::removeTranslator(m_translator.get());
}

bool CQtTranslations::Apply(std::uint16_t language)
{
    // The previous translator is removed first, so a failed or English Apply leaves none installed
    // and Qt shows English.
    if (m_translator != nullptr) {
        QCoreApplication::removeTranslator(m_translator.get());
        m_translator.reset();
    }
    const QLocale locale = DisplayLocaleOf(language);
    // No translation is needed or possible here, which counts as success.
    if (locale.language() == QLocale::C || locale.language() == QLocale::English
        || QCoreApplication::instance() == nullptr)
        return true;
    auto translator = std::make_unique<QTranslator>();
    // The file is looked for under the catalogue name, an underscore and the locale's name in
    // m_folder, for example "qtbase_uk.qm" for a Ukrainian locale.
    if (!translator->load(locale, QLatin1String(kCatalogue), QStringLiteral("_"), m_folder)) {
        // Until a log takes it, each further failure replaces the held-back text, so the line
        // finally written names the last language that failed.
        if (!m_warned) {
            m_pendingWarning = FormatResourceString(IDS_QT_TEXTS_MISSING, locale.name().toStdWString(),
                                                    QString::fromLatin1(kCatalogue).toStdWString(),
                                                    m_folder.toStdWString());
            WriteWarning();
        }
        return false;
    }
    m_translator = std::move(translator);
    QCoreApplication::installTranslator(m_translator.get());
    return true;
}

void CQtTranslations::SetLog(CLogger* log)
{
    m_log = log;
    WriteWarning();
}

void CQtTranslations::WriteWarning()
{
    if (m_log == nullptr || m_pendingWarning.empty())
        return;
    m_log->Log(kWarningLevel, m_pendingWarning);
    m_pendingWarning.clear();
    // Set only once a line is actually written, so failures before a log exists do not use up the
    // one warning.
    m_warned = true;
}
