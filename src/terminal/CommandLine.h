#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QStringList>
#include <optional>

// What the program was asked to do on its command line. Read before any application object exists,
// because the answer decides which kind is needed: none of the terminal's commands needs a display.
// Its texts are in the session's language only when read again once the translations are installed.
// A port named on the command line: "8000", "8000/tcp", "5353/udp". A bare number is TCP to --kill and
// either protocol to --list.
struct PortSpec {
    quint16 port = 0;
    bool udp = false;
    bool protocolNamed = false;
    bool operator==(const PortSpec&) const = default;
    // Whether a listener on `port` over UDP or TCP is one this names, for a listing.
    bool lists(quint16 listened, bool overUdp) const {
        return listened == port && (!protocolNamed || overUdp == udp);
    }
    // Nothing for a text that names no port.
    static std::optional<PortSpec> parse(const QString& text);
    QString text() const;
};

class CommandLine {
    Q_DECLARE_TR_FUNCTIONS(CommandLine)

public:
    // The arguments of main as texts, in the locale's encoding.
    static QStringList arguments(int argc, char** argv);

    enum class Action { tray, help, version, list, snapshot, kill, wait, waitFree };

    // How long --wait and --wait-free wait at most without --timeout.
    static constexpr int defaultWaitSeconds = 30;

    explicit CommandLine(const QStringList& arguments);

    Action action() const { return action_; }
    bool json() const { return json_; }
    const QString& snapshotFile() const { return snapshotFile_; }
    // The ports of --list (none: all), --kill, --wait and --wait-free.
    const QList<PortSpec>& ports() const { return ports_; }
    // --kill: SIGKILL instead of SIGTERM; and no question asked first.
    bool force() const { return force_; }
    bool yes() const { return yes_; }
    int waitSeconds() const { return waitSeconds_; }
    // Why the arguments make no command; the program says so and exits with status 2.
    const std::optional<QString>& error() const { return error_; }

    // The usage text; needs the application object, whose first argument names the program in it.
    // The options, then the variables a snapshot reads.
    QString helpText() const;

private:
    QCommandLineParser parser_;
    Action action_ = Action::tray;
    bool json_ = false;
    QString snapshotFile_;
    QList<PortSpec> ports_;
    bool force_ = false;
    bool yes_ = false;
    int waitSeconds_ = defaultWaitSeconds;
    std::optional<QString> error_;
};
