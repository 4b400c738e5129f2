// The graph library's application object: where its settings are read and which language it speaks.
#pragma once

#include "graphlib/CLanguageManager.h"

#include <QString>

// Exactly one, built when the library is loaded and destroyed when it is unloaded.
class CQuorGraphApp
{
public:
    // The language of the program's own texts.
    static constexpr std::uint16_t kExeLanguage = 0x0409;

    CQuorGraphApp();
    ~CQuorGraphApp();

    CQuorGraphApp(const CQuorGraphApp&) = delete;
    CQuorGraphApp& operator=(const CQuorGraphApp&) = delete;

    // Settings are read from QSettings(regKey, profile).
    void SetRegistryParams(const QString& regKey, const QString& profile);
    // Switches to the language of the profile value "LanguageId", or the user's default language; the graph windows
    // that exist set their captions again.
    void SwitchLanguage();

    CLanguageManager& LanguageManager() { return m_languageManager; }

    static CQuorGraphApp* Instance();

private:
    QString m_registryKey;
    QString m_profileName;
    CLanguageManager m_languageManager;
};
