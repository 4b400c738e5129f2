// System information from POSIX calls: gethostname, getifaddrs and getaddrinfo.
#pragma once

#include "toolkit/CTkSysInfoProvider.h"

class CTkPosixSysInfoProvider final : public CTkSysInfoProvider {
public:
    std::optional<QString> HostName() const override;
    std::optional<std::vector<TkInterfaceAddress>> InterfaceAddresses() const override;
    std::optional<QStringList> ResolveHost(const QString& host) const override;
};
