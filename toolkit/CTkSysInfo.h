// The computer's name and IP addresses, for the host record of the user events.
#pragma once

#include "toolkit/CTkSysInfoProvider.h"

#include <QString>
#include <QStringList>

#include <memory>

// Asks its provider, by default the operating system. Holds no state of its own; any thread.
class CTkSysInfo {
public:
    CTkSysInfo();
    explicit CTkSysInfo(std::shared_ptr<const CTkSysInfoProvider> provider);

    // The host name, whole. False, leaving name unchanged, when it cannot be read.
    bool GetComputerName(QString* name) const;

    // Appends the dotted-decimal IPv4 addresses of a host (only the first with firstOnly). For this computer (an
    // empty host) these are the addresses of the interfaces that are up, loopback excluded; when there are none, the
    // resolver's answer for the host name; when that gives none, the loopback addresses. True also when there is no
    // address; false, adding nothing, when every query failed.
    bool GetIPAddresses(QStringList* addresses, bool firstOnly, const QString& host = {}) const;

    // The first address of GetIPAddresses. False, leaving address unchanged, when the query fails or finds none.
    bool GetIPAddress(QString* address, const QString& host = {}) const;

private:
    std::shared_ptr<const CTkSysInfoProvider> m_provider;
};
