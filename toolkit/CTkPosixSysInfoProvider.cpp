// System information from POSIX calls: gethostname, getifaddrs and getaddrinfo.
#include "toolkit/CTkPosixSysInfoProvider.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <memory>

namespace {

// The address must be an AF_INET one; an empty string means inet_ntop failed, and both callers
// skip it.
QString DottedDecimal(const sockaddr* address)
{
    // INET_ADDRSTRLEN holds the longest dotted quad plus its terminator.
    std::array<char, INET_ADDRSTRLEN> text{};
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(address);
    if (inet_ntop(AF_INET, &ipv4->sin_addr, text.data(), text.size()) == nullptr)
        return {};
    return QString::fromLatin1(text.data());
}

// With these deleters unique_ptr frees the lists on every return path.
struct IfAddrsDeleter {
    void operator()(ifaddrs* list) const { freeifaddrs(list); }
};

struct AddrInfoDeleter {
    void operator()(addrinfo* list) const { freeaddrinfo(list); }
};

} // namespace

std::optional<QString> CTkPosixSysInfoProvider::HostName() const
{
    // One byte beyond HOST_NAME_MAX leaves room for the terminator written below.
    std::array<char, HOST_NAME_MAX + 1> name{};
    if (gethostname(name.data(), name.size()) != 0)
        return std::nullopt;
    name.back() = '\0'; // a name that fills the buffer may come without a terminator
    return QString::fromUtf8(name.data());
}

std::optional<std::vector<TkInterfaceAddress>> CTkPosixSysInfoProvider::InterfaceAddresses() const
{
    ifaddrs* raw = nullptr;
    // nullopt only when the list cannot be read; a machine without any IPv4 address yields an
    // empty vector.
    if (getifaddrs(&raw) != 0)
        return std::nullopt;
    const std::unique_ptr<ifaddrs, IfAddrsDeleter> list(raw);
    std::vector<TkInterfaceAddress> addresses;
    for (const ifaddrs* entry = list.get(); entry != nullptr; entry = entry->ifa_next) {
        // getifaddrs may list interfaces without an address; those and non-IPv4 ones are skipped,
        // while an interface with several IPv4 addresses gives one entry per address.
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET)
            continue;
        const QString address = DottedDecimal(entry->ifa_addr);
        if (address.isEmpty())
            continue;
        addresses.push_back({QString::fromUtf8(entry->ifa_name), address, (entry->ifa_flags & IFF_UP) != 0,
                             (entry->ifa_flags & IFF_LOOPBACK) != 0});
    }
    return addresses;
}

std::optional<QStringList> CTkPosixSysInfoProvider::ResolveHost(const QString& host) const
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM; // one entry per address, not one per socket type
    addrinfo* raw = nullptr;
    // Any getaddrinfo failure, an unknown name included, yields nullopt rather than an empty list.
    if (getaddrinfo(host.toUtf8().constData(), nullptr, &hints, &raw) != 0)
        return std::nullopt;
    const std::unique_ptr<addrinfo, AddrInfoDeleter> list(raw);
    QStringList addresses;
    for (const addrinfo* entry = list.get(); entry != nullptr; entry = entry->ai_next) {
        if (entry->ai_addr == nullptr || entry->ai_family != AF_INET)
            continue;
        const QString address = DottedDecimal(entry->ai_addr);
        // Duplicates are dropped and the first occurrence keeps its place, so the order stays that
        // of getaddrinfo.
        if (!address.isEmpty() && !addresses.contains(address))
            addresses.append(address);
    }
    return addresses;
}
