// The computer's name and IP addresses, for the host record of the user events.
#include "toolkit/CTkSysInfo.h"

#include "toolkit/CTkPosixSysInfoProvider.h"

#include <optional>

namespace {

// The addresses of this computer, most telling first; nothing when every query failed. A machine's own name
// commonly resolves to 127.0.1.1, so the interfaces come before the resolver.
std::optional<QStringList> OwnAddresses(const CTkSysInfoProvider& provider)
{
    const std::optional<std::vector<TkInterfaceAddress>> interfaces = provider.InterfaceAddresses();
    QStringList external;
    QStringList loopback;
    for (const TkInterfaceAddress& entry : interfaces.value_or(std::vector<TkInterfaceAddress>{})) {
        if (entry.up)
            (entry.loopback ? loopback : external).append(entry.address);
    }
    if (!external.isEmpty())
        return external;

    std::optional<QStringList> resolved;
    if (const std::optional<QString> hostName = provider.HostName(); hostName && !hostName->isEmpty())
        resolved = provider.ResolveHost(*hostName);
    if (resolved && !resolved->isEmpty())
        return resolved;
    if (!interfaces && !resolved)
        return std::nullopt;
    return loopback;
}

} // namespace

CTkSysInfo::CTkSysInfo() : m_provider(std::make_shared<CTkPosixSysInfoProvider>()) {}

CTkSysInfo::CTkSysInfo(std::shared_ptr<const CTkSysInfoProvider> provider) : m_provider(std::move(provider)) {}

bool CTkSysInfo::GetComputerName(QString* name) const
{
    const std::optional<QString> hostName = m_provider->HostName();
    if (!hostName)
        return false;
    *name = *hostName;
    return true;
}

bool CTkSysInfo::GetIPAddresses(QStringList* addresses, bool firstOnly, const QString& host) const
{
    const std::optional<QStringList> found = host.isEmpty() ? OwnAddresses(*m_provider) : m_provider->ResolveHost(host);
    if (!found)
        return false;
    if (firstOnly)
        addresses->append(found->mid(0, 1));
    else
        addresses->append(*found);
    return true;
}

bool CTkSysInfo::GetIPAddress(QString* address, const QString& host) const
{
    QStringList found;
    if (!GetIPAddresses(&found, true, host) || found.isEmpty())
        return false;
    *address = found.front();
    return true;
}
