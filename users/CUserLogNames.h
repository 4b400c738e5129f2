// CUserLogNames: the display texts of the users, computers and actions that user events name by id.
#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <unordered_map>

// Full names of users, "name [address]" of computers and action texts by id, as the browser reads them when it
// opens. An id without a text gives its "(id %1)" text, which is kept for the next time it is asked for. Copied
// freely; a copy belongs to the one thread that uses it.
class CUserLogNames
{
public:
    void AddUser(std::int32_t id, const QString& text) { m_users[id] = text; }
    void AddHost(std::int32_t id, const QString& text) { m_hosts[id] = text; }
    void AddAction(std::int32_t id, const QString& text) { m_actions[id] = text; }

    const QString& UserText(std::int32_t id);
    const QString& HostText(std::int32_t id);
    const QString& ActionText(std::int32_t id);

    // Every user's and computer's text held, in no particular order.
    QStringList UserTexts() const { return AllTexts(m_users); }
    QStringList HostTexts() const { return AllTexts(m_hosts); }

private:
    using Texts = std::unordered_map<std::int32_t, QString>;
    // The text of `id` in `texts`, made from the string `unknownId` when it has none.
    static const QString& Text(Texts& texts, std::int32_t id, std::uint32_t unknownId);
    static QStringList AllTexts(const Texts& texts)
    {
        QStringList all;
        for (const auto& entry : texts)
            all << entry.second;
        return all;
    }

    Texts m_users;
    Texts m_hosts;
    Texts m_actions;
};
