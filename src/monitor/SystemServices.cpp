#include "SystemServices.h"

// Only processes that really listen on TCP belong here: one that uses UDP alone (avahi-daemon,
// cups-browsed, chronyd) never reaches the list, and naming it would only hide a user's program of the
// same name. A service a developer may well want to see or stop (sshd, smbd, xrdp, a database) stays
// visible, even when a distribution starts it by default.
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
        // The same as another user sees them, named by their systemd units (the rest share their names).
        "cups", "systemd-resolved", "rpc-statd",
    };
    return names;
}
