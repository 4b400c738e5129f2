// Finding and loading the interface languages, their names in the menu, the choice kept in the user profile.
#include "app/shell/CLanguageManager.h"
#include "app/shell/ShellText.h"

#include "foundation/CStringTable.h"
#include "foundation/ModulePath.h"
#include "foundation/ResourceStrings.h"

#include <QAction>
#include <QActionGroup>
#include <QLocale>
#include <QMenu>
#include <QSettings>

#include <algorithm>

namespace {

// Object name of the menu's action group. The next rebuild finds the previous group by this name
// and deletes it.
const char* const kMenuGroupName = "languageGroup";

}

CLanguageManager::CLanguageManager()
    : m_files(
          L"Kelvaro",
          [this](std::shared_ptr<const CStringTable> table) {
              // A null table gives language 0, for which CQtTranslations::Apply installs no
              // translator, so Qt's texts fall back to English. The string table is made current
              // before Qt's texts follow it.
              const std::uint16_t language = table != nullptr ? table->Language() : 0;
              SetCurrentStringTable(std::move(table));
              m_qtTexts.Apply(language);
          },
          kExeLanguage, std::wstring(), std::wstring())
{
}

CLanguageManager::~CLanguageManager() = default;

void CLanguageManager::UpdateLocations()
{
    // Read each time: tests and the start-up may point the program folder elsewhere after construction.
    const std::wstring folder = GetProgramFolder();
    // The second location is the folder joined with the "Kelvaro" prefix that the language files
    // share.
    m_files.SetLocations(folder, folder + L"Kelvaro");
}

void CLanguageManager::EnumerateLanguages()
{
    UpdateLocations();
    m_files.RebuildLists();
}

void CLanguageManager::SelectLanguage()
{
    UpdateLocations();
    // StoredChoice is read again on each call, so a choice stored since start-up takes effect
    // here.
    m_files.Switch(StoredChoice(), CLanguageFiles::UserDefaultLanguages());
}

bool CLanguageManager::TryLanguage(std::uint16_t language)
{
    return m_files.TryLanguage(language);
}

bool CLanguageManager::LoadLanguage(std::uint16_t language)
{
    return m_files.LoadLanguage(language);
}

QString CLanguageManager::GetLanguageName(std::uint16_t language)
{
    const std::string name = CLanguageFiles::LocaleNameOfLanguage(language);
    if (!name.empty()) {
        const QLocale locale(QString::fromStdString(name));
        if (locale.language() != QLocale::C) {
            // The native name comes first, then Qt's English name of the language when that is
            // empty. Either is cut to 200 characters.
            QString text = locale.nativeLanguageName();
            if (text.isEmpty())
                text = QLocale::languageToString(locale.language());
            if (!text.isEmpty())
                return text.left(200);
        }
    }
    return QStringLiteral("%1 - ???").arg(language);
}

QList<QAction*> CLanguageManager::BuildLanguageMenu(QMenu& menu)
{
    EnumerateLanguages();
    // menu.clear only takes the actions out of the menu. Deleting the old group deletes them, so
    // entries do not pile up across rebuilds.
    delete menu.findChild<QActionGroup*>(QLatin1String(kMenuGroupName), Qt::FindDirectChildrenOnly);
    menu.clear();
    auto* group = new QActionGroup(&menu);
    group->setObjectName(QLatin1String(kMenuGroupName));
    // While the built-in table is in use LanguageFile is empty, so the marking compares against
    // CLanguageFiles::kExeFile instead.
    const std::wstring loaded = LanguageFile().empty() ? std::wstring(CLanguageFiles::kExeFile) : LanguageFile();
    QList<QAction*> entries;
    bool marked = false;
    // Only as many languages as the command range holds: 28671 - 28416 + 1 = 256 entries. Any
    // further languages are left out of the menu.
    const std::size_t count = std::min<std::size_t>(Languages().size(),
                                                    kLastLanguageCommand - kFirstLanguageCommand + 1);
    for (std::size_t i = 0; i < count; ++i) {
        const int command = kFirstLanguageCommand + static_cast<int>(i);
        // Owned by the group, which the next rebuild deletes with its entries.
        auto* action = new QAction(GetLanguageName(Languages()[i]), group);
        action->setData(command);
        action->setCheckable(true);
        // Two files of one language: only the one in use gets the mark.
        action->setChecked(!marked && Files()[i] == loaded);
        marked = marked || action->isChecked();
        menu.addAction(action);
        entries.push_back(action);
    }
    return entries;
}

std::unique_ptr<QSettings> CLanguageManager::OpenChoiceStore()
{
    return OpenUserProfile();
}

std::uint16_t CLanguageManager::StoredChoice()
{
    const QVariant value = OpenChoiceStore()->value(QStringLiteral("LanguageId"));
    // The value is read as text, so an integer written by StoreChoice comes back as its decimal
    // digits before LanguageChoice checks it.
    return CLanguageFiles::LanguageChoice(value.toString().toStdString());
}

void CLanguageManager::StoreChoice(std::uint16_t language)
{
    OpenChoiceStore()->setValue(QStringLiteral("LanguageId"), static_cast<int>(language));
}
