// Tests of the computer name and address queries over a scripted provider and over the real system.
#include "toolkit/CTkSysInfo.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>

#include <memory>
#include <utility>

namespace {

// Answers what the test sets; a field left empty is a failing query.
class ScriptedProvider final : public CTkSysInfoProvider {
public:
    std::optional<QString> hostName;
    std::optional<std::vector<TkInterfaceAddress>> interfaces;
    std::optional<QStringList> resolved;
    mutable QStringList resolvedHosts;

    std::optional<QString> HostName() const override { return hostName; }
    std::optional<std::vector<TkInterfaceAddress>> InterfaceAddresses() const override { return interfaces; }
    std::optional<QStringList> ResolveHost(const QString& host) const override
    {
        // Recorded before returning, so a query that fails is still counted.
        resolvedHosts.append(host);
        return resolved;
    }
};

// Builds an interface record and marks it loopback only when its name is exactly "lo". The braced
// values follow the field order of TkInterfaceAddress: name, address, up, loopback.
TkInterfaceAddress Interface(const char* name, const char* address, bool up = true)
{
    const bool loopback = QString::fromLatin1(name) == QStringLiteral("lo");
    return {QString::fromLatin1(name), QString::fromLatin1(address), up, loopback};
}

const TkInterfaceAddress kLoopback = Interface("lo", "127.0.0.1");

TEST(CTkSysInfoTest, SeveralAddressesAreAllListedAndTheFirstIsTheAddress)
{
    auto provider = std::make_shared<ScriptedProvider>();
    // The list holds loopback and a down eth1, which must both be left out. The expected result
    // keeps the order eth0 then wlan0.
    provider->interfaces = {{kLoopback, Interface("eth0", "192.168.1.20"), Interface("eth1", "172.16.0.9", false),
                             Interface("wlan0", "10.0.0.5")}};
    const CTkSysInfo info(provider);

    // Seeding the list with "kept" shows that GetIPAddresses appends to the caller's list rather
    // than replacing it.
    QStringList addresses{QStringLiteral("kept")};
    EXPECT_TRUE(info.GetIPAddresses(&addresses, false));
    EXPECT_EQ(addresses, (QStringList{"kept", "192.168.1.20", "10.0.0.5"}));

    QStringList first;
    EXPECT_TRUE(info.GetIPAddresses(&first, true));
    EXPECT_EQ(first, QStringList{"192.168.1.20"});

    QString address;
    EXPECT_TRUE(info.GetIPAddress(&address));
    EXPECT_EQ(address, QStringLiteral("192.168.1.20"));
}

TEST(CTkSysInfoTest, TheOwnAddressPrefersInterfacesThenTheResolverThenLoopback)
{
    struct Case {
        const char* name;
        std::optional<std::vector<TkInterfaceAddress>> interfaces;
        std::optional<QStringList> resolved;
        const char* expected;
    };
    // The first case shows that an up interface wins over the resolver's 127.0.1.1. A failing or
    // empty resolver leaves only the loopback address. A down interface counts as no interface.
    // Without an interface list, the resolver's first answer is taken.
    const Case cases[] = {
        {"an interface besides loopback", std::vector{kLoopback, Interface("eth0", "192.168.1.20")},
         QStringList{"127.0.1.1"}, "192.168.1.20"},
        {"only loopback, the resolver failing", std::vector{kLoopback}, std::nullopt, "127.0.0.1"},
        {"only loopback, the resolver answering nothing", std::vector{kLoopback}, QStringList{}, "127.0.0.1"},
        {"only loopback, the resolver answering", std::vector{kLoopback}, QStringList{"10.1.2.3"}, "10.1.2.3"},
        {"a down interface besides loopback", std::vector{kLoopback, Interface("eth0", "192.168.1.20", false)},
         std::nullopt, "127.0.0.1"},
        {"no interface list, the resolver answering", std::nullopt, QStringList{"10.1.2.3", "10.1.2.4"}, "10.1.2.3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto provider = std::make_shared<ScriptedProvider>();
        // Every case uses the same host name, so only the interfaces and the resolver answer
        // change the outcome.
        provider->hostName = QStringLiteral("bench-7");
        provider->interfaces = c.interfaces;
        provider->resolved = c.resolved;

        QString address;
        EXPECT_TRUE(CTkSysInfo(provider).GetIPAddress(&address));

        EXPECT_EQ(address, QString::fromLatin1(c.expected));
    }
}

TEST(CTkSysInfoTest, FailingQueriesLeaveTheCallersValuesUnchanged)
{
    // A provider with every field left unset, so each query fails.
    const CTkSysInfo info(std::make_shared<ScriptedProvider>());
    QString name = QStringLiteral("before");
    QString address = QStringLiteral("before");
    QStringList addresses{QStringLiteral("before")};

    EXPECT_FALSE(info.GetComputerName(&name));
    EXPECT_FALSE(info.GetIPAddress(&address));
    EXPECT_FALSE(info.GetIPAddresses(&addresses, false));
    // The named-host overload fails as well, because the resolver gives no answer.
    EXPECT_FALSE(info.GetIPAddress(&address, QStringLiteral("db-server")));

    EXPECT_EQ(name, QStringLiteral("before"));
    EXPECT_EQ(address, QStringLiteral("before"));
    EXPECT_EQ(addresses, QStringList{"before"});
}

TEST(CTkSysInfoTest, AQueryThatFindsNoAddressSucceedsEmptyButGivesNoFirstAddress)
{
    auto provider = std::make_shared<ScriptedProvider>();
    // The list is present but empty. Listing succeeds with nothing in it, while the single-address
    // query has nothing to return, so it fails and leaves its output untouched.
    provider->interfaces = std::vector<TkInterfaceAddress>{};
    const CTkSysInfo info(provider);

    QStringList addresses;
    EXPECT_TRUE(info.GetIPAddresses(&addresses, false));
    EXPECT_TRUE(addresses.isEmpty());
    QString address = QStringLiteral("before");
    EXPECT_FALSE(info.GetIPAddress(&address));
    EXPECT_EQ(address, QStringLiteral("before"));
}

TEST(CTkSysInfoTest, ALongHostNameComesBackWhole)
{
    auto provider = std::make_shared<ScriptedProvider>();
    provider->hostName = QStringLiteral("calibration-lab-workstation-number-00042"); // 40 characters
    // Guards the premise: if the literal is edited, the test stops here instead of silently
    // testing a shorter name.
    ASSERT_EQ(provider->hostName->size(), 40);

    QString name;
    EXPECT_TRUE(CTkSysInfo(provider).GetComputerName(&name));

    EXPECT_EQ(name, *provider->hostName);
}

TEST(CTkSysInfoTest, ANamedHostIsAskedOfTheResolverOnly)
{
    auto provider = std::make_shared<ScriptedProvider>();
    provider->interfaces = {{Interface("eth0", "192.168.1.20")}};
    // Interfaces are set too, to show they are ignored once a host is named. The resolver's order
    // is kept.
    provider->resolved = QStringList{"10.9.8.7", "10.9.8.6"};

    QStringList addresses;
    EXPECT_TRUE(CTkSysInfo(provider).GetIPAddresses(&addresses, false, QStringLiteral("db-server")));

    EXPECT_EQ(addresses, (QStringList{"10.9.8.7", "10.9.8.6"}));
    // The resolver is asked exactly once, with the given name.
    EXPECT_EQ(provider->resolvedHosts, QStringList{"db-server"});
}

TEST(CTkSysInfoTest, TheSystemGivesANameAndAnAddress)
{
    // Default construction queries the real machine, so only the form of the answers is checked.
    const CTkSysInfo info;
    QString name;
    QString address;

    EXPECT_TRUE(info.GetComputerName(&name));
    EXPECT_FALSE(name.isEmpty());
    ASSERT_TRUE(info.GetIPAddress(&address));
    in_addr parsed{};
    // inet_pton returns 1 only for valid IPv4 text. The streamed address appears in the failure
    // message.
    EXPECT_EQ(inet_pton(AF_INET, address.toLatin1().constData(), &parsed), 1) << address.toStdString();
}

} // namespace
