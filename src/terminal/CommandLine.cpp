/*
 * Turns the words of the command line into one action with its flags, ports and values, or into
 * the text of an error. The constructor does all the work: it declares the options, parses, picks
 * the action, reads the ports with PortSpec::parse, then checks what goes together. It stops at
 * the first error and leaves the remaining members as they were, so the error must be looked at
 * before anything else is used.
 */
#include "CommandLine.h"

#include <algorithm>

// The program's own name stays in as the first entry, because QCommandLineParser::parse skips the
// first one.
QStringList CommandLine::arguments(int argc, char** argv) {
    QStringList texts;
    for (int i = 0; i < argc; ++i)
        texts.append(QString::fromLocal8Bit(argv[i]));
    return texts;
}

// Takes "8000", "8000/tcp" and "53/UDP"; anything else gives nothing.
std::optional<PortSpec> PortSpec::parse(const QString& text) {
    const QString number = text.section(u'/', 0, 0);
    const QString protocol = text.section(u'/', 1).toLower();
    // Tells "8000/" from "8000": both have an empty protocol, but the slash promises one, so the
    // first is refused.
    const bool named = text.contains(u'/');
    if (text.count(u'/') > 1 || (named && protocol != u"tcp" && protocol != u"udp")) return std::nullopt;
    bool ok = false;
    // Read as a wide number so that the range is checked before it is narrowed: 65616 would
    // otherwise turn into port 80. An empty number, as in "/tcp", fails here through `ok`; the
    // test for digits alone would let it pass.
    const uint port = number.toUInt(&ok);
    // Digits only: toUInt takes a sign and spaces too.
    if (!ok || port == 0 || port > 65535 ||
        !std::all_of(number.cbegin(), number.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        return std::nullopt;
    // A bare number has `udp` false too, so only protocolNamed tells it from one written with
    // /tcp.
    return PortSpec{quint16(port), protocol == u"udp", named};
}

// Gives back a text that parse reads as the same port: "53/udp", or "8000" when no protocol was
// named.
QString PortSpec::text() const {
    if (!protocolNamed) return QString::number(port);
    return QStringLiteral("%1/%2").arg(port).arg(udp ? u"udp" : u"tcp");
}

CommandLine::CommandLine(const QStringList& arguments) {
    parser_.setApplicationDescription(
        tr("Shows every process listening on a local TCP or UDP port in the tray, and ends it on demand.\n"
           "Without options it starts in the tray; started again, it opens the running one's panel."));
    // Not Qt's own help and version options: those add --help-all for Qt's options, which a program
    // started from a terminal before any Qt application exists does not take.
    const QCommandLineOption help({QStringLiteral("h"), QStringLiteral("help")},
                                  tr("Show this help, then exit."));
    const QCommandLineOption version({QStringLiteral("v"), QStringLiteral("version")},
                                     tr("Show the version, then exit."));
    const QCommandLineOption list(QStringLiteral("list"),
                                  tr("Print the listening ports as a table, then exit."));
    const QCommandLineOption json(QStringLiteral("json"),
                                  tr("With --list: print them as JSON, one object per row."));
    const QCommandLineOption snapshot(QStringLiteral("snapshot"),
                                      tr("Draw the panel into a PNG file, then exit."),
                                      tr("file", "the value of --snapshot in the help"));
    const QCommandLineOption kill(QStringLiteral("kill"),
                                  tr("End what listens on each PORT[/tcp|/udp] given (TCP without one), "
                                     "then exit."));
    const QCommandLineOption force(QStringLiteral("force"), tr("With --kill: SIGKILL instead of SIGTERM."));
    const QCommandLineOption yes(QStringLiteral("yes"),
                                 tr("With --kill: ask nothing first (needed without a terminal)."));
    const QCommandLineOption wait(QStringLiteral("wait"),
                                  tr("Exit as soon as something listens on PORT, or with status 1 at the "
                                     "time-out."));
    const QCommandLineOption waitFree(QStringLiteral("wait-free"),
                                      tr("Exit as soon as nothing listens on PORT, or with status 1 at the "
                                         "time-out."));
    const QCommandLineOption timeout(QStringLiteral("timeout"),
                                     tr("With --wait or --wait-free: wait at most this long (%n second(s) "
                                        "without it).",
                                        nullptr, defaultWaitSeconds),
                                     tr("seconds", "the value of --timeout in the help"));
    // The parser keeps copies, so the options may be local. They are added before anything can
    // fail, which lets helpText list them after an error too.
    parser_.addOptions({help, version, list, json, snapshot, kill, force, yes, wait, waitFree, timeout});
    parser_.addPositionalArgument(QStringLiteral("PORT"),
                                  tr("With --list: only these ports; with --kill, --wait and --wait-free: "
                                     "the ports meant."),
                                  tr("[PORT…]", "the positional arguments in the help's first line"));

    // parse only reports a failure, whereas process would print the message and end the program
    // itself.
    if (!parser_.parse(arguments)) {
        error_ = parser_.errorText();
        return;
    }
    // Read before the action is known; whether they fit it is checked further down.
    json_ = parser_.isSet(json);
    force_ = parser_.isSet(force);
    yes_ = parser_.isSet(yes);
    const bool helpAsked = parser_.isSet(help);
    // An option counts once however often it is given: "--list --list" is one command, "--list
    // --kill 8000" is two and is refused.
    const int commands = int(helpAsked) + int(parser_.isSet(version)) + int(parser_.isSet(list)) +
                         int(parser_.isSet(snapshot)) + int(parser_.isSet(kill)) + int(parser_.isSet(wait)) +
                         int(parser_.isSet(waitFree));
    if (commands > 1) {
        error_ = tr("Choose one of --help, --version, --list, --kill, --wait, --wait-free and --snapshot.");
        return;
    }
    // At most one is set by now, so the order of the tests decides nothing. With none set, action_
    // keeps its initial value.
    if (helpAsked)
        action_ = Action::help;
    else if (parser_.isSet(version))
        action_ = Action::version;
    else if (parser_.isSet(list))
        action_ = Action::list;
    else if (parser_.isSet(kill))
        action_ = Action::kill;
    else if (parser_.isSet(wait))
        action_ = Action::wait;
    else if (parser_.isSet(waitFree))
        action_ = Action::waitFree;
    else if (parser_.isSet(snapshot))
        action_ = Action::snapshot;

    const bool takesPorts = action_ == Action::list || action_ == Action::kill || action_ == Action::wait ||
                            action_ == Action::waitFree;
    const QStringList words = parser_.positionalArguments();
    // Also catches a port given without a command, such as a lone "8000".
    if (!takesPorts && !words.isEmpty()) {
        error_ = tr("Unexpected argument '%1'.").arg(words.first());
        return;
    }
    // One bad word refuses the whole line, though the ports before it are already in the list.
    for (const QString& word : words) {
        auto port = PortSpec::parse(word);
        if (!port) {
            error_ = tr("'%1' is not a port: give a number from 1 to 65535, with /tcp or /udp after it if "
                        "you like.")
                         .arg(word);
            return;
        }
        // What --kill ends is named exactly: a bare number is its TCP port.
        if (action_ == Action::kill) port->protocolNamed = true;
        // Comes after the protocol is filled in, so that "--kill 8000 8000/tcp" ends up as one
        // port and not two.
        if (!ports_.contains(*port)) ports_.append(*port);
    }
    // An option without its command is an error, not silently ignored; the next two checks do the
    // same.
    if (json_ && action_ != Action::list) {
        error_ = tr("--json goes with --list.");
        return;
    }
    if ((force_ || yes_) && action_ != Action::kill) {
        error_ = tr("--force and --yes go with --kill.");
        return;
    }
    if (parser_.isSet(timeout) && action_ != Action::wait && action_ != Action::waitFree) {
        error_ = tr("--timeout goes with --wait and --wait-free.");
        return;
    }
    if (action_ == Action::kill && ports_.isEmpty()) {
        error_ = tr("--kill needs the ports to end, such as 8000 or 5353/udp.");
        return;
    }
    // Repeats are already dropped here, so "--wait 8000 8000" passes as one port.
    if ((action_ == Action::wait || action_ == Action::waitFree) && ports_.size() != 1) {
        error_ = tr("--wait and --wait-free take one port.");
        return;
    }
    // Without the option, waitSeconds_ keeps its initial value.
    if (parser_.isSet(timeout)) {
        bool ok = false;
        waitSeconds_ = parser_.value(timeout).toInt(&ok);
        // Words and numbers too large for an int fail through `ok`. Zero is allowed, a negative
        // number is not.
        if (!ok || waitSeconds_ < 0) {
            error_ = tr("--timeout needs a number of seconds.");
            return;
        }
    }
    if (action_ == Action::snapshot) {
        snapshotFile_ = parser_.value(snapshot);
        // The parser accepts "--snapshot=" with nothing after the sign, so an empty name has to be
        // caught here.
        if (snapshotFile_.isEmpty()) error_ = tr("--snapshot needs the name of a file.");
    }
}

// Adds what the parser cannot know from its options: the exit statuses and the environment
// variables. Both are written out by hand and must be kept in step with the code that uses them.
QString CommandLine::helpText() const {
    return parser_.helpText() + u'\n' +
           tr("Exit status of --kill: 0 when everything named was ended, 1 when nothing listens on a port\n"
              "named, 3 when an end was refused, declined or did not happen in time.\n\n") +
           tr("Environment, for --snapshot:\n"
              "  TIDEWELL_SNAPSHOT=<file>           Draw the panel into a PNG file, as --snapshot does.\n"
              "  TIDEWELL_SNAPSHOT_DEMO=1           Draw made-up ports instead of this machine's.\n"
              "  TIDEWELL_SNAPSHOT_APPEARANCE=dark  Draw the dark look (else the light one).\n"
              "  TIDEWELL_SNAPSHOT_SCALE=<factor>   Draw at this size (2: twice the size).\n"
              "  TIDEWELL_SNAPSHOT_GLASS=1          Draw the count badge's glass look.\n");
}
