#include "SystemServices.h"

// Only processes that a distribution starts by itself and that really listen belong here, on TCP or
// on UDP: naming anything else would only hide a user's program of the same name. A service a
// developer may well want to see or stop (sshd, smbd, xrdp, a database, a DNS server of their own)
// stays visible, even when a distribution starts it by default.
const QSet<QString>& systemServiceNames() {
    // Linux names only: a name another system's service has (macOS's "kdc" is Heimdal's Kerberos server
    // here) would hide a program a developer runs.
    static const QSet<QString> names{
        "cupsd",           // the printing system, on localhost:631
        "systemd-resolve", // systemd-resolved, cut to 15 characters: the DNS stub on 53 and LLMNR on 5355
        "dnsmasq",         // DNS and DHCP for NetworkManager's shared connections and libvirt's networks
        "rpcbind",         // the RPC port mapper on 111, installed with NFS
        "rpc.statd",       // NFS lock recovery, on ports of its own choosing
        "exim4",           // Debian's default mail transfer agent, on localhost:25
        "kdeconnectd",     // KDE Connect, on 1716 and the ports near it
        "avahi-daemon",    // mDNS and DNS-SD, UDP 5353
        "cups-browsed",    // printers announced on the network, UDP 631
        "chronyd",         // the clock, UDP 123 and 323
        "dhclient",        // a DHCP client, UDP 68
        "NetworkManager",  // its own DHCP client, UDP 68
        "systemd-network", // systemd-networkd, cut to 15 characters: DHCP, UDP 68
        "wsdd",            // Windows network discovery, UDP 3702
        // The same as another user sees them, named by their systemd units (the rest share their names).
        "cups", "systemd-resolved", "rpc-statd", "avahi-daemon", "cups-browsed", "chrony", "systemd-networkd",
    };
    return names;
}
