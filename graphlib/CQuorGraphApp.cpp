// The graph library's application object: its settings key, the language switch, and its one instance.
#include "graphlib/CQuorGraphApp.h"

#include "graphlib/CGraphModuleState.h"
#include "graphlib/CQuorGraphWnd.h"

#include "foundation/ModulePath.h"

#include <QApplication>
#include <QEvent>
#include <QSettings>

namespace {

CQuorGraphApp* g_instance = nullptr;

}

CQuorGraphApp::CQuorGraphApp()
    : m_languageManager(CGraphModuleState::Instance(), kExeLanguage, std::wstring(), std::wstring())
{
    g_instance = this;
}

CQuorGraphApp::~CQuorGraphApp()
{
    g_instance = nullptr;
}

void CQuorGraphApp::SetRegistryParams(const QString& regKey, const QString& profile)
{
    m_registryKey = regKey;
    m_profileName = profile;
}

void CQuorGraphApp::SwitchLanguage()
{
    std::uint16_t wanted = 0;
    if (!m_registryKey.isEmpty()) {
        const QSettings settings(m_registryKey, m_profileName);
        wanted = CLanguageFiles::LanguageChoice(settings.value(QStringLiteral("LanguageId")).toString().toStdString());
    }
    // The program folder is read now: the library is loaded before the program can set it.
    m_languageManager.SetLocations(GetProgramFolder(), GetModulePath());
    m_languageManager.Switch(wanted, CLanguageManager::UserDefaultLanguages());
    // The graph windows that exist take their captions from the language now in use.
    QEvent change(QEvent::LanguageChange);
    for (QWidget* widget : QApplication::allWidgets()) {
        if (qobject_cast<CQuorGraphWnd*>(widget) != nullptr)
            QCoreApplication::sendEvent(widget, &change);
    }
}

CQuorGraphApp* CQuorGraphApp::Instance()
{
    return g_instance;
}

// Built when the library is loaded; the module state it uses is built first and so outlives it.
static CQuorGraphApp theApp;
