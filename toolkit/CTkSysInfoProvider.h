// What system information asks of the operating system: the host name, the interfaces' addresses and the resolver.
#pragma once

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// One IPv4 address of a network interface.
struct TkInterfaceAddress {
    QString interfaceName;
    QString address; // dotted decimal
    bool up = false;
    bool loopback = false;
};

// The real implementation asks the operating system; tests replace it. Implementations may be used from any thread.
class CTkSysInfoProvider {
public:
    virtual ~CTkSysInfoProvider() = default;

    // The computer's host name; nothing when it cannot be read.
    virtual std::optional<QString> HostName() const = 0;
    // Every IPv4 address of every interface, in the system's order; nothing when the query fails.
    virtual std::optional<std::vector<TkInterfaceAddress>> InterfaceAddresses() const = 0;
    // The resolver's IPv4 addresses of a host, in its order and without repeats; nothing when the look-up fails.
    virtual std::optional<QStringList> ResolveHost(const QString& host) const = 0;
};
